// The configure button: it stops a running countdown and shows the dialog modally.
#include "Configurationtesting.h"
#include "platform/ui/Application.h"
#include "support/ui/Modaldialogs.h"

#include <QApplication>
#include <QPointer>

#include <functional>

namespace HiveFile = platform::HiveFile;

using namespace ConfigurationTesting;

namespace {

// What one press of the configure button showed: filled in by PressConfigure from the modal visit,
// then checked by each test.
struct Opening {
    bool Found = false;           // the dialog was the active modal window, owned by the main window
    bool ReturnedAtOnce = false;  // the press returned before the dialog opened
    // A QPointer turns null when the dialog is destroyed, so a test can check after the visit that
    // closing the dialog also freed it.
    QPointer<TFormConfiguration> Dialog;
};

// Presses the configure button, which returns at once; once the dialog's loop
// runs, `act` works on it. A dialog that `act` leaves open is closed with its
// close button's request.
Opening PressConfigure(ConfigurationFixture& f, const std::function<void(TFormConfiguration&)>& act) {
    Opening opening;
    // Set only inside the visit callback, so it stays false when no modal dialog appeared or the
    // one that did is of another class.
    bool configuration = false;
    // The first lambda presses the button and the second runs on the modal dialog that opens
    // afterwards; the returned visit reports the dialog's owner and whether the press returned
    // first.
    const LaterModalVisit visit = VisitModalDialogOpenedLater([&] { f.Main().cmdConfigure->click(); },
                                                              [&](QDialog& shown) {
                                                                  auto* dialog =
                                                                      qobject_cast<TFormConfiguration*>(&shown);
                                                                  // qobject_cast gives null for a dialog of any other
                                                                  // class, and then `act` is not called and Found
                                                                  // stays false.
                                                                  configuration = dialog != nullptr;
                                                                  opening.Dialog = dialog;
                                                                  if (dialog) act(*dialog);
                                                              },
                                                              LeftOpenDialog::Closed);
    // Found needs both the right dialog class and an owner that is the fixture's main window;
    // either alone is not enough.
    opening.Found = configuration && visit.Owner == f.Window.get();
    opening.ReturnedAtOnce = visit.ReturnedAtOnce;
    return opening;
}

}  // namespace

class TformconfigurationopeningTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function, so a dialog left by a failing check does not become the
    // modal window the next test visits.
    void cleanup() { CloseLeftoverModalDialogs(); }

    void openingStopsARunningCountdownForGood() {
        ConfigurationFixture f;
        // Starting the timer and setting the caption to the stop text gives the main window the
        // state of a running countdown before the dialog opens.
        f.Window->TimerAutoStart.start();
        f.Main().cmdClear->setText(QStringLiteral("Stop countdown"));
        f.Window->TimerAutoStartTimer();  // one tick: "4 seconds" in the status bar
        QVERIFY(!f.Main().StatusBar1->currentMessage().isEmpty());
        // With a file in the temporary directory and the list refreshed, the later clear has one
        // file to delete: "Deleted: 1 files".
        f.Temp.File("leftover", "x");
        f.Window->RefreshFileList();
        // A title other than the program's own, so the check inside the dialog shows that opening
        // put the title back.
        platform::SetApplicationTitle(QStringLiteral("something else"));

        // Starts true so the test fails if `act` never ran and left it unchanged.
        bool countdownRan = true;
        QString caption;
        QString status;
        QString title;
        // These values are read while the dialog is open, so they show that the countdown was
        // stopped before the dialog was shown, not after it closed.
        const Opening opening = PressConfigure(f, [&](TFormConfiguration&) {
            countdownRan = f.Window->TimerAutoStart.isActive();
            caption = f.Main().cmdClear->text();
            status = f.Main().StatusBar1->currentMessage();
            title = platform::ApplicationTitle();
        });
        QVERIFY(opening.Found);
        QVERIFY(opening.ReturnedAtOnce);   // a screen reader's "Press" gets its answer while the dialog is open
        QVERIFY(opening.Dialog.isNull());  // freed once closed
        QVERIFY(!countdownRan);
        QCOMPARE(caption, QStringLiteral("Delete files"));
        QCOMPARE(status, QString());
        QCOMPARE(title, QStringLiteral("Vellimor 1.0"));
        // Checked again after the dialog closed: the timer does not restart and the count stays at
        // the 4 seconds of the single tick.
        QVERIFY(!f.Window->TimerAutoStart.isActive());
        QCOMPARE(f.Window->CountdownSeconds, 4u);

        // The caption is back to deleting, so this click clears files instead of stopping a
        // countdown.
        f.Main().cmdClear->click();  // clears, as it does without a countdown
        QVERIFY(!QFile::exists(QString::fromStdString(f.Temp.Path("leftover"))));
        QCOMPARE(f.Main().StatusBar1->currentMessage(), QStringLiteral("Deleted: 1 files, 0 directories"));
    }

    void openingWithoutCountdownLeavesTheMainWindowAlone() {
        ConfigurationFixture f;
        // A message from an earlier clear that opening the dialog must not wipe when no countdown
        // is running.
        f.Main().StatusBar1->showMessage(QStringLiteral("Deleted: 2 files, 0 directories"));
        const Opening opening = PressConfigure(f, [](TFormConfiguration&) {});
        QVERIFY(opening.Found);
        QCOMPARE(f.Main().StatusBar1->currentMessage(), QStringLiteral("Deleted: 2 files, 0 directories"));
        QCOMPARE(f.Main().cmdClear->text(), QStringLiteral("Delete files"));
    }

    void eachOpeningStartsOnTheSettingsPageWithWhatIsStoredNow() {
        ConfigurationFixture f;
        // The stored count that the settings page shows as its total, 3 here and 8 for the second
        // opening.
        f.Store(QStringLiteral("DeletedFiles"), 3);
        bool firstOnSettings = false;
        QString firstTotal;
        QVERIFY(PressConfigure(f, [&](TFormConfiguration& dialog) {
                    Ui::FormConfiguration& c = dialog.Components();
                    firstOnSettings = c.PageControl1->currentWidget() == c.TabSheet1;
                    firstTotal = c.Label11->text();
                    c.RadioButton2->click();  // German
                    // Leaving the dialog on the second page lets the second opening show that it
                    // starts on the settings page again.
                    c.PageControl1->setCurrentWidget(c.TabSheet2);
                }).Found);
        QVERIFY(firstOnSettings);
        QCOMPARE(firstTotal, QStringLiteral("Deleted files: 3"));
        // Read after the dialog closed: choosing German changed the main window's language and its
        // caption.
        QCOMPARE(f.Window->Language, 1);
        QCOMPARE(f.Main().cmdClear->text(), QStringLiteral("Dateien löschen"));

        // A new value stored between the openings shows that the dialog reads the stored count
        // each time it opens.
        f.Store(QStringLiteral("DeletedFiles"), 8);
        bool secondOnSettings = false;
        bool germanChecked = false;
        QString secondTotal;
        QVERIFY(PressConfigure(f, [&](TFormConfiguration& dialog) {
                    Ui::FormConfiguration& c = dialog.Components();
                    secondOnSettings = c.PageControl1->currentWidget() == c.TabSheet1;
                    germanChecked = c.RadioButton2->isChecked() && !c.RadioButton1->isChecked();
                    secondTotal = c.Label11->text();
                }).Found);
        QVERIFY(secondOnSettings);
        QVERIFY(germanChecked);
        QCOMPARE(secondTotal, QStringLiteral("Gelöschte Dateien: 8"));
        // The language choice is also written to the hive file as 1.
        QCOMPARE(HiveInteger(HiveFile::Load(), QStringLiteral("ProgramLanguage")), 1);
        // Neither opening showed a message through the fixture's recorder.
        QVERIFY(f.Messages.Texts().isEmpty());
    }
};

QTEST_MAIN(TformconfigurationopeningTest)
#include "Tformconfigurationopening_test.moc"
