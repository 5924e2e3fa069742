#pragma once

#include <QString>

#include <functional>

namespace platform {

// A modal message box with the text and an OK button; returns once dismissed.
// Everything the program shows as a message goes through here. Called on
// another thread than the application's, the message is shown by the
// application's thread, and the calling thread waits until it is dismissed.
void ShowMessage(const QString& text);

// Where messages go. The program installs the message-box sink at start-up;
// tests install a recorder. Without a sink, messages go to standard error.
using MessageSink = std::function<void(const QString& text)>;
void SetMessageSink(MessageSink sink);

// The sink now installed (empty when none), so that whoever installs another
// for a while can put it back.
MessageSink CurrentMessageSink();

// Messages shown by the calling thread go to `sink` instead, whatever the
// sink above, until the sink returned (the thread's one before, usually none)
// is put back: for holding messages back for a while.
MessageSink SetThreadMessageSink(MessageSink sink);

}  // namespace platform
