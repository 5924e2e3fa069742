/*
 * Unshares a mount namespace with private propagation, then mounts either a hidepid=2 proc or a
 * tiny tmpfs over /proc; Full changes nothing.
 */
#include "support/Procview.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

bool SetProcView(ProcView view) {
    if (view == ProcView::Full) return true;
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (view == ProcView::OwnOnly)
        return mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") == 0;
    return mount("tmpfs", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k,mode=0555") == 0;
}
