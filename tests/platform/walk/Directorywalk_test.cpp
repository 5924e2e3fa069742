/*
 * A directory walk must report the same events in the same order whatever its thread count.
 * BuildWideAndDeepTree makes a tree with wide, deep, empty and linked parts, and Walk runs
 * WalkDirectory with a given thread count, collecting WalkEvents' strings. The order test compares
 * one-threaded and multi-threaded runs across combinations of sizes, files and scope. The second
 * test runs the walk as an unprivileged user under a lowered process limit, so threads cannot
 * start, and expects the one-threaded result.
 */
#include <QtTest>

#include <sys/stat.h>

#include "platform/walk/Directorywalk.h"
#include "platform/walk/Tempdirectoryscope.h"
#include "support/Fixture.h"
#include "support/Unprivilegeduser.h"

namespace {

// Everything a walk reports, in its order.
class WalkEvents : public platform::WalkVisitor {
public:
    // The "directory " prefix is what the order test counts directory events by.
    void Subdirectory(std::string_view directory, std::string_view name) override {
        Seen.push_back("directory " + std::string(directory) + std::string(name));
    }
    void File(std::string_view directory, std::string_view name, std::int64_t size, platform::FileIdentity) override {
        // The size is part of each file event, so differing sizes between walks make them unequal.
        Seen.push_back(std::string(directory) + std::string(name) + " " + std::to_string(size));
    }
    std::vector<std::string> Seen;
};

std::vector<std::string> Walk(const std::string& directory, platform::WalkOptions options, std::size_t threads) {
    // The thread count overrides whatever the options held; 1 gives the reference order.
    options.Threads = threads;
    WalkEvents events;
    platform::WalkDirectory(directory, options, events);
    return events.Seen;
}

// Wide at the top, a single directory leading to a wide one (so the tree is
// cut below the top), a chain deeper than the directories a thread keeps
// open, empty directories, links and files of different sizes at every level.
// Returns the number of files.
int BuildWideAndDeepTree(const FixtureTree& t) {
    int files = 0;
    // Contents cycle through 0 to 6 bytes by creation count; for example, the third file created
    // (files is 2 before the increment) gets "xx".
    const auto file = [&](const std::string& path) { t.File(path, std::string(files++ % 7, 'x')); };
    file("top-a");
    file("top-b");
    for (int w = 0; w < 60; ++w) {
        const std::string dir = "wide/w" + std::to_string(w);
        t.Directory(dir);
        for (int f = 0; f < w % 4; ++f) file(dir + "/f" + std::to_string(f));
        // This holds for w = 0, 5, …, 55, giving the 12 "inner" directories in the expected count.
        if (w % 5 == 0) file(dir + "/inner/x");
        // This holds for w = 0, 7, …, 56, giving the 9 nested "empty" directories.
        if (w % 7 == 0) t.Directory(dir + "/empty");
    }
    file("wide/own");
    // This adds one, one/only and one/only/many plus the 30 m directories, counted as 3 + 30.
    for (int w = 0; w < 30; ++w) file("one/only/many/m" + std::to_string(w) + "/f");
    t.DeepChain("deep", 40);
    // These hand increments count entries that the walk reports as files but that the file lambda
    // did not create; the symlink to wide is one of them, since it appears among file events
    // rather than directories.
    ++files;
    file("deep/d/d/side");
    t.Directory("empty");
    t.Symlink("link", t.Path("wide"));
    ++files;
    return files;
}

#define COMPARE_PATHS(actual, expected) \
    QVERIFY2((actual) == (expected), ("got " + Printable(actual) + " expected " + Printable(expected)).c_str())

}  // namespace

class DirectorywalkTest : public QObject {
    Q_OBJECT

private slots:
    void parallelWalkGivesTheOneThreadedOrder_data() {
        QTest::addColumn<bool>("sizes");
        QTest::addColumn<bool>("files");
        QTest::addColumn<bool>("throughScope");
        QTest::addColumn<int>("threads");
        QTest::newRow("files and sizes, 2 threads") << true << true << false << 2;
        QTest::newRow("files and sizes, 4 threads") << true << true << false << 4;
        QTest::newRow("files without sizes") << false << true << false << 3;
        QTest::newRow("directories only") << false << false << false << 4;
        QTest::newRow("through the scope") << true << true << true << 4;
        QTest::newRow("one per core") << true << true << true << 0;
    }
    void parallelWalkGivesTheOneThreadedOrder() {
        QFETCH(bool, sizes);
        QFETCH(bool, files);
        QFETCH(bool, throughScope);
        QFETCH(int, threads);
        FixtureTree t;
        const int fileCount = BuildWideAndDeepTree(t);
        const auto scope = platform::TempDirectoryScope::Open(t.Root());
        QVERIFY(scope->Status() == platform::TempDirectoryScope::State::Usable);
        const platform::WalkOptions options{
            .Sizes = sizes, .Files = files, .Scope = throughScope ? scope.get() : nullptr};
        const std::vector<std::string> serial = Walk(t.Root(), options, 1);
        const auto isDirectory = [](const std::string& event) { return event.starts_with("directory "); };
        const auto directories = std::count_if(serial.begin(), serial.end(), isDirectory);
        // From left to right: wide, its 60 w directories, 12 inner, 9 empty, the 3 of
        // one/only/many, 30 m, deep with its 40-level chain, and the top-level empty.
        QCOMPARE(directories, 1 + 60 + 12 + 9 + 3 + 30 + 1 + 40 + 1);  // wide, one, deep, empty
        // With Files off, no file events are reported, so only directory events remain.
        QCOMPARE(static_cast<int>(serial.size() - directories), files ? fileCount : 0);
        COMPARE_PATHS(Walk(t.Root(), options, threads), serial);
    }

    void walkWithoutThreadsEndsOnTheCallingThread() {
        FixtureTree t;
        BuildWideAndDeepTree(t);
        // The root is opened up to 0755 so the unprivileged user in the child can read and enter
        // it.
        QVERIFY(chmod(t.Root().c_str(), 0755) == 0);
        const std::vector<std::string> serial = Walk(t.Root(), {.Sizes = true}, 1);
        // Root ignores the process limit, so the walk runs as an unprivileged user.
        const int code = RunInChild([&] {
            // A nonzero result here is one of the codes that the skips below test for.
            if (const int unmet = BecomeUnprivilegedWithoutThreads()) return unmet;
            // Four threads are requested but none can start, so the walk must finish on its own
            // and still match the serial events.
            return Walk(t.Root(), {.Sizes = true}, 4) == serial ? 0 : 1;
        });
        if (code == CannotDropPrivileges) QSKIP("cannot drop privileges to an unprivileged user here");
        if (code == ThreadsStillStart) QSKIP("threads still start under the lowered process limit here");
        QCOMPARE(code, 0);
    }
};

QTEST_GUILESS_MAIN(DirectorywalkTest)
#include "Directorywalk_test.moc"
