// The Debian package that `cpack -G DEB` builds from the build directory: its
// name, its files under /usr, its fields, lintian's verdict and the AppStream
// validator's on the description it gives software centres.
#include <QtTest>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A build with the sanitizers has their flags instead of Debian's: no package is made from it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#else
// Consulted only by the lintian hardening test, which skips itself for a sanitized build.
constexpr bool SanitizedBuild = false;
#endif

// ExitCode stays -1 when the program did not finish in time or did not exit normally.
struct Run {
    int ExitCode = -1;
    QString Output;  // standard output and error
};

Run RunProgram(const QString& program, const QStringList& arguments, const QString& directory = QString()) {
    QProcess process;
    // Merged channels put standard error into Output too, so a failing check prints all of a
    // tool's messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // An empty directory leaves the working directory inherited from the test.
    if (!directory.isEmpty()) process.setWorkingDirectory(directory);
    process.start(program, arguments);
    // Waits at most 300000 ms, five minutes; if the program could not start or did not finish, the
    // default Run comes back with ExitCode -1 and empty Output.
    if (!process.waitForFinished(300000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

// The tools this test needs, or the reason it cannot run.
QString MissingTool() {
    // Each tool is looked up on PATH in turn, and the message names only the first one missing.
    for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian", "appstreamcli"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral(
                       "%1 is missing: tools/build.sh installs it (packages dpkg-dev, lintian and appstream)")
                .arg(QString::fromLatin1(tool));
    }
    // An empty string means every tool was found and the tests can run.
    return QString();
}

}  // namespace

class DebianpackageTest : public QObject {
    Q_OBJECT

private:
    // One temporary directory for the package and its unpacked copy, shared by every test function
    // and removed with the test object.
    QTemporaryDir Output;
    // Set by initTestCase; a QSKIP there skips the whole test case, so no test uses it empty.
    QString Package;

private slots:
    // One package for all the tests below; building it takes a while.
    void initTestCase() {
        const QString missing = MissingTool();
        if (!missing.isEmpty()) QSKIP(qPrintable(missing));
        QVERIFY(Output.isValid());
        // cpack reads the configuration from the build directory and writes the package into the
        // temporary directory, which is also its working directory.
        const Run run =
            RunProgram(QStandardPaths::findExecutable(QStringLiteral("cpack")),
                       {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                        QStringLiteral(VELLIMOR_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), Output.path()},
                       Output.path());
        QVERIFY2(run.ExitCode == 0, qPrintable(run.Output));
        // The file name carries the package name, version and architecture that the field test
        // checks separately.
        Package = Output.filePath(QStringLiteral("vellimor_1.0-1_amd64.deb"));
        QVERIFY2(QFileInfo(Package).isFile(), qPrintable(run.Output));
    }

