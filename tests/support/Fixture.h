#pragma once

#include <QTemporaryDir>

#include "support/Holdingchild.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A directory tree built by a test under its own temporary directory, removed
// afterwards even when it is deeper than any path the C library accepts.
class FixtureTree {
public:
    FixtureTree();
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    bool IsValid() const { return RootDirectory.isValid(); }
    // The root, ending in '/'.
    const std::string& Root() const { return RootPath; }
    std::string Path(std::string_view relative) const { return RootPath + std::string(relative); }

    // Creates a file (and its missing parent directories) below the root.
    void File(std::string_view relative, std::string_view content = {}) const;
    void Directory(std::string_view relative) const;
    void Symlink(std::string_view relative, const std::string& target) const;
    // A file of `size` bytes that occupies almost no disk space.
    void SparseFile(std::string_view relative, long long size) const;
    // A chain of `depth` directories named "d" below `relative`, with a file
    // named "leaf" at the bottom, built without ever using a long path.
    void DeepChain(std::string_view relative, int depth) const;

private:
    QTemporaryDir RootDirectory;
    std::string RootPath;
};

// Runs `body` in a forked child and returns its exit code (or 128 + signal).
int RunInChild(const std::function<int()>& body);

// Paths as readable text for failure messages.
std::string Printable(const std::vector<std::string>& paths);

// Whether anything, even a dangling link, has that name.
// `files` files spread over `directories` directories ("d0/f0", "d1/f1", ...)
// below `root` (relative to the tree, ending in '/' or empty).
void MakeTree(const FixtureTree& tree, const std::string& root, int directories, int files);
bool Exists(const std::string& path);

// Creates a file that must not exist yet, with `content`, and its missing
// parent directories; returns its path.
std::string MakeFile(const std::string& path, std::string_view content = "content");
