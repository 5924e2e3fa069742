// The built program, started as a separate process the way a user or a
// scheduled job starts it.
#include <QtTest>

#include "support/Programsandbox.h"
#include "support/Treelisting.h"
#include "support/Unprivilegeduser.h"

#include <ftw.h>
#include <sys/resource.h>
#include <thread>

namespace {

// Runs the program with this command line, its standard error kept apart.
ProgramRun Run(ProgramSandbox& sandbox, const QStringList& arguments = {}) {
    // Each argument becomes a std::string on the setup. ErrorsApart keeps standard error out of
    // run.Output, so each stream can be compared alone.
    ChildSetup setup;
    for (const QString& argument : arguments) setup.Arguments.push_back(argument.toStdString());
    setup.ErrorsApart = true;
    return sandbox.Run(setup);
}

// No display of any kind, and the user's language as given.
void WithoutDisplay(ProgramSandbox& sandbox, const char* language = "C") {
    // Clearing the platform and display variables leaves the program no window system. Clearing
    // LANGUAGE, LC_ALL and LC_MESSAGES lets LANG alone pick the language, since those take
    // precedence over LANG.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        sandbox.SetEnvironment(name, std::nullopt);
    sandbox.SetEnvironment("LANG", language);
}

// Gives everything below `root` to the unprivileged account.
bool GiveToUnprivilegedUser(const std::string& root) {
    // With FTW_PHYS, nftw does not follow symbolic links, and lchown changes each link itself. 16
    // is the most directories held open at once. A non-zero result from the callback stops the
    // walk and becomes nftw's result, which makes the comparison with zero fail.
    return nftw(
               root.c_str(),
               [](const char* path, const struct stat*, int, FTW*) {
                   return lchown(path, UnprivilegedUser, UnprivilegedGroup);
               },
               16, FTW_PHYS)
           == 0;
}

bool InTemp(const ProgramSandbox& sandbox, const std::string& relative) {
    // Paths are relative to the sandbox's temporary directory; an empty relative path checks the
    // directory itself.
    return Exists(sandbox.Temp() + relative);
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void headlessAutomaticModeClearsAndExits() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        // The settings are in registry-file syntax with dword values in hex: the agreement is
        // confirmed, automatic mode is on, and the counters start at 10 files and 2 directories.
        sandbox.WriteHive(
            "\"DisclaimerConfirmed\"=dword:00000001\n\"AutoClear\"=dword:00000001\n"
            "\"DeletedFiles\"=dword:0000000a\n\"DeletedDirectories\"=dword:00000002\n");
        sandbox.Tree().File("tmp/a");
        sandbox.Tree().File("tmp/sub/b");
        sandbox.Tree().File("tmp/sub/deep/c");
        // kept/held stays open through holder below, so the clearing must leave it and its
        // directory in place.
        sandbox.Tree().File("tmp/kept/held");
        HeldOpenFile holder(sandbox.Temp() + "kept/held");
        QVERIFY(holder.Holding());
        const ProgramRun run = Run(sandbox);
        QVERIFY2(run.Finished, "the program did not end");
        QCOMPARE(run.ExitCode, 0);
        // The clearing deletes a, sub/b and sub/deep/c plus the directories sub and sub/deep,
        // which gives the 3 files and 2 directories counted below. kept remains because it still
        // holds a file.
        QVERIFY(!InTemp(sandbox, "a") && !InTemp(sandbox, "sub"));
        QVERIFY(InTemp(sandbox, "kept/held"));
        const QByteArray hive = sandbox.Hive();
        QVERIFY2(hive.contains("\"DeletedFiles\"=dword:0000000d\n"), hive.constData());        // 10 + 3
        QVERIFY2(hive.contains("\"DeletedDirectories\"=dword:00000004\n"), hive.constData());  // 2 + 2
        // One line for a timer's journal: the status text the window would show.
        QCOMPARE(run.Output, QByteArray("Deleted: 3 files, 2 directories\n"));
    }

