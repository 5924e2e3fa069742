/*
 * Checks how lock and process-ID files are told apart and judged: which names count as lock files,
 * which contents parse to a process ID, and whether a FileDeleter keeps such a file while the
 * named process runs. Each case builds its files in a FixtureTree and has the deleter clear it
 * with a neighbour file beside it. Cases that need their own PID namespace run in a child through
 * RunInChild and report back through its exit code.
 */
#include <QtTest>

#include "platform/deletion/Filedeleter.h"
#include "platform/inuse/Inusesnapshot.h"
#include "platform/inuse/Lockfile.h"
#include "support/Fixture.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The ID of a process that has ended and been reaped.
pid_t DeadProcess() {
    // The child ends at once, and waitpid reaps it, so that its ID no longer names even a zombie
    // that /proc would still list.
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// The inode of the system's own PID namespace, which the kernel numbers alike everywhere.
constexpr ino_t InitialPidNamespace = 4026531836;
// Kept apart from the codes 0 to 6 used below, so that a machine that cannot set up the namespace
// skips the test instead of failing it.
constexpr int NoNamespace = 77;

// Run as pid 1 of a PID namespace of its own, with a /proc of that namespace:
// the listed pid file names a process outside it, which cannot be seen here.
int ClearInOwnPidNamespace(const FixtureTree& tree) {
    // Making every mount private first keeps the new /proc from spreading to the parent's mount
    // namespace; the fresh proc mount then lists only this namespace's processes.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return NoNamespace;
    // Each failed check returns its own code from 2 to 5, so that the QCOMPARE in the parent shows
    // which step went wrong.
    if (getpid() != 1) return 2;
    if (!platform::InOwnPidNamespace()) return 3;
    platform::FileDeleter deleter(tree.Path("tmp/"));
    const auto results =
        deleter.DeleteListedFiles(std::vector<std::string>{tree.Path("tmp/daemon.pid"), tree.Path("tmp/neighbour")});
    // The pid file names the test process, which lives outside this namespace, so it must be kept
    // (false) while the neighbour goes (true).
    if (results != std::vector<bool>{false, true}) return 4;
    return Exists(tree.Path("tmp/daemon.pid")) && !Exists(tree.Path("tmp/neighbour")) ? 0 : 5;
}

}  // namespace

