#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <QByteArray>

#include "support/Procview.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Lets several children wait before their exec until the test opens the gate,
// so that they start at the same moment.
class StartGate {
public:
    StartGate();
    ~StartGate();
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;

    void Open();
    // In a child: returns once the gate is open.
    void WaitInChild() const;

private:
    int ReadEnd = -1;
    int WriteEnd = -1;
};

// What the started program is subject to, set up in its process between fork
// and exec.
struct ChildSetup {
    rlim_t OpenFiles = 0;   // a lower RLIMIT_NOFILE (soft and hard), when not 0
    rlim_t StackBytes = 0;  // a lower RLIMIT_STACK (soft and hard), when not 0
    // Run as the unprivileged account (see Unprivilegeduser.h), which must be
    // able to reach the sandbox's places.
    bool Unprivileged = false;
    // A lower RLIMIT_NPROC (soft and hard), when not 0: processes and threads
    // of the program's user. Root is exempt from it, so it goes with Unprivileged.
    rlim_t Processes = 0;
    // Without root's overrides of permission bits, so that a directory of mode
    // 0500 or a file of mode 0000 stops the program as it stops any user.
    bool PermissionBitsApply = false;
    // A directory made read-only for the program alone: a read-only bind mount
    // in a mount namespace of its own.
    std::string ReadOnlyDirectory;
    // Directories bound onto others (source, target) in a mount namespace of
    // the program's own. Bound over /tmp, a directory of the test's shows
    // whatever the program did to /tmp, and the machine's /tmp is safe.
    std::vector<std::pair<std::string, std::string>> BindMounts;
    // Run first in the child, with only system calls: a mount of the test's
    // own (see DeadFuse) in the namespace that the program then runs in.
    std::function<bool()> Prepare;
    // What the program sees of /proc (see ProcView).
    ProcView Proc = ProcView::Full;
    // Without CAP_LEASE, so that root may ask for leases only on its own files.
    bool LeaseCapabilityDropped = false;
    const StartGate* Gate = nullptr;
    // The command line after the program's name.
    std::vector<std::string> Arguments;
    // Standard error apart from standard output, in a file of its own (Errors()).
    bool ErrorsApart = false;
};

// The exit code of a child whose setup could not be made (as env(1) uses).
constexpr int SetupFailed = 125;

// A program started as a process of its own, with exactly the environment
// given ("NAME=value"); its standard output and error go to `outputPath`
// (standard error to `outputPath` + ".errors" when kept apart).
class ProgramProcess {
public:
    ProgramProcess(const std::string& program, const std::vector<std::string>& environment,
                   const std::string& outputPath, const ChildSetup& setup = {});
    ~ProgramProcess();  // kills the program if it still runs
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return ProcessId > 0; }
    pid_t Pid() const { return ProcessId; }
    // Waits until the program ends, at most `timeoutMs`; true when it ended.
    bool WaitFinished(int timeoutMs);
    bool Finished();
    // Ends it at once with SIGKILL, if it still runs, and collects it.
    void Kill();
    // The exit code, or -1 when it did not exit by itself.
    int ExitCode() const;
    // The signal that ended it, or 0.
    int TerminationSignal() const;
    QByteArray Output() const;
    // Standard error, when kept apart.
    QByteArray Errors() const;

private:
    bool Collect(int options);

    std::string OutputPath;
    std::string ErrorsPath;
    pid_t ProcessId = -1;
    int WaitStatus = 0;
    bool HasEnded = false;
};

// Whether children can be set up that way here (root may lack the rights).
bool CanApplyPermissionBits();
bool CanMountReadOnly(const std::string& directory);
bool CanMountPrivately();
