#include "platform/walk/Mountwalls.h"

#include "platform/walk/Entrylookup.h"
#include "platform/inuse/Procreading.h"

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace platform {

namespace {

// mountinfo writes blanks, tabs, line ends and backslashes in paths as \ooo.
std::string Unescape(std::string_view field) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                path.push_back(static_cast<char>(std::stoi(std::string(digits), nullptr, 8)));
                i += 3;
                continue;
            }
        }
        path.push_back(field[i]);
    }
    return path;
}

// The fifth field of each line is the mount point.
std::vector<std::string> MountPointPaths() {
    std::vector<std::string> paths;
    const int selfFd = open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (selfFd < 0) return paths;
    const auto text = ReadProcFile(selfFd, "mountinfo");
    close(selfFd);
    if (!text) return paths;
    std::string_view rest(*text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        for (int field = 0; field < 4 && !line.empty(); ++field)
            line.remove_prefix(std::min(line.find(' '), line.size() - 1) + 1);
        if (!line.empty()) paths.push_back(Unescape(line.substr(0, line.find(' '))));
    }
    return paths;
}

}  // namespace

MountWalls::MountWalls(int rootFd, bool useMountIds) {
    struct stat root {};
    if (!LookAt(rootFd, "", root, rootMount_)) return;
    rootDevice_ = root.st_dev;
    if (useMountIds && rootMount_ != 0) return;
    rootMount_ = 0;
    for (const std::string& path : MountPointPaths()) {
        struct stat point {};
        // The root's own entry stays too: an entry with the root's identity is the root bound below itself.
        if (fstatat(AT_FDCWD, path.c_str(), &point, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) == 0)
            mountPoints_.emplace_back(point.st_dev, point.st_ino);
    }
    std::sort(mountPoints_.begin(), mountPoints_.end());
}

bool MountWalls::Crosses(const struct stat& status, std::uint64_t mountId) const {
    if (rootMount_ != 0 && mountId != 0) return mountId != rootMount_;
    // A bound directory of the same file system shows the device and inode of
    // its source; that source, if it lies below the root too, is kept as well.
    return status.st_dev != rootDevice_
           || std::binary_search(mountPoints_.begin(), mountPoints_.end(), FileId{status.st_dev, status.st_ino});
}

}  // namespace platform
