#pragma once

#include "platform/Descriptor.h"

struct stat;

namespace platform {

// Asks the kernel whether a regular file is open anywhere: a write lease is
// granted only while no other open file description of it exists, of any
// process, any user, any namespace, nor a mapping. The file is opened
// read-only, never through a link and, where it is the user's own, without
// touching its access time; the lease is released and the file closed when
// the object goes.
class WriteLease {
public:
    enum class State {
        Granted,      // nothing else has the file open or mapped
        InUse,        // something has
        Leased,       // another program holds a lease on it (a second clearing, a file server) and gives it up soon
        Unavailable,  // cannot be asked: not the owner, unreadable, no leases on this file system
        Gone,         // no longer there
    };

    WriteLease(int directoryFd, const char* name);
    ~WriteLease();
    WriteLease(const WriteLease&) = delete;
    WriteLease& operator=(const WriteLease&) = delete;

    State Result() const { return LeaseState; }
    // False once another program began to open the file after the lease was granted.
    bool StillExclusive() const;
    // Whether the file opened for the lease is the one `expected` describes.
    bool Opened(const struct stat& expected) const;
    // The file opened for the lease (-1 when not opened), to read its content.
    int Fd() const { return File.Get(); }

private:
    Descriptor File;
    State LeaseState = State::Unavailable;
};

}  // namespace platform
