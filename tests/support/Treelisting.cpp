/*
 * Reads directory trees on disk without following links. It walks them iteratively and holds one
 * directory descriptor at a time. ListTree opens the root, and Walk descends through it.
 * ReadDirectory adds each directory's entries with their lstat-like mode and size. The result is
 * sorted by path. The other functions compare path lists, count entries and build a digest, and
 * TreeChecksum reaches each entry from that listing again by its full path.
 */
#include "support/Treelisting.h"

#include <QCryptographicHash>
#include <QDirIterator>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// O_NOFOLLOW makes opening fail where a link stands in place of a directory, so the walk never
// enters one. O_DIRECTORY rejects anything that is not a directory.
constexpr int OpenDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsDotOrDotDot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Appends the entries of the directory open as `fd`; returns its subdirectories' names.
std::vector<std::string> ReadDirectory(int fd, const std::string& prefix, std::vector<TreeEntry>& entries) {
    std::vector<std::string> subdirectories;
    // fdopendir takes over the descriptor it is given, so a duplicate is passed and closedir
    // leaves `fd` open for the walk.
    DIR* directory = fdopendir(dup(fd));
    if (!directory) return subdirectories;
    while (const dirent* entry = readdir(directory)) {
        struct stat status;
        // Each entry is examined relative to the directory's descriptor, and a link is recorded as
        // a link. An entry that vanished after readdir is skipped.
        if (IsDotOrDotDot(entry->d_name) || fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        const bool isDirectory = S_ISDIR(status.st_mode);
        // A directory's path gets a trailing slash, such as "a/b/".
        entries.push_back({prefix + entry->d_name + (isDirectory ? "/" : ""), status.st_mode, status.st_size});
        if (isDirectory) subdirectories.push_back(entry->d_name);
    }
    closedir(directory);
    return subdirectories;
}

// One open level of the walk: its path prefix, its subdirectory names, and the index of the next
// one to enter.
struct Level {
    std::string Prefix;
    std::vector<std::string> Subdirectories;
    std::size_t Next = 0;
};

// Only the deepest directory is held open, so any depth is fine; the way back
// up goes through "..", as nothing moves the tree while a test looks at it.
void Walk(int fd, std::vector<TreeEntry>& entries) {
    std::vector<Level> stack;
    stack.push_back({std::string(), ReadDirectory(fd, std::string(), entries)});
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.Next == top.Subdirectories.size()) {
            stack.pop_back();
            // Once the root level is popped, no parent is needed, and the last descriptor is
            // simply closed.
            const int parent = stack.empty() ? -1 : openat(fd, "..", OpenDirectoryFlags);
            close(fd);
            fd = parent;
            if (!stack.empty() && fd < 0) return;
            continue;
        }
        const std::string& name = top.Subdirectories[top.Next++];
        const int child = openat(fd, name.c_str(), OpenDirectoryFlags);
        // A subdirectory that cannot be opened, for example one removed or replaced by a link, is
        // skipped along with its contents. `fd` stays on the current directory.
        if (child < 0) continue;
        close(fd);
        fd = child;
        // With top prefix "a/" and name "b", the child's entries are listed as "a/b/…".
        std::string prefix = top.Prefix + name + "/";
        std::vector<std::string> subdirectories = ReadDirectory(fd, prefix, entries);
        stack.push_back({std::move(prefix), std::move(subdirectories)});
    }
    if (fd >= 0) close(fd);
}

void AddFileBytes(QCryptographicHash& hash, const std::string& path) {
    // A file that cannot be opened adds no bytes. O_NOFOLLOW refuses a link that replaced the file
    // after lstat.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    char buffer[65536];
    ssize_t count;
    while (fd >= 0 && (count = read(fd, buffer, sizeof buffer)) > 0) hash.addData(QByteArrayView(buffer, count));
    if (fd >= 0) close(fd);
}

