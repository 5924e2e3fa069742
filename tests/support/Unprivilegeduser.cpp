#include "support/Unprivilegeduser.h"

#include <grp.h>
#include <unistd.h>

bool BecomeUser(uid_t user, gid_t group) {
    // The groups go first: once the user has changed, they can no longer be dropped.
    return setgroups(0, nullptr) == 0 && setgid(group) == 0 && setuid(user) == 0;
}

bool BecomeUnprivilegedUser() {
    return BecomeUser(UnprivilegedUser, UnprivilegedGroup);
}
