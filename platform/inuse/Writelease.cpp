#include "platform/inuse/Writelease.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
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

// O_NONBLOCK: a file under another program's lease fails at once instead of waiting for it.
int OpenForLease(int directoryFd, const char* name) {
    return openat(directoryFd, name, O_RDONLY | O_NOFOLLOW | O_NOATIME | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

WriteLease::WriteLease(int directoryFd, const char* name) {
    IgnoreLeaseBreakSignal();
    fd_ = OpenForLease(directoryFd, name);
    if (fd_ < 0) {
        state_ = errno == EWOULDBLOCK ? State::InUse : errno == ENOENT ? State::Gone : State::Unavailable;
        return;
    }
    if (fcntl(fd_, F_SETLEASE, F_WRLCK) == 0)
        state_ = State::Granted;
    else
        state_ = errno == EAGAIN || errno == EBUSY ? State::InUse : State::Unavailable;
}

WriteLease::~WriteLease() {
    if (fd_ < 0) return;
    if (state_ == State::Granted) fcntl(fd_, F_SETLEASE, F_UNLCK);
    close(fd_);
}

// During a lease break the kernel reports the type the lease is being broken to.
bool WriteLease::StillExclusive() const {
    return state_ == State::Granted && fcntl(fd_, F_GETLEASE) == F_WRLCK;
}

}  // namespace platform
