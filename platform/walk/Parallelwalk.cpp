#include "platform/walk/Parallelwalk.h"

#include "platform/walk/Entrylookup.h"

#include <algorithm>
#include <deque>

namespace platform {

namespace {

// Reading directories and looking at entries waits on the kernel, so a few
// threads on the available cores walk subtrees side by side.
constexpr std::size_t MaxThreads = 4;
// Directories near the top that the calling thread reads to cut the tree into
// subtrees; they stay open while the subtrees below them are walked.
constexpr std::size_t MaxSplitDirectories = 16;
// Enough subtrees that the threads stay busy when their sizes differ.
constexpr std::size_t SubtreesPerThread = 8;

}  // namespace

// One thread per available core up to MaxThreads, unless a number is asked
// for; each holds its open directories and a moment's ".." on the way up, and
// the calling thread the split directories besides.
std::size_t ParallelWalk::ThreadsFor(std::size_t asked) {
    const std::size_t wanted = asked != 0 ? asked : std::min(AvailableCores(), MaxThreads);
    return AffordableThreads(wanted, MaxOpenDirectories + 1, MaxSplitDirectories);
}

ParallelWalk::ParallelWalk(const WalkContext& context, WalkVisitor& visitor, std::size_t threads)
    : Context(context), Visitor(visitor), Threads(threads), Own(context) {}

ParallelWalk::~ParallelWalk() {
    Stopping = true;
    Helpers.reset();  // joins them before what they walk goes
}

void ParallelWalk::Run(std::string path, Descriptor fd, ino_t inode) {
    Splits.reserve(MaxSplitDirectories);  // the subtrees point into it
    Frame& root = Splits.emplace_back().Directory;
    root.Path = std::move(path);
    root.Fd = std::move(fd);
    root.Inode = inode;
    root.TopLevel = true;
    Own.Read(root);
    Splits.back().Parts.assign(root.Subdirectories.size(), {});
    CutIntoSubtrees();
    PlanOrder();
    StartHelpers();
    for (const Step& step : Steps) {
        const Split& split = Splits[step.Directory];
        if (step.What == Step::Kind::Subdirectory)
            Visitor.Subdirectory(split.Directory.Path, split.Directory.Subdirectories[step.Index].Name);
        else if (step.What == Step::Kind::Files)
            split.Directory.ReportFiles(Visitor);
        else
            PassOn(Subtrees[step.Index]);
    }
}

// Reads directories breadth first, from the top, until there are enough
// subtrees for the threads (or MaxSplitDirectories have been read).
void ParallelWalk::CutIntoSubtrees() {
    std::deque<std::pair<std::size_t, std::size_t>> pending;  // a split and one of its subdirectories
    for (std::size_t i = 0; i < Splits[0].Parts.size(); ++i) pending.emplace_back(0, i);
    while (!pending.empty() && pending.size() < Threads * SubtreesPerThread && Splits.size() < MaxSplitDirectories) {
        const auto [parent, index] = pending.front();
        pending.pop_front();
        const Frame& directory = Splits[parent].Directory;
        const TreeWalk::Subdirectory& subdirectory = directory.Subdirectories[index];
        Part& part = Splits[parent].Parts[index];
        Descriptor fd(OpenSubdirectory(directory.Fd.Get(), subdirectory.Name.c_str()));
        if (!fd.Valid()) {
            part.What = Part::Kind::Nothing;  // cannot be read: contributes nothing
            continue;
        }
        part = {Part::Kind::Split, Splits.size()};
        Split& split = Splits.emplace_back();
        split.Directory.Path = ChildPath(directory.Path, subdirectory.Name);
        split.Directory.Fd = std::move(fd);
        split.Directory.Inode = subdirectory.Inode;
        Own.Read(split.Directory);
        split.Parts.assign(split.Directory.Subdirectories.size(), {});
        for (std::size_t i = 0; i < split.Parts.size(); ++i) pending.emplace_back(Splits.size() - 1, i);
    }
}

// The order of the one-threaded walk: each subdirectory reported, then
// what lies below it, and a directory's files after all of that. The
// splits are few, so the stack stays small.
void ParallelWalk::PlanOrder() {
    std::size_t count = 0;
    for (const Split& split : Splits)
        count += std::count_if(split.Parts.begin(), split.Parts.end(),
                               [](const Part& part) { return part.What == Part::Kind::Subtree; });
    Subtrees = std::make_unique<Subtree[]>(count);
    SubtreeCount = 0;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, 0}};  // a split and its next subdirectory
    while (!stack.empty()) {
        auto& [at, next] = stack.back();
        const Split& split = Splits[at];
        if (next == split.Parts.size()) {
            Steps.push_back({Step::Kind::Files, at, 0});
            stack.pop_back();
            continue;
        }
        const std::size_t index = next++;
        const Part part = split.Parts[index];
        if (split.Directory.Subdirectories[index].Reported) Steps.push_back({Step::Kind::Subdirectory, at, index});
        if (part.What == Part::Kind::Split) {
            stack.emplace_back(part.Index, 0);  // invalidates `at` and `next`
        } else if (part.What == Part::Kind::Subtree) {
            Subtree& subtree = Subtrees[SubtreeCount];
            subtree.Parent = &split.Directory;
            subtree.Directory = &split.Directory.Subdirectories[index];
            Steps.push_back({Step::Kind::Subtree, at, SubtreeCount++});
        }
    }
}

// Fewer helpers, perhaps none, when threads cannot start: this thread walks what they leave.
void ParallelWalk::StartHelpers() {
    const std::size_t threads = std::max<std::size_t>(std::min(Threads, SubtreeCount), 1);
    Helpers.emplace(threads - 1, [this](std::size_t) { Help(); });
}

bool ParallelWalk::Claim(Subtree& subtree) {
    int expected = Waiting;
    return subtree.Progress.compare_exchange_strong(expected, Claimed);
}

// Walks subtrees ahead of the calling thread, into recordings.
void ParallelWalk::Help() {
    try {
        TreeWalk walk(Context);
        while (!Stopping && Record(walk)) {}
    } catch (const std::bad_alloc&) {
        // The calling thread walks what is left.
    }
}

// Claims the next subtree nobody has claimed and records it; false when none is left.
bool ParallelWalk::Record(TreeWalk& walk) {
    for (std::size_t i; (i = NextSubtree++) < SubtreeCount;) {
        Subtree& subtree = Subtrees[i];
        if (!Claim(subtree)) continue;
        try {
            walk.WalkBelow(*subtree.Parent, *subtree.Directory, subtree.Found);
        } catch (const std::bad_alloc&) {
            subtree.Found.Clear();
            subtree.Failed = true;
        }
        {
            const std::lock_guard lock(Mutex);
            subtree.Progress = Done;
        }
        Finished.notify_all();
        return true;
    }
    return false;
}

// Passes a subtree on to the visitor once it has been walked; walks it
// here when nobody has yet, and records later ones while a helper is at it.
void ParallelWalk::PassOn(Subtree& subtree) {
    if (Claim(subtree)) {
        Own.WalkBelow(*subtree.Parent, *subtree.Directory, Visitor);
        return;
    }
    while (subtree.Progress != Done && Record(Own)) {}
    std::unique_lock lock(Mutex);
    Finished.wait(lock, [&] { return subtree.Progress == Done; });
    lock.unlock();
    if (subtree.Failed)
        Own.WalkBelow(*subtree.Parent, *subtree.Directory, Visitor);
    else
        subtree.Found.Replay(Visitor);
    subtree.Found.Clear();
}

}  // namespace platform
