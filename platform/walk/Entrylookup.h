#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace platform {

// Status of `name` below `directoryFd` ("" for the directory itself), never
// following a link nor triggering an automount. `mountId` receives the mount
// the entry lies on, or 0 where the kernel does not tell. False when the entry
// cannot be looked at (gone meanwhile, no permission).
// Neither waits on a file system's server (see AT_STATX_DONT_SYNC).
bool LookAt(int directoryFd, const char* name, struct stat& status, std::uint64_t& mountId);
// The same, following a link: what /proc's links to open files lead to.
bool LookThrough(int directoryFd, const char* name, struct stat& status);

// Opens the subdirectory `name` (one plain name) of `parentFd` for reading,
// never through a link and never onto another mount: a mount point of any
// kind, a bind mount of the same file system included, is refused (EXDEV).
// -1 with errno set on failure.
int OpenSubdirectory(int parentFd, const char* name);

}  // namespace platform
