/*
 * ProgramProcess builds argv and envp and opens the output files before it forks. The child points
 * its standard streams at them, applies ChildSetup in a fixed order, waits at the optional
 * StartGate, closes every other descriptor and execs; any failure exits with SetupFailed. The
 * parent learns that the child ended only through waitpid, polled by Finished and WaitFinished.
 * The Can* probes run the same steps in a RunInChild body, so the test process keeps its own
 * bounding set and mounts.
 */
#include "support/Programprocess.h"

#include "support/Fixture.h"
#include "support/Unprivilegeduser.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Only system calls from here on: the child of a fork runs them before exec.
bool DropPermissionOverrides() {
    // Without root there are no overrides to drop.
    if (geteuid() != 0) return true;  // permission bits apply anyway
    // Dropping from the bounding set takes effect at execve, where root's capabilities are
    // recomputed within that set.
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
    return true;
}

bool MountReadOnly(const char* directory) {
    // Propagation is made private first, so the bind mounts stay out of the parent's namespace.
    // Read-only needs a second remount, because a plain bind ignores MS_RDONLY.
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && mount(directory, directory, nullptr, MS_BIND, nullptr) == 0
           && mount(nullptr, directory, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool Bind(const std::vector<std::pair<std::string, std::string>>& mounts) {
    // An empty list leaves the namespace shared and unshares nothing.
    if (mounts.empty()) return true;
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    // Recursive: what is mounted below a source comes along.
    for (const auto& [source, target] : mounts)
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
    return true;
}

bool DropLeaseCapability() {
    return geteuid() != 0 || prctl(PR_CAPBSET_DROP, CAP_LEASE, 0, 0, 0) == 0;
}

bool LowerLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    // Zero leaves the limit as it is. Setting soft and hard to the same value stops the program
    // from raising the limit again.
    return value == 0 || setrlimit(resource, &limit) == 0;
}

bool ApplySetup(const ChildSetup& setup) {
    // The chain stops at the first step that fails. Every namespace and mount step comes before
    // BecomeUnprivilegedUser in this order.
    return (!setup.Prepare || setup.Prepare())
           && (setup.ReadOnlyDirectory.empty() || MountReadOnly(setup.ReadOnlyDirectory.c_str()))
           && Bind(setup.BindMounts) && SetProcView(setup.Proc)
           && (!setup.LeaseCapabilityDropped || DropLeaseCapability())
           && (!setup.PermissionBitsApply || DropPermissionOverrides()) && LowerLimit(RLIMIT_NOFILE, setup.OpenFiles)
           && LowerLimit(RLIMIT_STACK, setup.StackBytes) && (!setup.Unprivileged || BecomeUnprivilegedUser())
           && LowerLimit(RLIMIT_NPROC, setup.Processes);  // after the change of user, so that exec still works
}

[[noreturn]] void ExecChild(char* const argv[], char* const envp[], int outputFd, int errorsFd,
                            const ChildSetup& setup) {
    const int input = open("/dev/null", O_RDONLY);
    // dup2 clears O_CLOEXEC on descriptors 1 and 2, so they survive exec even though outputFd and
    // errorsFd were opened with it; the two may be the same file.
    if (input < 0 || dup2(input, 0) < 0 || dup2(outputFd, 1) < 0 || dup2(errorsFd, 2) < 0) _exit(SetupFailed);
    if (!ApplySetup(setup)) _exit(SetupFailed);
    // Waits only after setup succeeded, so children opened together reach exec at once.
    if (setup.Gate) setup.Gate->WaitInChild();
    close_range(3, ~0U, 0);  // nothing of the test reaches the program
    execve(argv[0], argv, envp);
    // Reached only when execve fails, and it is reported the same way as a setup failure.
    _exit(SetupFailed);
}

QByteArray ReadFile(const std::string& path) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

StartGate::StartGate() {
    int ends[2];
    // If pipe2 fails, both ends stay -1. read(-1) then fails with EBADF, so WaitInChild returns at
    // once.
    if (pipe2(ends, O_CLOEXEC) == 0) {
        ReadEnd = ends[0];
        WriteEnd = ends[1];
    }
}

StartGate::~StartGate() {
    // Closing the parent's write end wakes any child still waiting.
    Open();
    if (ReadEnd >= 0) close(ReadEnd);
}

void StartGate::Open() {
    if (WriteEnd >= 0) close(WriteEnd);
    WriteEnd = -1;
}

void StartGate::WaitInChild() const {
    // A child's own inherited copy of the write end would keep read from ever seeing end of file.
    if (WriteEnd >= 0) close(WriteEnd);
    char byte;
    // read returns 0 once every write end is closed; only EINTR makes it try again.
    while (read(ReadEnd, &byte, 1) < 0 && errno == EINTR) {}
}

ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& environment,
                               const std::string& outputPath, const ChildSetup& setup)
    : OutputPath(outputPath), ErrorsPath(setup.ErrorsApart ? outputPath + ".errors" : std::string()) {
    // Everything the child needs is made before the fork.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : setup.Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    // O_CLOEXEC keeps these descriptors out of other programs the test process may fork and exec.
    const int outputFd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errorsFd =
        setup.ErrorsApart ? open(ErrorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : outputFd;
    // If either open fails there is no fork, ProcessId stays -1, and Started() is false.
    if (outputFd >= 0 && errorsFd >= 0) {
        ProcessId = fork();
        if (ProcessId == 0) ExecChild(argv.data(), envp.data(), outputFd, errorsFd, setup);
    }
    // The child has its own copies, so the parent closes its copies in every case.
    if (errorsFd >= 0 && errorsFd != outputFd) close(errorsFd);
    if (outputFd >= 0) close(outputFd);
}

ProgramProcess::~ProgramProcess() {
    Kill();
}

bool ProgramProcess::Collect(int options) {
    // A process that was already collected or never started counts as ended; ExitCode is then -1
    // for one that never started.
    if (HasEnded || ProcessId <= 0) return true;
    pid_t got;
    do {
        got = waitpid(ProcessId, &WaitStatus, options);
    } while (got < 0 && errno == EINTR);
    // With WNOHANG, 0 means it still runs. Any error other than EINTR also counts as ended, so
    // callers never loop forever.
    HasEnded = got == ProcessId || got < 0;
    return HasEnded;
}

bool ProgramProcess::Finished() {
    return Collect(WNOHANG);
}

bool ProgramProcess::WaitFinished(int timeoutMs) {
    // Polls every 20 ms, so a 100 ms timeout checks about six times.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Finished()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void ProgramProcess::Kill() {
    // Finished reaps a program that already exited, so a reaped pid is never signalled.
    if (Finished()) return;
    kill(ProcessId, SIGKILL);
    Collect(0);
}

int ProgramProcess::ExitCode() const {
    // -1 also covers a program ended by a signal and one not yet collected.
    return HasEnded && WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1;
}

int ProgramProcess::TerminationSignal() const {
    return HasEnded && WIFSIGNALED(WaitStatus) ? WTERMSIG(WaitStatus) : 0;
}

QByteArray ProgramProcess::Output() const {
    return ReadFile(OutputPath);
}

QByteArray ProgramProcess::Errors() const {
    return ErrorsPath.empty() ? QByteArray() : ReadFile(ErrorsPath);
}

bool CanApplyPermissionBits() {
    return RunInChild([] { return DropPermissionOverrides() ? 0 : 1; }) == 0;
}

bool CanMountReadOnly(const std::string& directory) {
    return RunInChild([&] { return MountReadOnly(directory.c_str()) ? 0 : 1; }) == 0;
}

bool CanMountPrivately() {
    return RunInChild([] {
               return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0
                                                                                                                   : 1;
           })
           == 0;
}
