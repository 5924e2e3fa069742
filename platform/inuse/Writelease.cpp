#include "platform/inuse/Writelease.h"
#include "platform/Descriptor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void IgnoreSignal(int) {}

// While a lease is held, another program opening the file makes the kernel send
// SIGIO, whose default action would end this process in the middle of a clearing.
// A handler that does nothing, rather than ignoring the signal, is not passed
// on to programs this one starts.
void IgnoreLeaseBreakSignal() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (sigaction(SIGIO, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
        struct sigaction ignore {};
        ignore.sa_handler = IgnoreSignal;
        ignore.sa_flags = SA_RESTART;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGIO, &ignore, nullptr);
    });
}

// O_NONBLOCK: a file under another program's lease fails at once instead of
// waiting for it; the attempt still asks that program to give the lease up.
// O_NOATIME is only allowed on one's own files: another user's is opened
// without it, so that the refusal of its lease is what tells, not the open.
int OpenForLease(int directoryFd, const char* name) {
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = openat(directoryFd, name, flags | O_NOATIME);
    return fd < 0 && errno == EPERM ? openat(directoryFd, name, flags) : fd;
}

}  // namespace

WriteLease::WriteLease(int directoryFd, const char* name) {
    IgnoreLeaseBreakSignal();
    File.Reset(OpenForLease(directoryFd, name));
    if (!File.Valid()) {
        LeaseState = errno == EWOULDBLOCK ? State::Leased : errno == ENOENT ? State::Gone : State::Unavailable;
        return;
    }
    if (fcntl(File.Get(), F_SETLEASE, F_WRLCK) == 0)
        LeaseState = State::Granted;
    else
        LeaseState = errno == EAGAIN || errno == EBUSY ? State::InUse : State::Unavailable;
}

WriteLease::~WriteLease() {
    if (LeaseState == State::Granted) fcntl(File.Get(), F_SETLEASE, F_UNLCK);
}

bool WriteLease::Opened(const struct stat& expected) const {
    struct stat status {};
    return File.Valid() && fstat(File.Get(), &status) == 0 && status.st_dev == expected.st_dev
           && status.st_ino == expected.st_ino;
}

// During a lease break the kernel reports the type the lease is being broken to.
bool WriteLease::StillExclusive() const {
    return LeaseState == State::Granted && fcntl(File.Get(), F_GETLEASE) == F_WRLCK;
}

}  // namespace platform
