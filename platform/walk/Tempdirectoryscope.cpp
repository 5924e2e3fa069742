#include "platform/walk/Tempdirectoryscope.h"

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
constexpr std::string_view ExemptPrefix = "systemd-private-";

}  // namespace

std::unique_ptr<TempDirectoryScope> TempDirectoryScope::Open(std::string path,
                                                             const std::vector<std::string>& ownFiles) {
    std::unique_ptr<TempDirectoryScope> scope(new TempDirectoryScope);
    if (path.empty()) {  // names no directory: never the root by accident
        scope->Error_ = ENOENT;
        return scope;
    }
    if (path.back() != '/') path.push_back('/');
    scope->Path_ = std::move(path);
    scope->Fd_ = OpenDirectoryPath(scope->Path_);
    if (scope->Fd_ < 0) {
        scope->Error_ = errno;
        return scope;
    }
    struct stat status {};
    if (fstat(scope->Fd_, &status) != 0) {
        scope->Error_ = errno;
        return scope;
    }
    if (IsProtectedDirectory(scope->Fd_)) {
        scope->Status_ = State::Refused;
        return scope;
    }
    scope->Status_ = State::Usable;
    scope->User_ = geteuid();
    scope->Shared_ = (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    scope->Walls_ = MountWalls(scope->Fd_);
    for (const std::string& own : ownFiles) {
        struct stat entry {};
        if (lstat(own.c_str(), &entry) == 0) scope->OwnFiles_.emplace_back(entry.st_dev, entry.st_ino);
        if (stat(own.c_str(), &entry) == 0)  // a link's target, too
            scope->OwnFiles_.emplace_back(entry.st_dev, entry.st_ino);
    }
    std::sort(scope->OwnFiles_.begin(), scope->OwnFiles_.end());
    return scope;
}

TempDirectoryScope::~TempDirectoryScope() {
    if (Fd_ >= 0) close(Fd_);
}

bool TempDirectoryScope::MayEnter(std::string_view name, bool topLevel, const struct stat& status,
                                  std::uint64_t mountId) const {
    return !(topLevel && IsExemptTopLevelName(name)) && !Walls_.Crosses(status, mountId)
           && !std::binary_search(OwnFiles_.begin(), OwnFiles_.end(), FileId{status.st_dev, status.st_ino});
}

bool TempDirectoryScope::IsUsers(std::string_view name, bool topLevel, const struct stat& status,
                                 std::uint64_t mountId) const {
    return MayEnter(name, topLevel, status, mountId) && (!Shared_ || status.st_uid == User_);
}

bool TempDirectoryScope::IsExemptTopLevelName(std::string_view name) {
    return name.starts_with(ExemptPrefix)
           || std::find(ExemptNames.begin(), ExemptNames.end(), name) != ExemptNames.end();
}

}  // namespace platform
