#include "platform/deletion/Directorychain.h"

#include "platform/Pathcomponents.h"
#include "platform/walk/Entrylookup.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

DirectoryChain::DirectoryChain(int rootFd, std::size_t descriptors)
    : RootFd(rootFd), Window(std::max<std::size_t>((descriptors + 1) / 2, 1)), Anchors(descriptors / 2) {}

DirectoryChain::~DirectoryChain() {
    Release();
}

DirectoryChain::Resolved DirectoryChain::Resolve(std::string_view relative) {
    if (RootFd < 0) return {};
    const std::size_t common = CommonDepth(relative);
    DropDeeperThan(common);
    Names.resize(common);
    const std::size_t start = Held.empty() ? 0 : Held.back().Depth;
    Resolved result;
    bool failed = false;
    std::size_t depth = 0;
    ForEachComponent(relative, [&](std::string_view name) {
        if (++depth <= start) return true;
        if (depth > common) Names.emplace_back(name);
        const int parentFd = DeepestFd();
        if (Descend(depth)) return true;
        result = Failure(parentFd, Names[depth - 1]);
        Names.resize(depth - 1);
        failed = true;
        return false;
    });
    if (!failed) result.Fd = DeepestFd();
    return result;
}

namespace {

// `relative` opened from the root afresh, never through a link, onto another
// mount or out of the root: in one call where the kernel resolves it so, else
// one component at a time.
int OpenFromRoot(int rootFd, std::string_view relative) {
    if (relative.size() < PATH_MAX) {
        open_how how{};
        how.flags = DirectoryFlags;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = syscall(SYS_openat2, rootFd, std::string(relative).c_str(), &how, sizeof how);
        if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    }
    Descriptor current(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    ForEachComponent(relative, [&](std::string_view name) {
        current.Reset(OpenSubdirectory(current.Get(), std::string(name).c_str()));
        return current.Valid();
    });
    return current.Release();
}

}  // namespace

DirectoryChain::Placement DirectoryChain::StillBelow(std::string_view relative, int fd) {
    if (relative.empty()) return Placement::Below;  // the root itself
    const Descriptor again(OpenFromRoot(RootFd, relative));
    if (!again.Valid() && (errno == EMFILE || errno == ENFILE || errno == ENOMEM)) return Placement::Unknown;
    struct stat found {
    }, held{};
    return again.Valid() && fstat(again.Get(), &found) == 0 && fstat(fd, &held) == 0 && found.st_dev == held.st_dev
                   && found.st_ino == held.st_ino
               ? Placement::Below
               : Placement::Moved;
}

std::size_t DirectoryChain::CommonDepth(std::string_view relative) const {
    std::size_t depth = 0;
    ForEachComponent(relative, [&](std::string_view name) {
        if (depth >= Names.size() || Names[depth] != name) return false;
        ++depth;
        return true;
    });
    return depth;
}

void DirectoryChain::DropDeeperThan(std::size_t depth) {
    while (!Held.empty() && Held.back().Depth > depth) Held.pop_back();
}

bool DirectoryChain::Descend(std::size_t depth) {
    Descriptor fd(OpenBelow(DeepestFd(), Names[depth - 1]));
    if (!fd.Valid()) return false;
    Held.push_back({depth, std::move(fd)});
    Thin();
    return true;
}

// Out of descriptors, the chain gives up its shallowest levels for good.
int DirectoryChain::OpenBelow(int parentFd, const std::string& name) {
    int fd = OpenSubdirectory(parentFd, name.c_str());
    while (fd < 0 && errno == EMFILE && Held.size() > 1) {
        Held.erase(Held.begin());
        Window = std::max<std::size_t>(Held.size(), 1);
        Anchors = 0;
        fd = OpenSubdirectory(parentFd, name.c_str());
    }
    return fd;
}

// Above the deepest levels only multiples of the stride stay, and the stride
// doubles until few enough do.
void DirectoryChain::Thin() {
    for (;;) {
        const auto above = Held.end() - std::ptrdiff_t(std::min(Window, Held.size()));
        const auto off =
            std::stable_partition(Held.begin(), above, [&](const Level& level) { return level.Depth % Stride == 0; });
        Held.erase(off, above);  // closes them
        if (Held.size() <= Window + Anchors) return;
        Stride *= 2;
    }
}

DirectoryChain::Resolved DirectoryChain::Failure(int parentFd, const std::string& name) const {
    const int error = errno;
    Resolved result;
    if (error == ENOENT) {
        result.Absent = true;
    } else if (error == ENOTDIR) {
        // A link may lead to the listed entry; anything else means it is not there.
        struct stat status {};
        result.Absent = fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(status.st_mode);
    }
    errno = error;
    return result;
}

}  // namespace platform
