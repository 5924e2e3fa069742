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

std::vector<std::string> Paths(const PathList& list) {
    std::vector<std::string> paths;
    paths.reserve(list.Count());
    for (std::size_t i = 0; i < list.Count(); ++i) paths.push_back(list[i]);
    return paths;
}

std::function<void()>& BeforeEachFileHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

ClearingEngine::ClearingEngine(const TFunctions& functions)
    : Functions(functions), DeletionProgress(std::make_unique<platform::DeletionControl>()) {}

ClearingEngine::~ClearingEngine() = default;

void ClearingEngine::OpenDirectory(const std::string& directory) {
    ClearingDeleter.reset();  // it works through the directory replaced here
    Directory = platform::TempDirectoryScope::Open(directory, SettingsFiles());
}

ClearingEngine::DirectoryState ClearingEngine::State() const {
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
    return Directory ? Directory->Error() : 0;
}

std::string ClearingEngine::DirectoryPath() const {
    return Directory ? Directory->Path() : std::string();
}

void ClearingEngine::ListFiles(const std::string& root, PathList& files, SizeList& sizes) const {
    Functions.FindFilesAndSizes(files, sizes, root, "*.*", true, Directory.get());
}

platform::FileDeleter& ClearingEngine::Deleter() {
    if (!Directory) OpenDirectory(std::string());  // nothing opened: nothing to delete
    if (!ClearingDeleter) {
        ClearingDeleter = std::make_unique<platform::FileDeleter>(*Directory);
        DeletionProgress->FilesDone = 0;
        DeletionProgress->BeforeEachFile = BeforeEachFileHook();
        ClearingDeleter->SetControl(DeletionProgress.get());
    }
    return *ClearingDeleter;
}

std::vector<platform::FileOutcome> ClearingEngine::DeleteFiles(const PathList& listed) {
    const std::vector<std::string> paths = Paths(listed);
    std::vector<platform::FileIdentity> identities(listed.Count());
    for (std::size_t i = 0; i < listed.Count(); ++i) identities[i] = listed.Identity(i);
    platform::FileDeleter& deleter = Deleter();
    std::vector<platform::FileOutcome> outcomes =
        deleter.ClearListedFiles(std::vector<std::string_view>(paths.begin(), paths.end()), identities);
    LastKept = KeptFiles();
    for (const platform::FileOutcome& outcome : outcomes)
        if (outcome.Result == platform::FileOutcome::Kept) LastKept.Add(outcome.Stays, outcome.Why);
    for (auto& [pid, name] : deleter.HolderNames()) LastKept.NameHolder(pid, std::move(name));
    LastKept.Finish();
    return outcomes;
}

bool ClearingEngine::DeleteFile(std::string_view path) {
    return Deleter().DeleteListedFile(path);
}

// Walked from the end, so each directory is tried after all directories below
// it. A directory is removed only while it holds nothing at all, which is the
// test for "holds no files" once the directories below it are gone.
qint32 ClearingEngine::RemoveEmptyDirectories(const std::vector<std::string>& roots) {
    PathList found;
    for (const std::string& root : roots) Functions.FindDirectories(found, root, true, Directory.get());
    const std::vector<bool> removed = Deleter().RemoveDirectories(Paths(found));
    return static_cast<qint32>(std::count(removed.begin(), removed.end(), true));
}

bool ClearingEngine::Undecided() const {
    return ClearingDeleter && ClearingDeleter->Undecided() > 0;
}

void ClearingEngine::EndClearing() {
    ClearingDeleter.reset();
    DeletionProgress->Cancelled = false;
}

void ClearingEngine::SetBeforeEachFile(std::function<void()> hook) {
    BeforeEachFileHook() = std::move(hook);
}

void ClearingEngine::AddToTotals(TRegistryWrapper& registry, qint32 files, qint32 directories) {
    // What the store reports meanwhile is shown once the lock is released, so
    // that the other copy never waits on our message box.
    const SettingsLock settingsLock;
    const qint32 oldFiles = registry.ReadInteger(QStringLiteral("DeletedFiles"));
    const qint32 oldDirectories = registry.ReadInteger(QStringLiteral("DeletedDirectories"));
    const auto sum = [](qint32 a, qint32 b) {
        return static_cast<qint32>(static_cast<quint32>(a) + static_cast<quint32>(b));
    };
    registry.WriteInteger(QStringLiteral("DeletedFiles"), sum(oldFiles, files));
    registry.WriteInteger(QStringLiteral("DeletedDirectories"), sum(oldDirectories, directories));
}
