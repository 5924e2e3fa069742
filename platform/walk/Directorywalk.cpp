#include "platform/walk/Directorywalk.h"

#include "platform/Descriptor.h"
#include "platform/Threadpriority.h"
#include "platform/walk/Entrylookup.h"
#include "platform/walk/Mountwalls.h"
#include "platform/walk/Tempdirectoryscope.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

void WalkVisitor::Subdirectory(std::string_view, std::string_view) {}
void WalkVisitor::File(std::string_view, std::string_view, std::int64_t, FileIdentity) {}

namespace {

// Directories kept open at once by each thread; shallower ones are closed and
// reached again through ".." on the way back up.
constexpr std::size_t MaxOpenDirectories = 16;
constexpr std::size_t EntryBufferSize = 64 * 1024;
// Reading directories and looking at entries waits on the kernel, so a few
// threads on the available cores walk subtrees side by side.
constexpr std::size_t MaxThreads = 4;
// Directories near the top that the calling thread reads to cut the tree into
// subtrees; they stay open while the subtrees below them are walked.
constexpr std::size_t MaxSplitDirectories = 16;
// Enough subtrees that the threads stay busy when their sizes differ.
constexpr std::size_t SubtreesPerThread = 8;

struct Subdirectory {
    std::string Name;
    ino_t Inode;
    bool Reported;  // entered either way: the user's files may lie inside another's directory
};

struct Frame {
    std::string Path;  // ends in '/'
    int Fd = -1;
    ino_t Inode = 0;
    bool TopLevel = false;  // the walked directory itself
    std::vector<Subdirectory> Subdirectories;
    std::size_t NextSubdirectory = 0;
    std::string FileNames;  // each name followed by a NUL, which no name holds
    std::vector<std::int64_t> FileSizes;
    std::vector<FileIdentity> FileIdentities;

    void AddFile(std::string_view name, std::int64_t size, FileIdentity identity) {
        FileNames.append(name);
        FileNames.push_back('\0');
        FileSizes.push_back(size);
        FileIdentities.push_back(identity);
    }

    void ReportFiles(WalkVisitor& visitor) const {
        const char* name = FileNames.data();
        for (std::size_t i = 0; i < FileSizes.size(); ++i) {
            const std::string_view view(name);
            visitor.File(Path, view, FileSizes[i], FileIdentities[i]);
            name += view.size() + 1;
        }
    }

    void Close() {
        if (Fd >= 0) close(Fd);
        Fd = -1;
    }
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::string ChildPath(const std::string& parent, std::string_view name) {
    std::string path;
    path.reserve(parent.size() + name.size() + 1);
    path.append(parent).append(name).push_back('/');
    return path;
}

// What every thread of one walk shares, unchanged while it runs.
struct WalkContext {
    WalkOptions Options;
    dev_t RootDevice = 0;
    MountWalls Walls;  // without a scope
};

// Walks one tree depth first on one thread, with at most MaxOpenDirectories
// of its directories open and no recursion.
class TreeWalk {
public:
    explicit TreeWalk(const WalkContext& context) : Context(context), Buffer(new char[EntryBufferSize]) {}

    ~TreeWalk() {
        for (Frame& frame : Stack) frame.Close();
    }

    // Reads the directory open as `frame.Fd` into `frame`.
    void Read(Frame& frame) {
        char* const buffer = Buffer.get();
        for (;;) {
            const ssize_t length = getdents64(frame.Fd, buffer, EntryBufferSize);
            if (length <= 0) return;
            for (ssize_t offset = 0; offset < length;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
                offset += entry->d_reclen;
                if (!IsDotOrDotDot(entry->d_name)) AddEntry(frame, entry->d_name, entry->d_type);
            }
        }
    }

    // Walks the directory open as `fd` (which the walk takes over) and everything below it.
    void Walk(std::string path, int fd, ino_t inode, bool topLevel, WalkVisitor& visitor) {
        Visitor = &visitor;
        Push(std::move(path), fd, inode, topLevel);
        if (!Context.Options.Recursive) {
            const Frame& root = Stack.back();
            for (const Subdirectory& subdirectory : root.Subdirectories)
                if (subdirectory.Reported) visitor.Subdirectory(root.Path, subdirectory.Name);
            ReportFilesAndPop();
            return;
        }
        while (!Stack.empty()) {
            Frame& top = Stack.back();
            if (top.NextSubdirectory < top.Subdirectories.size())
                Descend(top, top.Subdirectories[top.NextSubdirectory++]);
            else
                ReportFilesAndPop();
        }
    }

