#include "platform/walk/Mountwalls.h"
#include "platform/Descriptor.h"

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
    const Descriptor self(open("/proc/self", FollowingDirectoryFlags));
    if (!self.Valid()) return paths;
    const auto text = ReadProcFile(self.Get(), "mountinfo");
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
    if (!LookAt(rootFd, "", root, RootMount)) return;
    RootDevice = root.st_dev;
    if (useMountIds && RootMount != 0) return;
    RootMount = 0;
    for (const std::string& path : MountPointPaths()) {
        struct stat point {};
        std::uint64_t unused = 0;
        // The root's own entry stays too: an entry with the root's identity is the root bound below itself.
        if (LookAt(AT_FDCWD, path.c_str(), point, unused)) MountPoints.emplace_back(point.st_dev, point.st_ino);
    }
    std::sort(MountPoints.begin(), MountPoints.end());
}

bool MountWalls::Crosses(const struct stat& status, std::uint64_t mountId) const {
    if (RootMount != 0 && mountId != 0) return mountId != RootMount;
    // A bound directory of the same file system shows the device and inode of
    // its source; that source, if it lies below the root too, is kept as well.
    return status.st_dev != RootDevice
           || std::binary_search(MountPoints.begin(), MountPoints.end(), FileId{status.st_dev, status.st_ino});
}

}  // namespace platform
