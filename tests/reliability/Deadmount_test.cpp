// The built program in automatic mode with a FUSE file system mounted below
// its temporary directory whose server no longer answers (an sshfs whose
// network went away): the run ends on its own, clears everything beside the
// mount, counts exactly that, and leaves the mount point alone.
#include <QtTest>

#include "support/Deadfuse.h"
#include "support/Programsandbox.h"
#include "support/Treelisting.h"

class DeadmountTest : public QObject {
    Q_OBJECT

private slots:
    void aMountWhoseServerDoesNotAnswerIsPassedBy() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(ConfirmedAutomatic);
        const FixtureTree& tree = sandbox.Tree();
        tree.File("tmp/beside");
        tree.File("tmp/sub/inner");
        tree.File("tmp/other/file");
        tree.Directory("tmp/sub/dead");
        DeadFuse fuse(sandbox.Temp() + "sub/dead");
        if (!fuse.Unavailable().empty()) QSKIP(fuse.Unavailable().c_str());

        ChildSetup setup;
        setup.Prepare = [&fuse] { return fuse.MountPrivately(); };
        const ProgramRun run = sandbox.Run(setup);
        QVERIFY2(run.Finished, "the run waited on the mount");
        QVERIFY2(run.ExitCode == 0, run.Output.constData());
        QVERIFY2(fuse.Initialized(), "the kernel's INIT never came: the run saw no live FUSE mount");

        // The mount point keeps its parent; nothing else stays.
        const std::string difference = DescribeDifference(Paths(ListTree(sandbox.Temp())), {"sub/", "sub/dead/"});
        QVERIFY2(difference.empty(), difference.c_str());
        const QByteArray hive = sandbox.Hive();
        QVERIFY2(HiveInteger(hive, "DeletedFiles") == 3, hive.constData());
        QVERIFY2(HiveInteger(hive, "DeletedDirectories") == 1, hive.constData());
    }
};

QTEST_GUILESS_MAIN(DeadmountTest)
#include "Deadmount_test.moc"
