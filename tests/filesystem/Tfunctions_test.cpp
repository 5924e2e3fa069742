/*
 * Tests the file and directory finders of TFunctions on real temporary trees: the order in which
 * results come out, masks, 64-bit sizes, links that are never followed, names kept byte for byte,
 * and unreadable, foreign, very deep and very wide directories. Small helpers turn a PathList into
 * plain strings, so results compare as vectors, and COMPARE_PATHS prints both sides on failure.
 * Checks that need a lowered limit, another user or a private mount run in a child process through
 * RunInChild, whose exit code carries the result. There, 77 means the environment could not be set
 * up, and the test is skipped.
 */
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "filesystem/Tfunctions.h"
#include "support/Deadfuse.h"
#include "support/Fixture.h"
#include "support/Procview.h"
#include "support/Unprivilegeduser.h"

namespace {

// Copies out each entry's full path in list order, so comparisons see the order as well as the
// contents.
std::vector<std::string> Paths(const PathList& list) {
    std::vector<std::string> paths;
    for (const PathList::Entry entry : list) paths.push_back(entry.Path());
    return paths;
}

// A fresh finder for every search, so no state carries over between calls. The default "*.*" also
// matches names without a dot.
std::vector<std::string> Files(const std::string& directory, const std::string& mask = "*.*", bool recursive = true) {
    PathList list;
    TFunctions(nullptr).FindFiles(list, directory, mask, recursive);
    return Paths(list);
}

std::vector<std::string> Directories(const std::string& directory) {
    PathList list;
    // Always recursive; the non-recursive form is called directly where it is tested.
    TFunctions(nullptr).FindDirectories(list, directory, true);
    return Paths(list);
}

#define COMPARE_PATHS(actual, expected) \
    QVERIFY2((actual) == (expected), ("got " + Printable(actual) + " expected " + Printable(expected)).c_str())

}  // namespace

class TfunctionsTest : public QObject {
    Q_OBJECT

private slots:
    void subdirectoryFilesComeBeforeTheirParentsFiles() {
        FixtureTree t;
        t.File("a");
        t.File("S/b");
        t.File("S/U/c");
        // Deeper files come first and the root's own file comes last.
        const std::vector<std::string> expected{t.Path("S/U/c"), t.Path("S/b"), t.Path("a")};
        COMPARE_PATHS(Files(t.Root()), expected);
        // Without the closing separator the paths are the same: one '/' between directory and name.
        std::string bare = t.Root();
        // Drops the closing '/' that t.Root() ends with.
        bare.pop_back();
        COMPARE_PATHS(Files(bare), expected);

        PathList files;
        SizeList sizes;
        TFunctions(nullptr).FindFilesAndSizes(files, sizes, bare, "*.*", true);
        COMPARE_PATHS(Paths(files), expected);
        // One size per file, indexed like the list.
        QCOMPARE(sizes.size(), files.Count());
    }

    void directoriesComeBeforeTheDirectoriesBelowThem() {
        FixtureTree t;
        t.File("a");
        t.File("S/b");
        t.File("S/U/c");
        // Directories run the other way from files: a parent comes before the directories below
        // it.
        const std::vector<std::string> expected{t.Path("S"), t.Path("S/U")};
        COMPARE_PATHS(Directories(t.Root()), expected);
        std::string bare = t.Root();
        bare.pop_back();
        COMPARE_PATHS(Directories(bare), expected);

        PathList direct;
        // Non-recursive gives only direct subdirectories: S, but not S/U.
        TFunctions(nullptr).FindDirectories(direct, t.Root(), false);
        COMPARE_PATHS(Paths(direct), std::vector<std::string>{t.Path("S")});
    }

