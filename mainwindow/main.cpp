// The application entry.
#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "localisation/Programtexts.h"
#include "mainwindow/Commandline.h"
#include "mainwindow/Tformmain.h"
#include "mainwindow/Vellimorapplication.h"
#include "platform/Runtimedirectory.h"
#include "platform/Standarderror.h"
#include "platform/Terminationsignals.h"
#include "platform/ui/Messagebox.h"
#include "platform/ui/Windowdestroyedfilter.h"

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
        platform::OnTerminationSignal(&window, [&](int signal) {
            if (stoppedBy == 0) stoppedBy = signal;
            window.Stop();
        });
        // A window destroyed by the window manager ends the program as a
        // termination signal does, once what a clearing did is recorded.
        platform::WindowDestroyedFilter destroyedFilter(
            window, [&window] { QMetaObject::invokeMethod(&window, &TFormMain::Stop, Qt::QueuedConnection); });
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
