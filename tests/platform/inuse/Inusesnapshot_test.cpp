#include <QtTest>

#include "platform/deletion/Filedeleter.h"
#include "platform/inuse/Inusesnapshot.h"
#include "platform/inuse/Socketdiagnostics.h"
#include "platform/inuse/Writelease.h"
#include "support/Fixture.h"
#include "support/Procview.h"
#include "support/Unprivilegeduser.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

enum class Hold { Open, OpenThroughLink, OpenUnderAnotherName, StandardInputOfSleep, MappedOnly };
// Holders that /proc does not show to an unprivileged user who clears.
enum class Unseen { NonDumpableOpen, NonDumpableMapped, RootHolder };
// How a directory is in use.
enum class DirectoryUse { WorkingDirectory, RootDirectory, OpenInAnother, OpenInThisProcess, OpenInACopy };

// Binds a socket in the calling (child) process, by its full name or by a name
// relative to the working directory. A socket address holds at most 107
// bytes; a longer path is reached through the process's own working
// directory, by a name that is absolute and valid while the process lives.
bool ListenAt(const std::string& directory, const std::string& name, bool listening, bool relative = false) {
    std::string path = directory + name;
    sockaddr_un address{};
    if (relative) {
        if (chdir(directory.c_str()) != 0) return false;
        path = name;
    } else if (path.size() >= sizeof address.sun_path) {
        if (chdir(directory.c_str()) != 0) return false;
        path = "/proc/" + std::to_string(getpid()) + "/cwd/" + name;
    }
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
           && (!listening || listen(fd, 1) == 0);
}

// Takes every descriptor the limit allows but one: /proc opens, a process's
// directory in it does not.
bool LeaveOneDescriptor() {
    const rlimit limit{256, 256};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    int last = -1;
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) last = fd;
    return last >= 0 && close(last) == 0;
}

}  // namespace

Q_DECLARE_METATYPE(Hold)
Q_DECLARE_METATYPE(Unseen)
Q_DECLARE_METATYPE(ProcView)
Q_DECLARE_METATYPE(DirectoryUse)

// Files that running programs hold open or mapped, listening sockets, FIFOs
// and devices stay when the listed files are deleted.
class InusesnapshotTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> Fixture;
    std::string Temp;     // the temporary directory the deleter clears, ending in '/'
    std::string Outside;  // beside it

