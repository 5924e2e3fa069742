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
// Processes whose entries /proc does not show (other users', ones that are not
// dumpable, ones outside our PID namespace) contribute nothing: that is a
// limit of what can be seen. A read that fails for any other reason (out of
// descriptors or memory, a read cut short) leaves the snapshot incomplete,
// and nothing is decided on an incomplete one alone.
// Directories count as in use while they are a process's working or root
// directory or held open by another program; this one, and any copy of it,
// holds them open only to walk and clear them.
class InUseSnapshot {
public:
    static InUseSnapshot Take();

    // Whether /proc could be read at all; without it the snapshot knows nothing.
    bool Available() const { return SourcesAvailable; }
    // Whether everything /proc lets us see was read.
    bool Complete() const { return SourcesAvailable && !ReadFailed; }
    // Whether this process sees every process of the system: root in the
    // system's own PID namespace, with a complete snapshot.
    bool SeesEveryProcess() const { return Complete() && AllProcessesVisible; }
    // Whether it was taken in a PID namespace of its own (see InOwnPidNamespace).
    bool TakenInOwnPidNamespace() const { return OwnPidNamespace; }
    bool Contains(const struct stat& status) const;
    bool Contains(dev_t device, ino_t inode) const;
    // A process found holding the file, or 0.
    pid_t Holder(const struct stat& status) const;
    bool HoldsDirectory(const struct stat& status) const;

private:
    using FileId = std::pair<dev_t, ino_t>;
    using SocketId = std::pair<dev_t, std::uint32_t>;  // the low 32 bits of the inode

    // `program`: the executable file this process runs.
    void AddProcess(int procFd, const char* pid, FileId program);
    void AddOpenFiles(int processFd, pid_t pid, bool thisProgram);
    void AddWorkingDirectories(int processFd);
    void AddMappedFiles(int processFd, pid_t pid);
    void AddListeningSockets(int procFd);
    // Notes a failed read of /proc: a permission boundary or a process that
    // ended is what can be seen; anything else leaves the snapshot incomplete.
    void NoteFailure(int error);

    std::vector<std::pair<FileId, pid_t>> Ids;  // sorted once taken
    std::vector<SocketId> Sockets;              // listening socket files, sorted once taken
    std::vector<FileId> HeldDirectories;        // sorted once taken
    bool SourcesAvailable = false;
    bool ReadFailed = false;
    bool AllProcessesVisible = false;
    bool OwnPidNamespace = false;
};

// A process that /proc shows holding the file open now, or 0: for a file whose
// lease was refused although the snapshot showed no holder, as a process may
// have opened it since.
pid_t FindHolder(dev_t device, ino_t inode);

// Whether this process runs in a PID namespace of its own (a container, a
// sandbox), so that processes outside it exist that /proc never shows.
bool InOwnPidNamespace();

}  // namespace platform
