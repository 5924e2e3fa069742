#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace platform {

// Lock and process-ID files: a running program writes its process ID there
// and closes the file, so only their content tells that they are in use.

// Names ending in ".lock", "-lock" (the X display's ".X<n>-lock") or ".pid".
bool IsLockFileName(std::string_view name);

// The process ID that is the whole of `content`: decimal digits with blanks
// around them and at most one line end after them.
std::optional<pid_t> LockFileProcess(std::string_view content);

// The live process that the lock file open at `fd` names, or 0 when it names
// none; one larger than 64 bytes names none, and no more is read. Nothing when
// it cannot be read. In a PID namespace of its own (`ownPidNamespace`) a
// process ID that cannot be seen may belong to a process outside it, so it
// counts as live.
std::optional<pid_t> LiveLockFileProcess(int fd, bool ownPidNamespace);

}  // namespace platform
