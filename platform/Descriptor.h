#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace platform {

// Flags for opening a directory to read it or to work below it: never through
// a link, never inherited by a program we start. /proc's own links (such as
// /proc/self) are opened with FollowingDirectoryFlags.
inline constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
inline constexpr int FollowingDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Owns one file descriptor and closes it when it goes, so that no early
// return can leak it.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : Fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(Descriptor&& other) noexcept : Fd(other.Release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return Fd; }
    bool Valid() const { return Fd >= 0; }
    int Release() { return std::exchange(Fd, -1); }
    void Reset(int fd = -1) {
        if (Fd >= 0) close(Fd);
        Fd = fd;
    }

private:
    int Fd = -1;
};

}  // namespace platform
