/*
 * Runs the main window's start-up step and checks what follows from the stored settings: whether
 * the setup dialog opens over the window, which language the window ends in, which values get
 * stored, and whether the application is asked to end. RunStartup shows the window, fires the
 * start-up timer's handler inside VisitModalDialog, records how any dialog looked and then lets
 * the test's callback answer it. The termination request is process-wide state, so init clears it
 * before each test and cleanup closes any modal dialog a test left open.
 */
#include "Mainwindowtesting.h"

#include <QApplication>
#include <QPlainTextEdit>

#include "platform/ui/Application.h"
#include "setup/Setupdialogtesting.h"
#include "support/Standarderrorcapture.h"

namespace HiveFile = platform::HiveFile;

using platform::ApplicationTerminateRequested;
using platform::ResetApplicationTerminateRequest;

using namespace SetupDialogTesting;

namespace {

// Runs the start-up sequence; `act` works on the setup dialog if one opens.
struct StartupRun {
    bool DialogShown = false;
    // Sampled while the dialog is open; it needs both the shown window and the dialog parented to
    // it.
    bool MainWindowVisibleBehindIt = false;
    // Read before `act` runs, so no language button has changed the memo yet.
    QStringList EnglishInstructionLines;
};

StartupRun RunStartup(MainWindowFixture& f, const std::function<void(QDialog&)>& act = {}) {
    StartupRun run;
    // Shown first, so the dialog can open over a visible window.
    f.Window->show();
    const ModalVisit visit = VisitModalDialog(
        [&] { f.Window->TimerStartupTimer(); },
        [&](QDialog& dialog) {
            run.MainWindowVisibleBehindIt = f.Window->isVisible() && dialog.parentWidget() == f.Window.get();
            run.EnglishInstructionLines = Find<QPlainTextEdit>(dialog, "Memo3")->toPlainText().split('\n');
            // Called last, after everything above was recorded from the dialog as it opened.
            if (act) act(dialog);
        });
    // A null Shown means the start-up step went on without opening a dialog.
    run.DialogShown = visit.Shown != nullptr;
    return run;
}

}  // namespace

class TformmainstartupTest : public QObject {
    Q_OBJECT

private slots:
    // One test's Cancel must not leave the next test looking terminated.
    void init() { ResetApplicationTerminateRequest(); }
    void cleanup() { CloseLeftoverModalDialogs(); }

    void firstStartShowsTheSetupDialogOverTheWindowAndGermanOkGivesGerman() {
        MainWindowFixture f;
        f.Temp.File("listed");
        const StartupRun run = RunStartup(f, [](QDialog& dialog) {
            Find<QAbstractButton>(dialog, "cmdGerman")->click();
            Accept(dialog);
            // German, then Accept, then Ok: the same order as the autoClearWaitsForTheAgreement
            // run, and the one that stores German.
            Find<QAbstractButton>(dialog, "cmdOk")->click();
        });
        QVERIFY(run.DialogShown);
        QVERIFY(run.MainWindowVisibleBehindIt);
        QCOMPARE(f.Window->Language, 1);
        QCOMPARE(f.Form().cmdClear->text(), QStringLiteral("Dateien löschen"));
        // Counted in German, so the listing ran after the language was applied.
        QCOMPARE(f.Summary(), QStringLiteral("Dateien: 1 (0.0 MB)"));
        QVERIFY(!f.Window->TimerStartup.isActive());
        // ValueNames is compared as a list, so these four values and their order are both checked.
        QCOMPARE(ValueNames(HiveFile::Load()),
                 (QStringList{"ProgramLanguage", "DisclaimerConfirmed", "ConfirmedDate", "ConfirmedUser"}));
        QVERIFY(!ApplicationTerminateRequested());
        QVERIFY(f.Messages.Texts().isEmpty());
    }

