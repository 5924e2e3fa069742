#include "platform/registry/Atomicfile.h"

#include "platform/Descriptor.h"
#include "platform/registry/Fileowner.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using platform::Descriptor;

// Nothing when all was read; else why not.
std::optional<AtomicFile::ReadFailure> ReadAll(int descriptor, qint64 maximumSize, QByteArray& bytes) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count == 0) return std::nullopt;
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return AtomicFile::ReadFailure::CannotRead;
        if (bytes.size() + count > maximumSize) return AtomicFile::ReadFailure::TooLarge;  // it grew meanwhile
        bytes.append(buffer, count);
    }
}

bool WriteAll(int descriptor, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t count = write(descriptor, bytes.constData() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += count;
    }
    return true;
}

// Gives the file the owner and group asked for where they differ; the mode
// comes after, as a change of owner may clear mode bits.
bool Own(int descriptor, const AtomicFile::Ownership& ownership) {
    struct stat status;
    if (fstat(descriptor, &status) != 0) return false;
    const bool otherOwner = ownership.Owner != static_cast<uid_t>(-1) && ownership.Owner != status.st_uid;
    const bool otherGroup = ownership.Group != static_cast<gid_t>(-1) && ownership.Group != status.st_gid;
    if ((otherOwner || otherGroup) && fchown(descriptor, ownership.Owner, ownership.Group) != 0) return false;
    return fchmod(descriptor, ownership.Mode) == 0;
}

// A complete, flushed copy of `bytes` at `path`, which must not exist yet.
bool WriteNewFile(const QByteArray& path, const QByteArray& bytes, const AtomicFile::Ownership& ownership) {
    const int descriptor = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return false;
    const bool written = Own(descriptor, ownership) && WriteAll(descriptor, bytes) && fsync(descriptor) == 0;
    return close(descriptor) == 0 && written;
}

// Makes the rename itself survive a power loss. The new file is already what
// every reader sees, so a failure here is not reported.
void SyncDirectory(const QByteArray& directory) {
    const Descriptor descriptor(open(directory.constData(), platform::FollowingDirectoryFlags));
    if (descriptor.Get() >= 0) fsync(descriptor.Get());
}

}  // namespace

namespace AtomicFile {

std::optional<Contents> Read(const QByteArray& path, qint64 maximumSize, ReadFailure* failure) {
    const auto fail = [&](ReadFailure why) {
        if (failure) *failure = why;
        return std::nullopt;
    };
    const Descriptor descriptor(open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (descriptor.Get() < 0 || fstat(descriptor.Get(), &status) != 0) return fail(ReadFailure::CannotOpen);
    if (!S_ISREG(status.st_mode)) return fail(ReadFailure::NotAFile);
    if (status.st_size > maximumSize) return fail(ReadFailure::TooLarge);
    Contents contents;
    contents.Mode = status.st_mode & 07777;
    contents.Owner = status.st_uid;
    contents.Group = status.st_gid;
    if (const auto why = ReadAll(descriptor.Get(), maximumSize, contents.Bytes)) return fail(*why);
    return contents;
}

bool Replace(const QByteArray& path, const QByteArray& bytes, const Ownership& ownership) {
    const QByteArray temporary = path + ".tmp";
    unlink(temporary.constData());  // left over from a write that was cut short
    if (!WriteNewFile(temporary, bytes, ownership) || rename(temporary.constData(), path.constData()) != 0) {
        unlink(temporary.constData());
        return false;
    }
    SyncDirectory(FileOwner::DirectoryOf(path));
    return true;
}

}  // namespace AtomicFile

}  // namespace platform
