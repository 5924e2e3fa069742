/*
 * Open opens the temporary directory once and, unless it fails or the directory is protected,
 * records what every later check needs: the effective user, whether the directory is shared, its
 * mount walls and the sorted identities of the program's own files. MayEnter and IsUsers then
 * judge each entry the walk meets from those fields alone, and IsUsers builds on MayEnter. A
 * failed Open still returns a scope: Unusable with an errno value, or Refused with none.
 */
#include "platform/walk/Tempdirectoryscope.h"
#include "platform/Descriptor.h"

#include "platform/walk/Directorywalk.h"
#include "platform/walk/Protecteddirectory.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// What systemd-tmpfiles keeps at the top of /tmp: other programs' sockets and
// private directories, never a user's leftovers.
constexpr std::array<std::string_view, 5> ExemptNames = {".X11-unix", ".ICE-unix", ".XIM-unix", ".font-unix",
                                                         ".Test-unix"};
// Matched as a prefix and, like the exact names, only for entries at the top.
constexpr std::string_view ExemptPrefix = "systemd-private-";

}  // namespace

std::unique_ptr<TempDirectoryScope> TempDirectoryScope::Open(std::string path,
                                                             const std::vector<std::string>& ownFiles) {
    // Outcome starts as Unusable, so every early return below that sets only ErrorNumber leaves
    // the scope Unusable.
    std::unique_ptr<TempDirectoryScope> scope(new TempDirectoryScope);
    if (path.empty()) {  // names no directory: never the root by accident
        scope->ErrorNumber = ENOENT;
        return scope;
    }
    // With the trailing slash, an entry's path is the directory path with the name appended.
    if (path.back() != '/') path.push_back('/');
    scope->DirectoryPath = std::move(path);
    scope->Opened.Reset(OpenDirectoryPath(scope->DirectoryPath));
    if (!scope->Opened.Valid()) {
        // errno is taken at once, before any other call can change it.
        scope->ErrorNumber = errno;
        return scope;
    }
    struct stat status {};
    if (fstat(scope->Opened.Get(), &status) != 0) {
        scope->ErrorNumber = errno;
        return scope;
    }
    // A Refused scope keeps ErrorNumber 0, and Fd() returns -1 for it although the descriptor
    // stays open until destruction.
    if (IsProtectedDirectory(scope->Opened.Get())) {
        scope->Outcome = State::Refused;
        return scope;
    }
    scope->Outcome = State::Usable;
    scope->User = geteuid();
    // Any group- or other-write bit counts: /tmp, mode 1777, has S_IWOTH and is shared; a private
    // directory of mode 0700 is not, so every entry in it is the user's.
    scope->IsShared = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    scope->Walls = MountWalls(scope->Opened.Get());
    for (const std::string& own : ownFiles) {
        struct stat entry {};
        // lstat and stat both run so a link and its target are both kept out; a path that does not
        // exist adds nothing, and a duplicate pair does no harm to the search.
        if (lstat(own.c_str(), &entry) == 0) scope->OwnFiles.emplace_back(entry.st_dev, entry.st_ino);
        if (stat(own.c_str(), &entry) == 0)  // a link's target, too
            scope->OwnFiles.emplace_back(entry.st_dev, entry.st_ino);
    }
    // Sorted by device, then inode, so MayEnter can use binary_search.
    std::sort(scope->OwnFiles.begin(), scope->OwnFiles.end());
    return scope;
}

TempDirectoryScope::~TempDirectoryScope() = default;

bool TempDirectoryScope::MayEnter(std::string_view name, bool topLevel, const struct stat& status,
                                  std::uint64_t mountId) const {
    // Own files are matched by device and inode rather than by name, so they are kept out under
    // any path that reaches them, hard links included.
    return !(topLevel && IsExemptTopLevelName(name)) && !Walls.Crosses(status, mountId)
           && !std::binary_search(OwnFiles.begin(), OwnFiles.end(), FileId{status.st_dev, status.st_ino});
}

bool TempDirectoryScope::IsUsers(std::string_view name, bool topLevel, const struct stat& status,
                                 std::uint64_t mountId) const {
    // On a shared directory an entry of another user fails here while MayEnter may still pass, so
    // the walk enters the directory without listing it.
    return MayEnter(name, topLevel, status, mountId) && (!IsShared || status.st_uid == User);
}

bool TempDirectoryScope::IsExemptTopLevelName(std::string_view name) {
    // Names are compared exactly and case-sensitively; only "systemd-private-" matches as a
    // prefix.
    return name.starts_with(ExemptPrefix)
           || std::find(ExemptNames.begin(), ExemptNames.end(), name) != ExemptNames.end();
}

}  // namespace platform
