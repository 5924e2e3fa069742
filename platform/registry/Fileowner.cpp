/*
 * Chooses who owns what root creates in another user's directory, and gives a path's directory
 * part.
 */
#include "platform/registry/Fileowner.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace FileOwner {

std::optional<Owner> ForNewEntryIn(const QByteArray& directory) {
    struct stat status;
    if (geteuid() != 0 || stat(directory.constData(), &status) != 0 || status.st_uid == 0) return std::nullopt;
    return Owner{status.st_uid, status.st_gid};
}

QByteArray DirectoryOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return ".";
    // Example: "/a/b" gives "/a"; for "/a" the slash is at 0, so the result is "/".
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

}  // namespace FileOwner

}  // namespace platform
