#include "platform/deletion/Filedeleter.h"
#include "platform/Descriptor.h"

#include "platform/walk/Entrylookup.h"
#include "platform/inuse/Inusecheck.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Directory descriptors each chain may hold: a few, fewer under a low limit.
std::size_t ChainDescriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 16;
    return std::clamp<std::size_t>(limit.rlim_cur / 4, 2, 16);
}

// The stand-in for clearing a read-only attribute, for one more attempt: only
// the user's own directory, never the temporary directory itself, only its
// owner write bit, and taken back right after the attempt whatever its outcome.
// One directory at a time, so that no thread restores a mode while another
// thread's attempt relies on the permission given.
std::mutex OwnerWriteMutex;

template <typename Attempt>
bool RetryWithOwnerWrite(int directoryFd, int rootFd, Attempt attempt) {
    const std::lock_guard lock(OwnerWriteMutex);
    struct stat status {
    }, root{};
    if (fstat(directoryFd, &status) != 0 || fstat(rootFd, &root) != 0 || status.st_uid != geteuid()
        || (status.st_mode & S_IWUSR) || (status.st_dev == root.st_dev && status.st_ino == root.st_ino))
        return false;
    if (fchmod(directoryFd, (status.st_mode & 07777) | S_IWUSR) != 0) return false;
    const bool done = attempt();
    fchmod(directoryFd, status.st_mode & 07777);
    return done;
}

bool IsEmptyDirectory(int parentFd, const std::string& name) {
    Descriptor fd(openat(parentFd, name.c_str(), DirectoryFlags));
    if (!fd.Valid()) return false;
    DIR* directory = fdopendir(fd.Get());
    if (directory == nullptr) return false;
    fd.Release();  // the directory stream owns it now
    bool empty = true;
    while (const dirent* entry = readdir(directory)) {
        const std::string_view entryName(entry->d_name);
        if (entryName != "." && entryName != "..") {
            empty = false;
            break;
        }
    }
    closedir(directory);
    return empty;
}

}  // namespace

FileDeleter::FileDeleter(const TempDirectoryScope& scope)
    : Scope(&scope),
      TempDirectory(scope.Path()),
      RootFd(scope.Fd()),
      DescriptorsPerChain(ChainDescriptors()),
      Chain(RootFd, DescriptorsPerChain) {}

FileDeleter::FileDeleter(std::string tempDirectory)
    : OwnScope(TempDirectoryScope::Open(std::move(tempDirectory))),
      Scope(OwnScope.get()),
      TempDirectory(Scope->Path()),
      RootFd(Scope->Fd()),
      DescriptorsPerChain(ChainDescriptors()),
      Chain(RootFd, DescriptorsPerChain) {}

FileDeleter::~FileDeleter() {
    Chain.Release();
}

// The exempt names at the top guard everything below them too.
bool FileDeleter::IsUsers(const ListedPath& listed, const struct stat& status, const Lookup& found) const {
    const bool topLevel = listed.Parent.empty();
    if (!topLevel && TempDirectoryScope::IsExemptTopLevelName(listed.Parent.substr(0, listed.Parent.find('/'))))
        return false;
    return Scope->IsUsers(listed.Name, topLevel, status, found.MountId);
}

bool FileDeleter::FileExists(std::string_view path) {
    const auto listed = SplitListedPath(TempDirectory, path);
    if (!listed) return !path.empty();
    if (listed->Name.empty()) return false;  // the temporary directory itself
    struct stat status {};
    const Lookup found = Find(Chain, *listed, std::string(listed->Name), status);
    return found.Result == Lookup::Found ? !S_ISDIR(status.st_mode) : found.Result == Lookup::Unknown;
}

bool FileDeleter::DeleteFile(std::string_view path) {
    TakeSnapshotOnce();
    return Delete(Chain, path, false) == Outcome::Removed;
}

bool FileDeleter::DeleteListedFile(std::string_view path) {
    TakeSnapshotOnce();
    return Delete(Chain, path, true) != Outcome::Kept;
}

