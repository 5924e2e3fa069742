#include "platform/Terminationsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Termination signals reach the event loop through a pipe: the handler may
// only write to it, the loop then acts as the caller asked.
int SignalPipe[2] = {-1, -1};

void WriteSignal(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(SignalPipe[1], &number, 1);
}

}  // namespace

void OnTerminationSignal(QObject* context, std::function<void(int)> handle) {
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals keep ending the program at once
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handle = std::move(handle)] {
        unsigned char number = 0;
        while (read(SignalPipe[0], &number, 1) == 1) handle(number);
    });
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace platform
