#pragma once

#include <cstdint>

namespace platform {

// Why a listed file stayed after a clearing: one of a small fixed set, so that
// the window and the headless run can say it in the user's language.
enum class KeptReason : std::uint8_t {
    None,                // not kept: deleted, or gone already
    InUse,               // held open or mapped by a process that /proc shows (its process ID comes with it)
    InUseUnseen,         // the kernel refused the lease, and no process that can be seen holds it
    LockFile,            // a lock or process-ID file naming a running process (its process ID comes with it)
    Socket,              // a socket that a program listens on
    Changed,             // the name stands for another file than the one listed
    NoPermission,        // the file system refused the deletion
    ReadOnlyFileSystem,  // on a read-only file system
    Protected,           // immutable or append-only
    Undecided,           // nothing here could tell whether it is in use
    Special,             // a FIFO or device, which a program may open at any moment
    Stopped,             // the clearing was stopped before it came to the file
};

inline constexpr int KeptReasonCount = static_cast<int>(KeptReason::Stopped) + 1;

// A kept file's reason with the process it names, 0 where none is known.
struct KeptFile {
    KeptReason Reason = KeptReason::None;
    std::int32_t Pid = 0;
};

}  // namespace platform
