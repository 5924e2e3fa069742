#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Fileidentity.h"

// An ordered list of full paths, kept as the exact bytes the file system gave,
// each with the identity of the file the listing saw under it (unknown where
// none was recorded). Paths of one directory usually follow each other, so
// each directory text is stored once and the names share one buffer: a
// million paths cost a few dozen bytes each instead of a string object per path.
class PathList {
public:
    void Add(std::string_view path, platform::FileIdentity identity = {});
    // The same as Add(directory + name) for a `directory` ending in '/'.
    void Add(std::string_view directory, std::string_view name, platform::FileIdentity identity = {});
    void Clear();

    std::size_t Count() const { return Spans.size(); }
    bool Empty() const { return Spans.empty(); }
    std::string operator[](std::size_t index) const;
    std::string_view Directory(std::size_t index) const { return Directories[DirectoryIndexes[index]].Text; }
    std::string_view Name(std::size_t index) const;
    platform::FileIdentity Identity(std::size_t index) const;

    // Bytes held, for measurements.
    std::size_t MemoryUsed() const;

private:
    struct DirectoryText {
        std::string Text;
        std::uint64_t Device;  // of the files listed with it
    };
    // Each entry's name as offset << NameLengthBits | length in Names; kept
    // apart from the other per-entry fields so that none of them is padded.
    static constexpr unsigned NameLengthBits = 16;
    std::vector<DirectoryText> Directories;
    std::string Names;
    std::vector<std::uint64_t> Spans;
    std::vector<std::uint32_t> DirectoryIndexes;
    std::vector<std::uint64_t> Inodes;
};

// Sizes in bytes, entry i belonging to path i of the matching PathList.
using SizeList = std::vector<std::int64_t>;
