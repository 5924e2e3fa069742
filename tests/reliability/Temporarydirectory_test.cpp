// The built program in automatic mode, offscreen, given a temporary directory
// that it must clear as named or not at all: never /tmp in its place, never
// its own settings, and nothing of its own left behind.
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/Programsandbox.h"
#include "support/Treelisting.h"
#include "support/Unprivilegeduser.h"

namespace {

// What a /tmp stand-in holds, and must still hold after a run that was not meant to clear it.
std::string MakeTmpStandIn(const FixtureTree& tree) {
    tree.File("standin/keep", "not the named directory");
    return tree.Path("standin");
}

std::string Canonical(const std::string& path) {
    std::error_code error;
    return std::filesystem::canonical(path, error).string();
}

bool Below(const std::string& path, const std::string& directory) {
    return (path + "/").starts_with(directory + "/");
}

bool BuildBelowTmp() {
    return Below(Canonical(VELLIMOR_BUILD_DIR), Canonical("/tmp"));
}

using Mounts = std::vector<std::pair<std::string, std::string>>;

// The mounts that put the stand-in over /tmp. A build below /tmp (and the
// sandbox inside it) would be hidden by the stand-in: it is bound back at its
// own path inside the stand-in first, where the stand-in's mount carries it
// along. Its way in is a mount, which a clearing of the stand-in never enters.
// Empty when the test's files lie below /tmp but outside the build.
Mounts StandInMounts(const FixtureTree& tree) {
    const std::string standIn = MakeTmpStandIn(tree);
    const std::string tmp = Canonical("/tmp") + "/";
    const std::string build = Canonical(VELLIMOR_BUILD_DIR);
    const std::string root = Canonical(tree.Root());
    if (!BuildBelowTmp()) return Below(root, Canonical("/tmp")) ? Mounts{} : Mounts{{standIn, "/tmp"}};
    if (!Below(root, build)) return {};
    const std::string inside = "standin/" + build.substr(tmp.size());
    tree.Directory(inside);
    return {{build, tree.Path(inside)}, {standIn, "/tmp"}};
}

int Lines(const QByteArray& output) {
    return int(output.count('\n'));
}

}  // namespace

