#include "support/Unprivilegeduser.h"

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <system_error>
#include <thread>

bool BecomeUser(uid_t user, gid_t group) {
    // The groups go first: once the user has changed, they can no longer be dropped.
    return setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0;
}

bool BecomeUnprivilegedUser() {
    return BecomeUser(UnprivilegedUser, UnprivilegedGroup);
}

int BecomeUnprivilegedWithoutThreads() {
    if (!BecomeUnprivilegedUser()) return CannotDropPrivileges;
    const rlimit limit{1, 1};
    if (setrlimit(RLIMIT_NPROC, &limit) != 0) return 2;
    try {
        std::thread([] {}).join();
        return ThreadsStillStart;
    } catch (const std::system_error&) {}
    return 0;
}
