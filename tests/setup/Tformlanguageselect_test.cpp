/*
 * Tests the setup dialog TFormLanguageSelect: its pages, ticking the agreement box, what Ok
 * stores, and how each way of closing ends. In init each test gets a new HiveFixture and
 * MessageRecorder, and the registry key must be absent. The user-name hook and the process-wide
 * terminate request are reset before each test, and cleanup closes any modal dialog still open.
 * Tests drive the dialog through the SetupDialogTesting helpers (PreparedDialog, RunModal, Accept,
 * TurnToPage, Find). Stored results are checked twice: through a TRegistryWrapper on the same key
 * path, and by loading the hive file itself, which also checks value order and raw bytes.
 */
#include <QtTest>

#include "platform/Datetime.h"
#include "platform/Showmessage.h"
#include "platform/Username.h"
#include "platform/ui/Application.h"
#include "settings/Tregistrywrapper.h"
#include "setup/Setupdialogtesting.h"
#include "support/Hivefixture.h"
#include "support/Messagerecorder.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace HiveFile = platform::HiveFile;

using platform::ApplicationTerminateRequested;
using platform::CurrentDateTimeNumber;
using platform::CurrentUserName;
using platform::ResetApplicationTerminateRequest;

using namespace SetupDialogTesting;

namespace {

// User-name sources for theUserNameFallsBackToUndefined: none at all, a 50-character name, a
// 49-character name, and a lookup that throws.
std::optional<QString> NoUserName() {
    return std::nullopt;
}
std::optional<QString> FiftyCharacterName() {
    return QString(50, u'n');
}
std::optional<QString> FortyNineCharacterName() {
    return QString(49, u'n');
}
// Throws instead of returning, so the test sees the dialog catch the failure, store UNDEFINED and
// record the exception text with the [ELS001] prefix.
std::optional<QString> FailingLookup() {
    throw std::runtime_error("no passwd database");
}

// ValueNames must return exactly this list after Ok, so the test checks the order in which the
// dialog writes the values as well as which values it writes.
const QStringList ConfirmationValues{QStringLiteral("ProgramLanguage"), QStringLiteral("DisclaimerConfirmed"),
                                     QStringLiteral("ConfirmedDate"), QStringLiteral("ConfirmedUser")};

// The user reading the agreement: keys go to its memo first, as typing does.
QWidget* FocusedPart(QWidget& dialog) {
    // With Memo2 focused, QTest::keyClick delivers Return and Escape where a user's typing would
    // go, so the dialog's default and escape handling run instead of a direct button click.
    auto* memo = Find<QPlainTextEdit>(dialog, "Memo2");
    memo->setFocus();
    return memo;
}

// Reads an 8-byte value as the little-endian bit pattern of a double; a value of any other size
// yields -1 instead.
double StoredDouble(const QString& name) {
    const QByteArray data = ValueData(HiveFile::Load(), name);
    if (data.size() != 8) return -1;
    // qFromLittleEndian gives the same bits whatever the host byte order, and memcpy then moves
    // them into a double without aliasing the integer.
    const quint64 bits = qFromLittleEndian<quint64>(data.constData());
    double number = 0;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

}  // namespace

// The setup dialog's behaviour: pages, acceptance, what Ok stores, and how
// each way of closing it ends.
class TformlanguageselectTest : public QObject {
    Q_OBJECT

    // Each test starts without a hive and with its own message recorder.
    std::unique_ptr<HiveFixture> Settings;
    std::unique_ptr<MessageRecorder> Messages;

    // A single function-local wrapper serves every test, and the key path is set again on each
    // call rather than only once.
    static TRegistryWrapper& Store() {
        static TRegistryWrapper store(nullptr);
        store.SetKeyPath(RegistryKeyPath);
        return store;
    }

    static bool KeyStored() { return Store().KeyExists(RegistryKeyPath); }

private slots:
    void init() {
        // A quit queued by an earlier test must not end a later test's loop.
        QCoreApplication::sendPostedEvents();
        Settings = std::make_unique<HiveFixture>();
        Messages = std::make_unique<MessageRecorder>();
        // Fails the test at the start if the key is already present, so every later KeyStored
        // check starts from a known absence.
        QVERIFY(!KeyStored());
        // The terminate request is process-wide and the refusal tests set it, so it is cleared
        // before each test, like the static user-name source.
        ResetApplicationTerminateRequest();
        TFormLanguageSelect::SetUserNameSource(nullptr);
    }

    // Closes modal dialogs that a failed test left open, then drops the recorder and the fixture
    // in the reverse order of init.
    void cleanup() {
        CloseLeftoverModalDialogs();
        TFormLanguageSelect::SetUserNameSource(nullptr);
        Messages.reset();
        Settings.reset();
    }

