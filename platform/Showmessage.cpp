#include "platform/Showmessage.h"

#include "platform/Standarderror.h"

#include <QCoreApplication>
#include <QThread>

#include <utility>

namespace platform {

namespace {

// Installed once on the interface thread, before any other thread starts.
MessageSink& Sink() {
    static MessageSink sink;
    return sink;
}

MessageSink& ThreadSink() {
    thread_local MessageSink sink;
    return sink;
}

// The installed sink, or standard error.
void ShowThroughSink(const QString& text) {
    // A copy, so that a sink may replace itself while it runs.
    const MessageSink sink = Sink();
    if (sink) {
        sink(text);
    } else {
        WriteLineToStandardError(text);
    }
}

}  // namespace

void ShowMessage(const QString& text) {
    if (const MessageSink held = ThreadSink()) {
        held(text);
        return;
    }
    // Message boxes belong to the interface thread; what that thread holds
    // back of its own messages is no concern of another thread's.
    QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread())
        QMetaObject::invokeMethod(
            application, [&text] { ShowThroughSink(text); }, Qt::BlockingQueuedConnection);
    else
        ShowThroughSink(text);
}

void SetMessageSink(MessageSink sink) {
    Sink() = std::move(sink);
}

MessageSink CurrentMessageSink() {
    return Sink();
}

MessageSink SetThreadMessageSink(MessageSink sink) {
    return std::exchange(ThreadSink(), std::move(sink));
}

}  // namespace platform
