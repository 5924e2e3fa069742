#pragma once

#include <sys/types.h>

#include <cstdint>
#include <utility>
#include <vector>

struct stat;

namespace platform {

// Which files running processes hold open or mapped, and which Unix sockets
// are listening, read once from /proc and the kernel's socket diagnostics. Files are told apart by device and
// inode, never by path, so a file reached by another name still counts.
// Processes whose entries cannot be read (other users') contribute nothing.
// Directories count as in use while they are a process's working or root
// directory or held open by another process; this one holds its own open
// only to walk them.
class InUseSnapshot {
public:
    static InUseSnapshot Take();

    // Whether /proc could be read at all; without it the snapshot knows nothing.
    bool Available() const { return SourcesAvailable; }
    bool Contains(const struct stat& status) const;
    bool Contains(dev_t device, ino_t inode) const;
    bool HoldsDirectory(const struct stat& status) const;

private:
    using FileId = std::pair<dev_t, ino_t>;
    using SocketId = std::pair<dev_t, std::uint32_t>;  // the low 32 bits of the inode

    void AddProcess(int procFd, const char* pid);
    void AddOpenFiles(int processFd, bool ownProcess);
    void AddWorkingDirectories(int processFd);
    void AddMappedFiles(int processFd);
    void AddListeningSockets(int procFd);

    std::vector<FileId> Ids;              // sorted once taken
    std::vector<SocketId> Sockets;        // listening socket files, sorted once taken
    std::vector<FileId> HeldDirectories;  // sorted once taken
    bool SourcesAvailable = false;
};

}  // namespace platform
