#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

#include "filesystem/Tfunctions.h"
#include "platform/walk/Entrylookup.h"
#include "platform/deletion/Filedeleter.h"
#include "platform/walk/Mountwalls.h"
#include "platform/walk/Tempdirectoryscope.h"
#include "support/Fixture.h"
#include "support/Treelisting.h"
#include "support/Unprivilegeduser.h"

namespace {

constexpr uid_t Nobody = 65534;
constexpr int Skip = 77;

// In list order.
std::vector<std::string> Paths(const PathList& list) {
    std::vector<std::string> paths;
    for (const PathList::Entry entry : list) paths.push_back(entry.Path());
    return paths;
}

// What a listing of the scope's directory shows, sorted.
std::vector<std::string> Listed(const platform::TempDirectoryScope& scope) {
    PathList files;
    SizeList sizes;
    TFunctions(nullptr).FindFilesAndSizes(files, sizes, scope.Path(), "*.*", true, &scope);
    std::vector<std::string> paths = Paths(files);
    std::sort(paths.begin(), paths.end());
    return paths;
}

// A clearing through the scope: every listed file, then the emptied directories.
void Clear(const platform::TempDirectoryScope& scope) {
    PathList files, directories;
    SizeList sizes;
    TFunctions(nullptr).FindFilesAndSizes(files, sizes, scope.Path(), "*.*", true, &scope);
    TFunctions(nullptr).FindDirectories(directories, scope.Path(), true, &scope);
    platform::FileDeleter deleter(scope);
    deleter.DeleteListedFiles(Paths(files));
    deleter.RemoveDirectories(Paths(directories));
}

// A socket file nobody listens on, bound by its name in `directory` (a full
// path may be too long for a socket address).
bool MakeSocket(const std::string& directory, const std::string& name) {
    return RunInChild([&] {
               const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
               sockaddr_un address{};
               address.sun_family = AF_UNIX;
               name.copy(address.sun_path, sizeof address.sun_path - 1);
               return fd >= 0 && chdir(directory.c_str()) == 0
                              && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                          ? 0
                          : 1;
           })
           == 0;
}

void Own(const std::string& path, uid_t user) {
    QVERIFY2(lchown(path.c_str(), user, user) == 0, path.c_str());
}

#define COMPARE_PATHS(actual, expected) \
    QVERIFY2((actual) == (expected), ("got " + Printable(actual) + " expected " + Printable(expected)).c_str())

}  // namespace

// Which entries below the temporary directory are the user's: on a shared
// directory only the user's own, never anything on another mount, never the
// program's own files, never what the system's cleaner exempts.
class TempdirectoryscopeTest : public QObject {
    Q_OBJECT

private slots:
    // A shared (sticky, world-writable) directory with entries of two users;
    // `me` lists and clears, the other user's entries stay byte-identical.
    void sharedDirectoryOffersOnlyTheUsersOwnEntries_data() {
        QTest::addColumn<uint>("me");
        QTest::addColumn<uint>("other");
        QTest::newRow("root among a user's files") << 0u << uint(Nobody);
        QTest::newRow("a user among root's files") << uint(Nobody) << 0u;
    }
    void sharedDirectoryOffersOnlyTheUsersOwnEntries() {
        QFETCH(uint, me);
        QFETCH(uint, other);
        FixtureTree t;
        QVERIFY(chmod(t.Root().c_str(), 01777) == 0);
        t.File("mine-file", "m");
        t.File("mine-dir/f", "f");
        t.File("theirs-file", "t");
        t.Symlink("theirs-link", "theirs-file");
        QVERIFY(MakeSocket(t.Root(), "theirs.sock"));
        t.File("theirs-dir/g", "g");
        t.File("theirs-dir/mine-inside", "i");
        QVERIFY(chmod(t.Path("theirs-dir").c_str(), 0777) == 0);  // another user's writable directory
        for (const char* path : {"mine-file", "mine-dir", "mine-dir/f", "theirs-dir/mine-inside"})
            Own(t.Path(path), me);
        for (const char* path : {"theirs-file", "theirs-link", "theirs.sock", "theirs-dir", "theirs-dir/g"})
            Own(t.Path(path), other);
        const QByteArray theirs = TreeChecksum(t.Path("theirs-file")) + TreeChecksum(t.Path("theirs-link"))
                                  + TreeChecksum(t.Path("theirs.sock")) + TreeChecksum(t.Path("theirs-dir/g"));

        const std::vector<std::string> expected{t.Path("mine-dir/f"), t.Path("mine-file"),
                                                t.Path("theirs-dir/mine-inside")};
        const int code = RunInChild([&] {
            if (me != 0 && !BecomeUser(me, me)) return Skip;
            const auto scope = platform::TempDirectoryScope::Open(t.Root());
            if (!scope->Shared() || Listed(*scope) != expected) return 1;
            Clear(*scope);
            return Listed(*scope).empty() ? 0 : 2;
        });
        if (code == Skip) QSKIP("cannot drop privileges to an unprivileged user here");
        QCOMPARE(code, 0);
        const std::vector<std::string> left{"theirs-dir/", "theirs-dir/g", "theirs-file", "theirs-link", "theirs.sock"};
        COMPARE_PATHS(::Paths(ListTree(t.Root())), left);
        QCOMPARE(TreeChecksum(t.Path("theirs-file")) + TreeChecksum(t.Path("theirs-link"))
                     + TreeChecksum(t.Path("theirs.sock")) + TreeChecksum(t.Path("theirs-dir/g")),
                 theirs);
    }

