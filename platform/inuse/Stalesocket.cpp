#include "platform/inuse/Stalesocket.h"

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
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int error = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    close(fd);
    return error;
}

}  // namespace

bool IsStaleSocket(int directoryFd, const std::string& name, const std::string& fullPath) {
    // Through a descriptor of the file itself, the socket reached is the one
    // found, whatever the length of its path and whatever a link on the way.
    const int fd = openat(directoryFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int error = ConnectError("/proc/self/fd/" + std::to_string(fd));
    if (error == ENOENT)  // no /proc
        error = ConnectError(fullPath);
    close(fd);
    return error == ECONNREFUSED;
}

}  // namespace platform
