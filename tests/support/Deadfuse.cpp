#include "support/Deadfuse.h"

#include "support/Fixture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t MaxWrite = 64 * 1024;
// The kernel refuses a read into a buffer that cannot hold its largest write.
constexpr std::size_t ReadBufferSize = MaxWrite + 64 * 1024;

std::string MountOptions(int device) {
    return "fd=" + std::to_string(device) + ",rootmode=40000,user_id=0,group_id=0";
}

bool MountOn(const char* directory, const char* options) {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && mount("deadfuse", directory, "fuse", MS_NOSUID | MS_NODEV, options) == 0;
}

// Whether a FUSE file system mounts here at all: a trial on a device of its
// own (a device serves one mount), in a child whose namespace ends with it.
std::string TrialMount(const std::string& mountPoint) {
    const int device = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
    const std::string options = MountOptions(device);
    const int code = RunInChild([&] { return MountOn(mountPoint.c_str(), options.c_str()) ? 0 : 1; });
    close(device);  // aborts the trial's connection
    return code == 0 ? std::string() : "a FUSE file system cannot be mounted in a private mount namespace here";
}

}  // namespace

DeadFuse::DeadFuse(std::string mountPoint) : MountPoint(std::move(mountPoint)) {
    Why = TrialMount(MountPoint);
    if (!Why.empty()) return;
    int stop[2];
    Device = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (Device < 0 || pipe2(stop, O_CLOEXEC) != 0) {
        Why = std::string("/dev/fuse cannot be served: ") + std::strerror(errno);
        return;
    }
    StopRead = stop[0];
    StopWrite = stop[1];
    Options = MountOptions(Device);
    Server = std::thread([this] { Serve(); });
}

DeadFuse::~DeadFuse() {
    if (Server.joinable()) {
        close(StopWrite);
        Server.join();
    }
    if (StopRead >= 0) close(StopRead);
    // The last descriptor of the device: the connection is aborted, and the
    // mount, in namespaces that end with their processes, goes with them.
    if (Device >= 0) close(Device);
}

bool DeadFuse::MountPrivately() const {
    return Why.empty() && MountOn(MountPoint.c_str(), Options.c_str());
}

// Answers INIT, then reads nothing more; the rest stay unanswered.
void DeadFuse::Serve() {
    std::vector<char> buffer(ReadBufferSize);
    for (;;) {
        pollfd fds[2] = {{Device, POLLIN, 0}, {StopRead, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
        if (fds[0].revents & (POLLERR | POLLHUP)) {  // not mounted yet, or aborted: look again soon
            pollfd stop{StopRead, POLLIN, 0};
            if (poll(&stop, 1, 10) != 0) return;
            continue;
        }
        if (!(fds[0].revents & POLLIN)) continue;
        const ssize_t got = read(Device, buffer.data(), buffer.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT)) continue;
        if (got < static_cast<ssize_t>(sizeof(fuse_in_header))) return;  // unmounted, or aborted
        fuse_in_header in{};
        std::memcpy(&in, buffer.data(), sizeof in);
        if (in.opcode != FUSE_INIT) continue;
        fuse_init_in init{};
        std::memcpy(&init, buffer.data() + sizeof in, std::min(sizeof init, std::size_t(got) - sizeof in));
        struct {
            fuse_out_header Header;
            fuse_init_out Init;
        } reply{};
        reply.Header.len = sizeof reply;
        reply.Header.unique = in.unique;
        reply.Init.major = FUSE_KERNEL_VERSION;
        reply.Init.minor = std::min<std::uint32_t>(init.minor, FUSE_KERNEL_MINOR_VERSION);
        reply.Init.max_readahead = init.max_readahead;
        reply.Init.max_background = 16;
        reply.Init.congestion_threshold = 12;
        reply.Init.max_write = MaxWrite;
        reply.Init.time_gran = 1;
        reply.Init.max_pages = MaxWrite / 4096;
        // Nothing more is read: what is asked next stays with the kernel, where
        // a process killed while it waits can end (one read by the server
        // could not, until the connection is aborted).
        Answered = write(Device, &reply, sizeof reply) == static_cast<ssize_t>(sizeof reply);
        return;
    }
}
