#pragma once

#include <QStringList>

#include <memory>

#include "platform/Showmessage.h"

namespace platform {
class FileLock;
}

// While one lives, no other running copy of the program changes the stored
// settings, so that reading a value and writing what is built on it are one
// step: two copies clearing at once both add to the totals. Messages shown
// meanwhile (a failed read, say) wait until the lock is released, so that
// another copy never waits on the lock while a message box is open; the
// destructor releases the lock, then shows them.
class SettingsLock {
public:
    SettingsLock();
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

private:
    std::unique_ptr<platform::FileLock> Lock;
    platform::MessageSink PreviousSink;
    QStringList HeldMessages;
};
