/*
 * Each of the three walkers ensures the directory ends in '/', builds a visitor that appends to
 * the caller's lists, and runs platform::WalkDirectory with options for recursion, sizes, files
 * and scope. FileCollector keeps the files whose names pass the mask. DirectoryCollector records
 * only subdirectory reports. The order of the walk and what it leaves out are decided by
 * WalkDirectory.
 */
#include "filesystem/Tfunctions.h"

#include "platform/Filenamepattern.h"
#include "platform/walk/Directorywalk.h"

namespace {

void NormaliseDirectory(std::string& directory) {
    // "/tmp" becomes "/tmp/"; an empty text stays empty.
    if (!directory.empty() && directory.back() != '/') directory.push_back('/');
}

// "*.*" matches every name, with or without a dot, as it always has for this
// program; other masks use the shell's wildcard matching.
class Mask {
public:
    explicit Mask(std::string mask)
        : Filter(std::move(mask)), All(Filter.empty() || Filter == "*.*" || Filter == "*") {}
    bool Matches(std::string_view name) const { return All || platform::MatchesFilenamePattern(Filter, name); }

private:
    std::string Filter;
    bool All;
};

class FileCollector : public platform::WalkVisitor {
public:
    FileCollector(PathList& files, SizeList* sizes, std::string mask)
        : Files(files), FileSizes(sizes), Filter(std::move(mask)) {}
    void File(std::string_view directory, std::string_view name, std::int64_t size,
              platform::FileIdentity identity) override {
        // The mask tests the bare name only, so it never decides which subdirectories are entered.
        if (!Filter.Matches(name)) return;
        Files.Add(directory, name, identity);
        // A size is pushed only together with its path, so both lists stay index-aligned as long
        // as they had the same length before the walk.
        if (FileSizes) FileSizes->push_back(size);
    }

private:
    PathList& Files;
    SizeList* FileSizes;
    Mask Filter;
};

class DirectoryCollector : public platform::WalkVisitor {
public:
    explicit DirectoryCollector(PathList& list) : List(list) {}
    // No identity is passed, so directory entries carry an unknown identity.
    void Subdirectory(std::string_view directory, std::string_view name) override { List.Add(directory, name); }

private:
    PathList& List;
};

}  // namespace

void TFunctions::FindFiles(PathList& list, std::string directory, std::string mask, bool recursive,
                           const platform::TempDirectoryScope* scope) const {
    NormaliseDirectory(directory);
    FileCollector collector(list, nullptr, std::move(mask));
    // Only Recursive and Scope are given; the other options keep their defaults.
    platform::WalkDirectory(directory, {.Recursive = recursive, .Scope = scope}, collector);
}

void TFunctions::FindFilesAndSizes(PathList& files, SizeList& sizes, std::string directory, std::string mask,
                                   bool recursive, const platform::TempDirectoryScope* scope) const {
    NormaliseDirectory(directory);
    FileCollector collector(files, &sizes, std::move(mask));
    platform::WalkDirectory(directory, {.Recursive = recursive, .Sizes = true, .Scope = scope}, collector);
}

void TFunctions::FindDirectories(PathList& list, std::string directory, bool recursive,
                                 const platform::TempDirectoryScope* scope) const {
    NormaliseDirectory(directory);
    DirectoryCollector collector(list);
    // With Files false the walker reports only subdirectories, which is all DirectoryCollector
    // handles.
    platform::WalkDirectory(directory, {.Recursive = recursive, .Files = false, .Scope = scope}, collector);
}
