/*
 * Checks how VellimorApplication handles an exception that escapes event handling, and what the
 * application and desktop-entry names are. Each case runs a real event loop with
 * QCoreApplication::exec and reads the outcome through a MessageRecorder and the returned exit
 * code. FailureText is also checked directly, one kind of exception per row. main builds the
 * application before running the tests, so every slot runs inside it.
 */
#include <QtTest>

#include <QFileInfo>
#include <QWidget>

#include <new>
#include <stdexcept>
#include <typeinfo>

#include "mainwindow/Vellimorapplication.h"
#include "support/Messagerecorder.h"

namespace {

class Throwing : public QObject {
public:
    // Any event delivered to this receiver throws, so the exception starts inside the event loop's
    // own dispatch.
    bool event(QEvent*) override { throw std::runtime_error("the disk went away"); }
};

}  // namespace

class VellimorapplicationTest : public QObject {
    Q_OBJECT

private slots:
    void anEscapedExceptionIsShownAndEndsTheProgramWithAnError() {
        MessageRecorder messages;
        Throwing receiver;
        int exitCode = -1;
        // The event is posted from a timer so that it is delivered after exec has started, and the
        // throw escapes from within the running loop.
        QTimer::singleShot(0, &receiver, [&] { QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User)); });
        // Without this timer a lost exception would leave exec running forever; with it, such a
        // run ends with 99, which fails the check against 1.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });  // only if the exception were lost
        exitCode = QCoreApplication::exec();
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("the disk went away")});
        QCOMPARE(exitCode, 1);
    }

    void runningOutOfMemoryIsSaidInOneLineNotByTheExceptionsName() {
        MessageRecorder messages;
        QObject receiver;
        // A std::bad_alloc thrown from a timer slot must end exec with 1 and give the fixed memory
        // line, not the exception's own text.
        QTimer::singleShot(0, &receiver, [] { throw std::bad_alloc(); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QCOMPARE(QCoreApplication::exec(), 1);
        QCOMPARE(messages.Texts(), QStringList{QStringLiteral("Vellimor ran out of memory and had to end.")});
    }

    // Each row holds an index into the errors array in failureLines: 0 is std::bad_alloc, 1 is
    // std::bad_cast, 2 has an empty message, 3 has a message and 4 is null. Only row 3 passes the
    // exception's text through.
    void failureLines_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("out of memory") << 0 << "Vellimor ran out of memory and had to end.";
        QTest::newRow("a bare type name") << 1 << "An unexpected error ended Vellimor.";
        QTest::newRow("an empty message") << 2 << "An unexpected error ended Vellimor.";
        QTest::newRow("a message") << 3 << "the disk went away";
        QTest::newRow("no exception object") << 4 << "An unexpected error ended Vellimor.";
    }
    void failureLines() {
        QFETCH(int, kind);
        QFETCH(QString, line);
        const std::bad_alloc noMemory;
        const std::bad_cast badCast;
        const std::runtime_error empty("");
        const std::runtime_error message("the disk went away");
        // The null entry checks that FailureText accepts the case where there is no exception
        // object and still gives the generic line.
        const std::exception* errors[] = {&noMemory, &badCast, &empty, &message, nullptr};
        QCOMPARE(VellimorApplication::FailureText(errors[kind]), line);
    }

    // What a dock or task bar matches with the desktop entry org.example.Vellimor.desktop:
    // the window class "vellimor" (the program's file name) and "Vellimor",
    // and Wayland's application ID.
    void theWindowKnowsItsDesktopEntry() {
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.example.Vellimor"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vellimor"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0"));
        // VELLIMOR_BINARY and VELLIMOR_SOURCE_DIR are paths given to the build; the program file's
        // name must match the window class named above.
        QCOMPARE(QFileInfo(QStringLiteral(VELLIMOR_BINARY)).fileName(), QStringLiteral("vellimor"));
        QVERIFY(QFileInfo::exists(QStringLiteral(VELLIMOR_SOURCE_DIR "/desktop/") + QGuiApplication::desktopFileName()
                                  + QStringLiteral(".desktop")));
    }
};

int main(int argc, char** argv) {
    // The application must exist before qExec, because the slots call exec and read the names that
    // its constructor sets.
    VellimorApplication application(argc, argv);
    VellimorapplicationTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "Vellimorapplication_test.moc"
