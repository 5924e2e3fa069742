#include "platform/registry/Hivefile.h"

#include "platform/registry/Atomicfile.h"
#include "platform/registry/Filelock.h"
#include "platform/registry/Fileowner.h"
#include "platform/registry/Hivetext.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Far beyond any hive the program writes; a larger file is not its hive, and
// a write that would pass it would leave a hive that cannot be read.
constexpr qint64 MaximumSize = 16 * 1024 * 1024;

// Latin-1 maps each byte to one character and back, and cleanPath only looks
// at '/' and '.', so a path in any encoding comes back byte for byte.
QByteArray CleanPath(const QByteArray& path) {
    return QDir::cleanPath(QString::fromLatin1(path)).toLatin1();
}

QByteArray ConfigHome() {
    const QByteArray configured = qgetenv("XDG_CONFIG_HOME");
    if (configured.startsWith('/')) return CleanPath(configured);
    const QByteArray home = qgetenv("HOME");
    return CleanPath((home.isEmpty() ? QByteArray("/") : home) + "/.config");
}

bool IsDirectory(const QByteArray& path) {
    struct stat status;
    return stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Makes `directory` and its missing parents, with `mode` for `directory`.
bool MakeDirectories(const QByteArray& directory, mode_t mode) {
    struct stat status;
    if (stat(directory.constData(), &status) == 0) return S_ISDIR(status.st_mode);
    if (errno != ENOENT) return false;
    const QByteArray parent = FileOwner::DirectoryOf(directory);
    if (parent == directory || !MakeDirectories(parent, 0777)) return false;
    if (mkdir(directory.constData(), mode) != 0) return errno == EEXIST && IsDirectory(directory);
    const auto owner = FileOwner::ForNewEntryIn(parent);
    return !owner || lchown(directory.constData(), owner->User, owner->Group) == 0;
}

struct Current {
    QByteArray Path;
    std::optional<AtomicFile::Contents> Contents;  // nothing: no hive file yet
    Hive Parsed;
};

HiveProblem ProblemOf(AtomicFile::ReadFailure failure) {
    switch (failure) {
        case AtomicFile::ReadFailure::NotAFile:
            return HiveProblem::NotAFile;
        case AtomicFile::ReadFailure::TooLarge:
            return HiveProblem::TooLarge;
        case AtomicFile::ReadFailure::CannotOpen:
        case AtomicFile::ReadFailure::CannotRead:
            break;
    }
    return HiveProblem::Unreadable;
}

// Where the hive's data are: its location, or the file a symbolic link there
// points to, so that a linked hive stays linked.
std::optional<QByteArray> DataPath(HiveFile::Refusal& refusal) {
    const QByteArray location = HiveFile::Location();
    refusal.Path = location;
    struct stat status;
    if (lstat(location.constData(), &status) != 0 || !S_ISLNK(status.st_mode)) return location;
    char resolved[PATH_MAX];
    if (realpath(location.constData(), resolved)) return QByteArray(resolved);
    refusal.Problem = errno == EACCES ? HiveProblem::Unreadable : HiveProblem::BrokenLink;
    return std::nullopt;
}

std::optional<Current> ReadCurrent(HiveFile::Refusal& refusal) {
    const auto path = DataPath(refusal);
    if (!path) return std::nullopt;
    refusal.Path = *path;
    struct stat status;
    if (lstat(path->constData(), &status) != 0) {
        if (errno == ENOENT) return Current{*path, std::nullopt, Hive()};
        refusal.Problem = errno == ENOTDIR ? HiveProblem::NoFolder : HiveProblem::Unreadable;
        return std::nullopt;
    }
    AtomicFile::ReadFailure failure = AtomicFile::ReadFailure::CannotRead;
    auto contents = AtomicFile::Read(*path, MaximumSize, &failure);
    if (!contents) {
        refusal.Problem = ProblemOf(failure);
        return std::nullopt;
    }
    HiveText::ReadError error;
    auto parsed = HiveText::Read(contents->Bytes, &error);
    if (!parsed) {
        refusal.Line = error.Line;
        refusal.Problem = error.Problem;
        return std::nullopt;
    }
    return Current{*path, std::move(contents), std::move(*parsed)};
}

// The old file's owner, group and mode; for a new file, those root's run
// gives to files in another user's directory.
AtomicFile::Ownership OwnershipFor(const Current& current) {
    AtomicFile::Ownership ownership;
    if (current.Contents) {
        ownership = {current.Contents->Mode, current.Contents->Owner, current.Contents->Group};
    } else if (const auto owner = FileOwner::ForNewEntryIn(FileOwner::DirectoryOf(current.Path))) {
        ownership.Owner = owner->User;
        ownership.Group = owner->Group;
    }
    return ownership;
}

HiveFile::UpdateResult UpdateHive(const std::function<bool(Hive&)>& change, HiveFile::Refusal& refusal) {
    using HiveFile::UpdateResult;
    if (!MakeDirectories(FileOwner::DirectoryOf(HiveFile::Location()), 0700)) {
        refusal = {HiveFile::Location(), 0, HiveProblem::NoFolder};
        return UpdateResult::Unavailable;
    }
    const FileLock lock(HiveFile::LockLocation());
    if (!lock.Locked()) return UpdateResult::WriteFailed;
    auto current = ReadCurrent(refusal);
    if (!current) return UpdateResult::Unavailable;
    if (!change(current->Parsed)) return UpdateResult::Declined;
    const QByteArray text = HiveText::Write(current->Parsed);
    if (current->Contents && current->Contents->Bytes == text) return UpdateResult::Done;
    if (text.size() > MaximumSize) return UpdateResult::WriteFailed;
    return AtomicFile::Replace(current->Path, text, OwnershipFor(*current)) ? UpdateResult::Done
                                                                            : UpdateResult::WriteFailed;
}

}  // namespace

namespace HiveFile {

QByteArray Location() {
    return ConfigHome() + "/vellimor/user.reg";
}

QByteArray LockLocation() {
    return Location() + ".lock";
}

std::optional<Hive> Load(Refusal* refusal) {
    Refusal why;
    auto current = ReadCurrent(why);
    if (!current) {
        if (refusal) *refusal = why;
        return std::nullopt;
    }
    return std::move(current->Parsed);
}

UpdateResult Update(const std::function<bool(Hive&)>& change, Refusal* refusal) {
    Refusal why;
    const UpdateResult result = UpdateHive(change, why);
    if (result == UpdateResult::Unavailable && refusal) *refusal = why;
    return result;
}

}  // namespace HiveFile

}  // namespace platform
