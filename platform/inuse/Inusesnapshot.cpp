#include "platform/inuse/Inusesnapshot.h"
#include "platform/Descriptor.h"

#include "platform/inuse/Procreading.h"
#include "platform/inuse/Socketdiagnostics.h"
#include "platform/walk/Entrylookup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

// The inode number of the system's own PID namespace, fixed by the kernel.
constexpr ino_t InitialPidNamespaceInode = 0xEFFFFFFCU;

bool IsNumber(const char* name) {
    return *name && std::all_of(name, name + std::char_traits<char>::length(name), [](unsigned char c) {
        return std::isdigit(c);
    });
}

// Failures that say what /proc lets us see rather than that reading failed:
// another user's or a protected process, or one that ended meanwhile.
bool IsBoundary(int error) {
    return error == EACCES || error == EPERM || error == ENOENT || error == ESRCH;
}

// Calls `visit(directoryFd, name)` for each entry of the directory `name`
// below `parentFd`; 0, or the errno of what failed.
template <typename Visit>
int ForEachEntry(int parentFd, const char* name, Visit visit) {
    Descriptor fd(openat(parentFd, name, FollowingDirectoryFlags));
    if (!fd.Valid()) return errno;
    DIR* directory = fdopendir(fd.Get());
    if (!directory) return errno;
    fd.Release();  // the directory stream owns it now
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(directory);
        if (!entry) {
            error = errno;
            break;
        }
        visit(dirfd(directory), entry->d_name);
    }
    closedir(directory);
    return error;
}

template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        visit(text.substr(0, end));
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

// An empty directory or another file system mounted over /proc tells nothing.
bool IsProcFileSystem(int fd) {
    struct statfs fileSystem {};
    return fstatfs(fd, &fileSystem) == 0 && fileSystem.f_type == PROC_SUPER_MAGIC;
}

template <typename Id>
void SortUnique(std::vector<Id>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Whether the process runs the executable file `program` (device and inode).
bool RunsProgram(int processFd, std::pair<dev_t, ino_t> program) {
    struct stat status {};
    return program.second != 0 && LookThrough(processFd, "exe", status)
           && std::pair<dev_t, ino_t>{status.st_dev, status.st_ino} == program;
}

pid_t ParsePid(const char* name) {
    pid_t pid = 0;
    std::from_chars(name, name + std::char_traits<char>::length(name), pid);
    return pid;
}

}  // namespace

bool InOwnPidNamespace() {
    struct stat status {};
    if (stat("/proc/self/ns/pid", &status) == 0) return status.st_ino != InitialPidNamespaceInode;
    // Without the namespace link: a process seen from more than one namespace has several NSpid numbers.
    const Descriptor self(open("/proc/self", FollowingDirectoryFlags));
    const auto text = self.Valid() ? ReadProcFile(self.Get(), "status") : std::nullopt;
    if (!text) return true;  // cannot tell: assume the worst
    const std::size_t at = text->find("\nNSpid:");
    if (at == std::string::npos) return false;  // a kernel without PID namespaces
    std::string_view line = std::string_view(*text).substr(at + 7);
    line = line.substr(0, line.find('\n'));
    int numbers = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(line[i]))
            && (i == 0 || !std::isdigit(static_cast<unsigned char>(line[i - 1]))))
            ++numbers;
    return numbers > 1;
}

pid_t FindHolder(dev_t device, ino_t inode) {
    const Descriptor proc(open("/proc", FollowingDirectoryFlags));
    pid_t holder = 0;
    if (!proc.Valid()) return 0;
    // This process holds the file itself, to ask for its lease.
    const std::string self = std::to_string(getpid());
    ForEachEntry(proc.Get(), ".", [&](int, const char* pid) {
        if (holder != 0 || !IsNumber(pid) || self == pid) return;
        const Descriptor process(openat(proc.Get(), pid, FollowingDirectoryFlags));
        if (!process.Valid()) return;
        ForEachEntry(process.Get(), "fd", [&](int fdDirectory, const char* name) {
            struct stat status {};
            if (holder == 0 && IsNumber(name) && LookThrough(fdDirectory, name, status) && status.st_dev == device
                && status.st_ino == inode)
                holder = ParsePid(pid);
        });
    });
    return holder;
}

InUseSnapshot InUseSnapshot::Take() {
    InUseSnapshot snapshot;
    const Descriptor proc(open("/proc", FollowingDirectoryFlags));
    const int procFd = proc.Get();
    if (procFd < 0) return snapshot;
    snapshot.SourcesAvailable = IsProcFileSystem(procFd);
    if (!snapshot.SourcesAvailable) return snapshot;
    snapshot.OwnPidNamespace = InOwnPidNamespace();
    snapshot.AllProcessesVisible = geteuid() == 0 && !snapshot.OwnPidNamespace;
    // Our own process is included: it holds only directories open while clearing,
    // and a listed file it did hold would be in use as much as any other's.
    struct stat own {};
    const FileId program = LookThrough(procFd, "self/exe", own) ? FileId{own.st_dev, own.st_ino} : FileId{};
    const int error = ForEachEntry(procFd, ".", [&](int, const char* name) {
        if (IsNumber(name)) snapshot.AddProcess(procFd, name, program);
    });
    if (error != 0) snapshot.ReadFailed = true;
    snapshot.AddListeningSockets(procFd);
    SortUnique(snapshot.Ids);
    SortUnique(snapshot.HeldDirectories);
    std::sort(snapshot.Sockets.begin(), snapshot.Sockets.end());
    return snapshot;
}

