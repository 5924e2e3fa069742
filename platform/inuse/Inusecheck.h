#pragma once

#include "platform/inuse/Inusesnapshot.h"
#include "platform/inuse/Writelease.h"

#include <optional>
#include <string>

struct stat;

namespace platform {

// Whether a listed entry (not a directory) may be deleted now. The kernel is
// asked where it can tell: a write lease for a regular file, a connect for a
// socket. The snapshot of /proc answers first where it already knows the
// entry is in use, and alone where the kernel cannot be asked; where neither
// can tell, the entry stays: nothing is deleted on a guess. Lock and
// process-ID files that name a live process stay too; FIFOs and devices always.
// Keep the object until the entry is deleted: it holds the lease.
class InUseCheck {
public:
    enum class Verdict { Free, InUse, Undecided };

    InUseCheck(int directoryFd, const std::string& name, const struct stat& status, const InUseSnapshot& snapshot,
               const std::string& fullPath);

    Verdict Result() const { return Decided; }
    // Still free just before the deletion: nobody began to open the file since.
    bool StillFree() const;

private:
    Verdict CheckRegularFile(int directoryFd, const std::string& name, const InUseSnapshot& snapshot);
    Verdict CheckLockFile(int directoryFd, const std::string& name) const;

    std::optional<WriteLease> Lease;
    Verdict Decided = Verdict::Undecided;
};

}  // namespace platform