    void siblingSubtreesKeepTheirOrder() {
        FixtureTree t;
        t.File("P/x1");
        t.File("P/Q/x2");
        t.File("R/x3");
        t.File("top");
        const std::vector<std::string> files = Files(t.Root());
        // Four files. The root's own file is last whatever order the directory gives its entries.
        QCOMPARE(files.size(), 4u);
        QCOMPARE(files.back(), t.Path("top"));
        // Whichever of P and R the directory gives first, each subtree stays together,
        // deeper files first.
        const auto at = [&](const std::string& p) {
            return std::find(files.begin(), files.end(), t.Path(p)) - files.begin();
        };
        QVERIFY(at("P/Q/x2") + 1 == at("P/x1"));

        const std::vector<std::string> dirs = Directories(t.Root());
        QCOMPARE(dirs.size(), 3u);
        const auto dirAt = [&](const std::string& p) {
            return std::find(dirs.begin(), dirs.end(), t.Path(p)) - dirs.begin();
        };
        // P is followed at once by its child P/Q.
        QVERIFY(dirAt("P") + 1 == dirAt("P/Q"));
    }

    void masks_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty is all") << "" << QStringList{"S/one.txt", "S/noext", "two.log"};
        QTest::newRow("*.* matches names without a dot") << "*.*" << QStringList{"S/one.txt", "S/noext", "two.log"};
        QTest::newRow("extension") << "*.txt" << QStringList{"S/one.txt"};
        // A mask that matches nothing gives an empty list.
        QTest::newRow("no match still descends") << "*.none" << QStringList{};
        // '?' stands for exactly one character.
        QTest::newRow("question mark") << "two.?og" << QStringList{"two.log"};
    }
    void masks() {
        QFETCH(QString, mask);
        QFETCH(QStringList, expected);
        FixtureTree t;
        t.File("S/one.txt");
        t.File("S/noext");
        t.File("two.log");
        std::vector<std::string> actual = Files(t.Root(), mask.toStdString());
        // Both sides are sorted because the file system fixes no order among siblings.
        std::sort(actual.begin(), actual.end());
        std::vector<std::string> want;
        for (const QString& e : expected) want.push_back(t.Path(e.toStdString()));
        std::sort(want.begin(), want.end());
        COMPARE_PATHS(actual, want);
    }

    void dotNamesAreOrdinaryExceptDotAndDotDot() {
        FixtureTree t;
        // An empty tree gives empty lists, not an error.
        QVERIFY(Files(t.Root()).empty());
        QVERIFY(Directories(t.Root()).empty());
        t.File(".hidden");
        // "...x" is an ordinary directory; only "." and ".." are skipped.
        t.File("...x/inner");
        std::vector<std::string> files = Files(t.Root());
        std::sort(files.begin(), files.end());
        COMPARE_PATHS(files, (std::vector<std::string>{t.Path("...x/inner"), t.Path(".hidden")}));
        COMPARE_PATHS(Directories(t.Root()), std::vector<std::string>{t.Path("...x")});
    }

    void nonRecursiveFindFilesIgnoresSubdirectories() {
        FixtureTree t;
        t.File("S/b");
        t.Directory("E");
        // Non-recursive and with no file of the root's own: the file in S and the empty E both
        // stay out, and directories never appear as files.
        QVERIFY(Files(t.Root(), "*.*", false).empty());
        t.File("own");
        COMPARE_PATHS(Files(t.Root(), "*.*", false), std::vector<std::string>{t.Path("own")});
    }

    void sizesAreFullSixtyFourBitByteCounts() {
        FixtureTree t;
        t.File("empty");
        t.File("small", std::string(1536, 'x'));
        // Sparse files reach these sizes without writing them. 4294967296 is 2^32, so a 32-bit
        // count would wrap it to 0; 5368709120 is 5 × 2^30.
        t.SparseFile("four", 4294967296LL);
        t.SparseFile("five", 5368709120LL);
        PathList files;
        SizeList sizes;
        TFunctions(nullptr).FindFilesAndSizes(files, sizes, t.Root(), "*.*", true);
        QMap<QString, qint64> bySize;
        for (const PathList::Entry entry : files)
            bySize[QString::fromStdString(std::string(entry.Name()))] = sizes[entry.Index()];
        QCOMPARE(bySize.value("empty", -1), 0);
        QCOMPARE(bySize.value("small", -1), 1536);
        QCOMPARE(QString::number(bySize.value("four")), QStringLiteral("4294967296"));
        QCOMPARE(QString::number(bySize.value("five")), QStringLiteral("5368709120"));
    }

    void symlinksAreListedAsFilesAndNeverFollowed() {
        FixtureTree outside;
        outside.File("secret");
        FixtureTree t;
        // One link each to a directory, to a file, to nothing, to itself, and back up to the root.
        t.Symlink("to-dir", outside.Root());
        t.Symlink("to-file", outside.Path("secret"));
        t.Symlink("dangling", t.Path("nothing-here"));
        t.Symlink("loop", t.Path("loop"));
        t.Directory("S");
        t.Symlink("S/up", t.Root());

        PathList files;
        SizeList sizes;
        TFunctions(nullptr).FindFilesAndSizes(files, sizes, t.Root(), "*.*", true);
        std::vector<std::string> paths = Paths(files);
        std::sort(paths.begin(), paths.end());
        // All five links are listed as files. Nothing below to-dir, to-file's target or S/up's
        // target appears.
        COMPARE_PATHS(paths, (std::vector<std::string>{t.Path("S/up"), t.Path("dangling"), t.Path("loop"),
                                                       t.Path("to-dir"), t.Path("to-file")}));
        for (const PathList::Entry entry : files) {
            if (entry.Name() == "to-file")  // a link's own size is the length of its target
                QCOMPARE(sizes[entry.Index()], static_cast<std::int64_t>(outside.Path("secret").size()));
        }
        // Only S is a directory; to-dir does not count as one.
        COMPARE_PATHS(Directories(t.Root()), std::vector<std::string>{t.Path("S")});
    }

    void namesAreKeptAsTheFileSystemGaveThem() {
        FixtureTree t;
        // Blanks, a newline, a backslash, a leading dash, raw bytes, a trailing blank beside its
        // trimmed twin, and a wildcard character: each name must come back unchanged.
        const std::vector<std::string> names{" both ",      "new\nline", "back\\slash", "-leading",
                                             "bad\xff\xfe", "a ",        "a",           "*"};
        for (const std::string& name : names) t.File(name);
        std::vector<std::string> actual = Files(t.Root());
        std::vector<std::string> expected;
        for (const std::string& name : names) expected.push_back(t.Path(name));
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
        COMPARE_PATHS(actual, expected);
    }

    void unreadableDirectoryContributesNothing() {
        FixtureTree t;
        t.File("open/visible");
        t.File("closed/hidden");
        t.File("closed/sub/deeper");
        // The root is opened up so the other user can enter the tree, while closed is readable by
        // its owner alone.
        QVERIFY(chmod(t.Root().c_str(), 0755) == 0);
        QVERIFY(chmod(t.Path("closed").c_str(), 0700) == 0);
        // Root reads everything, so the walk runs as an unprivileged user.
        const int code = RunInChild([&] {
            if (!BecomeUnprivilegedUser()) return 77;
            const std::vector<std::string> files = Files(t.Root());
            const std::vector<std::string> dirs = Directories(t.Root());
            const bool filesOk = files == std::vector<std::string>{t.Path("open/visible")};
            // The unreadable directory is still found in its parent; nothing below it is.
            const bool dirsOk = std::find(dirs.begin(), dirs.end(), t.Path("closed")) != dirs.end()
                                && std::find(dirs.begin(), dirs.end(), t.Path("closed/sub")) == dirs.end();
            // A single exit code carries both results back to the parent.
            return filesOk && dirsOk ? 0 : 1;
        });
        if (code == 77) QSKIP("cannot drop privileges to an unprivileged user here");
        QCOMPARE(code, 0);
        // A missing directory and an empty path both give an empty list.
        QVERIFY(Files(t.Path("missing")).empty());
        QVERIFY(Files("").empty());
    }

    // A FUSE file system whose server does not answer is passed by without
    // waiting on it, like any other.
    void otherFileSystemsMountedBelowAreNotEntered_data() {
        QTest::addColumn<bool>("deadFuse");
        QTest::newRow("tmpfs") << false;
        QTest::newRow("FUSE whose server does not answer") << true;
    }
    void otherFileSystemsMountedBelowAreNotEntered() {
        QFETCH(bool, deadFuse);
        FixtureTree t;
        t.File("a");
        t.Directory("mnt");
        std::optional<DeadFuse> fuse;
        if (deadFuse) {
            fuse.emplace(t.Path("mnt"));
            // A non-empty Unavailable text explains why the file system cannot be set up, and the
            // test is skipped.
            if (!fuse->Unavailable().empty()) QSKIP(fuse->Unavailable().c_str());
        }
        const int code = RunInChild([&] {
            if (deadFuse) {
                alarm(60);  // ends a walk that waits on the server
                if (!fuse->MountPrivately()) return 77;
            } else {
                // A new mount namespace keeps the mount inside the child.
                if (unshare(CLONE_NEWNS) != 0) return 77;
                // Private propagation keeps the tmpfs mount from reaching the parent's namespace.
                if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
                if (mount("none", t.Path("mnt").c_str(), "tmpfs", 0, nullptr) != 0) return 77;
                t.File("mnt/inside");
            }
            // Only "a" counts. Neither mnt's contents nor any directory below the mount point is
            // listed.
            const bool ok = Files(t.Root()) == std::vector<std::string>{t.Path("a")} && Directories(t.Root()).empty();
            return ok ? 0 : 1;
        });
        if (code == 77) QSKIP("no private mount namespace available to mount a file system in");
        QCOMPARE(code, 0);
    }

    void deepTreeUnderALowDescriptorLimit() {
        FixtureTree t;
        const int depth = 3000;
        t.DeepChain("deep", depth);
        t.File("deep/d/side");
        const int code = RunInChild([&] {
            // 64 descriptors against 3000 levels, so the walk cannot keep one open for each level.
            const rlimit limit{64, 64};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
            PathList files;
            SizeList sizes;
            TFunctions(nullptr).FindFilesAndSizes(files, sizes, t.Root(), "*.*", true);
            PathList dirs;
            TFunctions(nullptr).FindDirectories(dirs, t.Root(), true);
            // Two files, leaf and side. The directories are deep plus 3000 "d" levels: 3001 in
            // all.
            if (files.Count() != 2 || dirs.Count() != static_cast<std::size_t>(depth + 1)) return 3;
            std::string leaf = t.Path("deep");
            for (int i = 0; i < depth; ++i) leaf += "/d";
            leaf += "/leaf";
            // Each stage has its own code, so a failure shows where it happened.
            if (files[0] != leaf || files[1] != t.Path("deep/d/side")) return 4;  // deepest first
            // "deep" plus 3000 × "/d" adds 6000 characters, so the leaf's path is longer than
            // 4096.
            return leaf.size() > 4096 ? 0 : 5;
        });
        QCOMPARE(code, 0);
    }

    void wideDirectory() {
        FixtureTree t;
        const int count = 200000;
        t.Directory("wide");
        const int fd = open(t.Path("wide").c_str(), O_RDONLY | O_DIRECTORY);
        // Creates the 200000 empty files relative to the open directory, so no full path is built
        // for each one.
        for (int i = 0; i < count; ++i) close(openat(fd, std::to_string(i).c_str(), O_CREAT | O_WRONLY, 0644));
        close(fd);
        PathList files;
        SizeList sizes;
        TFunctions(nullptr).FindFilesAndSizes(files, sizes, t.Root(), "*.*", true);
        // Every file, each with a size.
        QCOMPARE(files.Count(), static_cast<std::size_t>(count));
        QCOMPARE(sizes.size(), static_cast<std::size_t>(count));
    }
};

// No GUI application is created; only the file system is used.
QTEST_GUILESS_MAIN(TfunctionsTest)
#include "Tfunctions_test.moc"
