/*
 * ClearingEngine keeps the temporary directory scope it opened last and one DeletionControl that
 * every clearing shares. ListFiles walks through that scope. BeginClearing hands it to a Clearing,
 * which keeps its own share of the scope and builds a FileDeleter over it. DeleteFiles passes the
 * listing to the deleter in place, then rebuilds the engine's LastKept from the outcomes and the
 * holder names. The expected order is OpenDirectory, ListFiles, BeginClearing, DeleteFiles,
 * RemoveEmptyDirectories, then End or destruction; AddToTotals stands apart and works only on the
 * stored totals.
 */
#include "filesystem/Clearingengine.h"

#include <QString>

#include <algorithm>

#include "filesystem/Tfunctions.h"
#include "platform/deletion/Filedeleter.h"
#include "platform/walk/Tempdirectoryscope.h"
#include "settings/Settingsfiles.h"
#include "settings/Settingslock.h"
#include "settings/Tregistrywrapper.h"

namespace {

// The listing as the deleter reads it, in place.
class ListingInPlace final : public platform::ListedFiles {
public:
    // Holds only a reference, so it must not outlive the list; DeleteFiles builds it as a
    // temporary that lasts just for the ClearListedFiles call.
    explicit ListingInPlace(const PathList& list) : List(list) {}
    std::size_t Count() const override { return List.Count(); }
    // Builds directory plus name into the caller's `room` and returns a view of it, so the view is
    // valid only until `room` is next written; a caller passing the same string each time reuses
    // its capacity.
    std::string_view Path(std::size_t index, std::string& room) const override {
        room.assign(List.Directory(index)).append(List.Name(index));
        return room;
    }
    platform::FileIdentity Identity(std::size_t index) const override { return List.Identity(index); }

private:
    const PathList& List;
};

}  // namespace

ClearingEngine::ClearingEngine(const TFunctions& functions)
    : Functions(functions), DeletionProgress(std::make_unique<platform::DeletionControl>()) {}

ClearingEngine::~ClearingEngine() = default;

void ClearingEngine::OpenDirectory(const std::string& directory) {
    // Replaces the engine's share of the scope; a Clearing still holding the previous scope keeps
    // it open through its own shared_ptr.
    Directory = platform::TempDirectoryScope::Open(directory, SettingsFiles());
}

ClearingEngine::DirectoryState ClearingEngine::State() const {
    // Any status outside the three listed cases also ends at the Unusable return below.
    if (!Directory) return DirectoryState::NotOpened;
    switch (Directory->Status()) {
        case platform::TempDirectoryScope::State::Usable:
            return DirectoryState::Usable;
        case platform::TempDirectoryScope::State::Refused:
            return DirectoryState::Refused;
        case platform::TempDirectoryScope::State::Unusable:
            break;
    }
    return DirectoryState::Unusable;
}

int ClearingEngine::DirectoryError() const {
    // 0 when nothing has been opened yet.
    return Directory ? Directory->Error() : 0;
}

std::string ClearingEngine::DirectoryPath() const {
    return Directory ? Directory->Path() : std::string();
}

void ClearingEngine::ListFiles(const std::string& root, PathList& files, SizeList& sizes) const {
    // Before any OpenDirectory the scope pointer is null and the walk goes by path alone; "*.*"
    // lists every name.
    Functions.FindFilesAndSizes(files, sizes, root, "*.*", true, Directory.get());
}

ClearingEngine::Clearing ClearingEngine::BeginClearing() {
    // The Clearing constructor dereferences Directory, so it must be non-null before the Clearing
    // is built.
    if (!Directory) OpenDirectory(std::string());  // nothing opened: nothing to delete
    // Clearing cannot be copied or moved; returning the prvalue relies on guaranteed copy elision.
    return Clearing(*this);
}

void ClearingEngine::SetBeforeEachFile(std::function<void()> hook) {
    DeletionProgress->BeforeEachFile = std::move(hook);
}

