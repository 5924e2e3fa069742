#include "platform/registry/Filelock.h"

#include "platform/Descriptor.h"

#include "platform/registry/Fileowner.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// The lock this thread holds, so that an operation inside a longer locked
// step takes it again instead of waiting for itself.
struct HeldLock {
    QByteArray Path;
    int LockFd = -1;
    int Depth = 0;
};
thread_local HeldLock Held;

}  // namespace

FileLock::FileLock(const QByteArray& path) {
    if (Held.Depth > 0 && Held.Path == path) {
        ++Held.Depth;
        LockFd = Held.LockFd;
        return;
    }
    platform::Descriptor opened(open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!opened.Valid()) return;
    const int descriptor = opened.Get();
    // Also repairs a lock file that such a run left to root before. Should
    // the change fail, the lock still serves this run.
    if (const auto owner = FileOwner::ForNewEntryIn(FileOwner::DirectoryOf(path))) {
        const int changed = fchown(descriptor, owner->User, owner->Group);
        Q_UNUSED(changed)
    }
    int result;
    do {
        result = flock(descriptor, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return;
    LockFd = opened.Release();
    if (Held.Depth == 0) Held = {path, descriptor, 1};
}

FileLock::~FileLock() {
    if (LockFd < 0) return;
    if (Held.Depth > 0 && Held.LockFd == LockFd) {
        if (--Held.Depth > 0) return;
        Held = {};
    }
    close(LockFd);  // closing releases the lock
}

}  // namespace platform
