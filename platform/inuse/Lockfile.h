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

// Whether the lock file open at `fd` names a live process; one larger than 64
// bytes names none, and no more is read. Nothing when it cannot be read.
std::optional<bool> NamesLiveProcess(int fd);

}  // namespace platform
