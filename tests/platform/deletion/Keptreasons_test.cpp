// Each listed file that a clearing keeps comes back with one reason, and with
// the process it names where one is known.
#include <QtTest>

#include "platform/deletion/Filedeleter.h"
#include "support/Fixture.h"
#include "support/Procview.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

using platform::FileIdentity;
using platform::FileOutcome;
using platform::KeptReason;

namespace {

enum class Setup { HeldByChild, LiveLockFile, ListeningSocket, Replaced, ReadOnlyMount, Immutable, Undecided, Fifo };

FileIdentity IdentityOf(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return {};
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

bool Listen(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd, 1) == 0;
}

bool SetImmutable(const std::string& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    const bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
                      && (flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL, true)
                      && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) close(fd);
    return done;
}

// The directory read-only for this (child) process alone.
bool MountReadOnly(const std::string& directory) {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) == 0
           && mount(nullptr, directory.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Exit codes of a child that could not set its row up.
constexpr int CannotSetUp = 100;

}  // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(KeptReason)

class KeptreasonsTest : public QObject {
    Q_OBJECT

private slots:
    void eachKeptFileSaysWhy_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<KeptReason>("reason");
        QTest::addColumn<bool>("namesProcess");
        QTest::newRow("held open by a child process") << Setup::HeldByChild << KeptReason::InUse << true;
        QTest::newRow("lock file of a running process") << Setup::LiveLockFile << KeptReason::LockFile << true;
        QTest::newRow("socket a program listens on") << Setup::ListeningSocket << KeptReason::Socket << false;
        QTest::newRow("replaced since it was listed") << Setup::Replaced << KeptReason::Changed << false;
        QTest::newRow("on a read-only mount") << Setup::ReadOnlyMount << KeptReason::ReadOnlyFileSystem << false;
        QTest::newRow("immutable") << Setup::Immutable << KeptReason::Protected << false;
        QTest::newRow("lock file without /proc") << Setup::Undecided << KeptReason::Undecided << false;
        QTest::newRow("FIFO") << Setup::Fifo << KeptReason::Special << false;
    }
    void eachKeptFileSaysWhy() {
        QFETCH(Setup, setup);
        QFETCH(KeptReason, reason);
        QFETCH(bool, namesProcess);
        FixtureTree temp;
        const bool lockFile = setup == Setup::LiveLockFile || setup == Setup::Undecided;
        const std::string file = temp.Path(lockFile ? "sub/daemon.pid" : "sub/file");
        if (setup == Setup::ListeningSocket || setup == Setup::Fifo)
            temp.Directory("sub");
        else
            temp.File(lockFile ? "sub/daemon.pid" : "sub/file", lockFile ? std::to_string(getpid()) + "\n" : "data");
        if (setup == Setup::Fifo) QVERIFY(mkfifo(file.c_str(), 0600) == 0);
        std::optional<HeldOpenFile> holder;
        if (setup == Setup::HeldByChild) QVERIFY(holder.emplace(file).Holding());
        if (setup == Setup::Immutable && !SetImmutable(file, true))
            QSKIP("this file system has no immutable attribute, or it cannot be set here");
        const FileIdentity listed = IdentityOf(file);
        if (setup == Setup::Replaced) {
            temp.File("sub/.file.new", "saved");
            QVERIFY(rename(temp.Path("sub/.file.new").c_str(), file.c_str()) == 0);
        }

        const int code = RunInChild([&] {
            if (setup == Setup::ListeningSocket && !Listen(file)) return CannotSetUp;
            if (setup == Setup::ReadOnlyMount && !MountReadOnly(temp.Root())) return CannotSetUp;
            if (setup == Setup::Undecided && !SetProcView(ProcView::Hidden)) return CannotSetUp;
            platform::FileDeleter deleter(temp.Root());
            const auto outcomes =
                deleter.ClearListedFiles({file}, {setup == Setup::ListeningSocket ? FileIdentity{} : listed});
            const FileOutcome outcome = outcomes.at(0);
            if (outcome.Result != FileOutcome::Kept) return 99;
            const auto names = deleter.HolderNames();
            const bool named =
                outcome.Why.Pid > 0 && names.count(outcome.Why.Pid) && !names.at(outcome.Why.Pid).empty();
            return static_cast<int>(outcome.Why.Reason) | (named ? 16 : 0);
        });
        if (setup == Setup::Immutable) SetImmutable(file, false);
        if (code == CannotSetUp) QSKIP("this row cannot be set up here (mount namespaces or sockets)");
        QVERIFY2(code != 99, "the file was deleted");
        QCOMPARE(static_cast<KeptReason>(code & 15), reason);
        QCOMPARE(bool(code & 16), namesProcess);
        QVERIFY(Exists(file));
    }

    // Opened after the clearing read /proc: the holder is looked for again and named.
    void aHolderThatOpenedTheFileLateIsNamed() {
        FixtureTree temp;
        temp.File("late", "data");
        const std::string file = temp.Path("late");
        platform::FileDeleter deleter(temp.Root());
        platform::DeletionControl control;
        std::optional<HeldOpenFile> holder;
        control.BeforeEachFile = [&] { holder.emplace(file); };
        deleter.SetControl(&control);
        const auto outcomes = deleter.ClearListedFiles({file}, {IdentityOf(file)});
        QVERIFY(holder && holder->Holding());
        QCOMPARE(outcomes.at(0).Why.Reason, KeptReason::InUse);
        QVERIFY(outcomes.at(0).Why.Pid > 0 && outcomes.at(0).Why.Pid != getpid());
        QVERIFY(!deleter.HolderNames().at(outcomes.at(0).Why.Pid).empty());
    }

    // A directory moved out of the temporary directory while it is cleared:
    // nothing more is deleted in it once it has left.
    void aDirectoryMovedOutIsClearedNoFurther() {
        FixtureTree tree;
        tree.Directory("outside");
        std::vector<std::string> paths;
        std::vector<FileIdentity> identities;
        for (int i = 0; i < 40; ++i) {
            const std::string name = "tmp/moving/f" + std::to_string(i);
            tree.File(name, "data");
            paths.push_back(tree.Path(name));
            identities.push_back(IdentityOf(tree.Path(name)));
        }
        platform::FileDeleter deleter(tree.Path("tmp/"));
        platform::DeletionControl control;
        int before = 0;
        control.BeforeEachFile = [&] {
            if (++before == 11)
                QVERIFY(rename(tree.Path("tmp/moving").c_str(), tree.Path("outside/moving").c_str()) == 0);
        };
        deleter.SetControl(&control);
        const auto outcomes =
            deleter.ClearListedFiles(std::vector<std::string_view>(paths.begin(), paths.end()), identities);
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            QCOMPARE(outcomes[i].Result, i < 10 ? FileOutcome::Removed : FileOutcome::Kept);
            QCOMPARE(Exists(tree.Path("outside/moving/f" + std::to_string(i))), i >= 10);
        }
    }
};

QTEST_GUILESS_MAIN(KeptreasonsTest)
#include "Keptreasons_test.moc"
