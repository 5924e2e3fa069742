/*
 * Checks the process-wide terminate request: TerminateApplication sets a flag that
 * ApplicationTerminateRequested reports until ResetApplicationTerminateRequest clears it, and a
 * call made during a dialog's modal run ends that run as rejected and makes the main loop return
 * 0.
 */
#include <QtTest>

#include "platform/ui/Application.h"

#include <QDialog>

using platform::ApplicationTerminateRequested;
using platform::ResetApplicationTerminateRequest;
using platform::TerminateApplication;

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void theRequestIsRecordedUntilReset() {
        // Starts from a cleared flag so the first check does not depend on earlier calls in this
        // process.
        ResetApplicationTerminateRequest();
        QVERIFY(!ApplicationTerminateRequested());
        TerminateApplication();
        QVERIFY(ApplicationTerminateRequested());
        // Outside the application's loop the queued quit does nothing.
        QCoreApplication::sendPostedEvents();
        QVERIFY(ApplicationTerminateRequested());
        ResetApplicationTerminateRequest();
        QVERIFY(!ApplicationTerminateRequested());
    }

    void aModalRunInProgressEndsWithoutAcceptance() {
        QDialog dialog;
        int result = -1;
        bool watchdogFired = false;
        QTimer watchdog;  // a safety net against a hang only
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [&] {
            watchdogFired = true;
            dialog.hide();
            QCoreApplication::exit(7);
        });
        // The zero timer defers the work until QCoreApplication::exec below runs the loop; the
        // nested zero timer then fires inside dialog.exec's own loop, so TerminateApplication runs
        // while the modal run is in progress.
        QTimer::singleShot(0, this, [&] {
            watchdog.start(60'000);
            QTimer::singleShot(0, this, [] { TerminateApplication(); });
            result = dialog.exec();
        });
        // The terminate request must end the loop with 0; the watchdog's exit would give 7
        // instead.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!watchdogFired);
        QCOMPARE(result, QDialog::Rejected);
        QVERIFY(!dialog.isVisible());
        QVERIFY(ApplicationTerminateRequested());
    }
};

QTEST_MAIN(ApplicationTest)
#include "Application_test.moc"
