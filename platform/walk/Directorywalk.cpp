/*
 * Starts a directory walk: opens the top directory (through a temporary scope's descriptor when
 * the scope matches), records its device and mount walls in a WalkContext, and hands it to a
 * one-threaded TreeWalk or to a ParallelWalk. Also opens directories by paths of any length, a
 * piece at a time.
 */
#include "platform/walk/Directorywalk.h"

#include "platform/Descriptor.h"
#include "platform/walk/Parallelwalk.h"
#include "platform/walk/Tempdirectoryscope.h"
#include "platform/walk/Treewalk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

namespace platform {

// The default callbacks ignore everything, so a visitor overrides only what it needs.
void WalkVisitor::Subdirectory(std::string_view, std::string_view) {}
void WalkVisitor::File(std::string_view, std::string_view, std::int64_t, FileIdentity) {}

void WalkDirectory(const std::string& directory, WalkOptions options, WalkVisitor& visitor) {
    if (directory.empty()) return;
    const TempDirectoryScope* scope = options.Scope;
    // A scope for a different path is dropped from the options the walk receives too; the
    // comparison is exact, trailing '/' included.
    if (scope && scope->Path() != directory) scope = options.Scope = nullptr;
    // A description of its own for the scope's directory, so reading it moves no shared offset.
    Descriptor fd(scope ? openat(scope->Fd(), ".", DirectoryFlags) : OpenDirectoryPath(directory));
    struct stat st;
    if (!fd.Valid() || fstat(fd.Get(), &st) != 0) return;
    WalkContext context{options, st.st_dev, scope ? MountWalls() : MountWalls(fd.Get())};
    // A walk that is not recursive reads a single directory, so it stays on this thread.
    const std::size_t threads = options.Recursive ? ParallelWalk::ThreadsFor(options.Threads) : 1;
    if (threads == 1)
        TreeWalk(context).Walk(directory, std::move(fd), st.st_ino, true, visitor);
    else
        ParallelWalk(context, visitor, threads).Run(directory, std::move(fd), st.st_ino);
}

std::size_t WalkThreads(std::size_t threads) {
    return ParallelWalk::ThreadsFor(threads);
}

int OpenDirectoryPath(const std::string& path) {
    if (path.size() < PATH_MAX) return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Too long for one call: open it a piece at a time, each piece shorter than PATH_MAX.
    Descriptor directory;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.size();
        // Example: with PATH_MAX 4096 and 5000 bytes left, the piece ends at the last '/' at or
        // before start + 4095, so it is at most 4095 bytes long.
        if (end - start >= PATH_MAX) {
            end = path.rfind('/', start + PATH_MAX - 1);
            if (end == std::string::npos || end <= start) end = start + 1;  // leading "/"
        }
        const std::string piece = path.substr(start, end - start);
        directory.Reset(
            openat(directory.Valid() ? directory.Get() : AT_FDCWD, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!directory.Valid()) return -1;
        start = end;
        while (start < path.size() && path[start] == '/' && start != 0) ++start;
    }
    // The caller owns the returned descriptor.
    return directory.Release();
}

}  // namespace platform
