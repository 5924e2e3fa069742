#pragma once

#include <QByteArray>

#include <optional>
#include <sys/types.h>

namespace platform {

// Whole-file reads and replacements that never leave a torn file behind.
// Paths are the exact bytes of the file system's names.
namespace AtomicFile {

struct Contents {
    QByteArray Bytes;
    mode_t Mode = 0600;
    uid_t Owner = 0;
    gid_t Group = 0;
};

enum class ReadFailure {
    CannotOpen,  // missing, denied, ...
    NotAFile,    // a directory, FIFO, device, ...
    TooLarge,
    CannotRead,
};

// The contents of the regular file at `path`, opened without waiting (a FIFO
// or device is refused, never read); nothing, and why in `failure` when
// given, when it cannot be read or is larger than `maximumSize`.
std::optional<Contents> Read(const QByteArray& path, qint64 maximumSize, ReadFailure* failure = nullptr);

// What the new file gets; an owner or group of -1 stays as the file is made.
struct Ownership {
    mode_t Mode = 0600;
    uid_t Owner = static_cast<uid_t>(-1);
    gid_t Group = static_cast<gid_t>(-1);
};

// Writes `bytes` to "<path>.tmp" in the same directory, gives it `ownership`,
// flushes it to disk, renames it over `path` and flushes the directory, so a
// crash at any moment leaves either the old or the new file. On failure
// (also when the owner or group cannot be given) `path` is untouched and the
// temporary file is removed.
bool Replace(const QByteArray& path, const QByteArray& bytes, const Ownership& ownership);

}  // namespace AtomicFile

}  // namespace platform