    // Walks everything below the subdirectory `name` of the open directory
    // `parent` (its path ending in '/'); the subdirectory itself is not reported.
    void WalkBelow(const Frame& parent, const Subdirectory& subdirectory, WalkVisitor& visitor) {
        const int fd = OpenSubdirectory(parent.Fd, subdirectory.Name.c_str());
        if (fd < 0) return;  // cannot be read: contributes nothing
        Walk(ChildPath(parent.Path, subdirectory.Name), fd, subdirectory.Inode, false, visitor);
    }

private:
    void Descend(Frame& parent, const Subdirectory& subdirectory) {
        if (subdirectory.Reported) Visitor->Subdirectory(parent.Path, subdirectory.Name);
        if (parent.Fd < 0) return;
        const int fd = OpenSubdirectory(parent.Fd, subdirectory.Name.c_str());
        if (fd < 0) return;  // cannot be read: contributes nothing
        Push(ChildPath(parent.Path, subdirectory.Name), fd, subdirectory.Inode, false);  // invalidates `parent`
    }

    void Push(std::string path, int fd, ino_t inode, bool topLevel) {
        Frame& frame = Stack.emplace_back();
        frame.Path = std::move(path);
        frame.Fd = fd;
        frame.Inode = inode;
        frame.TopLevel = topLevel;
        Read(frame);
        CloseShallowestIfTooMany();
    }

    // One statx for each entry whose size, owner, mount or kind the directory
    // entry does not already tell; nothing else per file.
    void AddEntry(Frame& frame, const char* name, unsigned char type) {
        const WalkOptions& options = Context.Options;
        if (type != DT_UNKNOWN && type != DT_DIR) {
            if (!options.Files) return;
            if (!options.Sizes && !options.Scope) {
                frame.AddFile(name, -1, {});
                return;
            }
        }
        struct stat st;
        std::uint64_t mountId = 0;
        if (!LookAt(frame.Fd, name, st, mountId)) return;  // vanished
        if (!MayEnter(name, frame.TopLevel, st, mountId)) return;
        const bool users = !options.Scope || options.Scope->IsUsers(name, frame.TopLevel, st, mountId);
        if (S_ISDIR(st.st_mode))
            frame.Subdirectories.push_back({name, st.st_ino, users});
        else if (users && options.Files)
            frame.AddFile(name, options.Sizes ? static_cast<std::int64_t>(st.st_size) : -1,
                          {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)});
    }

    bool MayEnter(const char* name, bool topLevel, const struct stat& st, std::uint64_t mountId) const {
        const TempDirectoryScope* scope = Context.Options.Scope;
        return scope ? scope->MayEnter(name, topLevel, st, mountId) : !Context.Walls.Crosses(st, mountId);
    }

    void ReportFilesAndPop() {
        Frame& frame = Stack.back();
        frame.ReportFiles(*Visitor);
        if (Stack.size() >= 2) ReopenParent(frame, Stack[Stack.size() - 2]);
        frame.Close();
        Stack.pop_back();
        if (FirstOpen > Stack.size()) FirstOpen = Stack.size();
    }

    // A parent that was closed to bound the open descriptors is reached again
    // through "..", and only if it is still the directory that was walked.
    void ReopenParent(const Frame& child, Frame& parent) {
        if (parent.Fd >= 0) return;
        if (child.Fd >= 0) {
            const int fd = openat(child.Fd, "..", DirectoryFlags);
            struct stat st;
            if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == Context.RootDevice && st.st_ino == parent.Inode) {
                parent.Fd = fd;
                FirstOpen = Stack.size() - 2;
                return;
            }
            if (fd >= 0) close(fd);
        }
        parent.NextSubdirectory = parent.Subdirectories.size();  // moved away meanwhile
    }

    void CloseShallowestIfTooMany() {
        while (Stack.size() - FirstOpen > MaxOpenDirectories) Stack[FirstOpen++].Close();
    }

    const WalkContext& Context;
    WalkVisitor* Visitor = nullptr;
    std::unique_ptr<char[]> Buffer;
    std::vector<Frame> Stack;
    std::size_t FirstOpen = 0;  // frames below this index have been closed
};