    void holdsTheProgramItsEntryIconManualAndDocumentationUnderUsr() {
        // `--contents` lists the archive like `tar -tv`, one entry per line with the path as the
        // last field.
        const Run run = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), Package});
        QCOMPARE(run.ExitCode, 0);
        QStringList files;
        for (const QString& line : run.Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The text after the last space on the line is taken as the entry's path.
            const QString path = line.section(QLatin1Char(' '), -1);
            // Directory entries end in '/', so dropping them leaves only files for the comparison.
            if (!path.endsWith(QLatin1Char('/'))) files << path;
        }
        // Sorting makes the comparison independent of the order of the archive entries.
        files.sort();
        // The list must match exactly: a missing or an extra file fails the test.
        QCOMPARE(files, (QStringList{
                            "./usr/bin/vellimor",
                            "./usr/lib/systemd/user/vellimor-clear.service",
                            "./usr/lib/systemd/user/vellimor-clear.timer",
                            "./usr/share/applications/org.example.Vellimor.desktop",
                            "./usr/share/doc/vellimor/README.md",
                            "./usr/share/doc/vellimor/changelog.Debian.gz",
                            "./usr/share/doc/vellimor/copyright",
                            "./usr/share/doc/vellimor/docs/screenshots/configuration-about.png",
                            "./usr/share/doc/vellimor/docs/screenshots/configuration-settings.png",
                            "./usr/share/doc/vellimor/docs/screenshots/kept-file-tooltip-de.png",
                            "./usr/share/doc/vellimor/docs/screenshots/kept-file-tooltip.png",
                            "./usr/share/doc/vellimor/docs/screenshots/main-window.png",
                            "./usr/share/doc/vellimor/docs/screenshots/setup-dialog.png",
                            "./usr/share/icons/hicolor/scalable/apps/vellimor.svg",
                            "./usr/share/man/man1/vellimor.1.gz",
                            "./usr/share/metainfo/org.example.Vellimor.metainfo.xml",
                        }));
    }

    void fieldsNameItAndItsDependenciesComeFromTheProgram_data() {
        QTest::addColumn<QString>("field");
        // The pattern is anchored, so it has to match the whole field and not just part of it.
        QTest::addColumn<QString>("expected");  // a regular expression over the whole field
        QTest::newRow("Package") << "Package"
                                 << "vellimor";
        QTest::newRow("Version") << "Version"
                                 << "1\\.0-1";
        QTest::newRow("Architecture") << "Architecture"
                                      << "amd64";
        QTest::newRow("Section") << "Section"
                                 << "utils";
        // The Qt widgets library with a version bound has to come first, with the C++ runtime
        // library somewhere after it.
        QTest::newRow("Depends") << "Depends"
                                 << ".*libqt6widgets6 \\(>= [0-9.]+\\).*libstdc\\+\\+6.*";
        // A short description, then a long one over several lines.
        QTest::newRow("Description") << "Description"
                                     << "lists and clears the files of the temporary directory\\n"
                                        "( [^\\n]+\\n){3,} [^\\n]+";
        QTest::newRow("Maintainer") << "Maintainer"
                                    << "[^<]+ <[^@>]+@[^>]+>";
        QTest::newRow("Homepage") << "Homepage"
                                  << "https://[^ ]+";
        // Without it a Wayland session runs the program through XWayland.
        QTest::newRow("Recommends") << "Recommends"
                                    << "qt6-wayland";
    }
    void fieldsNameItAndItsDependenciesComeFromTheProgram() {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // `--field` prints only the value of the named field from the package's control data.
        const Run run = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), Package, field});
        QCOMPARE(run.ExitCode, 0);
        // Trimming drops the final newline, so the last line of a multi-line field matches
        // `[^\n]+` without one.
        const QString value = run.Output.trimmed();
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(expected),
                                    QRegularExpression::DotMatchesEverythingOption)
                     .match(value)
                     .hasMatch(),
                 qPrintable(value));
    }

    // Debian's build flags (bind now, fortified functions, ...) and its way of
    // stripping: even the informational and pedantic tags name none of them.
    void lintianFindsTheProgramHardenedAndStripped() {
        if (SanitizedBuild) QSKIP("built with the sanitizers, whose flags replace Debian's build flags");
        // `-I`, `-E` and `--pedantic` add informational, experimental and pedantic tags to the
        // report, so even minor hardening or stripping notes are listed.
        const Run run = RunProgram(QStandardPaths::findExecutable(QStringLiteral("lintian")),
                                   {QStringLiteral("-I"), QStringLiteral("-E"), QStringLiteral("--pedantic"), Package});
        // Only requires that lintian finished and exited normally; its exit code reflects other
        // tags, and this test looks only at the ones named below.
        QVERIFY2(run.ExitCode >= 0, qPrintable(run.Output));
        // A line starting with a tag letter, the package name and one of the hardening, section,
        // stripping or homepage tags fails the test.
        QVERIFY2(
            !QRegularExpression(QStringLiteral("^[EWIPX]: vellimor[^ ]*: (hardening-[^ ]+|binary-has-unneeded-section|"
                                               "unstripped-binary-or-object|no-homepage-field)"),
                                QRegularExpression::MultilineOption)
                 .match(run.Output)
                 .hasMatch(),
            qPrintable(run.Output));
    }

    // What software centres read passes the AppStream validator, as the package installs it.
    void metainfoPassesTheAppstreamValidator() {
        // Unpacked into the shared temporary directory, so the metainfo file is validated as it is
        // installed.
        const QString unpacked = Output.filePath(QStringLiteral("unpacked"));
        const Run extract = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), Package, unpacked});
        QVERIFY2(extract.ExitCode == 0, qPrintable(extract.Output));
        // `--no-net` keeps the validator from checking URLs over the network.
        const Run run =
            RunProgram(QStandardPaths::findExecutable(QStringLiteral("appstreamcli")),
                       {QStringLiteral("validate"), QStringLiteral("--no-net"),
                        unpacked + QStringLiteral("/usr/share/metainfo/org.example.Vellimor.metainfo.xml")});
        QVERIFY2(run.ExitCode == 0, qPrintable(run.Output));
        // The output is also checked for error lines, in case any show up even though the exit
        // code was 0.
        QVERIFY2(!run.Output.contains(QLatin1String("E: ")), qPrintable(run.Output));
        // The units' command is found wherever systemd looks for programs, /usr/bin included.
        QFile service(unpacked + QStringLiteral("/usr/lib/systemd/user/vellimor-clear.service"));
        QVERIFY(service.open(QIODevice::ReadOnly));
        // The newline on each side means ExecStart has to be a whole line of its own, with the
        // bare program name and the offscreen platform.
        QVERIFY(service.readAll().contains("\nExecStart=vellimor -platform offscreen\n"));
    }

    void lintianReportsNoErrors() {
        // With `--fail-on error`, only error tags make lintian's exit code nonzero.
        const Run run = RunProgram(QStandardPaths::findExecutable(QStringLiteral("lintian")),
                                   {QStringLiteral("--fail-on"), QStringLiteral("error"), Package});
        QVERIFY2(run.ExitCode == 0, qPrintable(run.Output));
        QVERIFY2(!QRegularExpression(QStringLiteral("^E: "), QRegularExpression::MultilineOption)
                      .match(run.Output)
                      .hasMatch(),
                 qPrintable(run.Output));
    }
};

// No window is shown here, so the test runs with a core application and no GUI.
QTEST_GUILESS_MAIN(DebianpackageTest)
#include "Debianpackage_test.moc"
