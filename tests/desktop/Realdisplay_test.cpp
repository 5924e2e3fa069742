// The built program on an X server with a window manager, as on a desktop:
// however its window or its display goes in the middle of an automatic
// clearing, the clearing stops after the files in hand, the emptied
// directories go, the totals count exactly what went and the program ends.
#include <QtTest>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "support/Programsandbox.h"
#include "support/Treelisting.h"

namespace {

constexpr int Directories = 400;
constexpr int Files = 40000;
// How long a tool of the display may take on a loaded machine.
constexpr int ToolTimeoutMs = 60000;

QString Tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// An X server of its own (Xvfb, on a display number it picks itself) with a
// window manager (openbox) that closes windows as a desktop's title bar does.
class XDisplay {
public:
    // A second attempt when the first does not come up in time on a loaded
    // machine; what the server and the manager said is kept for the message.
    XDisplay() {
        for (int attempt = 0; attempt < 2 && !Ready; ++attempt) {
            Stop();
            Ready = Start();
        }
    }

    ~XDisplay() { Stop(); }

    QByteArray Problem() const { return Said; }
    bool Usable() const { return Ready; }
    std::string Name() const { return DisplayName.toStdString(); }

    // Runs a tool of the display; true when it ended with exit code 0.
    bool Run(const char* tool, const QStringList& arguments, QByteArray* output = nullptr) const {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(Tool(tool), arguments);
        const bool ended = process.waitForFinished(ToolTimeoutMs);
        if (output) *output = process.readAllStandardOutput();
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // The server goes away, as when the session's display ends.
    void End() { Stop(); }

private:
    bool Start() {
        Server.start(Tool("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QDeadlineTimer deadline(ToolTimeoutMs);
        Server.waitForStarted(ToolTimeoutMs);
        while (!Server.canReadLine() && Server.state() == QProcess::Running && !deadline.hasExpired())
            Server.waitForReadyRead(100);
        const QByteArray number = Server.readLine().trimmed();
        if (number.isEmpty()) return false;
        DisplayName = QStringLiteral(":") + QString::fromLatin1(number);
        Manager.setProcessEnvironment(Environment());
        Manager.start(Tool("openbox"), {});
        // The manager answers once it manages the screen.
        while (!deadline.hasExpired() && Manager.state() != QProcess::NotRunning
               && !Run("wmctrl", {QStringLiteral("-m")}))
            QTest::qWait(50);
        return Manager.state() == QProcess::Running && !deadline.hasExpired();
    }

    void Stop() {
        for (QProcess* process : {&Manager, &Server}) {
            process->kill();
            process->waitForFinished();
            Said += process->readAllStandardError();
        }
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), DisplayName);
        return environment;
    }

    QProcess Server;
    QProcess Manager;
    QString DisplayName;
    bool Ready = false;
    QByteArray Said;
};

}  // namespace

class RealdisplayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        for (const char* tool : {"Xvfb", "openbox", "wmctrl", "xdotool"})
            if (Tool(tool).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is missing: install xvfb, openbox, wmctrl and xdotool "
                                                "(tools/build.sh does)")
                                     .arg(QString::fromLatin1(tool))));
    }

    void stoppedInTheMiddleOfAClearingRecordsWhatWent_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("exitCode");
        // The title bar's close: the window manager asks the window to close.
        QTest::newRow("closed by the window manager") << "close" << 0;
        // A forced close: the window is destroyed under the program.
        QTest::newRow("window destroyed") << "destroy" << 0;
        // The server drops the program's connection (xkill).
        QTest::newRow("connection killed") << "kill client" << 1;
        QTest::newRow("display ended") << "end display" << 1;
        // What the session sends at logout.
        QTest::newRow("SIGTERM") << "terminate" << 128 + SIGTERM;
    }

    void stoppedInTheMiddleOfAClearingRecordsWhatWent() {
        QFETCH(QString, how);
        QFETCH(int, exitCode);
        XDisplay display;
        QVERIFY2(display.Usable(), "no X server with a window manager could be started: " + display.Problem());
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.SetEnvironment("QT_QPA_PLATFORM", "xcb");
        sandbox.SetEnvironment("DISPLAY", display.Name());
        sandbox.WriteHive(ConfirmedAutomatic);
        MakeTree(sandbox.Tree(), "tmp/", Directories, Files);
        std::unique_ptr<ProgramProcess> program = sandbox.Start();
        QVERIFY(program->Started());

        // Its window, then the clearing under way: its files begin to go.
        const QString pid = QString::number(program->Pid());
        QByteArray window;
        QDeadlineTimer deadline(ProgramTimeoutMs);
        while (window.isEmpty() && !program->Finished() && !deadline.hasExpired()) {
            display.Run("xdotool", {QStringLiteral("search"), QStringLiteral("--pid"), pid}, &window);
            window = window.split('\n').value(0).trimmed();
        }
        QVERIFY2(!window.isEmpty(), "the program showed no window");
        while (CountBelow(sandbox.Temp(), QDir::Files) == Files && !program->Finished() && !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY2(!program->Finished(), "the run ended before it could be stopped");

        const QString id = QString::fromLatin1(window);
        if (how == QLatin1String("close"))
            QVERIFY(display.Run("wmctrl", {QStringLiteral("-i"), QStringLiteral("-c"), id}));
        else if (how == QLatin1String("destroy"))
            QVERIFY(display.Run("xdotool", {QStringLiteral("windowclose"), id}));
        else if (how == QLatin1String("kill client"))
            QVERIFY(display.Run("xdotool", {QStringLiteral("windowkill"), id}));
        else if (how == QLatin1String("end display"))
            display.End();
        else
            QCOMPARE(kill(program->Pid(), SIGTERM), 0);

        QVERIFY2(program->WaitFinished(ProgramTimeoutMs), "the program did not end");
        QCOMPARE(program->TerminationSignal(), 0);
        QVERIFY2(program->ExitCode() == exitCode, program->Output().constData());
        const std::string problem = StoppedClearingProblem(sandbox, Files, Directories);
        QVERIFY2(problem.empty(), problem.c_str());
    }
};

QTEST_GUILESS_MAIN(RealdisplayTest)
#include "Realdisplay_test.moc"
