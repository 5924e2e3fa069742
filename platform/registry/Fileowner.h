#pragma once

#include <QByteArray>

#include <optional>
#include <sys/types.h>

namespace platform {

// Who a file or directory that the program makes should belong to.
namespace FileOwner {

struct Owner {
    uid_t User;
    gid_t Group;
};

// The owner and group of `directory` when root makes something in a
// directory of another user (a run with that user's environment, as with
// "sudo -E"), so that the user keeps full use of it; nothing otherwise, and
// nothing when `directory` cannot be examined.
std::optional<Owner> ForNewEntryIn(const QByteArray& directory);

// The directory part of `path`: "/" for "/a", "." for "a".
QByteArray DirectoryOf(const QByteArray& path);

}  // namespace FileOwner

}  // namespace platform
