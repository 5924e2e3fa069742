#include <QtTest>

#include "platform/deletion/Filedeleter.h"
#include "platform/inuse/Lockfile.h"
#include "support/Fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The ID of a process that has ended and been reaped.
pid_t DeadProcess() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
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
        QTest::newRow("two line ends") << QByteArray("42\n\n") << 0;
        QTest::newRow("line end first") << QByteArray("\n42") << 0;
        QTest::newRow("text") << QByteArray("hello\n") << 0;
        QTest::newRow("number and text") << QByteArray("42 x\n") << 0;
        QTest::newRow("two numbers") << QByteArray("42 43\n") << 0;
        QTest::newRow("signed") << QByteArray("+42\n") << 0;
        QTest::newRow("negative") << QByteArray("-1\n") << 0;
        QTest::newRow("zero") << QByteArray("0\n") << 0;
        QTest::newRow("too large") << QByteArray("99999999999\n") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
    }
    void processIdContent() {
        QFETCH(QByteArray, content);
        QFETCH(int, pid);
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
        QTest::newRow("live ID after 64 bytes") << QByteArray("big.lock") << QByteArray(70, ' ') + "LIVE" << false;
        QTest::newRow("other name, live") << QByteArray("count.txt") << QByteArray("LIVE") << false;
    }
    void lockFilesOfRunningProcessesStay() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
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
        QCOMPARE(deleter.Undecided(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(LockfileTest)
#include "Lockfile_test.moc"
