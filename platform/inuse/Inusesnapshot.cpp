#include "platform/inuse/Inusesnapshot.h"
#include "platform/Descriptor.h"

#include "platform/inuse/Procreading.h"
#include "platform/inuse/Socketdiagnostics.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsNumber(const char* name) {
    return *name && std::all_of(name, name + std::char_traits<char>::length(name), [](unsigned char c) {
        return std::isdigit(c);
    });
}

// Calls `visit(name)` for each entry of the directory `name` below `parentFd`.
template <typename Visit>
void ForEachEntry(int parentFd, const char* name, Visit visit) {
    Descriptor fd(openat(parentFd, name, FollowingDirectoryFlags));
    if (!fd.Valid()) return;
    DIR* directory = fdopendir(fd.Get());
    if (!directory) return;
    fd.Release();  // the directory stream owns it now
    while (const dirent* entry = readdir(directory)) visit(dirfd(directory), entry->d_name);
    closedir(directory);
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

}  // namespace

InUseSnapshot InUseSnapshot::Take() {
    InUseSnapshot snapshot;
    const Descriptor proc(open("/proc", FollowingDirectoryFlags));
    const int procFd = proc.Get();
    if (procFd < 0) return snapshot;
    snapshot.SourcesAvailable = IsProcFileSystem(procFd);
    if (!snapshot.SourcesAvailable) return snapshot;
    // Our own process is included: it holds only directories open while clearing,
    // and a listed file it did hold would be in use as much as any other's.
    ForEachEntry(procFd, ".", [&](int, const char* name) {
        if (IsNumber(name)) snapshot.AddProcess(procFd, name);
    });
    snapshot.AddListeningSockets(procFd);
    SortUnique(snapshot.Ids);
    SortUnique(snapshot.HeldDirectories);
    std::sort(snapshot.Sockets.begin(), snapshot.Sockets.end());
    return snapshot;
}

bool InUseSnapshot::Contains(const struct stat& status) const {
    const SocketId socket{status.st_dev, static_cast<std::uint32_t>(status.st_ino)};
    return Contains(status.st_dev, status.st_ino)
           || (S_ISSOCK(status.st_mode) && std::binary_search(Sockets.begin(), Sockets.end(), socket));
}

bool InUseSnapshot::Contains(dev_t device, ino_t inode) const {
    return std::binary_search(Ids.begin(), Ids.end(), FileId{device, inode});
}

bool InUseSnapshot::HoldsDirectory(const struct stat& status) const {
    return std::binary_search(HeldDirectories.begin(), HeldDirectories.end(), FileId{status.st_dev, status.st_ino});
}

void InUseSnapshot::AddProcess(int procFd, const char* pid) {
    const Descriptor process(openat(procFd, pid, FollowingDirectoryFlags));
    const int processFd = process.Get();
    if (processFd < 0) return;
    AddOpenFiles(processFd, std::to_string(getpid()) == pid);
    AddMappedFiles(processFd);
    AddWorkingDirectories(processFd);
}

// stat follows each /proc/<pid>/fd link to the open file itself; a FIFO is
// never opened this way, and sockets and pipes add harmless ids. The
// directories this process holds are those it walks and clears.
void InUseSnapshot::AddOpenFiles(int processFd, bool ownProcess) {
    ForEachEntry(processFd, "fd", [&](int fdDirectory, const char* name) {
        struct stat status {};
        if (!IsNumber(name) || fstatat(fdDirectory, name, &status, 0) != 0) return;
        if (!S_ISDIR(status.st_mode))
            Ids.emplace_back(status.st_dev, status.st_ino);
        else if (!ownProcess)
            HeldDirectories.emplace_back(status.st_dev, status.st_ino);
    });
}

void InUseSnapshot::AddWorkingDirectories(int processFd) {
    for (const char* link : {"cwd", "root"}) {
        struct stat status {};
        if (fstatat(processFd, link, &status, 0) == 0) HeldDirectories.emplace_back(status.st_dev, status.st_ino);
    }
}

void InUseSnapshot::AddMappedFiles(int processFd) {
    const auto maps = ReadProcFile(processFd, "maps");
    if (!maps) return;
    ForEachLine(*maps, [&](std::string_view line) {
        if (const auto id = MappedFile(line)) Ids.push_back(*id);
    });
}

// The kernel's socket diagnostics know each listening socket's file; the paths
// in /proc/net/unix miss sockets bound by relative names or by names that
// hold a line break, so they only stand in where the diagnostics are missing.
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
        if (path && fstatat(AT_FDCWD, std::string(*path).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISSOCK(status.st_mode))
            Ids.emplace_back(status.st_dev, status.st_ino);
    });
}

}  // namespace platform
