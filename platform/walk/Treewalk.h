#pragma once

#include "platform/Descriptor.h"
#include "platform/walk/Directorywalk.h"
#include "platform/walk/Mountwalls.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Directories kept open at once by each walking thread; shallower ones are
// closed and reached again through ".." on the way back up.
inline constexpr std::size_t MaxOpenDirectories = 16;

// What every thread of one walk shares, unchanged while it runs.
struct WalkContext {
    WalkOptions Options;
    dev_t RootDevice = 0;
    MountWalls Walls;  // without a scope
};

// Walks one tree depth first on one thread, with at most MaxOpenDirectories
// of its directories open and no recursion.
class TreeWalk {
public:
    struct Subdirectory {
        std::string Name;
        ino_t Inode;
        bool Reported;  // entered either way: the user's files may lie inside another's directory
    };

    // One directory being walked: what it holds, read at once, and how far the walk is in it.
    struct Frame {
        std::string Path;  // ends in '/'
        Descriptor Fd;     // closed while the walk is deeper than MaxOpenDirectories below it
        ino_t Inode = 0;
        bool TopLevel = false;  // the walked directory itself
        std::vector<Subdirectory> Subdirectories;
        std::size_t NextSubdirectory = 0;
        std::string FileNames;  // each name followed by a NUL, which no name holds
        std::vector<std::int64_t> FileSizes;
        std::vector<FileIdentity> FileIdentities;

        void AddFile(std::string_view name, std::int64_t size, FileIdentity identity);
        void ReportFiles(WalkVisitor& visitor) const;
    };

    explicit TreeWalk(const WalkContext& context);

    // Reads the directory open as `frame.Fd` into `frame`.
    void Read(Frame& frame);
    // Walks the directory open as `fd` and everything below it.
    void Walk(std::string path, Descriptor fd, ino_t inode, bool topLevel, WalkVisitor& visitor);
    // Walks everything below the subdirectory `name` of the open directory
    // `parent`; the subdirectory itself is not reported.
    void WalkBelow(const Frame& parent, const Subdirectory& subdirectory, WalkVisitor& visitor);

private:
    void Descend(Frame& parent, const Subdirectory& subdirectory);
    void Push(std::string path, Descriptor fd, ino_t inode, bool topLevel);
    void AddEntry(Frame& frame, const char* name, unsigned char type);
    bool MayEnter(const char* name, bool topLevel, const struct stat& st, std::uint64_t mountId) const;
    void ReportFilesAndPop();
    void ReopenParent(const Frame& child, Frame& parent);
    void CloseShallowestIfTooMany();

    const WalkContext& Context;
    WalkVisitor* Visitor = nullptr;
    std::unique_ptr<char[]> Buffer;
    std::vector<Frame> Stack;
    std::size_t FirstOpen = 0;  // frames below this index have been closed
};

// The path of the subdirectory `name` of `parent` (both ending in '/').
std::string ChildPath(const std::string& parent, std::string_view name);

}  // namespace platform
