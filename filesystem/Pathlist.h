#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Fileidentity.h"

// An ordered list of full paths, kept as the exact bytes the file system gave,
// each with the identity of the file the listing saw under it (unknown where
// none was recorded). Paths of one directory usually follow each other, so
// each directory text is stored once and the names share one buffer: a
// million paths cost a few dozen bytes each instead of a string object per path.
class PathList {
public:
    // One entry, read in place.
    class Entry {
    public:
        Entry(const PathList& list, std::size_t index) : List(&list), At(index) {}
        std::size_t Index() const { return At; }
        std::string_view Directory() const { return List->Directory(At); }
        std::string_view Name() const { return List->Name(At); }
        std::string Path() const { return (*List)[At]; }
        platform::FileIdentity Identity() const { return List->Identity(At); }

    private:
        const PathList* List;
        std::size_t At;
    };
    // Walks the entries in list order; no path is copied until asked for.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using reference = Entry;
        using pointer = void;

        Iterator() = default;
        Iterator(const PathList& list, std::size_t index) : List(&list), At(index) {}
        Entry operator*() const { return {*List, At}; }
        Entry operator[](difference_type offset) const { return *(*this + offset); }
        Iterator& operator+=(difference_type offset) {
            At += offset;
            return *this;
        }
        Iterator& operator-=(difference_type offset) { return *this += -offset; }
        Iterator& operator++() { return *this += 1; }
        Iterator& operator--() { return *this -= 1; }
        Iterator operator++(int) { return std::exchange(*this, *this + 1); }
        Iterator operator--(int) { return std::exchange(*this, *this - 1); }
        friend Iterator operator+(Iterator it, difference_type offset) { return it += offset; }
        friend Iterator operator+(difference_type offset, Iterator it) { return it += offset; }
        friend Iterator operator-(Iterator it, difference_type offset) { return it -= offset; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.At - b.At);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.At == b.At; }
        friend std::strong_ordering operator<=>(const Iterator& a, const Iterator& b) { return a.At <=> b.At; }

    private:
        const PathList* List = nullptr;
        std::size_t At = 0;
    };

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
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, Count()}; }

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
