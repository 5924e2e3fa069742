#pragma once

#include "platform/registry/Hive.h"
#include "platform/registry/Hiveproblem.h"

#include <QByteArray>

#include <functional>
#include <optional>

namespace platform {

// The current user's hive, kept in one file per user:
// $XDG_CONFIG_HOME/vellimor/user.reg, or ~/.config/vellimor/user.reg when
// XDG_CONFIG_HOME is unset or not absolute. Both variables are taken as the
// exact bytes the environment holds, whatever their encoding. A hive file
// that cannot be read or does not parse is refused and never overwritten.
namespace HiveFile {

QByteArray Location();

// The lock file beside the hive that every change holds.
QByteArray LockLocation();

// Why the hive file was refused: the file (the one a link leads to, when the
// hive is a link), the line that is wrong (0: the file as a whole) and what
// is wrong.
struct Refusal {
    QByteArray Path;
    qsizetype Line = 0;
    HiveProblem Problem = HiveProblem::Unreadable;
};

// The hive as it is now: empty when there is no file yet; nothing, and the
// reason in `refusal` when given, when the file cannot be read (not a regular
// file, a broken link, ...) or does not parse. Takes no lock: replacements
// are atomic.
std::optional<Hive> Load(Refusal* refusal = nullptr);

enum class UpdateResult {
    Done,         // changed and written, or nothing to write
    Declined,     // `change` left the hive as it was
    Unavailable,  // the directory cannot be made, the hive cannot be read or parsed
    WriteFailed,  // the new hive could not be written or would be too large to read; the old one stays
};

// A read-modify-write under an exclusive lock beside the hive, so that two
// running copies never lose each other's changes. `change` edits the hive and
// returns false to leave it as it was. The file is only written when its text
// changes, and keeps its owner, group and mode. When the result is
// Unavailable, `refusal` (when given) tells why.
UpdateResult Update(const std::function<bool(Hive&)>& change, Refusal* refusal = nullptr);

}  // namespace HiveFile

}  // namespace platform
