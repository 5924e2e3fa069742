#include "platform/inuse/Stalesocket.h"
#include "platform/Descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// The answer to connecting a stream socket to `path` (a datagram listener answers EPROTOTYPE): 0 when connected or on
// its way, else the error.
int ConnectError(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const Descriptor socketFd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socketFd.Valid()) return errno;
    return connect(socketFd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
}

}  // namespace

bool IsStaleSocket(int directoryFd, const std::string& name, const std::string& fullPath) {
    // Through a descriptor of the file itself, the socket reached is the one
    // found, whatever the length of its path and whatever a link on the way.
    const Descriptor file(openat(directoryFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!file.Valid()) return false;
    int error = ConnectError("/proc/self/fd/" + std::to_string(file.Get()));
    if (error == ENOENT)  // no /proc
        error = ConnectError(fullPath);
    return error == ECONNREFUSED;
}

}  // namespace platform