// What a helper thread found in a subtree, kept in the walk's order until the
// calling thread passes it on: for each directory its path once, then its
// entries.
class Recording : public WalkVisitor {
public:
    void Subdirectory(std::string_view directory, std::string_view name) override {
        SetDirectory(directory);
        Data.push_back(SubdirectoryRecord);
        Data.append(name).push_back('\0');
    }

    void File(std::string_view directory, std::string_view name, std::int64_t size, FileIdentity identity) override {
        SetDirectory(directory);
        Data.push_back(FileRecord);
        Data.append(name).push_back('\0');
        Data.append(reinterpret_cast<const char*>(&size), sizeof size);
        Data.append(reinterpret_cast<const char*>(&identity), sizeof identity);
    }

    void Replay(WalkVisitor& visitor) const {
        std::string_view directory;
        for (std::size_t at = 0; at < Data.size();) {
            const char kind = Data[at++];
            const std::string_view text(Data.data() + at);
            at += text.size() + 1;
            if (kind == DirectoryRecord) {
                directory = text;
            } else if (kind == SubdirectoryRecord) {
                visitor.Subdirectory(directory, text);
            } else {
                std::int64_t size;
                FileIdentity identity;
                std::memcpy(&size, Data.data() + at, sizeof size);
                at += sizeof size;
                std::memcpy(&identity, Data.data() + at, sizeof identity);
                at += sizeof identity;
                visitor.File(directory, text, size, identity);
            }
        }
    }

    void Clear() {
        std::string().swap(Data);
        HasDirectory = false;
    }

private:
    static constexpr char DirectoryRecord = 'D', SubdirectoryRecord = 'S', FileRecord = 'F';

    void SetDirectory(std::string_view directory) {
        if (HasDirectory && Data.compare(DirectoryAt, DirectoryLength, directory) == 0) return;
        Data.push_back(DirectoryRecord);
        DirectoryAt = Data.size();
        DirectoryLength = directory.size();
        HasDirectory = true;
        Data.append(directory).push_back('\0');
    }

    std::string Data;
    bool HasDirectory = false;
    std::size_t DirectoryAt = 0, DirectoryLength = 0;  // the directory of the last entries
};

// How many threads may walk: one per available core up to MaxThreads (or the
// number asked for), as long as all their descriptors fit in half the
// descriptor limit, leaving the rest to the program.
std::size_t ThreadsFor(std::size_t asked) {
    std::size_t threads = asked;
    if (threads == 0) {
        cpu_set_t cpus;
        threads =
            sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : std::thread::hardware_concurrency();
        threads = std::min(threads, MaxThreads);
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::size_t budget = limit.rlim_cur / 2;
        const std::size_t perThread = MaxOpenDirectories + 1;  // and a moment's ".." on the way up
        threads = budget < MaxSplitDirectories + 2 * perThread
                      ? 1
                      : std::min<std::size_t>(threads, (budget - MaxSplitDirectories) / perThread);
    }
    return std::max<std::size_t>(threads, 1);
}

// The tree cut into subtrees that helper threads walk while the calling
// thread walks others and passes everything to the visitor in the order of
// the one-threaded walk. The calling thread walks a subtree straight into the
// visitor when it is the next one due; a helper's subtree waits in a
// recording until then.
class ParallelWalk {
public:
    ParallelWalk(const WalkContext& context, WalkVisitor& visitor, std::size_t threads)
        : Context(context), Visitor(visitor), Threads(threads), Own(context) {}

    ~ParallelWalk() {
        Stopping = true;
        for (std::thread& helper : Helpers) helper.join();
        for (Split& split : Splits) split.Directory.Close();
    }

    void Run(std::string path, int fd, ino_t inode) {
        Splits.reserve(MaxSplitDirectories);  // the subtrees point into it
        Frame& root = Splits.emplace_back().Directory;
        root.Path = std::move(path);
        root.Fd = fd;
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

private:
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
        const platform::Subdirectory* Directory = nullptr;
        std::atomic<int> Progress{Waiting};
        Recording Found;
        bool Failed = false;  // the helper ran out of memory: walked again here
    };

