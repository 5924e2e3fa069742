#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/Keptfiles.h"
#include "filesystem/Pathlist.h"

class TFunctions;
class TRegistryWrapper;
namespace platform {
class FileDeleter;
struct FileOutcome;
struct DeletionControl;
class TempDirectoryScope;
}  // namespace platform

// The listing and the clearing of the temporary directory, without a window:
// the main window's members call it, and the clearing benchmark drives it
// alone. A clearing works through the directory its listing opened, whatever
// the path names by then. Refusals and failures come back as values; the
// window words them.
class ClearingEngine {
public:
    enum class DirectoryState { NotOpened, Usable, Unusable, Refused };

    explicit ClearingEngine(const TFunctions& functions);
    ~ClearingEngine();
    ClearingEngine(const ClearingEngine&) = delete;
    ClearingEngine& operator=(const ClearingEngine&) = delete;

    // Opens the temporary directory (its text ends in '/') for a listing and
    // the clearing after it; the program's own files are kept out.
    void OpenDirectory(const std::string& directory);
    DirectoryState State() const;
    // Why it could not be opened (an errno value), when Unusable.
    int DirectoryError() const;
    // The directory's text as opened; empty before the first opening.
    std::string DirectoryPath() const;

    // Appends the user's files below `root`, with their sizes, in the walkers'
    // order: a subdirectory's files before its parent's own.
    void ListFiles(const std::string& root, PathList& files, SizeList& sizes) const;

    // Deletes the listed files, each only while its name still stands for the
    // file that was listed; the outcomes in list order are those of deleting
    // them one after the other, and only those this clearing unlinked count
    // as removed. Which files are in use is read once per clearing, before its
    // first deletion. What was kept, and why, is in Kept() afterwards.
    std::vector<platform::FileOutcome> DeleteFiles(const PathList& listed);
    bool DeleteFile(std::string_view path);
    // Removes the directories below the roots that became empty, each after
    // every directory below it; how many went.
    qint32 RemoveEmptyDirectories(const std::vector<std::string>& roots);
    // Whether this clearing kept something because nothing here could tell
    // whether a program uses it.
    bool Undecided() const;
    // What the last clearing kept and why, to be found again in the next listing.
    const KeptFiles& Kept() const { return LastKept; }
    // Ends a clearing: the next one reads afresh what is in use.
    void EndClearing();

    // Adds a clearing's numbers to the stored totals as one locked step, so
    // that a second copy clearing at the same time loses nothing. The totals
    // wrap around as the signed 32-bit numbers they are stored as.
    static void AddToTotals(TRegistryWrapper& registry, qint32 files, qint32 directories);

    // How far the deletions of the current clearing are, and its stop: once
    // cancelled, no further file is deleted, and the emptied directories are
    // still removed. Readable from any thread; a new clearing starts it afresh.
    platform::DeletionControl& Control() { return *DeletionProgress; }
    // A test seam: runs before each file's deletion, on the deleting thread.
    static void SetBeforeEachFile(std::function<void()> hook);

private:
    platform::FileDeleter& Deleter();

    const TFunctions& Functions;
    std::unique_ptr<platform::TempDirectoryScope> Directory;
    std::unique_ptr<platform::DeletionControl> DeletionProgress;
    std::unique_ptr<platform::FileDeleter> ClearingDeleter;  // lives for one clearing
    KeptFiles LastKept;
};
