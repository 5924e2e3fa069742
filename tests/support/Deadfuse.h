#pragma once

#include <atomic>
#include <string>
#include <thread>

// A FUSE file system whose server answers the kernel's INIT and nothing else,
// as an sshfs whose network went away: whatever asks the server (a lookup
// inside it, a stat that wants fresh attributes, an open) waits until the
// connection is aborted or the waiting process is killed. The server is a thread of the test; the destructor
// closes the device, which aborts the connection and ends every such wait.
// One instance serves one mount.
class DeadFuse {
public:
    // `mountPoint` is an existing directory; nothing is mounted yet.
    explicit DeadFuse(std::string mountPoint);
    ~DeadFuse();
    DeadFuse(const DeadFuse&) = delete;
    DeadFuse& operator=(const DeadFuse&) = delete;

    // Empty when the file system can be mounted here; otherwise why not.
    const std::string& Unavailable() const { return Why; }
    // In a child process (only system calls): a private mount namespace of
    // the child's own with the file system mounted on the mount point.
    bool MountPrivately() const;
    // Whether the kernel's INIT was answered.
    bool Initialized() const { return Answered.load(); }

private:
    void Serve();

    std::string MountPoint;
    std::string Options;  // made before any fork
    std::string Why;
    int Device = -1;
    int StopRead = -1;
    int StopWrite = -1;
    std::atomic<bool> Answered{false};
    std::thread Server;
};
