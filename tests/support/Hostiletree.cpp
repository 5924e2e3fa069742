#include "support/Hostiletree.h"

#include "platform/inuse/Socketdiagnostics.h"

#include <QtGlobal>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Names that a clearing which trims, splits lines, passes names to a shell or
// decodes them as text would get wrong.
const std::vector<std::string> HostileNames = {
    "new\nline",
    "trailing blanks  ",
    " leading blank",
    "   ",
    "-dash",
    "--",
    "*",
    "\xff\xfe invalid UTF-8",
    "tab\there",
    ".hidden",
    "back\\slash",
    "dir\nwith newline/file",
    "\xc0\xaf bad dir /-",
};

void Check(bool done, const std::string& what) {
    if (!done) throw std::runtime_error("hostile tree: " + what);
}

void BuildOutside(const FixtureTree& tree) {
    tree.File("outside/file", "outside\n");
    tree.File("outside/secret", "secret\n");
    Check(chmod(tree.Path("outside/secret").c_str(), 0600) == 0, "chmod secret");
    tree.File("outside/hardlinked", "linked from the temporary directory\n");
    tree.File("outside/sub/nested", "nested\n");
    tree.Symlink("outside/sub/link", "../file");
    tree.Directory("outside/empty");
}

void BuildLinks(const FixtureTree& tree) {
    tree.Symlink("tmp/links/loop", "loop");
    tree.Symlink("tmp/links/ping", "pong");
    tree.Symlink("tmp/links/pong", "ping");
    tree.Symlink("tmp/links/root", "/");
    tree.Symlink("tmp/links/outside", tree.Path("outside"));
    tree.Symlink("tmp/links/outside-relative", "../../outside/");
    tree.Symlink("tmp/links/outside-file", tree.Path("outside/file"));
    tree.Symlink("tmp/links/dangling", tree.Path("missing"));
    Check(link(tree.Path("outside/hardlinked").c_str(), tree.Path("tmp/links/hard").c_str()) == 0, "hard link");
}

// Files in a directory of mode 0500: its owner may delete them only after
// giving it write permission back.
void BuildLocked(const FixtureTree& tree) {
    tree.File("tmp/locked/a", "a");
    tree.File("tmp/locked/b", "b");
    Check(chmod(tree.Path("tmp/locked").c_str(), 0500) == 0, "chmod locked");
}

bool Bind(const std::string& address, bool listening) {
    sockaddr_un socketAddress{};
    if (address.size() >= sizeof socketAddress.sun_path) return false;
    socketAddress.sun_family = AF_UNIX;
    address.copy(socketAddress.sun_path, address.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) == 0
                       && (!listening || listen(fd, 1) == 0);
    if (!listening && fd >= 0) close(fd);  // a socket file left behind by a program that ended
    return bound;
}

// In the listening child: sockets by absolute name (through the working
// directory when the name would be too long for a socket address), one by a
// name relative to the working directory, and a stale one nobody listens on.
bool BindSockets(const std::string& directory, bool hiddenSockets) {
    if (chdir(directory.c_str()) != 0) return false;
    const auto absolute = [&](const std::string& name) {
        const std::string path = directory + name;
        return path.size() < sizeof(sockaddr_un::sun_path) ? path
                                                           : "/proc/" + std::to_string(getpid()) + "/cwd/" + name;
    };
    return Bind(absolute("listening"), true) && Bind(absolute("stale"), false)
           && (!hiddenSockets || (Bind(absolute("new\nline"), true) && Bind("relative", true)));
}

// A socket "foreign", listening in a network namespace of its own. Bound by a
// relative name: the directory's full path may be too long for a socket address.
bool BindInForeignNamespace(const std::string& directory) {
    return unshare(CLONE_NEWNET) == 0 && chdir(directory.c_str()) == 0 && Bind("foreign", true);
}

// Lock files naming this test's process stay; one naming an ended process
// and one holding text go.
void BuildLockFiles(const FixtureTree& tree) {
    char live[16];
    std::snprintf(live, sizeof live, "%10d\n", int(getpid()));  // as an X server writes it
    tree.File("tmp/locks/.X9-lock", live);
    tree.File("tmp/locks/app.pid", std::to_string(getpid()) + "\n");
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    tree.File("tmp/locks/.X8-lock", std::to_string(ended) + "\n");
    tree.File("tmp/locks/text.lock", "locked\n");
}

}  // namespace

void ManyFiles(const FixtureTree& tree, const std::string& relative, int count) {
    tree.Directory(relative);
    const int directory = open(tree.Path(relative).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(directory >= 0, "open " + relative);
    char name[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "f%06d", i);
        const int fd = openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        Check(fd >= 0, "create " + relative + "/" + name);
        close(fd);
    }
    close(directory);
}

HostileTree::HostileTree(const ProgramSandbox& sandbox, int filesInOneDirectory) {
    const FixtureTree& tree = sandbox.Tree();
    BuildOutside(tree);
    BuildLinks(tree);
    for (const std::string& name : HostileNames) tree.File("tmp/names/" + name, "hostile");
    tree.DeepChain("tmp/deep", DeepTreeLevels);
    ManyFiles(tree, "tmp/many", filesInOneDirectory);
    BuildLocked(tree);
    tree.Directory("tmp/special");
    Check(mkfifo(tree.Path("tmp/special/fifo").c_str(), 0600) == 0, "fifo");
    tree.Directory("tmp/sockets");
    HiddenSockets = platform::ListeningSocketFiles().has_value();
    if (!HiddenSockets) qInfo("no socket diagnostics here: only sockets bound by plain full names listen");
    const std::string sockets = tree.Path("tmp/sockets/");
    Listening = Listener.Start([&] { return BindSockets(sockets, HiddenSockets); });
    ForeignListening = ForeignListener.Start([&] { return BindInForeignNamespace(sockets); });
    if (!Listening) Listener.Stop();
    if (!ForeignListening) ForeignListener.Stop();
    if (!ForeignListening) qInfo("no network namespace of its own here: no socket listens in another one");
    tree.File("tmp/held/open", "held open");
    tree.File("tmp/held/mapped", "mapped");
    tree.File("tmp/held/nondumpable", "held by a process that is not dumpable");
    HeldOpen = std::make_unique<HeldOpenFile>(tree.Path("tmp/held/open"));
    HeldMapped = std::make_unique<HeldOpenFile>(tree.Path("tmp/held/mapped"), true);
    HeldNonDumpable = std::make_unique<HeldOpenFile>(tree.Path("tmp/held/nondumpable"), false, true);
    BuildLockFiles(tree);
}

bool HostileTree::Ready() const {
    return Listening && HeldOpen->Holding() && HeldMapped->Holding() && HeldNonDumpable->Holding();
}

std::vector<std::string> HostileTree::Remains() const {
    std::vector<std::string> remains = {
        "held/",         "held/mapped", "held/nondumpable",  "held/open", "locks/",       "locks/.X9-lock",
        "locks/app.pid", "sockets/",    "sockets/listening", "special/",  "special/fifo",
    };
    if (HiddenSockets) remains.insert(remains.end(), {"sockets/new\nline", "sockets/relative"});
    if (ForeignListening) remains.push_back("sockets/foreign");
    std::sort(remains.begin(), remains.end());
    return remains;
}
