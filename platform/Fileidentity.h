#pragma once

#include <cstdint>
#include <tuple>

namespace platform {

// Which file a name stood for when it was looked at: device and inode. A file
// changed in place keeps its identity; one saved over it (written elsewhere
// and renamed onto the name) or moved onto the name has another. An inode of
// 0 means that nothing was recorded.
struct FileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;

    bool Known() const { return Inode != 0; }
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.Device == b.Device && a.Inode == b.Inode;
    }
    friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
        return std::tie(a.Device, a.Inode) < std::tie(b.Device, b.Inode);
    }
};

}  // namespace platform
