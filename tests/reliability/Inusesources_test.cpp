// The built program, in automatic mode, where it cannot tell whether files
// are in use: without /proc and without leases on the files it deletes
// nothing and says why in one line on standard error; without /proc but with
// leases the files go and the emptied directories stay, also said.
#include <QtTest>

#include <unistd.h>

#include "support/Holdingchild.h"
#include "support/Procview.h"
#include "support/Programsandbox.h"
#include "support/Treelisting.h"
#include "support/Unprivilegeduser.h"

namespace {

const QByteArray UndecidedLine =
    "Some files and directories were kept: neither a file lease nor /proc can tell here whether they are in use.\n";

}  // namespace

class InusesourcesTest : public QObject {
    Q_OBJECT

private slots:
    void withoutASourceNothingIsDeleted_data() {
        QTest::addColumn<bool>("leases");
        QTest::addColumn<QStringList>("remains");
        QTest::addColumn<QByteArray>("keptLines");
        QTest::newRow("neither leases nor /proc")
            << false << QStringList{"a/", "a/b/", "a/b/file", "empty/", "top.txt"}
            << QByteArray("2 files kept: could not be told whether it is in use\n");
        QTest::newRow("leases without /proc") << true << QStringList{"a/", "a/b/", "empty/"} << QByteArray();
    }
    void withoutASourceNothingIsDeleted() {
        QFETCH(bool, leases);
        QFETCH(QStringList, remains);
        QFETCH(QByteArray, keptLines);
        if (geteuid() != 0) QSKIP("needs root, to hide /proc in a mount namespace of the program's own");
        if (SanitizedBuild) QSKIP("the sanitizers' leak check needs the /proc this test hides from the program");
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(std::string(ConfirmedAutomatic)
                          + "\"DeletedFiles\"=dword:00000007\n\"DeletedDirectories\"=dword:00000003\n");
        sandbox.Tree().File("tmp/a/b/file", "file");
        sandbox.Tree().File("tmp/top.txt", "top");
        sandbox.Tree().Directory("tmp/empty");
        // Files of another user: without CAP_LEASE root may not ask for their leases.
        for (const char* file : {"tmp/a/b/file", "tmp/top.txt"})
            QVERIFY(chown(sandbox.Tree().Path(file).c_str(), UnprivilegedUser, UnprivilegedGroup) == 0);
        const std::vector<TreeEntry> before = ListTree(sandbox.Temp());

        ChildSetup setup;
        setup.Proc = ProcView::Hidden;
        setup.LeaseCapabilityDropped = !leases;
        const ProgramRun run = sandbox.Run(setup);
        QVERIFY2(run.Finished, "the program did not end in time");
        if (run.ExitCode == SetupFailed) QSKIP("/proc cannot be hidden in a mount namespace here");
        QVERIFY2(run.ExitCode == 0, run.Output.constData());
        // The message, then the run's summary line and why files stayed.
        QVERIFY2(run.Output.startsWith(UndecidedLine), run.Output.constData());
        QVERIFY2(IsOnlyTheClearingSummary(run.Output.mid(UndecidedLine.size()), keptLines), run.Output.constData());

        std::vector<std::string> expected;
        for (const QString& path : remains) expected.push_back(path.toStdString());
        const std::vector<TreeEntry> after = ListTree(sandbox.Temp());
        const std::string difference = DescribeDifference(Paths(after), expected);
        QVERIFY2(difference.empty(), difference.c_str());
        const auto filesDeleted = qint32(before.size() - after.size());
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedFiles"), std::optional<qint32>(7 + filesDeleted));
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedDirectories"), std::optional<qint32>(3));
    }

    // Under a low descriptor limit (`ulimit -n 12`) the clearing still reads
    // /proc whole: a live process's working directory and its process-ID file stay.
    void aLowDescriptorLimitStillSeesEveryProcess() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(ConfirmedAutomatic);
        for (const char* file : {"tmp/a/b/f1", "tmp/a/b/f2", "tmp/a/f3"}) sandbox.Tree().File(file, "free");
        sandbox.Tree().File("tmp/daemon.pid", std::to_string(getpid()) + "\n");
        sandbox.Tree().Directory("tmp/work");
        const std::string work = sandbox.Tree().Path("tmp/work");
        HoldingChild worker;
        QVERIFY(worker.Start([&] { return chdir(work.c_str()) == 0; }));

        ChildSetup setup;
        setup.OpenFiles = 12;
        const ProgramRun run = sandbox.Run(setup);
        QVERIFY2(run.Finished, "the program did not end in time");
        QVERIFY2(run.ExitCode == 0, qPrintable(QString::number(run.ExitCode) + ": " + run.Output));
        QVERIFY2(!run.Output.contains(UndecidedLine), run.Output.constData());
        QCOMPARE(Paths(ListTree(sandbox.Temp())), (std::vector<std::string>{"daemon.pid", "work/"}));
    }
};

QTEST_GUILESS_MAIN(InusesourcesTest)
#include "Inusesources_test.moc"