// Lock and process-ID files of running programs stay; stale ones go.
class LockfileTest : public QObject {
    Q_OBJECT

private slots:
    void lockFileNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("lockFile");
        QTest::newRow("X display lock") << QByteArray(".X9-lock") << true;
        QTest::newRow(".lock") << QByteArray("session.lock") << true;
        QTest::newRow("-lock") << QByteArray("app-lock") << true;
        QTest::newRow(".pid") << QByteArray("server.pid") << true;
        QTest::newRow("lock inside the name") << QByteArray("a.lock.txt") << false;
        QTest::newRow("pid without its dot") << QByteArray("mypid") << false;
        QTest::newRow("plain") << QByteArray("notes") << false;
    }
    void lockFileNames() {
        QFETCH(QByteArray, name);
        QFETCH(bool, lockFile);
        QCOMPARE(platform::IsLockFileName(name.toStdString()), lockFile);
    }

    void processIdContent_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("pid");  // 0: no process ID
        QTest::newRow("as X writes it") << QByteArray("      1234\n") << 1234;
        QTest::newRow("bare") << QByteArray("77") << 77;
        QTest::newRow("blanks and CR LF") << QByteArray("\t42 \r\n") << 42;
        // Blanks and a single LF or CR LF may surround the number; a second line end, a sign,
        // zero, trailing text or a second number each yield no ID.
        QTest::newRow("two line ends") << QByteArray("42\n\n") << 0;
        QTest::newRow("line end first") << QByteArray("\n42") << 0;
        QTest::newRow("text") << QByteArray("hello\n") << 0;
        QTest::newRow("number and text") << QByteArray("42 x\n") << 0;
        QTest::newRow("two numbers") << QByteArray("42 43\n") << 0;
        QTest::newRow("signed") << QByteArray("+42\n") << 0;
        QTest::newRow("negative") << QByteArray("-1\n") << 0;
        QTest::newRow("zero") << QByteArray("0\n") << 0;
        // Eleven digits yield no ID, so a number too large for a process ID is not cut down into
        // one.
        QTest::newRow("too large") << QByteArray("99999999999\n") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
    }
    void processIdContent() {
        QFETCH(QByteArray, content);
        QFETCH(int, pid);
        // The explicit size hands over exactly the row's bytes; value_or(0) turns "no ID" into the
        // 0 that the data rows expect.
        const auto found = platform::LockFileProcess(std::string_view(content.constData(), content.size()));
        QCOMPARE(found.value_or(0), pid);
    }

    void lockFilesOfRunningProcessesStay_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("content");  // "LIVE" and "DEAD" stand for such a process ID
        QTest::addColumn<bool>("kept");
        QTest::newRow("X lock, live") << QByteArray(".X9-lock") << QByteArray("LIVE") << true;
        QTest::newRow("X lock, dead") << QByteArray(".X9-lock") << QByteArray("DEAD") << false;
        QTest::newRow("X lock, text") << QByteArray(".X9-lock") << QByteArray("no process\n") << false;
        QTest::newRow("pid file, live") << QByteArray("name.pid") << QByteArray("LIVE") << true;
        QTest::newRow("lock file, live") << QByteArray("db.lock") << QByteArray("LIVE") << true;
        // The ID begins after 70 blanks, past the 64 bytes named in the row, and the row expects
        // the file to go.
        QTest::newRow("live ID after 64 bytes") << QByteArray("big.lock") << QByteArray(70, ' ') + "LIVE" << false;
        QTest::newRow("other name, live") << QByteArray("count.txt") << QByteArray("LIVE") << false;
    }
    void lockFilesOfRunningProcessesStay() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        // LIVE becomes this test's own pid, which surely runs; DEAD becomes a reaped pid, with
        // leading blanks in the style of an X lock.
        content.replace("LIVE", QByteArray::number(getpid()) + "\n");
        content.replace("DEAD", "      " + QByteArray::number(DeadProcess()) + "\n");
        const FixtureTree tree;
        tree.File("tmp/" + name.toStdString(), content.toStdString());
        tree.File("tmp/neighbour", "x");
        platform::FileDeleter deleter(tree.Path("tmp/"));
        QCOMPARE(deleter.DeleteListedFiles(
                     std::vector<std::string>{tree.Path("tmp/" + name.toStdString()), tree.Path("tmp/neighbour")}),
                 (std::vector<bool>{!kept, true}));
        struct stat status {};
        QCOMPARE(lstat(tree.Path("tmp/" + name.toStdString()).c_str(), &status) == 0, kept);
        // Every case here is settled by /proc alone, so none may be left undecided.
        QCOMPARE(deleter.Undecided(), std::size_t(0));
    }

    // A program in a PID namespace of its own (a container, a sandbox) cannot
    // tell a process outside it from one that ended: a pid file naming this
    // test's process stays, a free file beside it goes.
    void aPidFileOfAProcessOutsideOurPidNamespaceStays() {
        struct stat ns {};
        // Only a process known to sit in the initial namespace can demand that InOwnPidNamespace
        // answer false; elsewhere the check is skipped.
        if (stat("/proc/self/ns/pid", &ns) == 0 && ns.st_ino == InitialPidNamespace)
            QVERIFY(!platform::InOwnPidNamespace());
        const FixtureTree tree;
        tree.File("tmp/daemon.pid", std::to_string(getpid()) + "\n");
        tree.File("tmp/neighbour", "x");
        const int code = RunInChild([&] {
            // A new PID namespace applies only to children forked afterwards, so the fork below
            // becomes its pid 1; CLONE_NEWNS gives the mount namespace in which /proc is
            // remounted.
            if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) return NoNamespace;
            const pid_t first = fork();  // the namespace's pid 1
            if (first == 0) _exit(ClearInOwnPidNamespace(tree));
            int status = 0;
            // Code 6 covers a failed fork, a failed wait or a child that did not exit normally.
            return first > 0 && waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 6;
        });
        if (code == NoNamespace) QSKIP("no PID namespace of its own, or no /proc for it, here");
        QCOMPARE(code, 0);
        // Seen from outside the namespace as well, the pid file is still there.
        QVERIFY(Exists(tree.Path("tmp/daemon.pid")));
    }
};

QTEST_GUILESS_MAIN(LockfileTest)
#include "Lockfile_test.moc"