    // Built directly instead of through PreparedDialog, the dialog reads no registry value and
    // applies no language text. Its widgets keep their object names as text, the language is 0,
    // and the size is fixed at 450x324 because minimum and maximum sizes are equal.
    void constructionReadsNothingAndAppliesNoText() {
        TFormLanguageSelect dialog(nullptr, ProgramName, RegistryKeyPath);
        QVERIFY(!KeyStored());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Setup application"));
        QCOMPARE(Find<QAbstractButton>(dialog, "CheckBox1")->text(), QStringLiteral("CheckBox1"));
        QCOMPARE(Find<QLabel>(dialog, "Label3")->text(), QStringLiteral("Label3"));
        QCOMPARE(dialog.GetSelectedLanguage(), 0);
        QCOMPARE(dialog.size(), QSize(450, 324));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    }

    // A prepared dialog opens on page 0 with Ok and the box disabled. Clicking the disabled box
    // leaves it unchecked, and Label3 stays empty while no language button has been pressed.
    void aFreshDialogShowsTheLanguagePageWithNothingToAccept() {
        auto dialog = PreparedDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* box = Find<QCheckBox>(*dialog, "CheckBox1");
        QCOMPARE(Find<QTabWidget>(*dialog, "PageControl1")->currentIndex(), 0);
        QVERIFY(!Find<QPushButton>(*dialog, "cmdOk")->isEnabled());
        QVERIFY(!box->isEnabled());
        box->click();
        QVERIFY(!box->isChecked());
        QVERIFY(Find<QLabel>(*dialog, "Label3")->text().isEmpty());
    }

    // ResetDialog goes back to page 0 without emitting currentChanged, and the box is disabled
    // again afterwards.
    void resettingTurnsBackToTheFirstPageWithoutOpeningTheAgreement() {
        TFormLanguageSelect dialog(nullptr, ProgramName, RegistryKeyPath);
        auto* pages = Find<QTabWidget>(dialog, "PageControl1");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TurnToPage(dialog, 2);
        QCOMPARE(pages->currentIndex(), 2);
        QSignalSpy turns(pages, &QTabWidget::currentChanged);
        dialog.ResetDialog();
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(turns.count(), 0);
        QVERIFY(!Find<QCheckBox>(dialog, "CheckBox1")->isEnabled());
    }

    // Visiting page 2 does not enable the box, but visiting page 1 does, and it stays enabled when
    // turning back to page 0. Ok is enabled exactly while the box is checked.
    void theBoxOpensWithTheAgreementPageAndOkFollowsTheBox() {
        auto dialog = PreparedDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* box = Find<QCheckBox>(*dialog, "CheckBox1");
        auto* ok = Find<QPushButton>(*dialog, "cmdOk");
        TurnToPage(*dialog, 2);
        QVERIFY(!box->isEnabled());
        TurnToPage(*dialog, 1);
        QCOMPARE(Find<QTabWidget>(*dialog, "PageControl1")->currentIndex(), 1);
        QVERIFY(box->isEnabled());
        QVERIFY(!ok->isEnabled());
        TurnToPage(*dialog, 0);
        QVERIFY(box->isEnabled());
        box->click();
        QVERIFY(box->isChecked());
        QVERIFY(ok->isEnabled());
        box->click();
        QVERIFY(!ok->isEnabled());
        // The language buttons change texts only.
        Find<QAbstractButton>(*dialog, "cmdGerman")->click();
        QVERIFY(box->isEnabled() && !box->isChecked() && !ok->isEnabled());
        QCOMPARE(Find<QTabWidget>(*dialog, "PageControl1")->currentIndex(), 0);
    }

