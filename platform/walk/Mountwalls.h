#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

// Tells whether an entry lies on the same mount as a root directory. Every
// mount is a wall: another file system, a bind mount of the same one, the
// root bound below itself. Mounts are compared by the kernel's mount IDs;
// where the kernel does not give them, by device and by the directories that
// /proc/self/mountinfo names as mount points.
class MountWalls {
public:
    MountWalls() = default;
    explicit MountWalls(int rootFd, bool useMountIds = true);

    // `status` and `mountId` as LookAt gave them for an entry below the root.
    bool Crosses(const struct stat& status, std::uint64_t mountId) const;

private:
    using FileId = std::pair<dev_t, ino_t>;

    std::uint64_t RootMount = 0;  // 0: compare devices and mount points instead
    dev_t RootDevice = 0;
    std::vector<FileId> MountPoints;  // sorted; only where mount IDs are missing
};

}  // namespace platform
