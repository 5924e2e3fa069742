/*
 * Asks the kernel over a NETLINK_SOCK_DIAG socket for the listening Unix sockets and the device
 * and inode of the file each is bound to. ListeningSocketFiles opens the socket, and
 * SendListeningRequest sends one dump request. ReadAnswer then receives replies until NLMSG_DONE
 * and passes each SOCK_DIAG_BY_FAMILY message to AddSocketFile, which collects the file
 * attributes. A failed send or receive, an error message or an interrupted dump makes the whole
 * result nothing, so no partial list is returned.
 */
#include "platform/inuse/Socketdiagnostics.h"
#include "platform/Descriptor.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

using SocketFiles = std::vector<std::pair<dev_t, std::uint32_t>>;

bool SendListeningRequest(int fd) {
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_UNIX;
    // udiag_states is a bit mask of socket states, so this selects listening sockets only.
    message.request.udiag_states = 1U << TCP_LISTEN;
    // Asks for the UNIX_DIAG_VFS attribute with the bound file's device and inode; a message
    // without that attribute adds nothing to the list.
    message.request.udiag_show = UDIAG_SHOW_VFS;
    return send(fd, &message, sizeof message, 0) == static_cast<ssize_t>(sizeof message);
}

// The kernel gives the device in its own encoding: 20 bits of minor number.
dev_t UserDevice(std::uint32_t kernelDevice) {
    // Example: kernel device 0x00800003 splits into major 8 and minor 3.
    return makedev(kernelDevice >> 20, kernelDevice & 0xfffff);
}

void AddSocketFile(const nlmsghdr* header, SocketFiles& files) {
    const auto* socket = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
    // The attributes follow the fixed unix_diag_msg, and length is what the message has left after
    // it. RTA_OK ends the walk when that runs out or when an attribute's stated length would
    // overrun it.
    int length = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
    for (auto* attribute = reinterpret_cast<const rtattr*>(socket + 1); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        // A payload shorter than unix_diag_vfs is skipped rather than read past its end.
        if (attribute->rta_type != UNIX_DIAG_VFS || RTA_PAYLOAD(attribute) < sizeof(unix_diag_vfs)) continue;
        const auto* file = static_cast<const unix_diag_vfs*>(RTA_DATA(attribute));
        files.emplace_back(UserDevice(file->udiag_vfs_dev), file->udiag_vfs_ino);
    }
}

// Reads the answer up to its end; false when the kernel refused or a part was lost.
bool ReadAnswer(int fd, SocketFiles& files) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        // MSG_TRUNC: the length of the whole message, so that a cut one is noticed.
        const ssize_t received = recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
        if (received < 0 && errno == EINTR) continue;
        // A result of 0, an error, or a message longer than the buffer all end the read as failed.
        // MSG_TRUNC makes the reported length exceed the buffer size when a message was cut.
        if (received <= 0 || static_cast<std::size_t>(received) > buffer.size()) return false;
        int length = static_cast<int>(received);
        for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            // The dump may span several receives; only NLMSG_DONE ends it, and until then the
            // outer loop keeps receiving.
            if (header->nlmsg_type == NLMSG_DONE) return true;
            // NLM_F_DUMP_INTR means the socket table changed during the dump, so the list could be
            // inconsistent.
            if (header->nlmsg_type == NLMSG_ERROR || (header->nlmsg_flags & NLM_F_DUMP_INTR)) return false;
            if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY) AddSocketFile(header, files);
        }
    }
}

}  // namespace

std::optional<std::vector<std::pair<dev_t, std::uint32_t>>> ListeningSocketFiles() {
    const Descriptor diagnostics(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    const int fd = diagnostics.Get();
    if (fd < 0) return std::nullopt;
    SocketFiles files;
    const bool complete = SendListeningRequest(fd) && ReadAnswer(fd, files);
    if (!complete) return std::nullopt;
    return files;
}

}  // namespace platform
