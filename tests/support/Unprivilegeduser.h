#pragma once

#include <sys/types.h>

// The unprivileged account the tests play a user with.
constexpr uid_t UnprivilegedUser = 65534;  // nobody
constexpr gid_t UnprivilegedGroup = 65534;

// Becomes `user` of `group`, without root's supplementary groups, for good;
// false when it cannot. Only system calls: safe in a forked child.
bool BecomeUser(uid_t user, gid_t group);
// Becomes the unprivileged account.
bool BecomeUnprivilegedUser();

// Exit codes of a forked child that could not set up its conditions.
constexpr int CannotDropPrivileges = 77;
constexpr int ThreadsStillStart = 78;
// In a forked child: becomes the unprivileged account, allowed no process
// beyond the ones it has, so that no further thread starts (root ignores that
// limit). 0 when done, else one of the codes above or 2.
int BecomeUnprivilegedWithoutThreads();
