// The application entry.
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "localisation/Programtexts.h"
#include "mainwindow/Commandline.h"
#include "mainwindow/Tformmain.h"
#include "mainwindow/Vellimorapplication.h"
#include "platform/Runtimedirectory.h"
#include "platform/Standarderror.h"
#include "platform/ui/Messagebox.h"

using platform::InstallMessageBoxSink;
using platform::WriteLineToStandardError;

namespace {

const char* const NoDisplay =
    "vellimor: no display could be opened. Run it on a desktop, or headless with -platform offscreen "
    "(or QT_QPA_PLATFORM=offscreen).\n";

bool DisplayMayBeReachable() {
    if (std::getenv("QT_QPA_PLATFORM")) return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Qt ends the process with an abort when the display named cannot be opened;
// say so in one line and end with exit code 1 instead. The offscreen
// platform's remark on window size hints says nothing to a user.
bool ApplicationStarted = false;

// Qt ends the process right after saying that the connection to the display
// broke; a clearing under way first stops after the files in hand and records
// what went, as it would for a close.
bool SaysDisplayIsGone(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke"))
           || message.startsWith(QLatin1String("The Wayland connection"));
}

constexpr int RecordWaitMs = 30000;

void HandleQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg && !ApplicationStarted) {
        std::fputs(NoDisplay, stderr);
        std::_Exit(1);
    }
    if (ApplicationStarted && SaysDisplayIsGone(message) && FormMain) FormMain->StopWorkAndWait(RecordWaitMs);
    // Before the display is open, Qt's own remarks would only precede the one line above.
    if (!ApplicationStarted || type == QtDebugMsg || message.contains(QLatin1String("propagateSizeHints"))) return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

QStringList Arguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Help and version go to standard output, an error as one line to standard error.
int AnswerCommandLine(const CommandLine& commandLine) {
    if (commandLine.Wanted == CommandLine::Request::Error) {
        WriteLineToStandardError(commandLine.Text);
    } else if (!platform::WriteToStandardOutput(commandLine.Text)) {
        // Help that never arrived is a failure, as in every command-line tool.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        WriteLineToStandardError(
            ProgramTexts::Lookup(QStringLiteral("CommandLine|WriteError"), ProgramTexts::SystemLanguage()).arg(reason));
        return EXIT_FAILURE;
    }
    return CommandLineExitCode(commandLine);
}

// Termination signals reach the event loop through a pipe: the handler may
// only write to it, the loop then closes the window as a user would.
int SignalPipe[2] = {-1, -1};

void WriteSignal(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &number, 1);
}

void OnTerminationSignal(QObject* context, const std::function<void(int)>& handle) {
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep ending the program at once
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handle] {
        unsigned char number = 0;
        while (read(SignalPipe[0], &number, 1) == 1) handle(number);
    });
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

// A window destroyed by the window manager (a forced close) is gone for
// good; Qt goes on without it. The program then ends as after a termination
// signal, once what a clearing did is recorded.
class WindowDestroyedFilter : public QAbstractNativeEventFilter {
public:
    WindowDestroyedFilter(TFormMain& window) : Window(window) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        // The X protocol's DestroyNotify: response type 17, the window's id at byte 8.
        const auto* bytes = static_cast<const unsigned char*>(message);
        constexpr unsigned char destroyNotify = 17;
        if ((bytes[0] & 0x7f) != destroyNotify || !Window.testAttribute(Qt::WA_WState_Created)) return false;
        std::uint32_t destroyed = 0;
        std::memcpy(&destroyed, bytes + 8, sizeof destroyed);
        if (destroyed == static_cast<std::uint32_t>(Window.winId()))
            QMetaObject::invokeMethod(&Window, &TFormMain::Stop, Qt::QueuedConnection);
        return false;
    }

private:
    TFormMain& Window;
};

}  // namespace

int main(int argc, char* argv[]) {
    VellimorApplication::InstallTerminateHandler();
    const CommandLine commandLine = ParseCommandLine(Arguments(argc, argv), ProgramTexts::SystemLanguage());
    if (commandLine.Wanted != CommandLine::Request::Run) return AnswerCommandLine(commandLine);
    if (!commandLine.PlatformGiven && !DisplayMayBeReachable()) {
        std::fputs(NoDisplay, stderr);
        return 1;
    }
    qInstallMessageHandler(HandleQtMessage);
    platform::PrepareRuntimeDirectory();
    VellimorApplication application(argc, argv);
    ApplicationStarted = true;
    InstallMessageBoxSink();
    try {
        TFormMain window;
        const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen");
        window.SetSetupDialogAvailable(!headless);
        window.SetKeptReportedOnStandardError(headless);
        window.SetProgressShown(!headless);
        // A stopped run counts what it deleted, with a display or without (a
        // logout sends SIGTERM): a clearing under way stops after the files in
        // hand, the emptied directories go, the totals are written, then the
        // window closes and the program ends.
        int stoppedBy = 0;
        OnTerminationSignal(&window, [&](int signal) {
            if (stoppedBy == 0) stoppedBy = signal;
            window.Stop();
        });
        WindowDestroyedFilter destroyedFilter(window);
        application.installNativeEventFilter(&destroyedFilter);
        window.show();
        const int code = application.exec();
        application.removeNativeEventFilter(&destroyedFilter);
        return stoppedBy ? 128 + stoppedBy : code;
    } catch (const std::exception& error) {
        VellimorApplication::ShowException(&error);
    } catch (...) {
        VellimorApplication::ShowException(nullptr);
    }
    return 1;
}
