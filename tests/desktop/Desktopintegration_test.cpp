// What a desktop needs to offer the program: the menu entry, the icon, and an
// installation that puts them where desktops look.
#include <QtTest>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// The source tree's root, fixed when the test is built. Every file checked here is read from the
// checkout, not from an installed copy, so the install test below can compare installed bytes with
// these originals.
const QString SourceDirectory = QStringLiteral(VELLIMOR_SOURCE_DIR);
const QString DesktopEntryFile = SourceDirectory + QStringLiteral("/desktop/org.example.Vellimor.desktop");
const QString MetainfoFile = SourceDirectory + QStringLiteral("/desktop/org.example.Vellimor.metainfo.xml");
const QString IconFile = SourceDirectory + QStringLiteral("/desktop/vellimor.svg");

// A file that cannot be opened yields an empty array rather than an error, so a missing file shows
// up as a failed comparison further on.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The entry's keys and values, "Comment[de]" spelled as it stands.
QMap<QString, QString> EntryValues() {
    QMap<QString, QString> values;
    const QStringList lines = QString::fromUtf8(Bytes(DesktopEntryFile)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Splits at the first '=', so a value that itself holds '=' keeps it whole, e.g.
        // "Exec=vellimor" gives key "Exec" and value "vellimor". The group header, blank lines,
        // lines starting with '=' and lines starting with '#' are all skipped. A key given twice
        // keeps its last value, because insert replaces.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !line.startsWith(QLatin1Char('#'))) values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

// ExitCode stays -1 when the program ran out of time or did not exit normally, so any comparison
// with 0 fails in both cases.
struct Run {
    int ExitCode = -1;
    QString Output;
};

Run RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Merged channels put the error stream into Output too, so anything the program prints on
    // either stream counts as output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // After two minutes without an end, the default Run comes back: exit code -1 and no output.
    if (!process.waitForFinished(120000)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAll())};
}

}  // namespace

