/*
 * Builds fixture files for the tests: FixtureTree creates files, directories, links, sparse files
 * and deep directory chains below a QTemporaryDir. Missing parents are created on demand, and any
 * failing step throws std::runtime_error through Fail. Free helpers run code in a forked child,
 * format path lists for messages, spread files over directories, test whether a name exists and
 * create files that must be new.
 */
#include "support/Fixture.h"

#include <QDir>
#include <QProcess>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace {

void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

void MakeParents(const std::string& path) {
    // Starts searching at index 1 so a leading '/' makes no empty prefix, and EEXIST is not an
    // error. For "/r/a/b" it creates "/r" and "/r/a", so a trailing '/' is what makes the last
    // component a directory too.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdir " + prefix);
    }
}

}  // namespace

FixtureTree::FixtureTree() {
    RootPath = QDir(RootDirectory.path()).absolutePath().toStdString() + "/";
}

FixtureTree::~FixtureTree() {
    // rm copes with trees deeper than PATH_MAX and with unwritable directories.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), RootDirectory.path()});
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), RootDirectory.path()});
}

void FixtureTree::File(std::string_view relative, std::string_view content) const {
    const std::string path = Path(relative);
    MakeParents(path);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("create " + path);
    // Empty content skips the write, leaving an empty file because O_TRUNC already cleared it.
    if (!content.empty() && write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        Fail("write " + path);
    close(fd);
}

void FixtureTree::Directory(std::string_view relative) const {
    MakeParents(Path(relative) + "/");
}

void FixtureTree::Symlink(std::string_view relative, const std::string& target) const {
    const std::string path = Path(relative);
    MakeParents(path);
    if (symlink(target.c_str(), path.c_str()) != 0) Fail("symlink " + path);
}

// Creates or empties the file, then extends it to `size` with truncate, which allocates no data
// blocks.
void FixtureTree::SparseFile(std::string_view relative, long long size) const {
    File(relative);
    if (truncate(Path(relative).c_str(), size) != 0) Fail("truncate");
}

void FixtureTree::DeepChain(std::string_view relative, int depth) const {
    Directory(relative);
    // Each level is opened relative to the descriptor of the level above, so no path ever grows
    // with the depth. If an openat fails, fd becomes negative, the loop stops and Fail reports it.
    int fd = open(Path(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && fd >= 0; ++level) {
        mkdirat(fd, "d", 0755);
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
    }
    if (fd < 0) Fail("deep chain");
    const int leaf = openat(fd, "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    close(leaf);
    close(fd);
}

// If `body` throws, the child exits with 99. _exit skips exit handlers and static destructors
// inherited from the parent. The parent returns 128 plus the signal number when the child was
// killed, for example 137 for SIGKILL.
int RunInChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {}
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// For {"a", "b"} it returns "[a] [b] ", with a trailing space.
std::string Printable(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += "[" + path + "] ";
    return text;
}

// File i goes to directory i % directories: 3 directories and 5 files give d0/f0, d1/f1, d2/f2,
// d0/f3 and d1/f4.
void MakeTree(const FixtureTree& tree, const std::string& root, int directories, int files) {
    for (int i = 0; i < files; ++i) tree.File(root + "d" + std::to_string(i % directories) + "/f" + std::to_string(i));
}

// lstat does not follow symbolic links, so a dangling link still counts as existing.
bool Exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

std::string MakeFile(const std::string& path, std::string_view content) {
    MakeParents(path);
    // O_EXCL makes an existing file an error, and a failed open, write or close all end in Fail.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && write(fd, content.data(), content.size()) == ssize_t(content.size());
    if (fd < 0 || close(fd) != 0 || !written) Fail("cannot create " + path);
    return path;
}
