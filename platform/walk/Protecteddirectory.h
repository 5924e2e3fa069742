#pragma once

namespace platform {

// Whether the open directory is the root directory, the user's home directory
// or one of its ancestors: a temporary directory there would offer all of the
// user's files for deletion, so it is neither listed nor cleared. Directories
// are compared by device and inode; the home directory is taken both from
// $HOME and from the password database.
bool IsProtectedDirectory(int directoryFd);

}  // namespace platform