    // Where no thread can be started (the user's process limit is reached),
    // the automatic mode still lists, clears, records it and ends.
    void withoutThreadsTheAutomaticModeStillClearsAndEnds() {
        // Lowering RLIMIT_NPROC for another account needs root, and the limit does not bind root
        // itself, so the program runs as the unprivileged user.
        if (geteuid() != 0) QSKIP("needs root, to run the program as another user under a process limit");
        // A child process first probes whether a thread can start as the unprivileged user under a
        // limit of one process. 77 means that setup failed, 1 that the thread started anyway, and
        // 0 that std::thread threw as hoped.
        const int threadStarts = RunInChild([] {
            // Both the soft and the hard limit are one, leaving room for no process beyond the
            // child itself.
            const rlimit limit{1, 1};
            if (!BecomeUnprivilegedUser() || setrlimit(RLIMIT_NPROC, &limit) != 0) return 77;
            try {
                std::thread([] {}).join();
                return 1;
            } catch (const std::system_error&) {
                return 0;
            }
        });
        if (threadStarts == 77) QSKIP("an unprivileged account cannot be played here");
        if (threadStarts == 1) QSKIP("threads still start under the lowered process limit here");
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(ConfirmedAutomatic);
        sandbox.Tree().File("tmp/a");
        sandbox.Tree().File("tmp/sub/deep/b");
        // The tree is handed over so that the unprivileged run owns what it has to delete.
        QVERIFY(GiveToUnprivilegedUser(sandbox.Tree().Root()));
        // The leak checker needs a thread of its own at exit, which the limit forbids.
        const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
        // The option is appended after a colon, the separator of the sanitizer's option list, so
        // the options already set remain.
        if (!sanitizer.isEmpty()) sandbox.SetEnvironment("ASAN_OPTIONS", sanitizer.toStdString() + ":detect_leaks=0");
        ChildSetup setup;
        setup.Unprivileged = true;
        // Processes = 1 puts the program under the same one-process limit as the probe.
        setup.Processes = 1;
        const ProgramRun run = sandbox.Run(setup);
        QVERIFY2(run.Finished, "the program did not end");
        QVERIFY2(run.ExitCode == 0, run.Output.constData());
        // Everything below the temporary directory goes: the files a and b and the directories sub
        // and deep, matching the recorded 2 and 2.
        QVERIFY(ListTree(sandbox.Temp()).empty());
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedFiles"), std::optional<qint32>(2));
        QCOMPARE(HiveInteger(sandbox.Hive(), "DeletedDirectories"), std::optional<qint32>(2));
    }

