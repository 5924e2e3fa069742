#include "platform/Threadpriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// As much as `nice 10`: while 16 threads clear, the window missed about a third
// as many ticks of 50 ms or more, at little cost to the clearing, which mostly
// waits on the disk.
constexpr int LowerBy = 10;

}  // namespace

void LowerThreadPriority() {
    // The nice value is the thread's own on Linux, and new threads inherit it.
    const pid_t thread = gettid();
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, thread);
    if (errno == 0) setpriority(PRIO_PROCESS, thread, std::min(current + LowerBy, 19));
}

}  // namespace platform