    // The expected language is that of the last language button pressed, or 0 when none is
    // pressed.
    void okStoresTheConfirmationInOrderAndAccepts_data() {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("language");
        QTest::newRow("no language button") << QStringList() << 0;
        QTest::newRow("German") << QStringList{"cmdGerman"} << 1;
        QTest::newRow("German, then English") << QStringList{"cmdGerman", "cmdEnglish"} << 0;
        QTest::newRow("English, then German") << QStringList{"cmdEnglish", "cmdGerman"} << 1;
    }
    // Worked case "English, then German": the last click is cmdGerman, so ProgramLanguage is
    // stored as 1, and both GetSelectedLanguage and ReadStoredLanguage return 1.
    void okStoresTheConfirmationInOrderAndAccepts() {
        QFETCH(QStringList, buttons);
        QFETCH(int, language);
        auto dialog = PreparedDialog();
        // The clock is read before and after the modal run, and ConfirmedDate must fall between
        // the two readings, so it must be taken while the dialog runs.
        const double before = CurrentDateTimeNumber();
        const ModalRun run = RunModal(*dialog, [&](QDialog& shown) {
            for (const QString& button : buttons) Find<QAbstractButton>(shown, qPrintable(button))->click();
            Accept(shown);
            // Ok is clicked only after Accept, because Ok is disabled while the box is unchecked.
            Find<QPushButton>(shown, "cmdOk")->click();
        });
        const double after = CurrentDateTimeNumber();
        // The callback acted, the dialog ended, and the result is 1, which is QDialog::Accepted.
        QVERIFY(run.ActedOnIt && !run.LeftOpen);
        QCOMPARE(run.Result, 1);
        QCOMPARE(dialog->GetSelectedLanguage(), language);
        QCOMPARE(ValueNames(HiveFile::Load()), ConfirmationValues);
        QCOMPARE(Store().ReadInteger(QStringLiteral("ProgramLanguage")), language);
        QVERIFY(Store().ReadBool(QStringLiteral("DisclaimerConfirmed")));
        const double confirmed = StoredDouble(QStringLiteral("ConfirmedDate"));
        QVERIFY2(before <= confirmed && confirmed <= after, qPrintable(QString::number(confirmed, 'f', 9)));
        // The user-name source was reset in init, so the stored name must equal CurrentUserName,
        // encoded as UTF-8 with a terminating NUL byte.
        QCOMPARE(ValueData(HiveFile::Load(), QStringLiteral("ConfirmedUser")),
                 CurrentUserName().value().toUtf8() + '\0');
        QVERIFY(!ApplicationTerminateRequested());
        QVERIFY(Messages->Texts().isEmpty());
        QCOMPARE(dialog->ReadStoredLanguage(), language);
    }

    // Return on the focused memo is refused while the box is unchecked: the dialog stays open and
    // the key is not created. Once Accept has run, Return acts like Ok and stores all four values.
    void enterIsOkOnceTheBoxIsTicked() {
        auto dialog = PreparedDialog();
        const ModalRun refused =
            RunModal(*dialog, [](QDialog& shown) { QTest::keyClick(FocusedPart(shown), Qt::Key_Return); });
        QVERIFY(refused.LeftOpen);
        QVERIFY(!KeyStored());
        const ModalRun accepted = RunModal(*dialog, [](QDialog& shown) {
            Accept(shown);
            QTest::keyClick(FocusedPart(shown), Qt::Key_Return);
        });
        QVERIFY(!accepted.LeftOpen);
        QCOMPARE(accepted.Result, QDialog::Accepted);
        QCOMPARE(ValueNames(HiveFile::Load()), ConfirmationValues);
        QVERIFY(!ApplicationTerminateRequested());
    }

    // A 49-character name is stored as returned. A 50-character name, a missing name and a
    // throwing lookup all store UNDEFINED, and only the throw records a message.
    void theUserNameFallsBackToUndefined_data() {
        QTest::addColumn<TFormLanguageSelect::UserNameSource>("source");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("unavailable") << &NoUserName << "UNDEFINED" << QStringList();
        QTest::newRow("50 characters") << &FiftyCharacterName << "UNDEFINED" << QStringList();
        QTest::newRow("49 characters") << &FortyNineCharacterName << QString(49, u'n') << QStringList();
        QTest::newRow("lookup throws") << &FailingLookup << "UNDEFINED" << QStringList{"[ELS001] no passwd database"};
    }
    // Whatever the source returns, Ok still accepts the dialog and writes all four values in
    // order.
    void theUserNameFallsBackToUndefined() {
        QFETCH(TFormLanguageSelect::UserNameSource, source);
        QFETCH(QString, stored);
        QFETCH(QStringList, messages);
        TFormLanguageSelect::SetUserNameSource(source);
        auto dialog = PreparedDialog();
        const ModalRun run = RunModal(*dialog, [](QDialog& shown) {
            Accept(shown);
            Find<QPushButton>(shown, "cmdOk")->click();
        });
        QCOMPARE(run.Result, QDialog::Accepted);
        QCOMPARE(ValueData(HiveFile::Load(), QStringLiteral("ConfirmedUser")), stored.toUtf8() + '\0');
        QCOMPARE(ValueNames(HiveFile::Load()), ConfirmationValues);
        QCOMPARE(Messages->Texts(), messages);
    }

