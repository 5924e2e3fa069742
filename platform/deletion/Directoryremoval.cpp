#include "platform/deletion/Filedeleter.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);

// Hands out the directories of a parents-first list so that each is tried only
// after every listed directory directly below it; a thread that finishes the
// last of them goes on with the parent, keeping its chain of descriptors.
class RemovalSchedule {
public:
    explicit RemovalSchedule(const std::vector<std::string_view>& paths);
    // False when a path is listed twice; then only the plain walk gives the right results.
    bool Usable() const { return AllDistinct; }
    // The next directory to try, once `finished` (or None) has been tried; None when all are done.
    std::size_t Next(std::size_t finished);

private:
    bool AllDistinct = true;
    std::vector<std::size_t> Parent;   // index of the listed parent, or None
    std::vector<std::size_t> Pending;  // listed subdirectories not yet tried
    std::vector<std::size_t> Ready;    // taken from the back: the walk's order
    std::size_t Unfinished;
    std::mutex Mutex;
    std::condition_variable AllDone;
};

RemovalSchedule::RemovalSchedule(const std::vector<std::string_view>& paths)
    : Parent(paths.size(), None), Pending(paths.size(), 0), Unfinished(paths.size()) {
    std::unordered_map<std::string_view, std::size_t> index;
    for (std::size_t i = 0; i < paths.size(); ++i) AllDistinct = index.emplace(paths[i], i).second && AllDistinct;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto parent = index.find(paths[i].substr(0, paths[i].rfind('/')));
        if (parent != index.end() && parent->second != i) {
            Parent[i] = parent->second;
            ++Pending[parent->second];
        }
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (Pending[i] == 0) Ready.push_back(i);
}

std::size_t RemovalSchedule::Next(std::size_t finished) {
    std::unique_lock lock(Mutex);
    if (finished != None) {
        --Unfinished;
        const std::size_t parent = Parent[finished];
        if (parent != None && --Pending[parent] == 0) return parent;
        if (Unfinished == 0) AllDone.notify_all();
    }
    // Whatever another thread still holds can only make its own parent ready, which it takes itself.
    if (Ready.empty()) {
        AllDone.wait(lock, [&] { return Unfinished == 0; });
        return None;
    }
    const std::size_t next = Ready.back();
    Ready.pop_back();
    return next;
}

}  // namespace

std::vector<bool> FileDeleter::RemoveDirectories(const std::vector<std::string_view>& paths) {
    TakeSnapshot();
    std::vector<char> removed(paths.size(), 0);
    const auto tryOne = [&](DirectoryChain& chain, std::size_t i) {
        try {
            removed[i] = Remove(chain, paths[i]);
        } catch (const std::bad_alloc&) {
            // counts as not removed
        }
    };
    RemovalSchedule schedule(paths);
    const std::size_t threads = ThreadsFor(paths.size());
    if (!schedule.Usable() || threads == 1) {
        for (std::size_t i = paths.size(); i-- > 0;) tryOne(Chain, i);
    } else {
        RunWithChains(threads, [&](DirectoryChain& chain) {
            for (std::size_t i = schedule.Next(None); i != None; i = schedule.Next(i)) tryOne(chain, i);
        });
    }
    return std::vector<bool>(removed.begin(), removed.end());
}

std::vector<bool> FileDeleter::RemoveDirectories(const std::vector<std::string>& paths) {
    return RemoveDirectories(std::vector<std::string_view>(paths.begin(), paths.end()));
}

}  // namespace platform
