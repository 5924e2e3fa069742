#pragma once

#include <QByteArray>

namespace platform {

// An exclusive advisory lock (flock) on a lock file, held from construction
// to destruction. Other copies of the program wait for it; the lock goes with
// the process, so a killed holder never leaves it stuck. Taken again on the
// same thread while held, it is simply held longer. A lock file that root
// makes in another user's directory belongs to that user, who must be able
// to take the lock on the next run of their own.
class FileLock {
public:
    explicit FileLock(const QByteArray& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Locked() const { return LockFd >= 0; }

private:
    int LockFd = -1;
};

}  // namespace platform
