#pragma once

#include "platform/Fileidentity.h"
#include "platform/deletion/Directorychain.h"
#include "platform/deletion/Keptreason.h"
#include "platform/deletion/Listedfiles.h"
#include "platform/inuse/Inusesnapshot.h"
#include "platform/deletion/Listedpath.h"
#include "platform/walk/Tempdirectoryscope.h"

#include <cstdint>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Shared with the thread that waits on a clearing: how far it is, and whether
// it should stop after the files in hand.
struct DeletionControl {
    std::atomic<std::size_t> FilesDone{0};
    std::atomic<bool> Cancelled{false};
    // Runs before each file's deletion, on the deleting thread (tests slow the clearing with it).
    std::function<void()> BeforeEachFile;
};

// What became of one listed file.
struct FileOutcome {
    enum Kind : std::uint8_t {
        Removed,  // this clearing unlinked it
        Absent,   // gone already (another program deleted it); not counted as deleted
        Kept,
    };
    Kind Result = Kept;
    KeptFile Why;        // when kept
    FileIdentity Stays;  // when kept: what the name stands for now, unknown when nothing could be looked at
};

// What deleting a listed file and removing an emptied directory mean on Linux.
// Only entries below the temporary directory are touched, each reached one
// component at a time without following links, and removed by name from the
// directory that holds it: a listed link goes itself, never its target, and a
// directory swapped for a link makes the deletion fail instead of reaching
// elsewhere. Paths are the exact listed bytes, never trimmed.
//
// Only what the temporary directory's scope says is the user's is deleted, and
// nothing on another mount is reached.
//
// Make one FileDeleter per clearing: it reads which files are in use once,
// before its first deletion, and keeps the last directories it used open.
// When the temporary directory is refused (see IsProtectedDirectory) or cannot
// be opened, nothing is deleted or removed.
class FileDeleter {
public:
    // Works through the scope's open directory; the scope must outlive it.
    explicit FileDeleter(const TempDirectoryScope& scope);
    // Opens the directory itself, with a scope of its own.
    explicit FileDeleter(std::string tempDirectory);
    ~FileDeleter();
    FileDeleter(const FileDeleter&) = delete;
    FileDeleter& operator=(const FileDeleter&) = delete;

    // False only when, looked at safely inside the temporary directory, nothing
    // or a directory is there. Anything else (a file, a link even dangling, a
    // FIFO, a socket, a device) counts, and so does a path that cannot be looked
    // at safely (outside, with "." or "..", through a link), so that it is never
    // mistaken for a file that is already gone. The empty path names nothing.
    bool FileExists(std::string_view path);
    // One attempt to delete the entry; true when it was removed. Files held open
    // or mapped by a process, sockets that answer, lock files of running
    // processes, FIFOs and devices stay (see InUseCheck).
    bool DeleteFile(std::string_view path);
    // The clearing of one listed file: true when it is gone, also when it was
    // gone already. When the attempt fails because the user's own directory that
    // holds it lacks write permission, that permission is given, the deletion
    // tried once more and the permission taken back; the temporary directory's
    // own mode is never changed.
    bool DeleteListedFile(std::string_view path);
    // DeleteListedFile for each path, spread over a few threads by directory;
    // the results, in list order, are those of deleting the paths one by one.
    std::vector<bool> DeleteListedFiles(const std::vector<std::string_view>& paths);
    std::vector<bool> DeleteListedFiles(const std::vector<std::string>& paths);
    // The same, deleting each name only while it stands for the file the
    // listing saw (`identities`, one per path; an unknown one is not checked),
    // and telling what became of each and why a kept one stayed.
    std::vector<FileOutcome> ClearListedFiles(const ListedFiles& listed);
    std::vector<FileOutcome> ClearListedFiles(const std::vector<std::string_view>& paths,
                                              const std::vector<FileIdentity>& identities);
    // DeleteListedFiles counts each file it is done with in `control`, and
    // once it is cancelled deletes no further file (those count as kept).
    // The control must outlive the deletions.
    void SetControl(DeletionControl* control) { Control = control; }

    // A real directory (not a link to one) inside, or the temporary directory itself.
    bool DirectoryExists(std::string_view path);
    // Removes an empty directory below the temporary directory, never the
    // temporary directory itself nor a link, nor one that is a process's
    // working or root directory or that another process holds open; true when
    // it was removed.
    bool RemoveDirectory(std::string_view path);
    // RemoveDirectory for each of a list in which parents come before their
    // subdirectories, walked from its end: each directory is tried after every
    // listed directory below it, so emptied trees go completely. Spread over a
    // few threads; the results, in list order, are those of that walk.
    std::vector<bool> RemoveDirectories(const std::vector<std::string_view>& paths);
    std::vector<bool> RemoveDirectories(const std::vector<std::string>& paths);

    // How many entries stayed because nothing here could tell whether they
    // are in use: neither a lease nor /proc for a file, no /proc for a directory.
    std::size_t Undecided() const { return UndecidedCount; }
    // The names of the processes that kept reasons name, as /proc gave them
    // while the processes ran.
    std::map<std::int32_t, std::string> HolderNames() const;

private:
    struct Lookup {
        enum State { Found, Absent, Unknown } Result;
        int ParentFd;
        std::uint64_t MountId = 0;
        int Error = 0;  // when Unknown
    };
    Lookup Find(DirectoryChain& chain, const ListedPath& listed, const std::string& name, struct stat& status);
    bool IsUsers(const ListedPath& listed, const struct stat& status, const Lookup& found) const;
    FileOutcome Delete(DirectoryChain& chain, std::string_view path, FileIdentity listed, bool retryWritable);
    // `fileFd`: the file as the in-use check opened it, or -1.
    FileOutcome Unlink(const Lookup& found, const std::string& name, const struct stat& status, int fileFd,
                       bool retryWritable);
    bool Remove(DirectoryChain& chain, std::string_view path);
    void TakeSnapshotOnce();
    // A snapshot of its own for the emptied directories: the files may have taken long.
    void TakeSnapshot();
    void NoteHolder(std::int32_t pid);
    std::size_t ThreadsFor(std::size_t tasks) const;
    // Runs `work` on `threads` threads at once (this one included), each with a chain of its own.
    void RunWithChains(std::size_t threads, const std::function<void(DirectoryChain&)>& work);

    std::unique_ptr<TempDirectoryScope> OwnScope;
    const TempDirectoryScope* Scope;
    std::string TempDirectory;
    int RootFd = -1;  // the scope's
    std::size_t DescriptorsPerChain;
    DirectoryChain Chain;
    std::optional<InUseSnapshot> InUse;
    std::atomic<std::size_t> UndecidedCount{0};
    DeletionControl* Control = nullptr;
    static constexpr std::size_t MaxHolderSearches = 16;
    std::atomic<std::size_t> HolderSearches{0};
    mutable std::mutex HoldersMutex;
    std::map<std::int32_t, std::string> Holders;
};

}  // namespace platform