    // Reads directories breadth first, from the top, until there are enough
    // subtrees for the threads (or MaxSplitDirectories have been read).
    void CutIntoSubtrees() {
        std::deque<std::pair<std::size_t, std::size_t>> pending;  // a split and one of its subdirectories
        for (std::size_t i = 0; i < Splits[0].Parts.size(); ++i) pending.emplace_back(0, i);
        while (!pending.empty() && pending.size() < Threads * SubtreesPerThread
               && Splits.size() < MaxSplitDirectories) {
            const auto [parent, index] = pending.front();
            pending.pop_front();
            const Frame& directory = Splits[parent].Directory;
            const Subdirectory& subdirectory = directory.Subdirectories[index];
            Part& part = Splits[parent].Parts[index];
            const int fd = OpenSubdirectory(directory.Fd, subdirectory.Name.c_str());
            if (fd < 0) {
                part.What = Part::Kind::Nothing;  // cannot be read: contributes nothing
                continue;
            }
            part = {Part::Kind::Split, Splits.size()};
            Split& split = Splits.emplace_back();
            split.Directory.Path = ChildPath(directory.Path, subdirectory.Name);
            split.Directory.Fd = fd;
            split.Directory.Inode = subdirectory.Inode;
            Own.Read(split.Directory);
            split.Parts.assign(split.Directory.Subdirectories.size(), {});
            for (std::size_t i = 0; i < split.Parts.size(); ++i) pending.emplace_back(Splits.size() - 1, i);
        }
    }

    // The order of the one-threaded walk: each subdirectory reported, then
    // what lies below it, and a directory's files after all of that. The
    // splits are few, so the stack stays small.
    void PlanOrder() {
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

    void StartHelpers() {
        try {
            for (std::size_t t = 1; t < std::min(Threads, SubtreeCount); ++t)
                Helpers.emplace_back([this] {
                    LowerThreadPriority();  // below the window and the thread that passes the walk on
                    Help();
                });
        } catch (const std::system_error&) {
            // Fewer helpers, perhaps none: this thread walks what they leave.
        }
    }

    bool Claim(Subtree& subtree) {
        int expected = Waiting;
        return subtree.Progress.compare_exchange_strong(expected, Claimed);
    }

    // Walks subtrees ahead of the calling thread, into recordings.
    void Help() {
        try {
            TreeWalk walk(Context);
            while (!Stopping && Record(walk)) {}
        } catch (const std::bad_alloc&) {
            // The calling thread walks what is left.
        }
    }

    // Claims the next subtree nobody has claimed and records it; false when none is left.
    bool Record(TreeWalk& walk) {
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
    void PassOn(Subtree& subtree) {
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
    std::vector<std::thread> Helpers;
};

}  // namespace

void WalkDirectory(const std::string& directory, WalkOptions options, WalkVisitor& visitor) {
    if (directory.empty()) return;
    const TempDirectoryScope* scope = options.Scope;
    if (scope && scope->Path() != directory) scope = options.Scope = nullptr;
    // A description of its own for the scope's directory, so reading it moves no shared offset.
    const int fd = scope ? openat(scope->Fd(), ".", DirectoryFlags) : OpenDirectoryPath(directory);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return;
    }
    WalkContext context{options, st.st_dev, scope ? MountWalls() : MountWalls(fd)};
    const std::size_t threads = options.Recursive ? ThreadsFor(options.Threads) : 1;
    if (threads == 1)
        TreeWalk(context).Walk(directory, fd, st.st_ino, true, visitor);
    else
        ParallelWalk(context, visitor, threads).Run(directory, fd, st.st_ino);
}

std::size_t WalkThreads(std::size_t threads) {
    return ThreadsFor(threads);
}

int OpenDirectoryPath(const std::string& path) {
    if (path.size() < PATH_MAX) return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Too long for one call: open it a piece at a time, each piece shorter than PATH_MAX.
    int fd = AT_FDCWD;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.size();
        if (end - start >= PATH_MAX) {
            end = path.rfind('/', start + PATH_MAX - 1);
            if (end == std::string::npos || end <= start) end = start + 1;  // leading "/"
        }
        const std::string piece = path.substr(start, end - start);
        const int next = openat(fd, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd != AT_FDCWD) close(fd);
        if (next < 0) return -1;
        fd = next;
        start = end;
        while (start < path.size() && path[start] == '/' && start != 0) ++start;
    }
    return fd;
}

}  // namespace platform
