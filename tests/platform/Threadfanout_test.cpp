#include <QtTest>

#include "platform/Threadfanout.h"
#include "support/Fixture.h"
#include "support/Unprivilegeduser.h"

#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Which thread ran each number RunOnThreads handed out, and how often.
struct Runs {
    std::mutex Mutex;
    std::multimap<std::size_t, std::thread::id> Seen;

    void Note(std::size_t thread) {
        const std::lock_guard lock(Mutex);
        Seen.emplace(thread, std::this_thread::get_id());
    }
};

}  // namespace

class ThreadfanoutTest : public QObject {
    Q_OBJECT

private slots:
    // The shapes of the walk (a few threads, each with 17 descriptors, beside
    // 16 shared ones) and of the deletion (up to 16 chains of 17, nothing
    // shared) under descriptor limits from tight to plenty.
    void budgetFitsInHalfTheDescriptorLimit_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("perThread");
        QTest::addColumn<int>("shared");
        QTest::addColumn<int>("expected");
        QTest::newRow("walk, tight limit") << 64 << 4 << 17 << 16 << 1;
        QTest::newRow("walk, one thread's worth") << 99 << 4 << 17 << 16 << 1;
        QTest::newRow("walk, two threads' worth") << 100 << 4 << 17 << 16 << 2;
        QTest::newRow("walk, plenty") << 1024 << 4 << 17 << 16 << 4;
        QTest::newRow("shared beyond the budget") << 20 << 4 << 1 << 16 << 1;
        QTest::newRow("deletion, tight limit") << 64 << 16 << 17 << 0 << 1;
        QTest::newRow("deletion, some") << 256 << 16 << 17 << 0 << 7;
        QTest::newRow("deletion, plenty") << 1024 << 16 << 17 << 0 << 16;
        QTest::newRow("nothing wanted is one") << 1024 << 0 << 17 << 0 << 1;
    }
    void budgetFitsInHalfTheDescriptorLimit() {
        QFETCH(int, limit);
        QFETCH(int, wanted);
        QFETCH(int, perThread);
        QFETCH(int, shared);
        QFETCH(int, expected);
        rlimit current{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &current) == 0);
        if (current.rlim_max != RLIM_INFINITY && current.rlim_max < static_cast<rlim_t>(limit))
            QSKIP("the hard descriptor limit is below the case's limit");
        // The limit is lowered in a child, so this process keeps its own; the
        // child's exit code is the number of threads.
        const int code = RunInChild([&] {
            const rlimit lowered{static_cast<rlim_t>(limit), current.rlim_max};
            if (setrlimit(RLIMIT_NOFILE, &lowered) != 0) return 200;
            if (platform::DescriptorLimit() != static_cast<std::size_t>(limit)) return 201;
            return static_cast<int>(std::min<std::size_t>(platform::AffordableThreads(wanted, perThread, shared), 199));
        });
        QCOMPARE(code, expected);
    }

    void eachThreadRunsTheWorkOnce_data() {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("expected");
        QTest::newRow("none asked runs inline") << 0 << 1;
        QTest::newRow("one runs inline") << 1 << 1;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("five") << 5 << 5;
    }
    void eachThreadRunsTheWorkOnce() {
        QFETCH(int, threads);
        QFETCH(int, expected);
        Runs runs;
        platform::RunOnThreads(threads, [&](std::size_t thread) { runs.Note(thread); });
        // Every helper has finished by the time RunOnThreads returns.
        QCOMPARE(runs.Seen.size(), static_cast<std::size_t>(expected));
        for (int thread = 0; thread < expected; ++thread) QCOMPARE(runs.Seen.count(thread), 1u);
        QVERIFY(runs.Seen.find(0)->second == std::this_thread::get_id());
        for (const auto& [thread, id] : runs.Seen)
            if (thread != 0) QVERIFY(id != std::this_thread::get_id());
    }

    void workRunsOnTheCallingThreadWhenNoThreadStarts() {
        // Root ignores the process limit, so this runs as an unprivileged user.
        const int code = RunInChild([] {
            if (const int unmet = BecomeUnprivilegedWithoutThreads()) return unmet;
            if (platform::ThreadFanOut(3, [](std::size_t) {}).Started() != 0) return 3;
            Runs runs;
            platform::RunOnThreads(4, [&](std::size_t thread) { runs.Note(thread); });
            const bool alone = runs.Seen.size() == 1 && runs.Seen.begin()->first == 0
                               && runs.Seen.begin()->second == std::this_thread::get_id();
            return alone ? 0 : 1;
        });
        if (code == CannotDropPrivileges) QSKIP("cannot drop privileges to an unprivileged user here");
        if (code == ThreadsStillStart) QSKIP("threads still start under the lowered process limit here");
        QCOMPARE(code, 0);
    }
};

QTEST_GUILESS_MAIN(ThreadfanoutTest)
#include "Threadfanout_test.moc"
