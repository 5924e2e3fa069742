#pragma once

#include "platform/Descriptor.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Opens directories below a root one component at a time, never following a
// symbolic link and never onto another mount, so a directory swapped for a
// link or a mount point makes the lookup fail instead of reaching elsewhere. Part of the last chain of directories
// stays open: consecutive files of one directory, and its subdirectories and siblings, cost no further lookups. At most
// `descriptors` are held, whatever the depth: the deepest levels, and a few evenly spaced ones above them from which a
// walk back up a deep tree opens its way down again. Resolving a directory's parent releases the directory itself, so a
// directory removed after that is never reached through a stale descriptor.
class DirectoryChain {
public:
    struct Resolved {
        int Fd = -1;          // borrowed; valid until the next call
        bool Absent = false;  // on failure: the directory certainly does not exist
    };

    DirectoryChain(int rootFd, std::size_t descriptors);
    ~DirectoryChain();
    DirectoryChain(const DirectoryChain&) = delete;
    DirectoryChain& operator=(const DirectoryChain&) = delete;

    // The directory `relative` ("" or "a/b", plain names only) below the root.
    Resolved Resolve(std::string_view relative);
    // Whether `fd`, the directory `relative` as Resolve gave it, is still that
    // directory below the root, looked up afresh from the root: a directory
    // moved out of the root meanwhile is cleared no further. Unknown when the
    // lookup itself could not be made (no descriptor or memory to spare).
    enum class Placement { Below, Moved, Unknown };
    Placement StillBelow(std::string_view relative, int fd);
    // Whether any directory below the root is held open.
    bool Holds() const { return !Held.empty(); }
    // Closes everything held, so the next lookups start again from the root.
    void Release() { DropDeeperThan(0); }

private:
    struct Level {
        std::size_t Depth;
        Descriptor Fd;
    };
    std::size_t CommonDepth(std::string_view relative) const;
    void DropDeeperThan(std::size_t depth);
    bool Descend(std::size_t depth);
    int OpenBelow(int parentFd, const std::string& name);
    void Thin();
    Resolved Failure(int parentFd, const std::string& name) const;
    int DeepestFd() const { return Held.empty() ? RootFd : Held.back().Fd.Get(); }

    int RootFd;
    std::size_t Window;              // the deepest levels, always held
    std::size_t Anchors;             // at most this many levels above them
    std::size_t Stride = 1;          // held levels above the window are multiples of it
    std::vector<std::string> Names;  // the chain, one name per depth
    std::vector<Level> Held;         // the held levels, shallowest first
};

}  // namespace platform
