/*
 * Sizes and starts worker threads. AffordableThreads caps a wanted count by the descriptor limit.
 * RunOnThreads gives the caller share 0 while ThreadFanOut's helpers run the other shares and are
 * joined when the fan-out goes.
 */
#include "platform/Threadfanout.h"
#include "platform/Threadpriority.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <system_error>

namespace platform {

std::size_t AvailableCores() {
    cpu_set_t cpus;
    const std::size_t cores =
        sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : std::thread::hardware_concurrency();
    // hardware_concurrency may report 0 when the count is unknown.
    return std::max<std::size_t>(cores, 1);
}

std::optional<std::size_t> DescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    return limit.rlim_cur;
}

std::size_t AffordableThreads(std::size_t wanted, std::size_t descriptorsPerThread, std::size_t sharedDescriptors) {
    std::size_t threads = wanted;
    if (const std::optional<std::size_t> limit = DescriptorLimit()) {
        const std::size_t budget = *limit / 2;
        const std::size_t affordable =
            budget > sharedDescriptors ? (budget - sharedDescriptors) / std::max<std::size_t>(descriptorsPerThread, 1)
                                       : 0;
        threads = std::min(threads, affordable);
    }
    return std::max<std::size_t>(threads, 1);
}

ThreadFanOut::ThreadFanOut(std::size_t helpers, std::function<void(std::size_t)> work) : Work(std::move(work)) {
    try {
        // A failed start throws std::system_error and ends the loop; helpers already started stay
        // and are joined.
        for (std::size_t thread = 1; thread <= helpers; ++thread)
            Helpers.emplace_back([this, thread] {
                // Below the window and the thread that started them, which
                // stops and records the work at the window's priority.
                LowerThreadPriority();
                Work(thread);
            });
    } catch (const std::system_error&) {
        // Fewer helpers, perhaps none.
    }
}

void ThreadFanOut::Join() {
    for (std::thread& helper : Helpers)
        if (helper.joinable()) helper.join();
}

void RunOnThreads(std::size_t threads, const std::function<void(std::size_t)>& work) {
    // The caller does its own share meanwhile; the fan-out's destructor at the end of scope waits
    // for every helper.
    ThreadFanOut helpers(threads > 1 ? threads - 1 : 0, work);
    work(0);
}

}  // namespace platform
