#pragma once

#include "platform/Descriptor.h"

#include "platform/walk/Mountwalls.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The temporary directory as opened once for a listing, and the clearing after
// that listing, which works through the same descriptor: whatever happens to
// the path meanwhile (a link re-pointed, a directory renamed) redirects
// nothing. It also decides which entries below it are the user's:
// - on a shared directory (writable by others than its owner, as /tmp is) only
//   the entries the effective user owns; elsewhere every entry;
// - never an entry on another mount, nor the program's own files (its
//   settings, their lock and temporary files, a link's target);
// - never the entries that the system's own temporary-file cleaner exempts at
//   the top (systemd-private-*, .X11-unix, .ICE-unix, ...), whoever runs it.
class TempDirectoryScope {
public:
    enum class State { Usable, Unusable, Refused };

    // `path` ends in '/'. `ownFiles` are paths of the program's own files and
    // directories, wherever they lie; those that exist are kept out.
    static std::unique_ptr<TempDirectoryScope> Open(std::string path, const std::vector<std::string>& ownFiles = {});
    ~TempDirectoryScope();
    TempDirectoryScope(const TempDirectoryScope&) = delete;
    TempDirectoryScope& operator=(const TempDirectoryScope&) = delete;

    const std::string& Path() const { return DirectoryPath; }
    State Status() const { return Outcome; }
    // Why it could not be opened (an errno value), when Unusable.
    int Error() const { return ErrorNumber; }
    // The open directory; -1 unless Usable.
    int Fd() const { return Outcome == State::Usable ? Opened.Get() : -1; }
    bool Shared() const { return IsShared; }

    // Whether the walk may enter, or the clearing look below, this entry of a
    // directory below the temporary directory (`topLevel`: of the temporary
    // directory itself). The user's own files may lie inside another's
    // directory, so on a shared directory ownership does not matter here.
    bool MayEnter(std::string_view name, bool topLevel, const struct stat& status, std::uint64_t mountId) const;
    // Whether the entry may be listed and deleted (or, for a directory,
    // removed once empty): MayEnter, and on a shared directory the user's own.
    bool IsUsers(std::string_view name, bool topLevel, const struct stat& status, std::uint64_t mountId) const;

    static bool IsExemptTopLevelName(std::string_view name);

private:
    using FileId = std::pair<dev_t, ino_t>;
    TempDirectoryScope() = default;

    std::string DirectoryPath;
    State Outcome = State::Unusable;
    int ErrorNumber = 0;
    Descriptor Opened;
    bool IsShared = false;
    uid_t User = 0;
    MountWalls Walls;
    std::vector<FileId> OwnFiles;  // sorted
};

}  // namespace platform
