#pragma once

#include "platform/Threadfanout.h"
#include "platform/walk/Treewalk.h"
#include "platform/walk/Walkrecording.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// The tree cut into subtrees that helper threads walk while the calling
// thread walks others and passes everything to the visitor in the order of
// the one-threaded walk. The calling thread walks a subtree straight into the
// visitor when it is the next one due; a helper's subtree waits in a
// recording until then.
class ParallelWalk {
public:
    // How many threads may walk when `asked` (as WalkOptions::Threads) are.
    static std::size_t ThreadsFor(std::size_t asked);

    ParallelWalk(const WalkContext& context, WalkVisitor& visitor, std::size_t threads);
    ~ParallelWalk();
    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;

    // Walks the directory open as `fd` and everything below it.
    void Run(std::string path, Descriptor fd, ino_t inode);

private:
    using Frame = TreeWalk::Frame;
    struct Part {
        enum class Kind { Subtree, Split, Nothing } What = Kind::Subtree;
        std::size_t Index = 0;  // into Splits
    };
    struct Split {
        Frame Directory;          // open while the walk runs
        std::vector<Part> Parts;  // one for each of its subdirectories
    };
    struct Step {
        enum class Kind { Subdirectory, Subtree, Files } What;
        std::size_t Directory;  // the split
        std::size_t Index;      // its subdirectory, or the subtree
    };
    enum State : int { Waiting, Claimed, Done };
    struct Subtree {
        const Frame* Parent = nullptr;
        const TreeWalk::Subdirectory* Directory = nullptr;
        std::atomic<int> Progress{Waiting};
        WalkRecording Found;
        bool Failed = false;  // the helper ran out of memory: walked again here
    };

    void CutIntoSubtrees();
    void PlanOrder();
    void StartHelpers();
    bool Claim(Subtree& subtree);
    void Help();
    bool Record(TreeWalk& walk);
    void PassOn(Subtree& subtree);

    const WalkContext& Context;
    WalkVisitor& Visitor;
    const std::size_t Threads;
    TreeWalk Own;  // the calling thread's
    std::vector<Split> Splits;
    std::vector<Step> Steps;
    std::unique_ptr<Subtree[]> Subtrees;
    std::size_t SubtreeCount = 0;
    std::atomic<std::size_t> NextSubtree{0};
    std::atomic<bool> Stopping{false};
    std::mutex Mutex;
    std::condition_variable Finished;
    std::optional<ThreadFanOut> Helpers;
};

}  // namespace platform
