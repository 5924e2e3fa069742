/*
 * Tells whether a directory is the root, the home directory named by HOME or by the user database,
 * or any directory above them. It compares device and inode pairs, which it collects afresh on
 * each call by climbing from each of these directories to the root.
 */
#include "platform/walk/Protecteddirectory.h"
#include "platform/Descriptor.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

using DirectoryId = std::pair<dev_t, ino_t>;

// `directory` and every directory above it, up to and including the root.
void AddWithAncestors(const char* directory, std::vector<DirectoryId>& ids) {
    // O_PATH is enough for fstat and for opening "..", and needs no read permission on the
    // directory.
    Descriptor current(open(directory, O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    while (current.Valid() && fstat(current.Get(), &status) == 0) {
        const DirectoryId id{status.st_dev, status.st_ino};
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            break;  // the root is its own parent; an ancestor met before ends the climb too
        ids.push_back(id);
        // Each step opens ".." of the directory just reached, so a symbolic link in `directory` is
        // resolved once and the climb follows the real parents.
        current.Reset(openat(current.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
}

std::vector<DirectoryId> ProtectedDirectories() {
    std::vector<DirectoryId> ids;
    AddWithAncestors("/", ids);
    const char* home = std::getenv("HOME");
    // An unset or empty HOME adds nothing; the user database entry is added as well because it may
    // differ from HOME.
    if (home && *home) AddWithAncestors(home, ids);
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir)
        AddWithAncestors(user->pw_dir, ids);
    return ids;
}

}  // namespace

bool IsProtectedDirectory(int directoryFd) {
    struct stat status {};
    // A negative descriptor, or one that fstat rejects, is never protected.
    if (directoryFd < 0 || fstat(directoryFd, &status) != 0) return false;
    // Built on every call, so a changed HOME takes effect at once.
    const std::vector<DirectoryId> ids = ProtectedDirectories();
    return std::find(ids.begin(), ids.end(), DirectoryId{status.st_dev, status.st_ino}) != ids.end();
}

}  // namespace platform
