#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

// The processor cores this process may run on; at least 1.
std::size_t AvailableCores();

// The limit on open descriptors this process has now; none when it is unlimited or cannot be read.
std::optional<std::size_t> DescriptorLimit();

// How many threads a piece of work may run at once: at most `wanted`, at
// least 1, and no more than fit, with `descriptorsPerThread` open descriptors
// each beside `sharedDescriptors` of the work as a whole, in half the
// descriptor limit. The other half stays for the rest of the program (reading
// /proc for files in use, the settings, Qt).
std::size_t AffordableThreads(std::size_t wanted, std::size_t descriptorsPerThread, std::size_t sharedDescriptors = 0);

// Helper threads that run beside the calling thread, below its priority, joined
// when it goes (or at Join). Fewer start, perhaps none, when the system refuses threads: the
// work must then be done without them.
class ThreadFanOut {
public:
    // Starts up to `helpers` threads, each running `work` with its number, 1 for the first.
    ThreadFanOut(std::size_t helpers, std::function<void(std::size_t thread)> work);
    ~ThreadFanOut() { Join(); }
    ThreadFanOut(const ThreadFanOut&) = delete;
    ThreadFanOut& operator=(const ThreadFanOut&) = delete;

    std::size_t Started() const { return Helpers.size(); }
    // Waits until every helper has finished its work.
    void Join();

private:
    std::function<void(std::size_t)> Work;
    std::vector<std::thread> Helpers;
};

// Runs `work` on `threads` threads at once: the calling thread as number 0 and
// helpers numbered from 1. With one thread, or when no helper can start, the
// calling thread runs it alone.
void RunOnThreads(std::size_t threads, const std::function<void(std::size_t thread)>& work);

}  // namespace platform
