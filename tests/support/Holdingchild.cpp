/*
 * HoldingChild forks a child that runs `hold`, sends one byte over a pipe to say whether it
 * succeeded, and then waits until Stop kills it with SIGKILL. HeldOpenFile passes a `hold` that
 * opens or maps a file. Start calls Stop first, so each object runs at most one child.
 */
#include "support/Holdingchild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool HoldingChild::Start(const std::function<bool()>& hold, bool becomeSleep) {
    Stop();
    int ready[2];
    if (pipe(ready) != 0) return false;
    Child = fork();
    if (Child == 0) {
        close(ready[0]);
        const char held = hold() ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        close(ready[1]);
        if (becomeSleep) execlp("sleep", "sleep", "1000", static_cast<char*>(nullptr));
        // Only a signal ends this loop, and Stop sends SIGKILL.
        for (;;) pause();
    }
    close(ready[1]);
    char held = 'n';
    // A failed fork, or a child that closes the pipe without writing, leaves `held` as 'n'.
    const bool holding = Child > 0 && read(ready[0], &held, 1) == 1 && held == 'y';
    close(ready[0]);
    return holding;
}

void HoldingChild::Stop() {
    if (Child <= 0) return;
    kill(Child, SIGKILL);
    // Reaps the child, so it leaves no zombie and Child can be reset.
    waitpid(Child, nullptr, 0);
    Child = -1;
}

HeldOpenFile::HeldOpenFile(const std::string& path, bool mapOnly, bool nonDumpable) {
    Held = Child.Start([&] {
        if (nonDumpable && prctl(PR_SET_DUMPABLE, 0) != 0) return false;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        // Returns while the descriptor is still open, so the child keeps holding the file.
        if (!mapOnly) return true;
        const bool mapped = mmap(nullptr, 1, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED;
        // The mapping survives the close, so the file stays in use with no descriptor open.
        close(fd);
        return mapped;
    });
    if (!Held) Child.Stop();
}

void HeldOpenFile::Release() {
    Child.Stop();
    Held = false;
}