bool FileDeleter::DirectoryExists(std::string_view path) {
    const auto listed = SplitListedPath(TempDirectory, path);
    if (!listed) return false;
    if (listed->Name.empty()) return RootFd >= 0;
    struct stat status {};
    return Find(Chain, *listed, std::string(listed->Name), status).Result == Lookup::Found && S_ISDIR(status.st_mode);
}

bool FileDeleter::RemoveDirectory(std::string_view path) {
    TakeSnapshotOnce();
    return Remove(Chain, path);
}

bool FileDeleter::Remove(DirectoryChain& chain, std::string_view path) {
    const auto listed = SplitListedPath(TempDirectory, path);
    if (!listed || listed->Name.empty()) return false;
    const std::string name(listed->Name);
    struct stat status {};
    const Lookup found = Find(chain, *listed, name, status);
    if (found.Result != Lookup::Found || !S_ISDIR(status.st_mode) || !IsUsers(*listed, status, found)) return false;
    if (!InUse->Available()) {
        ++UndecidedCount;  // without /proc nothing tells whether a process works in the directory
        return false;
    }
    if (InUse->HoldsDirectory(status)) return false;
    if (unlinkat(found.ParentFd, name.c_str(), AT_REMOVEDIR) == 0) return true;
    // As for files: an emptied directory inside the user's own read-only
    // directory goes once that directory has owner write permission.
    return errno == EACCES && IsEmptyDirectory(found.ParentFd, name)
           && RetryWithOwnerWrite(found.ParentFd, RootFd,
                                  [&] { return unlinkat(found.ParentFd, name.c_str(), AT_REMOVEDIR) == 0; });
}

// An entry not found below held directories is looked up once more from the
// temporary directory: another program may have replaced one of them.
FileDeleter::Lookup FileDeleter::Find(DirectoryChain& chain, const ListedPath& listed, const std::string& name,
                                      struct stat& status) {
    for (bool again = chain.Holds();; again = false) {
        const auto parent = chain.Resolve(listed.Parent);
        std::uint64_t mountId = 0;
        if (parent.Fd >= 0 && LookAt(parent.Fd, name.c_str(), status, mountId))
            return {Lookup::Found, parent.Fd, mountId};
        const bool absent = parent.Fd >= 0 ? errno == ENOENT : parent.Absent;
        if (!absent) return {Lookup::Unknown, -1};
        if (!again) return {Lookup::Absent, -1};
        chain.Release();
    }
}

// A directory in the way counts as no file, as the clearing treats it as gone.
FileDeleter::Outcome FileDeleter::Delete(DirectoryChain& chain, std::string_view path, bool retryWritable) {
    const auto listed = SplitListedPath(TempDirectory, path);
    if (!listed || listed->Name.empty()) return Outcome::Kept;
    const std::string name(listed->Name);
    struct stat status {};
    const Lookup found = Find(chain, *listed, name, status);
    if (found.Result != Lookup::Found) return found.Result == Lookup::Absent ? Outcome::Absent : Outcome::Kept;
    if (S_ISDIR(status.st_mode)) return Outcome::Absent;
    if (!IsUsers(*listed, status, found)) return Outcome::Kept;
    const InUseCheck check(found.ParentFd, name, status, *InUse, std::string(path));
    if (check.Result() == InUseCheck::Verdict::Undecided) ++UndecidedCount;
    if (!check.StillFree()) return Outcome::Kept;
    if (unlinkat(found.ParentFd, name.c_str(), 0) == 0) return Outcome::Removed;
    const int error = errno;
    if (error == ENOENT) return Outcome::Absent;
    // Only a directory that lacks write permission warrants a second attempt,
    // never an immutable or append-only file (EPERM).
    const bool removed = retryWritable && error == EACCES && RetryWithOwnerWrite(found.ParentFd, RootFd, [&] {
                             return unlinkat(found.ParentFd, name.c_str(), 0) == 0;
                         });
    return removed ? Outcome::Removed : Outcome::Kept;
}

void FileDeleter::TakeSnapshotOnce() {
    if (!InUse) InUse = InUseSnapshot::Take();
}

}  // namespace platform
