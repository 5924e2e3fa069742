#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Fileidentity.h"

namespace platform {

// Receives what a walk finds. `directory` is always the walked directory's
// path ending in '/', names are the exact bytes the file system gave.
class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // A subdirectory of `directory`, reported just before it is walked (so in
    // pre-order: a directory always before everything below it).
    virtual void Subdirectory(std::string_view directory, std::string_view name);
    // Anything that is not a directory, symbolic links included. A directory's
    // entries are reported after everything below its subdirectories.
    // `size` is the entry's own size, or -1 when sizes were not asked for;
    // `identity` is what the walk saw under the name, unknown when it looked
    // at nothing but the directory entry.
    virtual void File(std::string_view directory, std::string_view name, std::int64_t size, FileIdentity identity);
};

class TempDirectoryScope;

struct WalkOptions {
    bool Recursive = true;
    bool Sizes = false;
    bool Files = true;  // false: only subdirectories are of interest
    // When `directory` is this scope's path: walk through its open descriptor,
    // and only what it says is the user's is reported.
    const TempDirectoryScope* Scope = nullptr;
    // Most threads walking at once: 0 for one per available core (at most
    // four), 1 for the calling thread alone. Fewer when the descriptor limit
    // is low or threads cannot be started.
    std::size_t Threads = 0;
};

// Walks `directory` (ending in '/'). Symbolic links are never followed and
// nothing mounted below it (another file system or a bind mount) is reported
// or entered. Each directory is read
// once; a directory that cannot be read contributes nothing, entries that
// vanish meanwhile are skipped. Works for any depth and path length with a
// small, bounded number of open file descriptors and no recursion.
// Subtrees are walked on several threads; the visitor is called on the
// calling thread only, in the same order as by a walk on one thread.
void WalkDirectory(const std::string& directory, WalkOptions options, WalkVisitor& visitor);

// How many threads a walk asking for `threads` (as WalkOptions::Threads)
// would use at most now.
std::size_t WalkThreads(std::size_t threads = 0);

// Opens a directory for reading by a path of any length; -1 on failure.
int OpenDirectoryPath(const std::string& path);

}  // namespace platform