// One entry: its name below the checksum's root, its kind and permission
// bits, and its bytes or link target.
void AddEntry(QCryptographicHash& hash, const std::string& path, const std::string& relative) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) {
        hash.addData("missing");
        return;
    }
    // NUL bytes separate name and mode, so different names and modes cannot run together into the
    // same bytes.
    hash.addData(QByteArray::fromStdString(relative + '\0' + std::to_string(status.st_mode) + '\0'));
    if (S_ISREG(status.st_mode)) AddFileBytes(hash, path);
    if (S_ISLNK(status.st_mode)) {
        char target[4096];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        // readlink does not terminate its result, so only `length` bytes are used. A failure gives
        // -1, which is clamped to zero bytes.
        hash.addData(QByteArrayView(target, std::max<ssize_t>(length, 0)));
    }
    // The closing NUL keeps one entry's content from running into the next entry's name.
    hash.addData(QByteArrayView("\0", 1));
}

std::string Readable(const std::string& path) {
    std::string text;
    for (const unsigned char c : path) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        // Printable ASCII other than backslash stays as it is; every other byte becomes \xNN. For
        // example, a newline becomes \x0a.
        text += c >= 0x20 && c < 0x7f && c != '\\' ? std::string(1, char(c)) : std::string(escaped);
    }
    return "\"" + text + "\"";
}

// Up to a few paths of `paths` that `others` lacks (both sorted).
std::string Missing(const std::vector<std::string>& paths, const std::vector<std::string>& others) {
    std::vector<std::string> missing;
    // set_difference needs both lists sorted. The text gives the full count first, then at most 12
    // of the names.
    std::set_difference(paths.begin(), paths.end(), others.begin(), others.end(), std::back_inserter(missing));
    std::string text = std::to_string(missing.size());
    for (std::size_t i = 0; i < missing.size() && i < 12; ++i) text += " " + Readable(missing[i]);
    return text;
}

}  // namespace

std::vector<TreeEntry> ListTree(const std::string& root) {
    std::vector<TreeEntry> entries;
    const int fd = open(root.c_str(), OpenDirectoryFlags);
    if (fd >= 0) Walk(fd, entries);
    // readdir gives no particular order, so sorting makes listings comparable.
    std::sort(entries.begin(), entries.end(), [](const TreeEntry& a, const TreeEntry& b) { return a.Path < b.Path; });
    return entries;
}

std::vector<std::string> Paths(const std::vector<TreeEntry>& entries) {
    std::vector<std::string> paths;
    for (const TreeEntry& entry : entries) paths.push_back(entry.Path);
    return paths;
}

std::size_t CountDirectories(const std::vector<TreeEntry>& entries) {
    return std::count_if(entries.begin(), entries.end(), [](const TreeEntry& entry) { return S_ISDIR(entry.Mode); });
}

std::string DescribeDifference(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    // For example, actual {a, b} and expected {b, c} give: unexpected: 1 "a"; missing: 1 "c".
    if (actual == expected) return std::string();
    return "unexpected: " + Missing(actual, expected) + "; missing: " + Missing(expected, actual);
}

std::size_t CountEntries(const std::string& directory) {
    const int fd = open(directory.c_str(), OpenDirectoryFlags);
    if (fd < 0) return 0;
    std::size_t count = 0;
    // The alignment lets dirent64 records be read in place from the buffer.
    alignas(dirent64) char buffer[65536];
    // Reads raw records with getdents64, so no entry is examined. The call returns 0 at the end
    // and a negative value on error, and either one ends the loop.
    for (long length; (length = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;) {
        for (long offset = 0; offset < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            // Records vary in length, and d_reclen is the step to the next one.
            offset += entry->d_reclen;
            if (!IsDotOrDotDot(entry->d_name)) ++count;
        }
    }
    close(fd);
    return count;
}

QByteArray TreeChecksum(const std::string& path) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::string root = path;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The root itself goes in under an empty name, so its kind and permission bits count too.
    AddEntry(hash, root, std::string());
    for (const TreeEntry& entry : ListTree(root)) AddEntry(hash, root + '/' + entry.Path, entry.Path);
    return hash.result();
}

int CountBelow(const std::string& directory, QDir::Filters filter) {
    int count = 0;
    // Hidden is added so that dot files count, and Subdirectories makes the count reach every
    // depth.
    QDirIterator it(QString::fromStdString(directory), filter | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}
