/*
 * PathList stores each entry in parallel arrays: a packed offset and length into one shared name
 * buffer, an index into the directory records, and an inode. Add splits a path at its last '/' and
 * reuses the last directory record when text and device match. Reads rebuild the path from these
 * arrays.
 */
#include "filesystem/Pathlist.h"

void PathList::Add(std::string_view path, platform::FileIdentity identity) {
    // "/tmp/a/b.txt" gives directory "/tmp/a/" and name "b.txt"; with no slash the directory is
    // empty.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        Add(std::string_view(), path, identity);
    else
        Add(path.substr(0, slash + 1), path.substr(slash + 1), identity);
}

void PathList::Add(std::string_view directory, std::string_view name, platform::FileIdentity identity) {
    // No file system has names this long; the excess joins the directory text
    // so that the whole path still reads back exactly.
    constexpr std::size_t longest = (std::size_t{1} << NameLengthBits) - 1;
    // `directory` may point into `joined`, which stays alive until the record below has copied it.
    std::string joined;
    if (name.size() > longest) {
        joined.append(directory).append(name.substr(0, name.size() - longest));
        directory = joined;
        name.remove_prefix(name.size() - longest);
    }
    // Only the last record is compared, so a directory that comes back after another one gets a
    // second record.
    if (Directories.empty() || Directories.back().Text != directory || Directories.back().Device != identity.Device)
        Directories.push_back({std::string(directory), identity.Device});
    // The offset takes the upper 48 bits: a name at offset 12 with length 5 is stored as 12 << 16
    // | 5 = 786437.
    Spans.push_back(static_cast<std::uint64_t>(Names.size()) << NameLengthBits | name.size());
    DirectoryIndexes.push_back(static_cast<std::uint32_t>(Directories.size() - 1));
    Inodes.push_back(identity.Inode);
    Names.append(name);
}

void PathList::Clear() {
    *this = PathList();
}

std::string PathList::operator[](std::size_t index) const {
    std::string path(Directory(index));
    path.append(Name(index));
    return path;
}

std::string_view PathList::Name(std::size_t index) const {
    const std::uint64_t span = Spans[index];
    return std::string_view(Names).substr(span >> NameLengthBits, span & ((1u << NameLengthBits) - 1));
}

platform::FileIdentity PathList::Identity(std::size_t index) const {
    return {Directories[DirectoryIndexes[index]].Device, Inodes[index]};
}

std::size_t PathList::MemoryUsed() const {
    std::size_t bytes =
        sizeof(*this) + Spans.capacity() * sizeof(std::uint64_t) + DirectoryIndexes.capacity() * sizeof(std::uint32_t)
        + Inodes.capacity() * sizeof(std::uint64_t) + Names.capacity() + Directories.capacity() * sizeof(DirectoryText);
    for (const DirectoryText& directory : Directories)
        if (directory.Text.capacity() > 15) bytes += directory.Text.capacity() + 1;
    return bytes;
}
