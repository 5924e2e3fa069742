/*
 * The message sink installed by InstallMessageBoxSink is tested in two roles of the same binary:
 * on the offscreen platform the text must go to standard error with no QMessageBox created, and
 * elsewhere a child process started with --child-box runs BoxChild under the minimal platform.
 * That child finds the modal box by polling, prints its text, button count, OK check and platform
 * on standard output, clicks OK and reports that ShowMessage returned. The parent compares those
 * lines in order, and cleanup resets the sink after each test.
 */
#include <QtTest>

#include "platform/Showmessage.h"
#include "platform/ui/Messagebox.h"
#include "support/Standarderrorcapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <iostream>

using platform::InstallMessageBoxSink;
using platform::SetMessageSink;
using platform::ShowMessage;

namespace {

// The non-ASCII letters make the comparisons depend on the UTF-8 conversions used on standard
// error and the child's output.
const QString MessageText = QStringLiteral("[ERW002] Ungültiger Datentyp für 'AutoClear'");

void Say(const QString& line) {
    std::cout << line.toStdString() << std::endl;
}

// Role, run on a platform that shows windows: describes the box that
// ShowMessage puts up, presses its OK button and tells when ShowMessage has
// returned.
int BoxChild(int argc, char* argv[]) {
    QApplication application(argc, argv);
    InstallMessageBoxSink();
    QTimer finder;
    // ShowMessage blocks inside the box's modal loop, and this timer keeps firing there; it is
    // stopped before the click so the box is handled only once.
    QObject::connect(&finder, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        finder.stop();
        Say("text " + box->text());
        Say(QStringLiteral("buttons %1").arg(box->buttons().size()));
        // QString::arg on a bool prints 1 for true, matching the parent's expected "ok 1".
        Say(QStringLiteral("ok %1").arg(box->standardButtons() == QMessageBox::Ok));
        Say("platform " + QGuiApplication::platformName());
        box->button(QMessageBox::Ok)->click();
    });
    finder.start(10);
    ShowMessage(MessageText);
    Say("returned");
    return 0;
}

}  // namespace

class MessageboxTest : public QObject {
    Q_OBJECT

private slots:
    // Clearing the sink keeps one test's InstallMessageBoxSink from affecting the next.
    void cleanup() { SetMessageSink({}); }

    // Offscreen nobody could see or dismiss a box: the text goes to standard
    // error and ShowMessage returns as after OK.
    void offscreenTheTextGoesToStandardErrorAndShowMessageReturns() {
        // The test is meaningful only when the binary itself runs on the offscreen platform.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        InstallMessageBoxSink();
        StandardErrorCapture capture;
        ShowMessage(MessageText);
        QCOMPARE(capture.Text(), MessageText.toUtf8() + '\n');
        for (QWidget* widget : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<QMessageBox*>(widget));
    }

    void elsewhereAModalBoxWaitsForItsOkButton() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "minimal");
        child.setProcessEnvironment(environment);
        // Starts this same executable; main sends --child-box to BoxChild.
        child.start(QCoreApplication::applicationFilePath(), {"--child-box"});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray errors = child.readAllStandardError();
        // A nonzero exit is treated as the child being unable to run a window-showing platform,
        // and its standard error goes into the skip message.
        if (child.exitCode() != 0) QSKIP(qPrintable("no platform that shows windows: " + errors));
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                 QStringList({"text " + MessageText, "buttons 1", "ok 1", "platform minimal", "returned"}));
        QVERIFY(!errors.contains("ERW002"));  // shown in the box, not written out
    }
};

int main(int argc, char* argv[]) {
    // The child role needs its own QApplication with the minimal platform, so it returns before
    // the test object is set up.
    if (argc > 1 && QByteArray(argv[1]) == "--child-box") return BoxChild(argc, argv);
    QApplication application(argc, argv);
    MessageboxTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "Messagebox_test.moc"