    void headlessWithoutAcceptedAgreementEndsWithoutDeleting() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        // AutoClear is on but DisclaimerConfirmed is absent, so the run must refuse with exit code
        // 1 and leave tmp untouched.
        sandbox.WriteHive("\"AutoClear\"=dword:00000001\n");
        sandbox.Tree().File("tmp/stays");
        const ProgramRun run = Run(sandbox);
        QVERIFY(run.Finished);
        QCOMPARE(run.ExitCode, 1);
        QVERIFY2(run.Errors.contains("licence agreement"), run.Errors.constData());
        QVERIFY(InTemp(sandbox, "stays"));
    }

    // A scheduled run with automatic mode off would wait for a click for good: it ends instead.
    void headlessWithAutomaticModeOffEndsWithoutDeleting() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive("\"DisclaimerConfirmed\"=dword:00000001\n\"AutoClear\"=dword:00000000\n");
        sandbox.Tree().File("tmp/stays");
        const ProgramRun run = Run(sandbox);
        QVERIFY2(run.Finished, "the program did not end");
        QCOMPARE(run.ExitCode, 1);
        // The whole message is compared, so any rewording must change this expectation too.
        // Standard output stays empty.
        QCOMPARE(run.Errors, QByteArray("Vellimor: automatic mode is off. Switch it on in the configuration dialog on "
                                        "a desktop; nothing was deleted.\n"));
        QCOMPARE(run.Output, QByteArray());
        QVERIFY(InTemp(sandbox, "stays"));
    }

    void headlessMessagesGoToStandardErrorAndTheRunGoesOn() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        // DeletedFiles holds a string instead of a dword. Reading it fails with a coded message on
        // standard error, yet the clearing still runs and the exit code is 0.
        sandbox.WriteHive(
            "\"DisclaimerConfirmed\"=dword:00000001\n\"AutoClear\"=dword:00000001\n"
            "\"DeletedFiles\"=\"not a number\"\n");
        sandbox.Tree().File("tmp/goes");
        const ProgramRun run = Run(sandbox);
        QVERIFY(run.Finished);
        QCOMPARE(run.ExitCode, 0);
        // The message bytes are given as UTF-8 escapes and must end with a newline.
        QVERIFY2(run.Errors.contains("[ERW012] Konnte Daten f\xc3\xbcr 'DeletedFiles' nicht holen\n"),
                 run.Errors.constData());
        QVERIFY(!InTemp(sandbox, "goes"));
    }

    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("output");
        // Each row gives a fragment to find in standard output; for the version rows, the whole
        // output must equal it.
        QTest::newRow("--help") << QStringList{"--help"} << QByteArray("C")
                                << QByteArray("Usage: vellimor [options]\n");
        // -h must give the same help, and the fragment checks that Qt's own -platform option is
        // listed.
        QTest::newRow("-h") << QStringList{"-h"} << QByteArray("C") << QByteArray("  -platform NAME ");
        QTest::newRow("German help") << QStringList{"--help"} << QByteArray("de_DE.UTF-8")
                                     << QByteArray("Aufruf: vellimor [Optionen]\n");
        QTest::newRow("--version") << QStringList{"--version"} << QByteArray("C") << QByteArray("Vellimor 1.0\n");
        // The version line is the same under a German locale.
        QTest::newRow("-v") << QStringList{"-v"} << QByteArray("de_DE.UTF-8") << QByteArray("Vellimor 1.0\n");
    }
    void helpAndVersionNeedNoDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, output);
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        // A file in tmp shows that printing help or the version deletes nothing.
        sandbox.Tree().File("tmp/stays");
        WithoutDisplay(sandbox, language.constData());
        const ProgramRun run = Run(sandbox, arguments);
        QVERIFY(run.Finished);
        QCOMPARE(run.ExitCode, 0);
        QVERIFY2(run.Output.contains(output), run.Output.constData());
        QCOMPARE(run.Errors, QByteArray());
        if (output.startsWith("Vellimor")) QCOMPARE(run.Output, output);  // the version alone
        QVERIFY(InTemp(sandbox, "stays"));
    }

    // Help that cannot be written (a full disk) is no success.
    void helpAndVersionFailWhenTheOutputCannotBeWritten_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << "--help";
        QTest::newRow("--version") << "--version";
    }
    void helpAndVersionFailWhenTheOutputCannotBeWritten() {
        QFETCH(QString, option);
        // /dev/full refuses every write for lack of space, so writing the output must fail.
        if (!QFileInfo(QStringLiteral("/dev/full")).exists()) QSKIP("/dev/full is missing here");
        // QProcess is used directly because standard output must go to a file rather than be
        // captured.
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        program.setProcessEnvironment(environment);
        program.setStandardOutputFile(QStringLiteral("/dev/full"));
        program.start(QStringLiteral(VELLIMOR_BINARY), {option});
        QVERIFY(program.waitForFinished(ProgramTimeoutMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        const QByteArray errors = program.readAllStandardError();
        // The error is exactly one line starting with a fixed prefix. The rest holds the system's
        // error text and is not compared.
        QVERIFY2(errors.startsWith("vellimor: cannot write to standard output: ") && errors.count('\n') == 1,
                 errors.constData());
    }

    void aWrongCommandLineSaysSoInOneLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << QByteArray("C")
            << QByteArray("vellimor: unknown option '--bogus'; 'vellimor --help' lists the options.\n");
        QTest::newRow("unknown, in German")
            << QStringList{"-x"} << QByteArray("de_DE.UTF-8")
            << QByteArray("vellimor: unbekannte Option '-x'; 'vellimor --help' zeigt die Optionen.\n");
        // A plain argument is refused too, with an extra sentence saying that no file names are
        // taken.
        QTest::newRow("a file name") << QStringList{"notes.txt"} << QByteArray("C")
                                     << QByteArray(
                                            "vellimor: unexpected argument 'notes.txt'; Vellimor takes no file names. "
                                            "'vellimor --help' lists the options.\n");
        QTest::newRow("platform without a name") << QStringList{"-platform"} << QByteArray("C")
                                                 << QByteArray(
                                                        "vellimor: the option '-platform' needs a value; "
                                                        "'vellimor --help' lists the options.\n");
    }
    void aWrongCommandLineSaysSoInOneLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, line);
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        // Automatic mode is confirmed and on, so only the command-line error keeps tmp/stays from
        // being deleted.
        sandbox.WriteHive(ConfirmedAutomatic);
        sandbox.Tree().File("tmp/stays");
        WithoutDisplay(sandbox, language.constData());
        const ProgramRun run = Run(sandbox, arguments);
        QVERIFY(run.Finished);
        QCOMPARE(run.ExitCode, 1);  // as QCommandLineParser ends on an error
        QCOMPARE(run.Errors, line);
        QCOMPARE(run.Output, QByteArray());
        QVERIFY(InTemp(sandbox, "stays"));
    }

    // Qt's standard options, with no environment variable and no display.
    void platformOffscreenRunsTheAutomaticModeHeadless_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"};
        // The one-dash and two-dash forms of the platform option are both accepted, and -reverse,
        // another Qt option, must pass without an unknown-option error.
        QTest::newRow("--platform offscreen -reverse") << QStringList{"--platform", "offscreen", "-reverse"};
    }
    void platformOffscreenRunsTheAutomaticModeHeadless() {
        QFETCH(QStringList, arguments);
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.WriteHive(ConfirmedAutomatic);
        sandbox.Tree().File("tmp/a");
        sandbox.Tree().File("tmp/sub/b");
        WithoutDisplay(sandbox);
        const ProgramRun run = Run(sandbox, arguments);
        QVERIFY2(run.Finished, "the program did not end");
        QVERIFY2(run.ExitCode == 0, run.Errors.constData());
        QVERIFY(!InTemp(sandbox, "a") && !InTemp(sandbox, "sub"));
        // The temporary directory itself stays; only its contents go.
        QVERIFY(InTemp(sandbox, ""));
    }

    void withoutAnyDisplayItSaysSoInOneLine() {
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        // Unlike WithoutDisplay, the language variables are left alone, since only the line count
        // and the hint are checked.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            sandbox.SetEnvironment(name, std::nullopt);
        const ProgramRun run = Run(sandbox);
        QVERIFY(run.Finished);
        QCOMPARE(run.ExitCode, 1);
        // The single line names the offscreen platform as the way to run without a display.
        QCOMPARE(run.Errors.count('\n'), 1);
        QVERIFY(run.Errors.contains("QT_QPA_PLATFORM=offscreen"));

        sandbox.SetEnvironment("DISPLAY", ":97");  // names a display that is not there
        // A display that is named but cannot be reached must end the same way: exit code 1 and the
        // same single line.
        const ProgramRun unreachable = Run(sandbox);
        QCOMPARE(unreachable.ExitCode, 1);
        QCOMPARE(unreachable.Errors.count('\n'), 1);
        QVERIFY(unreachable.Errors.contains("QT_QPA_PLATFORM=offscreen"));
    }
};

// QTEST_GUILESS_MAIN is enough, since the program runs in its own process.
QTEST_GUILESS_MAIN(ProgramTest)
#include "Program_test.moc"
