#include "platform/inuse/Inusecheck.h"
#include "platform/Descriptor.h"

#include "platform/inuse/Lockfile.h"
#include "platform/inuse/Stalesocket.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Another clearing (a second copy of this program) holds the file open for a
// moment to ask for its own lease; a refusal is asked again, a little later
// each time, before the file counts as in use. Files that the snapshot already
// shows in use are never asked, so only files held by processes it cannot see
// pay for the waits.
constexpr int LeaseAttempts = 8;

// A file under another program's lease is asked again for longer: asking
// broke that lease, so its holder gives the file up (or deletes it) as soon as
// it runs again, and only then can either clearing tell whether anything else
// holds the file. Giving up earlier would keep the file in both.
constexpr auto LeaseHolderWait = std::chrono::seconds(2);

// Waits grow with each attempt, with a random part so that two clearings
// asking for the same file do not keep meeting each other.
std::chrono::milliseconds Backoff(int attempt) {
    thread_local std::minstd_rand random(std::random_device{}());
    const int base = 1 << std::min(attempt - 1, 6);
    return std::chrono::milliseconds(base + static_cast<int>(random() % static_cast<unsigned>(base + 1)));
}

}  // namespace

InUseCheck::InUseCheck(int directoryFd, const std::string& name, const struct stat& status,
                       const InUseSnapshot& snapshot, const std::string& fullPath) {
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        Decided = Keep(KeptReason::Special);
    else if (snapshot.Contains(status))
        Decided =
            S_ISSOCK(status.st_mode) ? Keep(KeptReason::Socket) : Keep(KeptReason::InUse, snapshot.Holder(status));
    else if (S_ISREG(status.st_mode))
        Decided = CheckRegularFile(directoryFd, name, status, snapshot);
    else if (S_ISSOCK(status.st_mode))
        Decided = IsStaleSocket(directoryFd, name, fullPath) ? Verdict::Free : Keep(KeptReason::Socket);
    else
        Decided = Verdict::Free;  // a link goes itself; nothing can hold it
}

InUseCheck::Verdict InUseCheck::Keep(KeptReason reason, pid_t pid) {
    Why = {reason, static_cast<std::int32_t>(pid)};
    return reason == KeptReason::Undecided ? Verdict::Undecided : Verdict::InUse;
}

InUseCheck::Verdict InUseCheck::CheckRegularFile(int directoryFd, const std::string& name, const struct stat& status,
                                                 const InUseSnapshot& snapshot) {
    const auto leaseDeadline = std::chrono::steady_clock::now() + LeaseHolderWait;
    bool leasedElsewhere = false;
    WriteLease::State state = Lease.emplace(directoryFd, name.c_str()).Result();
    for (int attempt = 1; state == WriteLease::State::InUse || state == WriteLease::State::Leased; ++attempt) {
        leasedElsewhere = leasedElsewhere || state == WriteLease::State::Leased;
        if (leasedElsewhere ? std::chrono::steady_clock::now() >= leaseDeadline : attempt >= LeaseAttempts) break;
        Lease.reset();
        std::this_thread::sleep_for(Backoff(attempt));
        state = Lease.emplace(directoryFd, name.c_str()).Result();
    }
    // The name may stand for another file by now: what was asked about is not what was listed.
    if (Lease->Fd() >= 0 && !Lease->Opened(status)) return Keep(KeptReason::Changed);
    switch (state) {
        case WriteLease::State::InUse:
        case WriteLease::State::Leased:
            return Keep(KeptReason::InUseUnseen);  // the snapshot showed no holder
        case WriteLease::State::Gone:
            return Verdict::Free;  // the deletion finds it gone
        case WriteLease::State::Unavailable:
            // Not the owner, or no leases here: only a view of every process may tell.
            if (!snapshot.SeesEveryProcess()) return Keep(KeptReason::Undecided);
            break;
        case WriteLease::State::Granted:
            break;
    }
    return IsLockFileName(name) ? CheckLockFile(directoryFd, name, snapshot) : Verdict::Free;
}

// A lock file is read through the lease's descriptor when there is one.
InUseCheck::Verdict InUseCheck::CheckLockFile(int directoryFd, const std::string& name, const InUseSnapshot& snapshot) {
    // Whether the process it names may be running rests on /proc's view alone.
    if (!snapshot.Complete()) return Keep(KeptReason::Undecided);
    Descriptor own;
    int fd = Lease->Fd();
    if (fd < 0) {
        own.Reset(openat(directoryFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        fd = own.Get();
    }
    const auto live = fd >= 0 ? LiveLockFileProcess(fd, snapshot.TakenInOwnPidNamespace()) : std::nullopt;
    if (!live) {  // one that cannot be read may name a live process: it stays
        Why = {KeptReason::Undecided, 0};
        return Verdict::InUse;
    }
    return *live == 0 ? Verdict::Free : Keep(KeptReason::LockFile, *live);
}

bool InUseCheck::StillFree() const {
    if (Decided != Verdict::Free) return false;
    return !Lease || Lease->Result() != WriteLease::State::Granted || Lease->StillExclusive();
}

}  // namespace platform