    // Writing DisclaimerConfirmed serves only to create the key. ProgramLanguage is written only
    // when storeLanguage is true.
    void readStoredLanguage_data() {
        QTest::addColumn<bool>("createKey");
        QTest::addColumn<bool>("storeLanguage");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("key missing") << false << false << 0 << -1;
        QTest::newRow("key without the value") << true << false << 0 << 0;
        QTest::newRow("stored 0") << true << true << 0 << 0;
        QTest::newRow("stored 1") << true << true << 1 << 1;
        QTest::newRow("stored 2") << true << true << 2 << -1;
        QTest::newRow("stored -5") << true << true << -5 << -1;
    }
    // ReadStoredLanguage returns -1 without the key, 0 for a key without ProgramLanguage, and the
    // stored value when it is 0 or 1. Any other stored value, such as 2 or -5, also gives -1.
    void readStoredLanguage() {
        QFETCH(bool, createKey);
        QFETCH(bool, storeLanguage);
        QFETCH(int, stored);
        QFETCH(int, expected);
        if (createKey) Store().WriteBool(QStringLiteral("DisclaimerConfirmed"), true);
        if (storeLanguage) Store().WriteInteger(QStringLiteral("ProgramLanguage"), stored);
        TFormLanguageSelect dialog(nullptr, ProgramName, RegistryKeyPath);
        QCOMPARE(dialog.ReadStoredLanguage(), expected);
        // Reading never creates the key, shows the dialog or records a message.
        QCOMPARE(KeyStored(), createKey);
        QVERIFY(!dialog.isVisible());
        QVERIFY(Messages->Texts().isEmpty());
    }

    // Closing the window with the box ticked stores nothing but does not request termination,
    // unlike the unticked close in the refusal rows below.
    void closingWithTheBoxTickedStoresNothingAndGoesOn() {
        auto dialog = PreparedDialog();
        const ModalRun run = RunModal(*dialog, [](QDialog& shown) {
            Find<QAbstractButton>(shown, "cmdGerman")->click();
            Accept(shown);
            shown.close();
        });
        QVERIFY(run.ActedOnIt && !run.LeftOpen);
        QVERIFY(run.Result != QDialog::Accepted);
        QVERIFY(!KeyStored());
        QVERIFY(!ApplicationTerminateRequested());
    }

    // Cancel and Escape request termination whether or not the box is ticked; the close box is
    // tested here only with the box unticked.
    void refusingEndsTheApplicationAndStoresNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("close box") << "close" << false;
        QTest::newRow("Cancel") << "cmdCancel" << false;
        QTest::newRow("Cancel, box ticked") << "cmdCancel" << true;
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("Escape, box ticked") << "Escape" << true;
    }
    void refusingEndsTheApplicationAndStoresNothing() {
        QFETCH(QString, how);
        QFETCH(bool, ticked);
        auto dialog = PreparedDialog();
        const ModalRun run = RunModal(*dialog, [&](QDialog& shown) {
            if (ticked) Accept(shown);
            if (how == "close")
                shown.close();
            else if (how == "Escape")
                QTest::keyClick(FocusedPart(shown), Qt::Key_Escape);
            else
                Find<QPushButton>(shown, "cmdCancel")->click();
        });
        QVERIFY(run.ActedOnIt && !run.LeftOpen);
        QVERIFY(run.Result != QDialog::Accepted);
        QVERIFY(ApplicationTerminateRequested());
        QVERIFY(!KeyStored());
        QVERIFY(Messages->Texts().isEmpty());
    }

    // Runs the modal dialog inside QCoreApplication::exec. Cancel must close the dialog and also
    // end the outer loop with exit code 0.
    void cancelInsideTheApplicationLoopEndsTheDialogAndTheLoop() {
        auto dialog = PreparedDialog();
        ModalRun run;
        bool watchdogFired = false;
        // Only a safety net against a hang; the quit is expected long before.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // The watchdog hides the dialog to end its modal loop, then exits the outer loop with 7,
        // so a hang shows up as a failed comparison instead of blocking the run.
        connect(&watchdog, &QTimer::timeout, this, [&] {
            watchdogFired = true;
            dialog->hide();
            QCoreApplication::exit(7);
        });
        // Queued with a zero delay so that RunModal starts only after exec below has begun its
        // loop.
        QTimer::singleShot(0, this, [&] {
            watchdog.start(60'000);
            run = RunModal(*dialog, [](QDialog& shown) { Find<QPushButton>(shown, "cmdCancel")->click(); });
        });
        const int exitCode = QCoreApplication::exec();
        QVERIFY(!watchdogFired);
        QCOMPARE(exitCode, 0);
        QVERIFY(run.ActedOnIt && !run.LeftOpen);
        QCOMPARE(run.Result, QDialog::Rejected);
        QVERIFY(ApplicationTerminateRequested());
    }
};

QTEST_MAIN(TformlanguageselectTest)
#include "Tformlanguageselect_test.moc"