    void instructionsHaveSixLinesWithEmptyLinesSecondAndFourth() {
        MainWindowFixture f;
        const StartupRun run = RunStartup(f);
        const QStringList& lines = run.EnglishInstructionLines;
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QStringLiteral("This program is freeware. Use it at your own risk!"));
        QVERIFY(lines[1].isEmpty() && lines[3].isEmpty());
        QCOMPARE(lines[2], QStringLiteral("Usage instructions:"));
        QVERIFY(lines[4].startsWith("The program will clear temporary files"));
        QVERIFY(lines[5].startsWith("This information and the EULA"));
    }

    void storedConfirmationDecidesWhetherTheDialogOpens_data() {
        QTest::addColumn<QByteArray>("hive");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<int>("language");
        // An empty hive writes no file at all (see the check further down).
        QTest::newRow("no key") << QByteArray() << true << 0;
        QTest::newRow("key without confirmation") << HiveWith("\"ProgramLanguage\"=dword:00000001\n") << true << 0;
        QTest::newRow("confirmation false")
            << HiveWith("\"DisclaimerConfirmed\"=dword:00000000\n\"ProgramLanguage\"=dword:00000001\n") << true << 0;
        QTest::newRow("confirmed German")
            << HiveWith("\"DisclaimerConfirmed\"=dword:00000001\n\"ProgramLanguage\"=dword:00000001\n") << false << 1;
        QTest::newRow("confirmed, no language") << HiveWith("\"DisclaimerConfirmed\"=dword:00000001\n") << false << 0;
        // Seven is not accepted as a language, so the window stays English while the stored value
        // is kept.
        QTest::newRow("confirmed, language 7")
            << HiveWith("\"DisclaimerConfirmed\"=dword:00000001\n\"ProgramLanguage\"=dword:00000007\n") << false << 0;
    }
    void storedConfirmationDecidesWhetherTheDialogOpens() {
        QFETCH(QByteArray, hive);
        QFETCH(bool, dialog);
        QFETCH(int, language);
        MainWindowFixture f;
        if (!hive.isEmpty()) f.Hive.WriteHive(hive);
        const StartupRun run = RunStartup(f);  // an opened dialog is closed unanswered
        QCOMPARE(run.DialogShown, dialog);
        QCOMPARE(f.Window->Language, language);
        if (language == 0) QCOMPARE(f.Form().cmdClear->text(), QStringLiteral("Delete files"));
        // Only the "language 7" row holds this value; it must still be the four bytes of a
        // little-endian 7.
        if (hive.contains("00000007"))
            QCOMPARE(ValueData(HiveFile::Load(), "ProgramLanguage"), QByteArray("\x07\0\0\0", 4));
    }

    void cancelEndsTheProgramAfterOneListingAndStoresNothing() {
        MainWindowFixture f;
        f.Temp.File("stays");
        const StartupRun run = RunStartup(f, [](QDialog& dialog) {
            Accept(dialog);
            Find<QAbstractButton>(dialog, "cmdCancel")->click();
        });
        QVERIFY(run.DialogShown);
        QVERIFY(ApplicationTerminateRequested());
        // One file was counted, so the listing ran once before the program was told to end.
        QCOMPARE(f.Window->FileCount, 1);
        QVERIFY(QFile::exists(QString::fromStdString(f.Temp.Path("stays"))));
        // No value is stored when the user cancels, not even the language.
        QVERIFY(ValueNames(HiveFile::Load()).isEmpty());
    }

    void closingWithTheBoxTickedButNoOkGoesOnInEnglish() {
        MainWindowFixture f;
        f.Temp.File("listed");
        const StartupRun run = RunStartup(f, [](QDialog& dialog) {
            Find<QAbstractButton>(dialog, "cmdGerman")->click();
            Accept(dialog);
            // Closing without Ok is not a refusal: the program goes on in English and stores
            // nothing.
            dialog.close();
        });
        QVERIFY(run.DialogShown);
        QVERIFY(!ApplicationTerminateRequested());
        QCOMPARE(f.Window->Language, 0);
        QCOMPARE(f.Summary(), QStringLiteral("Files: 1 (0.0 MB)"));
        QVERIFY(ValueNames(HiveFile::Load()).isEmpty());
    }

    void autoClearArmsTheCountdownAfterTheListing() {
        MainWindowFixture f;
        f.Hive.WriteHive(HiveWith("\"DisclaimerConfirmed\"=dword:00000001\n\"AutoClear\"=dword:00000001\n"));
        RunStartup(f);
        QVERIFY(f.Window->TimerAutoStart.isActive());
        QCOMPARE(f.Form().cmdClear->text(), QStringLiteral("Stop countdown"));
        // The countdown leaves the status bar empty, and the button now offers to stop the
        // countdown.
        QCOMPARE(f.Status(), QString());
        // Stopped so that no tick reaches the window after the test.
        f.Window->TimerAutoStart.stop();
    }

    void autoClearWaitsForTheAgreement() {
        MainWindowFixture f;
        f.Hive.WriteHive(HiveWith("\"AutoClear\"=dword:00000001\n"));
        bool countdownDuringDialog = true;
        RunStartup(f, [&](QDialog& dialog) {
            // Sampled while the dialog is still unanswered.
            countdownDuringDialog = f.Window->TimerAutoStart.isActive();
            Accept(dialog);
            Find<QAbstractButton>(dialog, "cmdOk")->click();
        });
        QVERIFY(!countdownDuringDialog);
        QVERIFY(f.Window->TimerAutoStart.isActive());
        f.Window->TimerAutoStart.stop();
    }

    void withoutADesktopAnUnconfirmedStartEndsWithoutDeleting() {
        MainWindowFixture f;
        f.Temp.File("stays");
        // As when there is no display, an unconfirmed start cannot ask the user, so it explains on
        // standard error and deletes nothing.
        f.Window->SetSetupDialogAvailable(false);
        StandardErrorCapture errors;
        const StartupRun run = RunStartup(f);
        QVERIFY(!run.DialogShown);
        QVERIFY(errors.Text().contains("accept"));
        QVERIFY(QFile::exists(QString::fromStdString(f.Temp.Path("stays"))));
        QVERIFY(!f.Window->TimerAutoStart.isActive());
    }
};

// QTEST_MAIN builds the application and runs each slot, with init and cleanup around it.
QTEST_MAIN(TformmainstartupTest)
#include "Tformmainstartup_test.moc"
