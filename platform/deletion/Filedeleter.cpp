#include "platform/deletion/Filedeleter.h"
#include "platform/Descriptor.h"
#include "platform/Threadfanout.h"

#include "platform/walk/Entrylookup.h"
#include "platform/inuse/Inusecheck.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using Placement = DirectoryChain::Placement;

// Directory descriptors each chain may hold: a few, fewer under a low limit.
std::size_t ChainDescriptors() {
    const std::optional<std::size_t> limit = DescriptorLimit();
    return limit ? std::clamp<std::size_t>(*limit / 4, 2, 16) : 16;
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

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsListedFile(const struct stat& status, FileIdentity listed) {
    return !listed.Known() || (status.st_dev == listed.Device && status.st_ino == listed.Inode);
}

FileIdentity IdentityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

FileOutcome KeptAs(KeptReason reason, FileIdentity stays = {}, std::int32_t pid = 0) {
    return {FileOutcome::Kept, {reason, pid}, stays};
}

// Immutable or append-only, the file itself or the directory that holds it.
bool IsProtected(int fd) {
    int flags = 0;
    return fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL));
}

// Why a lookup that failed for another reason than absence keeps the entry.
KeptReason LookupFailure(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return KeptReason::NoPermission;
        case ELOOP:
        case EXDEV:
        case ENOTDIR:
            return KeptReason::Changed;  // the way to it now leads through a link or onto another mount
        default:
            return KeptReason::Undecided;
    }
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
    return Delete(Chain, path, {}, false).Result == FileOutcome::Removed;
}

bool FileDeleter::DeleteListedFile(std::string_view path) {
    TakeSnapshotOnce();
    return Delete(Chain, path, {}, true).Result != FileOutcome::Kept;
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
    if (!InUse->Complete()) {
        ++UndecidedCount;  // without all of /proc nothing tells whether a process works in the directory
        return false;
    }
    if (InUse->HoldsDirectory(status) || chain.StillBelow(listed->Parent, found.ParentFd) != Placement::Below)
        return false;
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
        const int error = errno;
        const bool absent = parent.Fd >= 0 ? error == ENOENT : parent.Absent;
        if (!absent) return {Lookup::Unknown, -1, 0, error};
        if (!again) return {Lookup::Absent, -1};
        chain.Release();
    }
}

// A directory in the way counts as no file, as the clearing treats it as gone.
FileOutcome FileDeleter::Delete(DirectoryChain& chain, std::string_view path, FileIdentity listedFile,
                                bool retryWritable) {
    const auto listed = SplitListedPath(TempDirectory, path);
    if (!listed || listed->Name.empty()) return KeptAs(KeptReason::NoPermission);
    const std::string name(listed->Name);
    struct stat status {};
    const Lookup found = Find(chain, *listed, name, status);
    if (found.Result == Lookup::Absent) return {FileOutcome::Absent, {}, {}};
    if (found.Result == Lookup::Unknown) return KeptAs(LookupFailure(found.Error));
    if (S_ISDIR(status.st_mode)) return {FileOutcome::Absent, {}, {}};
    // Saved over, renamed over or replaced since the listing: that file was never listed.
    if (!IsListedFile(status, listedFile)) return KeptAs(KeptReason::Changed, IdentityOf(status));
    if (!IsUsers(*listed, status, found)) return KeptAs(KeptReason::NoPermission, IdentityOf(status));
    const InUseCheck check(found.ParentFd, name, status, *InUse, std::string(path));
    if (check.Result() == InUseCheck::Verdict::Undecided) ++UndecidedCount;
    if (!check.StillFree()) {
        KeptFile why =
            check.Result() == InUseCheck::Verdict::Free ? KeptFile{KeptReason::InUseUnseen, 0} : check.Reason();
        // Opened since the snapshot, perhaps by a process that can be seen: a
        // few such files are looked for again.
        if (why.Reason == KeptReason::InUseUnseen && HolderSearches++ < MaxHolderSearches)
            if (const pid_t pid = FindHolder(status.st_dev, status.st_ino)) why = {KeptReason::InUse, pid};
        NoteHolder(why.Pid);
        return KeptAs(why.Reason, IdentityOf(status), why.Pid);
    }
    // The directory may have been moved out of the temporary directory meanwhile;
    // without a descriptor to look, that cannot be told.
    switch (chain.StillBelow(listed->Parent, found.ParentFd)) {
        case Placement::Below:
            break;
        case Placement::Moved:
            return KeptAs(KeptReason::Changed);
        case Placement::Unknown:
            return KeptAs(KeptReason::Undecided, IdentityOf(status));
    }
    return Unlink(found, name, status, check.FileFd(), retryWritable);
}

// Just before the unlink the name must still stand for the file that was
// looked at, or another file saved there meanwhile would go in its place.
FileOutcome FileDeleter::Unlink(const Lookup& found, const std::string& name, const struct stat& status, int fileFd,
                                bool retryWritable) {
    struct stat now {};
    std::uint64_t mountId = 0;
    if (!LookAt(found.ParentFd, name.c_str(), now, mountId))
        return errno == ENOENT ? FileOutcome{FileOutcome::Absent, {}, {}}
                               : KeptAs(LookupFailure(errno), IdentityOf(status));
    if (!SameFile(now, status)) return KeptAs(KeptReason::Changed, IdentityOf(now));
    if (unlinkat(found.ParentFd, name.c_str(), 0) == 0) return {FileOutcome::Removed, {}, {}};
    const int error = errno;
    if (error == ENOENT) return {FileOutcome::Absent, {}, {}};
    // Only a directory that lacks write permission warrants a second attempt,
    // never an immutable or append-only file (EPERM).
    if (retryWritable && error == EACCES
        && RetryWithOwnerWrite(found.ParentFd, RootFd, [&] { return unlinkat(found.ParentFd, name.c_str(), 0) == 0; }))
        return {FileOutcome::Removed, {}, {}};
    if (error == EROFS) return KeptAs(KeptReason::ReadOnlyFileSystem, IdentityOf(status));
    if (error == EPERM) {
        // The file's own descriptor: opening it again would break our own lease.
        if (IsProtected(fileFd) || IsProtected(found.ParentFd))
            return KeptAs(KeptReason::Protected, IdentityOf(status));
    }
    return KeptAs(KeptReason::NoPermission, IdentityOf(status));
}

void FileDeleter::NoteHolder(std::int32_t pid) {
    if (pid <= 0) return;
    const std::lock_guard lock(HoldersMutex);
    if (Holders.count(pid)) return;
    std::string name;
    const Descriptor comm(open(("/proc/" + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC));
    char buffer[64];
    const ssize_t got = comm.Valid() ? read(comm.Get(), buffer, sizeof buffer) : -1;
    if (got > 0) name.assign(buffer, static_cast<std::size_t>(got));
    if (!name.empty() && name.back() == '\n') name.pop_back();
    Holders.emplace(pid, std::move(name));
}

std::map<std::int32_t, std::string> FileDeleter::HolderNames() const {
    const std::lock_guard lock(HoldersMutex);
    return Holders;
}

void FileDeleter::TakeSnapshotOnce() {
    if (!InUse) TakeSnapshot();
}

// The chain's descriptors go first, so that a low descriptor limit still
// leaves enough to read /proc whole.
void FileDeleter::TakeSnapshot() {
    Chain.Release();
    InUse = InUseSnapshot::Take();
}

}  // namespace platform
