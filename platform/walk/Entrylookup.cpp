#include "platform/walk/Entrylookup.h"
#include "platform/Descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

void CopyStatus(const struct statx& from, struct stat& to) {
    to = {};
    to.st_dev = makedev(from.stx_dev_major, from.stx_dev_minor);
    to.st_ino = from.stx_ino;
    to.st_mode = from.stx_mode;
    to.st_nlink = from.stx_nlink;
    to.st_uid = from.stx_uid;
    to.st_gid = from.stx_gid;
    to.st_rdev = makedev(from.stx_rdev_major, from.stx_rdev_minor);
    to.st_size = static_cast<off_t>(from.stx_size);
    to.st_blksize = static_cast<blksize_t>(from.stx_blksize);
    to.st_blocks = static_cast<blkcnt_t>(from.stx_blocks);
    to.st_atim = {from.stx_atime.tv_sec, from.stx_atime.tv_nsec};
    to.st_mtim = {from.stx_mtime.tv_sec, from.stx_mtime.tv_nsec};
    to.st_ctim = {from.stx_ctime.tv_sec, from.stx_ctime.tv_nsec};
}

// Without openat2: an ordinary open, then the same comparison of mounts.
int OpenSubdirectoryChecked(int parentFd, const char* name) {
    Descriptor fd(openat(parentFd, name, DirectoryFlags));
    if (!fd.Valid()) return -1;
    struct stat parent {
    }, child{};
    std::uint64_t parentMount = 0, childMount = 0;
    if (!LookAt(parentFd, "", parent, parentMount) || !LookAt(fd.Get(), "", child, childMount)
        || parent.st_dev != child.st_dev || parentMount != childMount) {
        errno = EXDEV;
        return -1;
    }
    return fd.Release();
}

}  // namespace

namespace {

// AT_STATX_DONT_SYNC: a network or FUSE file system answers from what it
// already knows instead of asking its server, so a mount whose server no
// longer answers is looked at (and recognised as another mount) without
// waiting on it. Local file systems answer the same either way.
bool Look(int directoryFd, const char* name, int flags, struct stat& status, std::uint64_t& mountId) {
    flags |= AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC | (*name ? 0 : AT_EMPTY_PATH);
    struct statx result {};
    if (statx(directoryFd, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &result) != 0) return false;
    CopyStatus(result, status);
    mountId = (result.stx_mask & STATX_MNT_ID) ? result.stx_mnt_id : 0;
    return true;
}

}  // namespace

bool LookAt(int directoryFd, const char* name, struct stat& status, std::uint64_t& mountId) {
    return Look(directoryFd, name, AT_SYMLINK_NOFOLLOW, status, mountId);
}

bool LookThrough(int directoryFd, const char* name, struct stat& status) {
    std::uint64_t mountId = 0;
    return Look(directoryFd, name, 0, status, mountId);
}

int OpenSubdirectory(int parentFd, const char* name) {
    open_how how{};
    how.flags = DirectoryFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, parentFd, name, &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    return OpenSubdirectoryChecked(parentFd, name);
}

}  // namespace platform