    // A private temporary directory (0700, or any without group or other
    // write permission) is the user's: everything in it is listed.
    void privateDirectoryOffersEverything() {
        FixtureTree t;
        QVERIFY(chmod(t.Root().c_str(), 0700) == 0);
        t.File("mine");
        t.File("theirs-dir/theirs");
        Own(t.Path("theirs-dir"), Nobody);
        Own(t.Path("theirs-dir/theirs"), Nobody);
        const auto scope = platform::TempDirectoryScope::Open(t.Root());
        QVERIFY(!scope->Shared());
        COMPARE_PATHS(Listed(*scope), (std::vector<std::string>{t.Path("mine"), t.Path("theirs-dir/theirs")}));
        Clear(*scope);
        QVERIFY(ListTree(t.Root()).empty());
    }

    // The system's own sockets and private directories at the top are never
    // entered, whoever runs and whatever the directory's mode; the same names
    // deeper down are ordinary.
    void whatTheSystemsCleanerExemptsStays_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("shared") << 01777;
        QTest::newRow("private") << 0700;
    }
    void whatTheSystemsCleanerExemptsStays() {
        QFETCH(int, mode);
        FixtureTree t;
        QVERIFY(chmod(t.Root().c_str(), mode_t(mode)) == 0);
        const std::vector<std::string> exempt{"systemd-private-x/tmp/f", ".X11-unix/X0", ".ICE-unix/1", ".XIM-unix/a",
                                              ".font-unix/fs",           ".Test-unix/t"};
        for (const std::string& path : exempt) t.File(path, "keep");
        t.File("sub/.X11-unix/X1", "ordinary");
        t.File("systemd-private-file", "a file of that name is exempt as well");
        const QByteArray before = TreeChecksum(t.Root());
        const auto scope = platform::TempDirectoryScope::Open(t.Root());
        COMPARE_PATHS(Listed(*scope), (std::vector<std::string>{t.Path("sub/.X11-unix/X1")}));
        // Even named directly, nothing below them is deleted.
        platform::FileDeleter deleter(*scope);
        QVERIFY(!deleter.DeleteListedFile(t.Path(".X11-unix/X0")));
        QVERIFY(!deleter.DeleteListedFile(t.Path("systemd-private-file")));
        QVERIFY(!deleter.RemoveDirectory(t.Path("systemd-private-x/tmp")));
        Clear(*scope);
        t.File("sub/.X11-unix/X1", "ordinary");  // back, so the rest compares equal
        QCOMPARE(TreeChecksum(t.Root()), before);
    }

    // The settings file, its directory, its lock and the target of a settings
    // link are never listed or deleted, wherever they lie.
    void theProgramsOwnFilesAreKeptOut() {
        FixtureTree t;
        t.File("config/vellimor/user.reg", "settings");
        t.File("config/vellimor/user.reg.lock");
        t.File("elsewhere/real.reg", "linked settings");
        t.Symlink("config/other.reg", t.Path("elsewhere/real.reg"));
        t.File("config/ordinary");
        const std::vector<std::string> own{t.Path("config/vellimor"), t.Path("config/vellimor/user.reg"),
                                           t.Path("config/vellimor/user.reg.lock"), t.Path("config/other.reg")};
        const auto scope = platform::TempDirectoryScope::Open(t.Root(), own);
        COMPARE_PATHS(Listed(*scope), (std::vector<std::string>{t.Path("config/ordinary")}));
        platform::FileDeleter deleter(*scope);
        QVERIFY(!deleter.DeleteListedFile(t.Path("config/vellimor/user.reg")));
        QVERIFY(!deleter.DeleteListedFile(t.Path("elsewhere/real.reg")));
        QVERIFY(!deleter.DeleteListedFile(t.Path("config/other.reg")));
        Clear(*scope);
        const std::vector<std::string> left{"config/",
                                            "config/other.reg",
                                            "config/vellimor/",
                                            "config/vellimor/user.reg",
                                            "config/vellimor/user.reg.lock",
                                            "elsewhere/",
                                            "elsewhere/real.reg"};
        COMPARE_PATHS(::Paths(ListTree(t.Root())), left);
    }

    // Every mount is a wall: a bind mount of the same file system, the
    // directory bound below itself and another file system alike, found by
    // mount IDs and, where the kernel gives none, by the mount table.
    void nothingMountedBelowIsListedOrDeleted_data() {
        QTest::addColumn<bool>("mountIds");
        QTest::newRow("mount IDs") << true;
        QTest::newRow("mount table") << false;
    }
    void nothingMountedBelowIsListedOrDeleted() {
        QFETCH(bool, mountIds);
        FixtureTree t;
        t.File("tmp/mine");
        t.Directory("tmp/bound");
        t.Directory("tmp/self");
        t.Directory("tmp/tmpfs");
        t.File("outside/sub/p", "precious");
        const int code = RunInChild([&] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return Skip;
            if (mount(t.Path("outside").c_str(), t.Path("tmp/bound").c_str(), nullptr, MS_BIND, nullptr) != 0
                || mount(t.Path("tmp").c_str(), t.Path("tmp/self").c_str(), nullptr, MS_BIND, nullptr) != 0
                || mount("none", t.Path("tmp/tmpfs").c_str(), "tmpfs", 0, nullptr) != 0)
                return Skip;
            t.File("tmp/tmpfs/inside");
            const int root = open(t.Path("tmp").c_str(), O_RDONLY | O_DIRECTORY);
            const platform::MountWalls walls(root, mountIds);
            const auto crosses = [&](const char* name) {
                struct stat status {};
                std::uint64_t mountId = 0;
                return platform::LookAt(root, name, status, mountId) && walls.Crosses(status, mountIds ? mountId : 0);
            };
            if (!crosses("bound") || !crosses("self") || !crosses("tmpfs")) return 3;
            if (crosses("mine")) return 4;
            close(root);
            if (!mountIds) return 0;  // the rest goes through the kernel's mount IDs
            const auto scope = platform::TempDirectoryScope::Open(t.Path("tmp/"));
            if (Listed(*scope) != std::vector<std::string>{t.Path("tmp/mine")}) return 1;
            platform::FileDeleter deleter(*scope);
            // Named directly, the deletion does not cross into a mount either.
            if (deleter.DeleteListedFile(t.Path("tmp/bound/sub/p")) || deleter.DeleteListedFile(t.Path("tmp/self/mine"))
                || deleter.RemoveDirectory(t.Path("tmp/bound/sub")))
                return 2;
            Clear(*scope);
            return access(t.Path("tmp/tmpfs/inside").c_str(), F_OK) == 0 ? 0 : 5;
        });
        if (code == Skip) QSKIP("no private mount namespace available to mount in");
        QCOMPARE(code, 0);
        // Outside the namespace: the bound directory's contents are intact, the user's file went.
        COMPARE_PATHS(::Paths(ListTree(t.Path("outside"))), (std::vector<std::string>{"sub/", "sub/p"}));
        if (mountIds)
            COMPARE_PATHS(::Paths(ListTree(t.Path("tmp"))), (std::vector<std::string>{"bound/", "self/", "tmpfs/"}));
    }

    void unusableAndRefusedDirectories() {
        FixtureTree t;
        t.File("file");
        t.Symlink("loop", t.Path("loop"));
        const auto missing = platform::TempDirectoryScope::Open(t.Path("missing/"));
        QCOMPARE(missing->Status(), platform::TempDirectoryScope::State::Unusable);
        QCOMPARE(missing->Error(), ENOENT);
        QCOMPARE(missing->Fd(), -1);
        QVERIFY(Listed(*missing).empty());
        QCOMPARE(platform::TempDirectoryScope::Open(t.Path("file/"))->Error(), ENOTDIR);
        QCOMPARE(platform::TempDirectoryScope::Open(t.Path("loop/"))->Error(), ELOOP);
        const auto root = platform::TempDirectoryScope::Open("/");
        QCOMPARE(root->Status(), platform::TempDirectoryScope::State::Refused);
        QCOMPARE(root->Fd(), -1);
        platform::FileDeleter deleter(*root);
        QVERIFY(!deleter.DeleteListedFile(t.Path("file")));
        QVERIFY(QFileInfo::exists(QString::fromStdString(t.Path("file"))));
    }
};

QTEST_GUILESS_MAIN(TempdirectoryscopeTest)
#include "Tempdirectoryscope_test.moc"