class DesktopintegrationTest : public QObject {
    Q_OBJECT

private slots:
    // Both a zero exit code and empty output are required, so a mere remark from the validator
    // fails the test just as an error would.
    void entryPassesTheValidatorWithoutRemarks() {
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // A missing validator is a failure, not a skip, so a machine without it cannot pass
        // unnoticed.
        if (validator.isEmpty())
            QFAIL("desktop-file-validate is missing: install desktop-file-utils (tools/build.sh does)");
        const Run run = RunProgram(validator, {DesktopEntryFile});
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Output, QString());
    }

    void entryStartsTheProgramWithItsIconInBothLanguages() {
        const QMap<QString, QString> entry = EntryValues();
        // Checked on the raw bytes because EntryValues drops the group header. The header must be
        // the very first line.
        QVERIFY(Bytes(DesktopEntryFile).startsWith("[Desktop Entry]\n"));
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("Vellimor"));
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("vellimor"));
        // The icon is named by theme name, without directory or extension: "vellimor.svg" gives
        // "vellimor".
        QCOMPARE(entry.value(QStringLiteral("Icon")), QFileInfo(IconFile).completeBaseName());
        // The built binary's file name must equal Exec, so the entry starts exactly what the
        // install puts into bin.
        QCOMPARE(QFileInfo(QStringLiteral(VELLIMOR_BINARY)).fileName(), entry.value(QStringLiteral("Exec")));
        QVERIFY(!entry.value(QStringLiteral("Comment")).isEmpty());
        QVERIFY(!entry.value(QStringLiteral("Comment[de]")).isEmpty());
        // The two comments must differ, so an English text copied into the German key does not
        // pass.
        QVERIFY(entry.value(QStringLiteral("Comment")) != entry.value(QStringLiteral("Comment[de]")));
        // Categories is a ';'-separated list that may end in ';'. The empty last item this leaves
        // does not affect contains.
        QVERIFY(entry.value(QStringLiteral("Categories")).split(QLatin1Char(';')).contains(QStringLiteral("System")));
        // A dock matches the window to this entry by its class, "Vellimor", as well as by the entry's name.
        QCOMPARE(entry.value(QStringLiteral("StartupWMClass")), QStringLiteral("Vellimor"));
    }

    // Software centres find the program through its AppStream file, named
    // like the desktop entry it launches (the reverse-DNS application ID).
    void metainfoNamesTheEntryItLaunches() {
        QXmlStreamReader xml(Bytes(MetainfoFile));
        QString id;
        QString launchable;
        QStringList parts;
        while (!xml.atEnd()) {
            // Only start elements count. The name of every element, at any depth, goes into parts.
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            parts << xml.name().toString();
            // Only the first id is kept, so a later element named id cannot replace it.
            // readElementText moves the reader on to that element's end tag.
            if (xml.name() == QLatin1String("id") && id.isEmpty()) id = xml.readElementText();
            if (xml.name() == QLatin1String("launchable")) launchable = xml.readElementText();
        }
        // A parse error also ends the loop through atEnd. It is checked before the contents so the
        // real cause is reported, not a list of missing parts.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(id, QStringLiteral("org.example.Vellimor"));
        // The launchable must be the entry's file name with its extension, e.g.
        // "org.example.Vellimor.desktop".
        QCOMPARE(launchable, QFileInfo(DesktopEntryFile).fileName());
        // Each element only has to appear somewhere, at any depth. The element's name doubles as
        // the failure message, so it says which one is missing.
        for (const char* part : {"summary", "description", "screenshot", "content_rating", "project_license",
                                 "metadata_license", "release", "url"})
            QVERIFY2(parts.contains(QLatin1String(part)), part);
    }

    // The daily clearing: a timer that starts the headless run every day and
    // makes up a missed day; systemd's own check finds nothing to fault.
    void systemdUnitsClearDailyAndPassSystemdsCheck() {
        const QString service =
            QString::fromUtf8(Bytes(SourceDirectory + QStringLiteral("/packaging/systemd/vellimor-clear.service")));
        const QString timer =
            QString::fromUtf8(Bytes(SourceDirectory + QStringLiteral("/packaging/systemd/vellimor-clear.timer")));
        // Lines are compared whole, so a key written with blanks around '=' or with trailing
        // blanks does not count.
        const QStringList serviceLines = service.split(QLatin1Char('\n'));
        const QStringList timerLines = timer.split(QLatin1Char('\n'));
        QVERIFY(serviceLines.contains(QStringLiteral("Type=oneshot")));
        QVERIFY(serviceLines.contains(QStringLiteral("ExecStart=vellimor -platform offscreen")));
        for (const char* line : {"OnCalendar=daily", "Persistent=true", "WantedBy=timers.target"})
            QVERIFY2(timerLines.contains(QLatin1String(line)), line);

        // Unlike the validator, a missing systemd-analyze only skips the rest of the test; the
        // text checks above have already run.
        const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
        if (analyze.isEmpty()) QSKIP("systemd-analyze is missing (package systemd): the units are not verified");
        // The check wants the command to exist: here it is the built program,
        // quoted (and its percent signs doubled) for a checkout whose path holds blanks.
        QTemporaryDir units;
        QVERIFY(units.isValid());
        QFile copy(units.filePath(QStringLiteral("vellimor-clear.service")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        // systemd reads '%' in ExecStart as the start of a specifier, so a build path such as
        // "/b/50%/vellimor" is written as "/b/50%%/vellimor".
        const QString program = QStringLiteral(VELLIMOR_BINARY).replace(QLatin1Char('%'), QStringLiteral("%%"));
        // Only "ExecStart=vellimor " with its blank is replaced, so the arguments after it stay.
        // The copy leaves service itself unchanged.
        copy.write(QString(service)
                       .replace(QStringLiteral("ExecStart=vellimor "), QStringLiteral("ExecStart=\"%1\" ").arg(program))
                       .toUtf8());
        copy.close();
        QFile::copy(SourceDirectory + QStringLiteral("/packaging/systemd/vellimor-clear.timer"),
                    units.filePath(QStringLiteral("vellimor-clear.timer")));
        // Checked as the system manager reads units: a user manager would also load
        // every user unit of this machine, whose sockets need a runtime directory.
        QProcess process;
        // The units are named by "./" paths, so the working directory must be the temporary one
        // that holds both.
        process.setWorkingDirectory(units.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        // --man=no keeps verify from looking for the manual pages a unit names.
        process.start(analyze, {QStringLiteral("--man=no"), QStringLiteral("verify"),
                                QStringLiteral("./vellimor-clear.service"), QStringLiteral("./vellimor-clear.timer")});
        QVERIFY(process.waitForFinished(120000));
        const QByteArray output = process.readAll();
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output.constData());
        // A zero exit code alone is not enough. Any message naming either unit fails the test,
        // while messages about other units on the machine are let through.
        QVERIFY2(!output.contains("vellimor-clear"), output.constData());
    }

    // The same picture as the configure button's glyph: a white spanner on a blue rounded square.
    void iconIsAScalableSpannerOnBlue() {
        QXmlStreamReader svg(Bytes(IconFile));
        // The first start element must be the root svg element in the SVG namespace.
        QVERIFY(svg.readNextStartElement());
        QCOMPARE(svg.name(), QStringLiteral("svg"));
        QCOMPARE(svg.namespaceUri(), QStringLiteral("http://www.w3.org/2000/svg"));
        QCOMPARE(svg.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 16 16"));
        QStringList fills;
        // Collects the fill of every element that has one, in document order, at any depth.
        while (!svg.atEnd()) {
            if (svg.readNext() == QXmlStreamReader::StartElement
                && svg.attributes().hasAttribute(QStringLiteral("fill")))
                fills << svg.attributes().value(QStringLiteral("fill")).toString();
        }
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        // Exactly two fills, blue first and white after it. A third filled element or a swapped
        // order fails.
        QCOMPARE(fills, (QStringList{QStringLiteral("#1f5fbf"), QStringLiteral("#ffffff")}));
    }

    void installPutsTheProgramEntryIconAndDocumentationInPlace() {
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY2(!cmake.isEmpty(), "cmake is not on the PATH");
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        // Installs the build directory this test belongs to into a fresh temporary prefix, so
        // nothing reaches the system. The prefix is removed when the test ends.
        const Run run = RunProgram(cmake, {QStringLiteral("--install"), QStringLiteral(VELLIMOR_BUILD_DIR),
                                           QStringLiteral("--prefix"), prefix.path()});
        QVERIFY2(run.ExitCode == 0, qPrintable(run.Output));

        const QFileInfo program(prefix.filePath(QStringLiteral("bin/vellimor")));
        QVERIFY(program.isFile() && program.isExecutable());
        // Installed files must be byte-identical to their sources, so no install step may rewrite
        // them.
        QCOMPARE(Bytes(prefix.filePath(QStringLiteral("share/applications/org.example.Vellimor.desktop"))),
                 Bytes(DesktopEntryFile));
        QCOMPARE(Bytes(prefix.filePath(QStringLiteral("share/metainfo/org.example.Vellimor.metainfo.xml"))),
                 Bytes(MetainfoFile));
        // The units go to the user manager's directory, lib/systemd/user, each unchanged from
        // packaging/systemd.
        for (const char* unit : {"vellimor-clear.service", "vellimor-clear.timer"})
            QCOMPARE(Bytes(prefix.filePath(QStringLiteral("lib/systemd/user/") + QLatin1String(unit))),
                     Bytes(SourceDirectory + QStringLiteral("/packaging/systemd/") + QLatin1String(unit)));
        // The scalable size of the hicolor theme is where the entry's Icon name is looked up.
        QCOMPARE(Bytes(prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/vellimor.svg"))),
                 Bytes(IconFile));
        QCOMPARE(Bytes(prefix.filePath(QStringLiteral("share/doc/vellimor/README.md"))),
                 Bytes(SourceDirectory + QStringLiteral("/README.md")));
        // The README's pictures, where its links look for them.
        QVERIFY(QFileInfo(prefix.filePath(QStringLiteral("share/doc/vellimor/docs/screenshots/main-window.png"))).size()
                > 0);
    }
};

// No GUI application is created; none of these checks shows a window.
QTEST_GUILESS_MAIN(DesktopintegrationTest)
#include "Desktopintegration_test.moc"
