// The built program, started as a process of its own in automatic mode,
// clearing a temporary directory built to trip it up: it must end, delete
// exactly what may go, keep what running programs use, count what it did and
// touch nothing outside, also under tight limits of open files and stack.
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "support/Hostiletree.h"
#include "support/Programsandbox.h"
#include "support/Treelisting.h"

class HostiletreeTest : public QObject {
    Q_OBJECT

private slots:
    void clearsWhatMayGoAndKeepsTheRest_data() {
        QTest::addColumn<int>("openFiles");
        QTest::addColumn<int>("stackKilobytes");
        QTest::addColumn<bool>("shared");  // writable by all, with another user's entries beside
        QTest::addColumn<bool>("bound");   // the outside directory bound below the temporary directory
        QTest::newRow("the usual limits") << 0 << 0 << false << false;
        QTest::newRow("64 open files and a stack of 512 KiB") << 64 << 512 << false << false;
        QTest::newRow("shared by users") << 0 << 0 << true << false;
        QTest::newRow("an outside directory bound below") << 0 << 0 << false << true;
    }

    void clearsWhatMayGoAndKeepsTheRest() {
        QFETCH(int, openFiles);
        QFETCH(int, stackKilobytes);
        QFETCH(bool, shared);
        QFETCH(bool, bound);
        if (bound && !CanMountPrivately()) QSKIP("no private mount namespace to bind a directory in");
        // Without root's override, the directory of mode 0500 stops the first attempt as it stops any user.
        const bool permissionBitsApply = CanApplyPermissionBits();
        if (!permissionBitsApply)
            qInfo("root's override of permission bits stays: the locked directory is no obstacle");

        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(std::string(ConfirmedAutomatic)
                          + "\"DeletedFiles\"=dword:00000007\n\"DeletedDirectories\"=dword:00000003\n");
        const HostileTree hostile(sandbox);
        QVERIFY(hostile.Ready());
        std::vector<std::string> remains = hostile.Remains();
        if (shared) {
            QVERIFY(chmod(sandbox.Temp().c_str(), 01777) == 0);
            const FixtureTree& tree = sandbox.Tree();
            tree.File("tmp/theirs-file", "theirs");
            tree.Symlink("tmp/theirs-link", "theirs-file");
            tree.File("tmp/theirs-dir/file", "theirs");
            tree.File("tmp/theirs-dir/mine", "the user's own, inside another's directory: goes");
            QVERIFY(chmod(tree.Path("tmp/theirs-dir").c_str(), 0777) == 0);
            for (const char* path : {"tmp/theirs-file", "tmp/theirs-link", "tmp/theirs-dir", "tmp/theirs-dir/file"})
                QVERIFY(lchown(tree.Path(path).c_str(), 65534, 65534) == 0);
            remains.insert(remains.end(), {"theirs-dir/", "theirs-dir/file", "theirs-file", "theirs-link"});
        }
        if (bound) {
            sandbox.Tree().Directory("tmp/mnt");
            remains.push_back("mnt/");  // a mount point, never removed
        }
        std::sort(remains.begin(), remains.end());
        const QByteArray outside = TreeChecksum(sandbox.Outside());
        const std::vector<TreeEntry> before = ListTree(sandbox.Temp());

        ChildSetup setup;
        setup.OpenFiles = rlim_t(openFiles);
        setup.StackBytes = rlim_t(stackKilobytes) * 1024;
        setup.PermissionBitsApply = permissionBitsApply;
        if (bound) setup.BindMounts = {{sandbox.Outside(), sandbox.Temp() + "mnt"}};
        const ProgramRun run = sandbox.Run(setup);
        QVERIFY2(run.Finished, "the program did not end in time");
        QVERIFY2(run.ExitCode == 0, run.Output.constData());
        // What the hostile tree holds that must stay, and why.
        QVERIFY2(IsOnlyTheClearingSummary(run.Output,
                                          "7 files kept: in use by a running program\n"
                                          "2 files kept: lock file of a running program\n"
                                          "1 file kept: a FIFO or device file\n"),
                 run.Output.constData());

        const std::vector<TreeEntry> after = ListTree(sandbox.Temp());
        const std::string difference = DescribeDifference(Paths(after), remains);
        QVERIFY2(difference.empty(), difference.c_str());
        QCOMPARE(TreeChecksum(sandbox.Outside()), outside);
        struct stat temp;
        QVERIFY(lstat(sandbox.Temp().c_str(), &temp) == 0 && S_ISDIR(temp.st_mode));

        // Every listed file that went, and every directory, counted once.
        const QByteArray hive = sandbox.Hive();
        const auto directoriesRemoved = qint32(CountDirectories(before) - CountDirectories(after));
        const auto filesDeleted = qint32(before.size() - after.size()) - directoriesRemoved;
        QCOMPARE(HiveInteger(hive, "DeletedFiles"), std::optional<qint32>(7 + filesDeleted));
        QCOMPARE(HiveInteger(hive, "DeletedDirectories"), std::optional<qint32>(3 + directoriesRemoved));
    }
};

QTEST_GUILESS_MAIN(HostiletreeTest)
#include "Hostiletree_test.moc"
