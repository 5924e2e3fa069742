#include <QtTest>

#include "platform/inuse/Writelease.h"
#include "support/Fixture.h"
#include "support/Unprivilegeduser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using State = platform::WriteLease::State;
Q_DECLARE_METATYPE(State)

// What the kernel's write lease tells about a file, and that a program
// opening the file while the lease is held ends nothing here.
class WriteleaseTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FixtureTree> Files;
    int DirectoryDescriptor = -1;

private slots:
    void init() {
        Files = std::make_unique<FixtureTree>();
        Files->File("free", "free");
        DirectoryDescriptor = open(Files->Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(DirectoryDescriptor >= 0);
        if (platform::WriteLease(DirectoryDescriptor, "free").Result() == State::Unavailable)
            QSKIP("the fixture's file system grants no leases here (fs.leases-enable, overlayfs or FUSE)");
    }
    void cleanup() {
        close(DirectoryDescriptor);
        Files.reset();
    }

    void result_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<State>("state");
        QTest::newRow("nobody holds it") << QByteArray("free") << false << false << State::Granted;
        QTest::newRow("held open") << QByteArray("free") << true << false << State::InUse;
        QTest::newRow("only mapped") << QByteArray("free") << true << true << State::InUse;
        QTest::newRow("missing") << QByteArray("missing") << false << false << State::Gone;
        QTest::newRow("a link to it") << QByteArray("link") << false << false << State::Unavailable;
    }
    void result() {
        QFETCH(QByteArray, name);
        QFETCH(bool, held);
        QFETCH(bool, mapped);
        QFETCH(State, state);
        Files->Symlink("link", Files->Path("free"));
        HeldOpenFile holder(Files->Path("free"), mapped);
        if (!held) holder.Release();
        const platform::WriteLease lease(DirectoryDescriptor, name.constData());
        QCOMPARE(lease.Result(), state);
        QCOMPARE(lease.StillExclusive(), state == State::Granted);
        QCOMPARE(lease.Fd() >= 0, state == State::Granted || state == State::InUse);
    }

    // Only its owner (or CAP_LEASE) may ask; anyone else gets no answer, not "free".
    void notTheOwnerCannotAsk() {
        if (geteuid() != 0) QSKIP("needs root, to play an unprivileged user");
        QVERIFY(chmod(Files->Root().c_str(), 0755) == 0);
        const int code = RunInChild([&] {
            if (!BecomeUnprivilegedUser()) return 100;
            return platform::WriteLease(DirectoryDescriptor, "free").Result() == State::Unavailable ? 0 : 1;
        });
        if (code == 100) QSKIP("an unprivileged account cannot be played here");
        QCOMPARE(code, 0);
    }

    // A file under another program's lease answers at once, without waiting for it.
    void anotherProgramsLeaseIsTold() {
        HoldingChild holder;
        const std::string path = Files->Path("free");
        QVERIFY(holder.Start(
            [&] { return (new platform::WriteLease(AT_FDCWD, path.c_str()))->Result() == State::Granted; }));
        const platform::WriteLease lease(DirectoryDescriptor, "free");
        QCOMPARE(lease.Result(), State::Leased);
        QVERIFY(!lease.StillExclusive());
    }

    // Another program opening the file breaks the lease: the kernel signals
    // this process, which goes on, and the file no longer counts as free.
    void leaseBreakEndsNothing() {
        const platform::WriteLease lease(DirectoryDescriptor, "free");
        QCOMPARE(lease.Result(), State::Granted);
        const std::string path = Files->Path("free");
        const int code = RunInChild([&] {
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
            return fd < 0 && errno == EWOULDBLOCK ? 0 : 1;
        });
        QCOMPARE(code, 0);
        QTest::qWait(50);  // time for the signal to arrive
        QVERIFY(!lease.StillExclusive());
    }
};

QTEST_GUILESS_MAIN(WriteleaseTest)
#include "Writelease_test.moc"
