#pragma once

#include "platform/deletion/Keptreason.h"
#include "platform/inuse/Inusesnapshot.h"
#include "platform/inuse/Writelease.h"

#include <optional>
#include <string>

struct stat;

namespace platform {

// Whether a listed entry (not a directory) may be deleted now. The kernel is
// asked where it can tell: a write lease for a regular file, a connect for a
// socket. The snapshot of /proc answers first where it already knows the
// entry is in use. Where the kernel cannot be asked, the snapshot decides
// alone only when it sees every process; otherwise the entry stays: nothing
// is deleted on a guess. Lock and process-ID files that name a live process
// stay too; FIFOs and devices always.
// Keep the object until the entry is deleted: it holds the lease.
class InUseCheck {
public:
    enum class Verdict { Free, InUse, Undecided };

    // `status` is what the deletion found under the name.
    InUseCheck(int directoryFd, const std::string& name, const struct stat& status, const InUseSnapshot& snapshot,
               const std::string& fullPath);

    Verdict Result() const { return Decided; }
    // Why the entry stays, when it is not free.
    KeptFile Reason() const { return Why; }
    // The file as opened to ask for its lease, -1 when it was not opened.
    int FileFd() const { return Lease ? Lease->Fd() : -1; }
    // Still free just before the deletion: nobody began to open the file since.
    bool StillFree() const;

private:
    Verdict Keep(KeptReason reason, pid_t pid = 0);
    Verdict CheckRegularFile(int directoryFd, const std::string& name, const struct stat& status,
                             const InUseSnapshot& snapshot);
    Verdict CheckLockFile(int directoryFd, const std::string& name, const InUseSnapshot& snapshot);

    std::optional<WriteLease> Lease;
    Verdict Decided = Verdict::Undecided;
    KeptFile Why;
};

}  // namespace platform
