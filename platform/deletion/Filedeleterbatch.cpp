#include "platform/deletion/Filedeleter.h"

#include "platform/Threadfanout.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// Unlinking and removing directories mostly waits on the file system and the
// device rather than the processor, so many threads keep it busy: on a
// journalled disk 16 clear about twice as fast as 4. Each holds its own chain
// of directory descriptors, and the descriptor limit bounds how many run.
constexpr std::size_t MaxThreads = 16;
// Consecutive directories go to one thread together, so it reuses its chain.
constexpr std::size_t PathsPerChunk = 64;

std::string_view ParentText(std::string_view path) {
    return path.substr(0, path.rfind('/'));
}

// Start indices of runs of paths, each run whole directories of about PathsPerChunk paths.
std::vector<std::size_t> ChunkStarts(const std::vector<std::string_view>& paths) {
    std::vector<std::size_t> starts;
    std::size_t chunkStart = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const bool newDirectory = i == 0 || ParentText(paths[i]) != ParentText(paths[i - 1]);
        if (i == 0 || (newDirectory && i - chunkStart >= PathsPerChunk)) {
            starts.push_back(i);
            chunkStart = i;
        }
    }
    starts.push_back(paths.size());
    return starts;
}

}  // namespace

std::vector<bool> FileDeleter::DeleteListedFiles(const std::vector<std::string_view>& paths) {
    const std::vector<FileOutcome> outcomes = ClearListedFiles(paths, {});
    std::vector<bool> gone(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) gone[i] = outcomes[i].Result != FileOutcome::Kept;
    return gone;
}

std::vector<FileOutcome> FileDeleter::ClearListedFiles(const std::vector<std::string_view>& paths,
                                                       const std::vector<FileIdentity>& identities) {
    TakeSnapshotOnce();
    std::vector<FileOutcome> outcomes(paths.size(), {FileOutcome::Kept, {KeptReason::Stopped, 0}, {}});
    const std::vector<std::size_t> starts = ChunkStarts(paths);
    const std::size_t chunks = starts.size() - 1;
    std::atomic<std::size_t> next{0};
    // Deleting one path never changes whether another can be deleted, so the
    // chunks may run in any order and the results are those of the list order.
    RunWithChains(ThreadsFor(chunks), [&](DirectoryChain& chain) {
        for (std::size_t c; (c = next++) < chunks;)
            for (std::size_t i = starts[c]; i < starts[c + 1]; ++i) {
                if (Control && Control->Cancelled) return;  // the rest stay, as kept
                try {
                    if (Control && Control->BeforeEachFile) Control->BeforeEachFile();
                    outcomes[i] = Delete(chain, paths[i], i < identities.size() ? identities[i] : FileIdentity{}, true);
                } catch (const std::bad_alloc&) {
                    outcomes[i] = {FileOutcome::Kept, {KeptReason::Undecided, 0}, {}};  // counts as not deleted
                }
                if (Control) ++Control->FilesDone;
            }
    });
    return outcomes;
}

std::vector<bool> FileDeleter::DeleteListedFiles(const std::vector<std::string>& paths) {
    return DeleteListedFiles(std::vector<std::string_view>(paths.begin(), paths.end()));
}

// Each thread holds its chain and a moment's descriptor for the entry it deletes.
std::size_t FileDeleter::ThreadsFor(std::size_t tasks) const {
    return AffordableThreads(std::min(tasks, MaxThreads), DescriptorsPerChain + 1);
}

void FileDeleter::RunWithChains(std::size_t threads, const std::function<void(DirectoryChain&)>& work) {
    RunOnThreads(threads, [&](std::size_t thread) {
        if (thread == 0) return work(Chain);
        DirectoryChain chain(RootFd, DescriptorsPerChain);
        work(chain);
    });
}

}  // namespace platform