void InUseSnapshot::NoteFailure(int error) {
    if (error != 0 && !IsBoundary(error)) ReadFailed = true;
}

bool InUseSnapshot::Contains(const struct stat& status) const {
    const SocketId socket{status.st_dev, static_cast<std::uint32_t>(status.st_ino)};
    return Contains(status.st_dev, status.st_ino)
           || (S_ISSOCK(status.st_mode) && std::binary_search(Sockets.begin(), Sockets.end(), socket));
}

bool InUseSnapshot::Contains(dev_t device, ino_t inode) const {
    const auto at = std::lower_bound(Ids.begin(), Ids.end(), std::pair<FileId, pid_t>{{device, inode}, 0});
    return at != Ids.end() && at->first == FileId{device, inode};
}

pid_t InUseSnapshot::Holder(const struct stat& status) const {
    const FileId id{status.st_dev, status.st_ino};
    const auto at = std::lower_bound(Ids.begin(), Ids.end(), std::pair<FileId, pid_t>{id, 0});
    return at != Ids.end() && at->first == id ? at->second : 0;
}

bool InUseSnapshot::HoldsDirectory(const struct stat& status) const {
    return std::binary_search(HeldDirectories.begin(), HeldDirectories.end(), FileId{status.st_dev, status.st_ino});
}

void InUseSnapshot::AddProcess(int procFd, const char* pid, FileId program) {
    const Descriptor process(openat(procFd, pid, FollowingDirectoryFlags));
    const int processFd = process.Get();
    if (processFd < 0) return NoteFailure(errno);
    const pid_t id = ParsePid(pid);
    // Copies of this program clearing the same directory at once hold its
    // directories open only to walk and clear them, as this one does: were
    // they counted, each copy could keep what the other holds, and neither
    // would remove it.
    AddOpenFiles(processFd, id, id == getpid() || RunsProgram(processFd, program));
    AddMappedFiles(processFd, id);
    AddWorkingDirectories(processFd);
}

// Each /proc/<pid>/fd link is followed to the open file itself; a FIFO is
// never opened this way, and sockets and pipes add harmless ids. The
// directories this program holds are those it walks and clears.
void InUseSnapshot::AddOpenFiles(int processFd, pid_t pid, bool thisProgram) {
    NoteFailure(ForEachEntry(processFd, "fd", [&](int fdDirectory, const char* name) {
        struct stat status {};
        if (!IsNumber(name)) return;
        if (!LookThrough(fdDirectory, name, status)) return NoteFailure(errno);
        if (!S_ISDIR(status.st_mode))
            Ids.push_back({{status.st_dev, status.st_ino}, pid});
        else if (!thisProgram)
            HeldDirectories.emplace_back(status.st_dev, status.st_ino);
    }));
}

void InUseSnapshot::AddWorkingDirectories(int processFd) {
    for (const char* link : {"cwd", "root"}) {
        struct stat status {};
        if (LookThrough(processFd, link, status))
            HeldDirectories.emplace_back(status.st_dev, status.st_ino);
        else
            NoteFailure(errno);
    }
}

void InUseSnapshot::AddMappedFiles(int processFd, pid_t pid) {
    const auto maps = ReadProcFile(processFd, "maps");
    if (!maps) return NoteFailure(errno);
    ForEachLine(*maps, [&](std::string_view line) {
        if (const auto id = MappedFile(line)) Ids.push_back({*id, pid});
    });
}

// The kernel's socket diagnostics know each listening socket's file; the paths
// in /proc/net/unix miss sockets bound by relative names or by names that
// hold a line break, so they only stand in where the diagnostics are missing,
void InUseSnapshot::AddListeningSockets(int procFd) {
    if (auto files = ListeningSocketFiles()) {
        Sockets = std::move(*files);
        return;
    }
    const auto sockets = ReadProcFile(procFd, "net/unix");
    if (!sockets) return;
    ForEachLine(*sockets, [&](std::string_view line) {
        const auto path = ListeningSocketPath(line);
        struct stat status {};
        std::uint64_t mountId = 0;
        if (path && LookAt(AT_FDCWD, std::string(*path).c_str(), status, mountId) && S_ISSOCK(status.st_mode))
            Ids.push_back({{status.st_dev, status.st_ino}, 0});
    });
}

}  // namespace platform
