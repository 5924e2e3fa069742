#pragma once

#include <string>

namespace platform {

// Whether the Unix socket file `name` below `directoryFd` is proven stale: a
// non-blocking connect to it is refused with ECONNREFUSED, as happens when no
// socket is bound to it any more. Any other answer, a listener in whatever
// network namespace included, or no way to ask, means it may be in use.
// `fullPath` is its path, used only where /proc cannot name the file.
bool IsStaleSocket(int directoryFd, const std::string& name, const std::string& fullPath);

}  // namespace platform