private slots:
    // What the unprivileged tests need: root to set them up, and the fixture
    // reachable by the unprivileged account.
    void GiveTemporaryDirectoryToUser() {
        if (geteuid() != 0) QSKIP("needs root, to let an unprivileged account own the fixture");
        QVERIFY(chmod(QFile::encodeName(Fixture->path()).constData(), 0711) == 0);
        QVERIFY(chmod(Temp.c_str(), 0755) == 0 && chmod((Temp + "sub").c_str(), 0755) == 0);
        QVERIFY(chown(Temp.c_str(), UnprivilegedUser, UnprivilegedGroup) == 0);
        QVERIFY(chown((Temp + "sub").c_str(), UnprivilegedUser, UnprivilegedGroup) == 0);
        if (RunInChild([&] { return BecomeUnprivilegedUser() && access(Temp.c_str(), X_OK) == 0 ? 0 : 1; }) != 0)
            QSKIP("an unprivileged account cannot be played here, or cannot reach the fixture");
    }

    std::string UserFile(const std::string& path) {
        MakeFile(path);
        if (chown(path.c_str(), UnprivilegedUser, UnprivilegedGroup) != 0) qFatal("cannot chown %s", path.c_str());
        return path;
    }

    void init() {
        Fixture = std::make_unique<QTemporaryDir>();
        QVERIFY(Fixture->isValid());
        Temp = QFile::encodeName(Fixture->path()).toStdString() + "/temp/";
        Outside = QFile::encodeName(Fixture->path()).toStdString() + "/outside/";
        QVERIFY(mkdir(Temp.c_str(), 0700) == 0 && mkdir(Outside.c_str(), 0700) == 0);
        QVERIFY(mkdir((Temp + "sub").c_str(), 0700) == 0);
    }

    void heldFileStaysUntilItsHolderEnds_data() {
        QTest::addColumn<Hold>("hold");
        QTest::newRow("open") << Hold::Open;
        QTest::newRow("open through a link") << Hold::OpenThroughLink;
        QTest::newRow("open under another name") << Hold::OpenUnderAnotherName;
        QTest::newRow("standard input of sleep") << Hold::StandardInputOfSleep;
        QTest::newRow("mapped, descriptor closed") << Hold::MappedOnly;
    }
    void heldFileStaysUntilItsHolderEnds() {
        QFETCH(Hold, hold);
        const std::string listed = Temp + "sub/held";
        const std::string neighbour = MakeFile(Temp + "sub/neighbour");
        std::string opened = listed;
        if (hold == Hold::OpenUnderAnotherName) {
            opened = MakeFile(Outside + "original");
            QVERIFY(link(opened.c_str(), listed.c_str()) == 0);
        } else {
            MakeFile(listed);
        }
        if (hold == Hold::OpenThroughLink) {
            opened = Outside + "link";
            QVERIFY(symlink(listed.c_str(), opened.c_str()) == 0);
        }
        HoldingChild child;
        QVERIFY(child.Start(
            [&] {
                const int fd = open(opened.c_str(), O_RDONLY);
                if (fd < 0) return false;
                if (hold == Hold::StandardInputOfSleep) return dup2(fd, 0) == 0 && close(fd) == 0;
                if (hold == Hold::MappedOnly)
                    return mmap(nullptr, 7, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED && close(fd) == 0;
                return true;
            },
            hold == Hold::StandardInputOfSleep));

        struct stat status {};
        QVERIFY(lstat(listed.c_str(), &status) == 0);
        QVERIFY(platform::InUseSnapshot::Take().Contains(status));
        {
            platform::FileDeleter deleter(Temp);
            QVERIFY(deleter.FileExists(listed));
            QVERIFY(!deleter.DeleteFile(listed));
            QVERIFY(!deleter.DeleteListedFile(listed));
            QCOMPARE(deleter.DeleteListedFiles(std::vector<std::string>{neighbour, listed}),
                     (std::vector<bool>{true, false}));
            QVERIFY(Exists(listed));
            QVERIFY(!Exists(neighbour));
        }
        child.Stop();
        platform::FileDeleter nextClearing(Temp);
        QVERIFY(nextClearing.DeleteListedFile(listed));
        QVERIFY(!Exists(listed));
    }

    void listeningSocketStaysWhileItsProgramRuns_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("relative");
        QTest::newRow("bound by its full name") << QByteArray("socket") << false;
        QTest::newRow("a name with a line break") << QByteArray("new\nline") << false;
        QTest::newRow("bound by a relative name") << QByteArray("socket") << true;
    }
    void listeningSocketStaysWhileItsProgramRuns() {
        QFETCH(QByteArray, name);
        QFETCH(bool, relative);
        const std::string listed = Temp + "sub/" + name.toStdString();
        const std::string bound = Temp + "sub/bound";
        HoldingChild listener;
        QVERIFY(listener.Start([&] {
            return ListenAt(Temp + "sub/", name.toStdString(), true, relative)
                   && ListenAt(Temp + "sub/", "bound", false);
        }));
        {
            platform::FileDeleter deleter(Temp);
            QVERIFY(deleter.FileExists(listed));
            QVERIFY(!deleter.DeleteListedFile(listed));
            QVERIFY(Exists(listed));
            // Bound but not listening: no program can connect to it.
            QVERIFY(deleter.DeleteListedFile(bound));
            QVERIFY(!Exists(bound));
        }
        listener.Stop();
        QVERIFY(Exists(listed));  // the socket file outlives its program
        platform::FileDeleter nextClearing(Temp);
        QVERIFY(nextClearing.FileExists(listed));
        QVERIFY(nextClearing.DeleteListedFile(listed));
        QVERIFY(!Exists(listed));
    }

    // /proc does not show these holders to the user who clears, whatever /proc
    // shows; the kernel's lease still tells that the file is in use.
    void holderUnseenInProcKeepsItsFile_data() {
        QTest::addColumn<Unseen>("holder");
        QTest::addColumn<ProcView>("view");
        QTest::newRow("non-dumpable holder of the user's own") << Unseen::NonDumpableOpen << ProcView::Full;
        QTest::newRow("mapping of a non-dumpable holder") << Unseen::NonDumpableMapped << ProcView::Full;
        QTest::newRow("root's holder") << Unseen::RootHolder << ProcView::Full;
        QTest::newRow("root's holder, /proc with hidepid=2") << Unseen::RootHolder << ProcView::OwnOnly;
        QTest::newRow("root's holder, /proc hidden") << Unseen::RootHolder << ProcView::Hidden;
    }
    void holderUnseenInProcKeepsItsFile() {
        QFETCH(Unseen, holder);
        QFETCH(ProcView, view);
        GiveTemporaryDirectoryToUser();
        const std::string held = UserFile(Temp + "sub/held");
        const std::string neighbour = UserFile(Temp + "sub/neighbour");
        if (platform::WriteLease(AT_FDCWD, held.c_str()).Result() != platform::WriteLease::State::Granted)
            QSKIP("the fixture's file system grants no leases here (fs.leases-enable, overlayfs or FUSE)");
        HoldingChild child;
        QVERIFY(child.Start([&] {
            if (holder != Unseen::RootHolder && (!BecomeUnprivilegedUser() || prctl(PR_SET_DUMPABLE, 0) != 0))
                return false;
            const int fd = open(held.c_str(), O_RDONLY);
            if (holder == Unseen::NonDumpableMapped)
                return fd >= 0 && mmap(nullptr, 7, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED && close(fd) == 0;
            return fd >= 0;
        }));

        const int code = RunInChild([&] {
            if (!SetProcView(view)) return 100;
            if (!BecomeUnprivilegedUser()) return 101;
            struct stat status {};
            if (lstat(held.c_str(), &status) != 0 || platform::InUseSnapshot::Take().Contains(status))
                return 1;  // the snapshot must not see the holder, or this would prove nothing
            platform::FileDeleter deleter(Temp);
            return int(deleter.DeleteListedFile(held)) << 1 | int(!deleter.DeleteListedFile(neighbour)) << 2
                   | int(deleter.Undecided() != 0) << 3;
        });
        if (code == 100) QSKIP("no private mount namespace with another /proc here");
        QCOMPARE(code, 0);
        QVERIFY(Exists(held));
        QVERIFY(!Exists(neighbour));
    }

    // Another clearing, unseen in /proc, holds its lease on the user's file:
    // asking breaks that lease, and the file goes once the other gives it up,
    // even when a busy machine holds the other back for a while; a holder that
    // never gives its lease up keeps the file.
    void fileUnderAnotherClearingsLease_data() {
        QTest::addColumn<int>("heldMs");  // -1: never given up
        QTest::addColumn<bool>("deleted");
        QTest::newRow("given up after 400 ms") << 400 << true;
        QTest::newRow("never given up") << -1 << false;
    }
    void fileUnderAnotherClearingsLease() {
        QFETCH(int, heldMs);
        QFETCH(bool, deleted);
        GiveTemporaryDirectoryToUser();
        const std::string file = UserFile(Temp + "sub/leased");
        HoldingChild otherClearing;  // root's, so that the user's /proc shows nothing of it
        const bool leased = otherClearing.Start([&] {
            // Held until the child ends, as a clearing holds it until it is done with the file.
            return (new platform::WriteLease(AT_FDCWD, file.c_str()))->Result() == platform::WriteLease::State::Granted;
        });
        if (!leased) QSKIP("the fixture's file system grants no leases here (fs.leases-enable, overlayfs or FUSE)");
        std::thread givingUp;
        if (heldMs >= 0)
            givingUp = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
                otherClearing.Stop();
            });
        const int code = RunInChild([&] {
            if (!BecomeUnprivilegedUser()) return 100;
            return platform::FileDeleter(Temp).DeleteListedFile(file) ? 1 : 0;
        });
        if (givingUp.joinable()) givingUp.join();
        if (code == 100) QSKIP("an unprivileged account cannot be played here");
        QCOMPARE(code, int(deleted));
        QCOMPARE(Exists(file), !deleted);
    }

    // The file is root's and held open by root, so the user cannot ask for its
    // lease, and a user's /proc never shows root's processes: the file stays, counted as
    // undecided, whatever /proc shows. The user's emptied directory rests on
    // /proc alone: it goes where /proc can be read, and stays undecided where not.
    void withoutLeaseAnotherUsersFileStays_data() {
        QTest::addColumn<ProcView>("view");
        QTest::addColumn<bool>("removed");
        QTest::newRow("/proc hidden") << ProcView::Hidden << false;
        QTest::newRow("/proc with hidepid=2") << ProcView::OwnOnly << true;
        QTest::newRow("/proc as it is") << ProcView::Full << true;
    }
    void withoutLeaseAnotherUsersFileStays() {
        QFETCH(ProcView, view);
        QFETCH(bool, removed);
        GiveTemporaryDirectoryToUser();
        const std::string rootsFile = MakeFile(Temp + "sub/roots");
        const HeldOpenFile rootsHolder(rootsFile);  // a root process the user's /proc never shows
        QVERIFY(rootsHolder.Holding());
        QVERIFY(mkdir((Temp + "empty").c_str(), 0755) == 0);
        QVERIFY(chown((Temp + "empty").c_str(), UnprivilegedUser, UnprivilegedGroup) == 0);
        const int code = RunInChild([&] {
            if (!SetProcView(view)) return 100;
            if (!BecomeUnprivilegedUser()) return 101;
            platform::FileDeleter deleter(Temp);
            const bool file = deleter.DeleteListedFile(rootsFile);
            const bool directory = deleter.RemoveDirectory(Temp + "empty");
            return int(file) | int(directory != removed) << 1 | int(deleter.Undecided() != (removed ? 1u : 2u)) << 2;
        });
        if (code == 100) QSKIP("no private mount namespace with another /proc here");
        QCOMPARE(code, 0);
        QVERIFY(Exists(rootsFile));
        QCOMPARE(Exists(Temp + "empty"), !removed);
    }

    // A read of /proc that fails for want of descriptors is no empty answer:
    // then nothing that rests on /proc alone goes, neither an emptied
    // directory (a process may work in it) nor a lock file (the process it
    // names may run). With descriptors to spare both go.
    void anIncompleteViewOfProcDecidesNothing_data() {
        QTest::addColumn<bool>("starved");
        QTest::newRow("out of descriptors while reading /proc") << true;
        QTest::newRow("descriptors to spare") << false;
    }
    void anIncompleteViewOfProcDecidesNothing() {
        QFETCH(bool, starved);
        const std::string lockFile = MakeFile(Temp + "sub/dead.pid", "999999999\n");
        QVERIFY(mkdir((Temp + "empty").c_str(), 0755) == 0);
        const int code = RunInChild([&] {
            platform::FileDeleter deleter(Temp);
            if (starved && !LeaveOneDescriptor()) return 100;
            const bool directory = deleter.RemoveDirectory(Temp + "empty");
            const bool file = deleter.DeleteListedFile(lockFile);
            return int(directory == starved) | int(file == starved) << 1
                   | int(deleter.Undecided() != (starved ? 2u : 0u)) << 2;
        });
        QVERIFY(code != 100);
        QCOMPARE(code, 0);
        QCOMPARE(Exists(lockFile), starved);
        QCOMPARE(Exists(Temp + "empty"), starved);
    }

    void snapshotSaysWhetherItIsComplete() {
        QVERIFY(platform::InUseSnapshot::Take().Complete());
        const int code = RunInChild([] {
            if (!LeaveOneDescriptor()) return 100;
            const auto snapshot = platform::InUseSnapshot::Take();
            return snapshot.Available() && !snapshot.Complete() && !snapshot.SeesEveryProcess() ? 0 : 1;
        });
        QCOMPARE(code, 0);
    }

    // The socket diagnostics answer for this network namespace only; a
    // connect reaches the listener wherever it runs. A socket nobody is bound
    // to any more refuses the connect and goes.
    void socketListeningInAnotherNetworkNamespaceStays() {
        const std::string listening = Temp + "sub/foreign";
        const std::string stale = Temp + "sub/stale";
        HoldingChild listener;
        if (!listener.Start([&] { return unshare(CLONE_NEWNET) == 0; }))
            QSKIP("no network namespace of its own here (unshare -n)");
        listener.Stop();
        QVERIFY(listener.Start([&] {
            if (unshare(CLONE_NEWNET) != 0 || !ListenAt(Temp + "sub/", "foreign", true)) return false;
            // Its socket closed at once; bound by a relative name, as the full path may not fit an address.
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::string("stale").copy(address.sun_path, 5);
            if (chdir((Temp + "sub").c_str()) != 0) return false;
            return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && close(fd) == 0;
        }));
        struct stat status {};
        QVERIFY(lstat(listening.c_str(), &status) == 0);
        QVERIFY2(!platform::InUseSnapshot::Take().Contains(status), "the diagnostics must not see the listener");

        platform::FileDeleter deleter(Temp);
        QCOMPARE(deleter.DeleteListedFiles(std::vector<std::string>{listening, stale}),
                 (std::vector<bool>{false, true}));
        QVERIFY(Exists(listening));
        QVERIFY(!Exists(stale));
    }

    void directoryInUseStays_data() {
        QTest::addColumn<DirectoryUse>("use");
        QTest::addColumn<bool>("kept");
        QTest::newRow("working directory of a process") << DirectoryUse::WorkingDirectory << true;
        QTest::newRow("root directory of a process") << DirectoryUse::RootDirectory << true;
        QTest::newRow("open in another process") << DirectoryUse::OpenInAnother << true;
        QTest::newRow("open in this process only") << DirectoryUse::OpenInThisProcess << false;
        // A forked child runs this very program: another copy, which holds it only to clear it.
        QTest::newRow("open in another copy of this program") << DirectoryUse::OpenInACopy << false;
    }
    void directoryInUseStays() {
        QFETCH(DirectoryUse, use);
        QFETCH(bool, kept);
        const std::string directory = Temp + "sub/used";
        QVERIFY(mkdir(directory.c_str(), 0700) == 0);
        HoldingChild child;
        int ownFd = -1;
        if (use == DirectoryUse::OpenInThisProcess) {
            ownFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
            QVERIFY(ownFd >= 0);
        } else if (!child.Start(
                       [&] {
                           if (use == DirectoryUse::WorkingDirectory) return chdir(directory.c_str()) == 0;
                           if (use == DirectoryUse::RootDirectory) return chroot(directory.c_str()) == 0;
                           return open(directory.c_str(), O_RDONLY | O_DIRECTORY) >= 0;
                       },
                       use == DirectoryUse::OpenInAnother)) {  // sleep(1) holds it: another program
            QVERIFY2(use == DirectoryUse::RootDirectory, "the child could not take hold of the directory");
            QSKIP("chroot needs CAP_SYS_CHROOT");
        }
        {
            platform::FileDeleter deleter(Temp);
            QCOMPARE(deleter.RemoveDirectories(std::vector<std::string>{Temp + "sub", directory}),
                     (std::vector<bool>{!kept, !kept}));
            QCOMPARE(Exists(directory), kept);
        }
        if (ownFd >= 0) close(ownFd);
        child.Stop();
        if (kept) {
            platform::FileDeleter nextClearing(Temp);
            QVERIFY(nextClearing.RemoveDirectory(directory));
        }
    }

    // Opening a FIFO would wait for a writer; it is never opened, and it stays.
    void specialFileStays_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("device");
        QTest::newRow("FIFO") << QByteArray("fifo") << int(S_IFIFO | 0600) << 0;
        QTest::newRow("device node") << QByteArray("null") << int(S_IFCHR | 0600) << int(makedev(1, 3));
    }
    void specialFileStays() {
        QFETCH(QByteArray, name);
        QFETCH(int, mode);
        QFETCH(int, device);
        const std::string listed = Temp + "sub/" + name.toStdString();
        if (mknod(listed.c_str(), mode_t(mode), dev_t(device)) != 0) {
            QVERIFY2(S_ISCHR(mode), "a FIFO can be made anywhere");
            QSKIP("device nodes cannot be made here (needs CAP_MKNOD)");
        }
        platform::FileDeleter deleter(Temp);
        QVERIFY(deleter.FileExists(listed));
        QVERIFY(!deleter.DeleteFile(listed));
        QVERIFY(!deleter.DeleteListedFile(listed));
        QCOMPARE(deleter.DeleteListedFiles(std::vector<std::string>{listed}), std::vector<bool>{false});
        QVERIFY(Exists(listed));
    }

    // What a walker of this process holds open is directories, which never
    // make the files in them count as in use.
    void ownOpenDirectoriesHoldNothing() {
        const std::string listed = MakeFile(Temp + "sub/file");
        const int temp = open(Temp.c_str(), O_RDONLY | O_DIRECTORY);
        const int sub = open((Temp + "sub").c_str(), O_RDONLY | O_DIRECTORY);
        QVERIFY(temp >= 0 && sub >= 0);
        platform::FileDeleter deleter(Temp);
        QVERIFY(deleter.DeleteListedFile(listed));
        QVERIFY(!Exists(listed));
        close(sub);
        close(temp);
    }
};

QTEST_GUILESS_MAIN(InusesnapshotTest)
#include "Inusesnapshot_test.moc"