ClearingEngine::Clearing::Clearing(ClearingEngine& engine)
    : Engine(engine), Directory(engine.Directory), Deleter(std::make_unique<platform::FileDeleter>(*Directory)) {
    // The counters are reset before the deleter is given the control, so progress read from
    // another thread starts at 0 for this clearing.
    Engine.DeletionProgress->FilesDone = 0;
    Engine.DeletionProgress->Cancelled = false;
    Deleter->SetControl(Engine.DeletionProgress.get());
}

ClearingEngine::Clearing::~Clearing() {
    // After End, Deleter is null and nothing is done twice.
    if (Deleter) End();
}

void ClearingEngine::Clearing::End() {
    // The deleter goes before the scope it was built over, the same order the members' destruction
    // would use.
    Deleter.reset();
    Directory.reset();
    // Clears a cancel made during this clearing so that it does not stay set once the clearing is
    // over.
    Engine.DeletionProgress->Cancelled = false;
}

std::vector<platform::FileOutcome> ClearingEngine::Clearing::DeleteFiles(const PathList& listed) {
    std::vector<platform::FileOutcome> outcomes = Deleter->ClearListedFiles(ListingInPlace(listed));
    KeptFiles& kept = Engine.LastKept;
    // LastKept is replaced on every call, so a second DeleteFiles in one clearing leaves only its
    // own kept files, and an empty listing leaves an empty record.
    kept = KeptFiles();
    for (const platform::FileOutcome& outcome : outcomes)
        if (outcome.Result == platform::FileOutcome::Kept) kept.Add(outcome.Stays, outcome.Why);
    for (auto& [pid, name] : Deleter->HolderNames()) kept.NameHolder(pid, std::move(name));
    // Sorting must come after every Add and NameHolder, since Find and HolderName binary-search
    // the sorted lists.
    kept.Finish();
    return outcomes;
}

bool ClearingEngine::Clearing::DeleteFile(std::string_view path) {
    return Deleter->DeleteListedFile(path);
}

// Walked from the end, so each directory is tried after all directories below
// it. A directory is removed only while it holds nothing at all, which is the
// test for "holds no files" once the directories below it are gone. The
// removal finds each directory's parent by its full path, so these few are
// spelled out.
qint32 ClearingEngine::Clearing::RemoveEmptyDirectories(const std::vector<std::string>& roots) {
    PathList found;
    // Only what lies below each root is collected, so the roots themselves stay.
    for (const std::string& root : roots) Engine.Functions.FindDirectories(found, root, true, Directory.get());
    std::vector<std::string> paths;
    paths.reserve(found.Count());
    // Entry is a pointer and an index, cheap to take by value; Path builds the full text the
    // removal needs.
    for (const PathList::Entry entry : found) paths.push_back(entry.Path());
    const std::vector<bool> removed = Deleter->RemoveDirectories(paths);
    // For example, results {true, false, true} give 2.
    return static_cast<qint32>(std::count(removed.begin(), removed.end(), true));
}

bool ClearingEngine::Clearing::Undecided() const {
    // False once ended, because Deleter is then null.
    return Deleter && Deleter->Undecided() > 0;
}

void ClearingEngine::AddToTotals(TRegistryWrapper& registry, qint32 files, qint32 directories) {
    // What the store reports meanwhile is shown once the lock is released, so
    // that the other copy never waits on our message box.
    const SettingsLock settingsLock;
    const qint32 oldFiles = registry.ReadInteger(QStringLiteral("DeletedFiles"));
    const qint32 oldDirectories = registry.ReadInteger(QStringLiteral("DeletedDirectories"));
    // Adding as unsigned wraps instead of overflowing a signed value: 2147483647 plus 1 gives
    // 0x80000000, read back as -2147483648.
    const auto sum = [](qint32 a, qint32 b) {
        return static_cast<qint32>(static_cast<quint32>(a) + static_cast<quint32>(b));
    };
    registry.WriteInteger(QStringLiteral("DeletedFiles"), sum(oldFiles, files));
    registry.WriteInteger(QStringLiteral("DeletedDirectories"), sum(oldDirectories, directories));
}
