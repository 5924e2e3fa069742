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
std::vector<std::size_t> ChunkStarts(const ListedFiles& listed) {
    std::vector<std::size_t> starts;
    std::size_t chunkStart = 0;
    std::string room, previousParent;
    for (std::size_t i = 0; i < listed.Count(); ++i) {
        const std::string_view parent = ParentText(listed.Path(i, room));
        const bool newDirectory = i == 0 || parent != previousParent;
        if (i == 0 || (newDirectory && i - chunkStart >= PathsPerChunk)) {
            starts.push_back(i);
            chunkStart = i;
        }
        if (newDirectory) previousParent = parent;
    }
    starts.push_back(listed.Count());
    return starts;
}

// Paths side by side with their identities; a missing identity is unknown.
class ListedVectors final : public ListedFiles {
public:
    ListedVectors(const std::vector<std::string_view>& paths, const std::vector<FileIdentity>& identities)
        : Paths(paths), Identities(identities) {}
    std::size_t Count() const override { return Paths.size(); }
    std::string_view Path(std::size_t index, std::string&) const override { return Paths[index]; }
    FileIdentity Identity(std::size_t index) const override {
        return index < Identities.size() ? Identities[index] : FileIdentity{};
    }

private:
    const std::vector<std::string_view>& Paths;
    const std::vector<FileIdentity>& Identities;
};

}  // namespace

std::vector<bool> FileDeleter::DeleteListedFiles(const std::vector<std::string_view>& paths) {
    const std::vector<FileOutcome> outcomes = ClearListedFiles(paths, {});
    std::vector<bool> gone(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) gone[i] = outcomes[i].Result != FileOutcome::Kept;
    return gone;
}

std::vector<FileOutcome> FileDeleter::ClearListedFiles(const std::vector<std::string_view>& paths,
                                                       const std::vector<FileIdentity>& identities) {
    return ClearListedFiles(ListedVectors(paths, identities));
}

std::vector<FileOutcome> FileDeleter::ClearListedFiles(const ListedFiles& listed) {
    TakeSnapshotOnce();
    std::vector<FileOutcome> outcomes(listed.Count(), {FileOutcome::Kept, {KeptReason::Stopped, 0}, {}});
    const std::vector<std::size_t> starts = ChunkStarts(listed);
    const std::size_t chunks = starts.size() - 1;
    std::atomic<std::size_t> next{0};
    // Deleting one path never changes whether another can be deleted, so the
    // chunks may run in any order and the results are those of the list order.
    RunWithChains(ThreadsFor(chunks), [&](DirectoryChain& chain) {
        std::string room;
        for (std::size_t c; (c = next++) < chunks;)
            for (std::size_t i = starts[c]; i < starts[c + 1]; ++i) {
                if (Control && Control->Cancelled) return;  // the rest stay, as kept
                try {
                    if (Control && Control->BeforeEachFile) Control->BeforeEachFile();
                    outcomes[i] = Delete(chain, listed.Path(i, room), listed.Identity(i), true);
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