class TemporarydirectoryTest : public QObject {
    Q_OBJECT

private slots:
    // A named directory that cannot be opened lists and clears nothing; the
    // run says why in one line and fails. A relative TMPDIR means /tmp.
    void aNamedDirectoryThatCannotBeUsedClearsNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("permissionBits");
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("too long and missing") << QString("missing/") + QString("d/").repeated(2100) << false;
        QTest::newRow("below a directory it may not search") << "closed/inner" << true;
        QTest::newRow("a loop of links") << "loop" << false;
    }
    void aNamedDirectoryThatCannotBeUsedClearsNothing() {
        QFETCH(QString, name);
        QFETCH(bool, permissionBits);
        if (!CanMountPrivately()) QSKIP("no private mount namespace to put a stand-in over /tmp");
        if (permissionBits && !CanApplyPermissionBits()) QSKIP("root's override of permission bits cannot be dropped");
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(ConfirmedAutomatic);
        sandbox.Tree().File("closed/inner/file");
        QVERIFY(chmod(sandbox.Tree().Path("closed").c_str(), 0) == 0);
        sandbox.Tree().Symlink("loop", sandbox.Tree().Path("loop"));
        ChildSetup setup;
        setup.BindMounts = StandInMounts(sandbox.Tree());
        if (setup.BindMounts.empty())
            QSKIP("the test's files lie below /tmp, apart from the build: a stand-in over /tmp hides them");
        setup.PermissionBitsApply = permissionBits;
        sandbox.SetEnvironment("TMPDIR", sandbox.Tree().Path(name.toStdString()));
        const ProgramRun run = sandbox.Run(setup);
        chmod(sandbox.Tree().Path("closed").c_str(), 0700);
        QVERIFY(run.Finished);
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(Lines(run.Output) == 1 && run.Output.contains("cannot be opened"), run.Output.constData());
        QVERIFY(QFile::exists(QString::fromStdString(sandbox.Tree().Path("standin/keep"))));
        QVERIFY(QFile::exists(QString::fromStdString(sandbox.Tree().Path("closed/inner/file"))));
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedFiles"), std::nullopt);

        sandbox.SetEnvironment("TMPDIR", "relative");  // the stand-in is the directory now, and is cleared
        // A home below the build would make /tmp its ancestor, which is never cleared.
        if (BuildBelowTmp()) sandbox.SetEnvironment("HOME", "/nonexistent");
        const ProgramRun relative = sandbox.Run(setup);
        QCOMPARE(relative.ExitCode, 0);
        QVERIFY(!QFile::exists(QString::fromStdString(sandbox.Tree().Path("standin/keep"))));
    }

    // A directory deeper than one path may name is opened a piece at a time,
    // and it is the one that is cleared.
    void aNamedDirectoryTooLongForOneCallIsCleared() {
        if (!CanMountPrivately()) QSKIP("no private mount namespace to put a stand-in over /tmp");
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(ConfirmedAutomatic);
        const int depth = 2100;
        sandbox.Tree().DeepChain("deep", depth);
        std::string named = sandbox.Tree().Path("deep");
        for (int level = 0; level < depth; ++level) named += "/d";
        QVERIFY(named.size() > PATH_MAX);
        ChildSetup setup;
        setup.BindMounts = StandInMounts(sandbox.Tree());
        if (setup.BindMounts.empty())
            QSKIP("the test's files lie below /tmp, apart from the build: a stand-in over /tmp hides them");
        sandbox.SetEnvironment("TMPDIR", named);
        const ProgramRun run = sandbox.Run(setup);
        QVERIFY2(run.ExitCode == 0, run.Output.constData());
        const std::vector<TreeEntry> left = ListTree(sandbox.Tree().Path("deep"));
        QCOMPARE(int(left.size()), depth);  // the chain of directories, without its leaf
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedFiles"), std::optional<qint32>(1));
        QVERIFY(QFile::exists(QString::fromStdString(sandbox.Tree().Path("standin/keep"))));
    }

    // The home directory as temporary directory is refused: said once, exit 1.
    void aRefusedDirectoryIsReportedOnceAndFails() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(ConfirmedAutomatic);
        sandbox.Tree().File("tmp/precious");
        sandbox.SetEnvironment("HOME", sandbox.Temp());
        const ProgramRun run = sandbox.Run();
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(Lines(run.Output) == 1 && run.Output.contains("will not list or clear it"), run.Output.constData());
        QVERIFY(QFile::exists(QString::fromStdString(sandbox.Tree().Path("tmp/precious"))));
    }

    // Settings that lie inside the temporary directory survive its clearing,
    // agreement and all, and the next run needs no desktop either.
    void settingsInsideTheTemporaryDirectorySurvive() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.Tree().File("tmp/config/vellimor/user.reg", HiveWith(ConfirmedAutomatic).toStdString());
        sandbox.Tree().File("tmp/junk");
        sandbox.Tree().File("tmp/config/junk");
        sandbox.SetEnvironment("XDG_CONFIG_HOME", sandbox.Tree().Path("tmp/config"));
        for (int round = 1; round <= 2; ++round) {
            const ProgramRun run = sandbox.Run();
            QVERIFY2(run.ExitCode == 0, run.Output.constData());
        }
        QFile hive(QString::fromStdString(sandbox.Tree().Path("tmp/config/vellimor/user.reg")));
        QVERIFY(hive.open(QIODevice::ReadOnly));
        const QByteArray settings = hive.readAll();
        QCOMPARE(HiveInteger(settings, "DisclaimerConfirmed"), std::optional<qint32>(1));
        QCOMPARE(HiveInteger(settings, "DeletedFiles"), std::optional<qint32>(2));
        QCOMPARE(Paths(ListTree(sandbox.Temp())),
                 (std::vector<std::string>{"config/", "config/vellimor/", "config/vellimor/user.reg",
                                           "config/vellimor/user.reg.lock"}));
    }

    // Whatever XDG_RUNTIME_DIR holds (nothing, or a directory that Qt would
    // not take and replace by one inside the temporary directory), the run
    // leaves nothing of its own in the directory it clears, and counts
    // nothing it made itself.
    void anEmptyDirectoryStaysEmptyWhateverTheRuntimeDirectory_data() {
        QTest::addColumn<QString>("runtime");  // below the sandbox; empty: unset
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("unset") << QString() << false;
        QTest::newRow("another user's") << "runtime-other" << true;
        QTest::newRow("open to others") << "runtime-open" << false;
        QTest::newRow("a file") << "runtime-file" << false;
        QTest::newRow("a link to the user's own") << "runtime-link" << false;
        QTest::newRow("relative") << "relative" << false;
    }
    void anEmptyDirectoryStaysEmptyWhateverTheRuntimeDirectory() {
        QFETCH(QString, runtime);
        QFETCH(bool, otherOwner);
        if (otherOwner && geteuid() != 0) QSKIP("needs root, to give the runtime directory to another user");
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(ConfirmedAutomatic);
        const FixtureTree& tree = sandbox.Tree();
        tree.Directory("home");
        tree.Directory("runtime-own");
        tree.Directory("runtime-other");
        tree.Directory("runtime-open");
        tree.File("runtime-file");
        tree.Symlink("runtime-link", tree.Path("runtime-own"));
        QVERIFY(chmod(tree.Path("runtime-own").c_str(), 0700) == 0
                && chmod(tree.Path("runtime-other").c_str(), 0700) == 0);
        QVERIFY(chmod(tree.Path("runtime-open").c_str(), 0755) == 0);
        if (otherOwner) QVERIFY(chown(tree.Path("runtime-other").c_str(), UnprivilegedUser, UnprivilegedGroup) == 0);
        const std::string value =
            runtime.isEmpty() || runtime == "relative" ? runtime.toStdString() : tree.Path(runtime.toStdString());
        sandbox.SetEnvironment("XDG_RUNTIME_DIR", runtime.isEmpty() ? std::nullopt : std::optional(value));
        sandbox.SetEnvironment("HOME", tree.Path("home"));
        sandbox.SetEnvironment("XDG_CACHE_HOME", std::nullopt);
        const ProgramRun run = sandbox.Run();
        QVERIFY2(run.ExitCode == 0, run.Output.constData());
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedFiles"), std::optional<qint32>(0));
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedDirectories"), std::optional<qint32>(0));
        QVERIFY(ListTree(sandbox.Temp()).empty());
    }
};

QTEST_GUILESS_MAIN(TemporarydirectoryTest)
#include "Temporarydirectory_test.moc"
