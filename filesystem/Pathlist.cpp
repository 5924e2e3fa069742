#include "filesystem/Pathlist.h"

void PathList::Add(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        Add(std::string_view(), path);
    else
        Add(path.substr(0, slash + 1), path.substr(slash + 1));
}

void PathList::Add(std::string_view directory, std::string_view name) {
    if (Directories.empty() || Directories.back() != directory) Directories.emplace_back(directory);
    Entries.push_back(
        {Names.size(), static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(Directories.size() - 1)});
    Names.append(name);
}

void PathList::Clear() {
    Directories.clear();
    Names.clear();
    Entries.clear();
}

std::string PathList::operator[](std::size_t index) const {
    std::string path(Directory(index));
    path.append(Name(index));
    return path;
}

std::string_view PathList::Name(std::size_t index) const {
    const Entry& entry = Entries[index];
    return std::string_view(Names).substr(entry.NameOffset, entry.NameLength);
}

std::size_t PathList::MemoryUsed() const {
    std::size_t bytes = sizeof(*this) + Entries.capacity() * sizeof(Entry) + Names.capacity()
                        + Directories.capacity() * sizeof(std::string);
    for (const std::string& directory : Directories)
        if (directory.capacity() > 15) bytes += directory.capacity() + 1;
    return bytes;
}
