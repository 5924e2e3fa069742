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
    class Clearing;

    explicit ClearingEngine(const TFunctions& functions);
    ~ClearingEngine();
    ClearingEngine(const ClearingEngine&) = delete;
    ClearingEngine& operator=(const ClearingEngine&) = delete;

    // Opens the temporary directory (its text ends in '/') for a listing and
    // the clearings after it; the program's own files are kept out.
    void OpenDirectory(const std::string& directory);
    DirectoryState State() const;
    // Why it could not be opened (an errno value), when Unusable.
    int DirectoryError() const;
    // The directory's text as opened; empty before the first opening.
    std::string DirectoryPath() const;

    // Appends the user's files below `root`, with their sizes, in the walkers'
    // order: a subdirectory's files before its parent's own.
    void ListFiles(const std::string& root, PathList& files, SizeList& sizes) const;

    // Begins a clearing through the directory opened last (with none opened,
    // nothing is deleted): its count of files done starts at 0 and it is no
    // longer cancelled. The clearing ends when the returned object does.
    Clearing BeginClearing();
    // What the last clearing kept and why, to be found again in the next listing.
    const KeptFiles& Kept() const { return LastKept; }

    // Adds a clearing's numbers to the stored totals as one locked step, so
    // that a second copy clearing at the same time loses nothing. The totals
    // wrap around as the signed 32-bit numbers they are stored as.
    static void AddToTotals(TRegistryWrapper& registry, qint32 files, qint32 directories);

    // How far the deletions of the current clearing are, and its stop: once
    // cancelled, no further file is deleted, and the emptied directories are
    // still removed. Readable from any thread.
    platform::DeletionControl& Control() { return *DeletionProgress; }
    // Runs before each file's deletion, on the deleting thread; tests slow
    // clearings with it. Set it while no clearing runs.
    void SetBeforeEachFile(std::function<void()> hook);

private:
    const TFunctions& Functions;
    std::shared_ptr<const platform::TempDirectoryScope> Directory;
    std::unique_ptr<platform::DeletionControl> DeletionProgress;
    KeptFiles LastKept;
};

// One clearing: which files are in use is read once, before its first
// deletion, and holds for all of it. It keeps the directory it works through
// open, even when the engine opens another meanwhile.
class ClearingEngine::Clearing {
public:
    ~Clearing();
    Clearing(const Clearing&) = delete;
    Clearing& operator=(const Clearing&) = delete;

    // Deletes the listed files, each only while its name still stands for the
    // file that was listed; the outcomes in list order are those of deleting
    // them one after the other, and only those this clearing unlinked count
    // as removed. What was kept, and why, is in the engine's Kept() afterwards.
    std::vector<platform::FileOutcome> DeleteFiles(const PathList& listed);
    bool DeleteFile(std::string_view path);
    // Removes the directories below the roots that became empty, each after
    // every directory below it; how many went.
    qint32 RemoveEmptyDirectories(const std::vector<std::string>& roots);
    // Whether this clearing kept something because nothing here could tell
    // whether a program uses it.
    bool Undecided() const;
    // Ends the clearing before the object goes, on the thread that calls it.
    void End();

private:
    friend class ClearingEngine;
    explicit Clearing(ClearingEngine& engine);

    ClearingEngine& Engine;
    std::shared_ptr<const platform::TempDirectoryScope> Directory;
    std::unique_ptr<platform::FileDeleter> Deleter;  // none once ended
};
