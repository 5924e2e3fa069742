#include "settings/Settingslock.h"

#include "platform/registry/Filelock.h"
#include "platform/registry/Hivefile.h"

using platform::FileLock;
using platform::SetThreadMessageSink;
using platform::ShowMessage;
namespace HiveFile = platform::HiveFile;

SettingsLock::SettingsLock()
    : PreviousSink(SetThreadMessageSink([this](const QString& text) { HeldMessages << text; })) {
    try {
        Lock = std::make_unique<FileLock>(HiveFile::LockLocation());
    } catch (...) {
        SetThreadMessageSink(PreviousSink);  // the holding sink goes with this object
        throw;
    }
}

// Inside another settings lock of the same thread, the messages go on to that
// one's holding sink, so they wait for the outermost release.
SettingsLock::~SettingsLock() {
    Lock.reset();
    SetThreadMessageSink(PreviousSink);
    for (const QString& text : HeldMessages) ShowMessage(text);
}
