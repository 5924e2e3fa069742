#include "settings/Settingslock.h"

#include "platform/registry/Filelock.h"
#include "platform/registry/Hivefile.h"

using platform::CurrentMessageSink;
using platform::FileLock;
using platform::SetMessageSink;
using platform::ShowMessage;
namespace HiveFile = platform::HiveFile;

SettingsLock::SettingsLock() : PreviousSink(CurrentMessageSink()) {
    SetMessageSink([this](const QString& text) { HeldMessages << text; });
    Lock = std::make_unique<FileLock>(HiveFile::LockLocation());
}

// Inside another settings lock of the same copy, the messages go on to that
// one's holding sink, so they wait for the outermost release.
SettingsLock::~SettingsLock() {
    Lock.reset();
    SetMessageSink(PreviousSink);
    for (const QString& text : HeldMessages) ShowMessage(text);
}
