/*
 * Runs the built program in a private directory tree and reads back what it left there. The
 * constructor makes the tree, and WriteHive and SetEnvironment prepare a run. Start and Run launch
 * the program with the test's environment, with the sandbox's places put into it. The checks
 * afterwards read the program's output, or its hive and the temporary directory.
 */
#include "support/Programsandbox.h"

#include "support/Hivefixture.h"
#include "support/Treelisting.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

// The process's own variables, copied so that the program inherits whatever the test itself runs
// with.
extern char** environ;

namespace {

// The test's own environment with the sandbox's places in it. The runtime
// directory lies outside the temporary directory, where Qt would otherwise
// make one.
std::vector<std::string> Environment(const FixtureTree& tree,
                                     const std::vector<std::pair<std::string, std::optional<std::string>>>& changed) {
    std::vector<std::pair<std::string, std::optional<std::string>>> replaced = {
        {"TMPDIR", tree.Path("tmp")},
        {"XDG_CONFIG_HOME", tree.Path("config")},
        {"XDG_RUNTIME_DIR", tree.Path("runtime")},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
    // Changes made with SetEnvironment come after the fixed four, so a test can override even
    // QT_QPA_PLATFORM.
    replaced.insert(replaced.end(), changed.begin(), changed.end());
    const auto isReplaced = [&](const std::string& name) {
        return std::any_of(replaced.begin(), replaced.end(), [&](const auto& pair) { return pair.first == name; });
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Drops every inherited variable that any change names, including one that is being unset.
        if (!isReplaced(text.substr(0, text.find('=')))) environment.push_back(text);
    }
    // The last change of each name wins.
    for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
        // Walking backwards, an entry counts only if no later entry has its name. For example,
        // {LANG=de, LANG unset} leaves LANG unset, and {LANG unset, LANG=de} gives LANG=de.
        const bool seen = std::any_of(replaced.rbegin(), it, [&](const auto& p) { return p.first == it->first; });
        if (!seen && it->second) environment.push_back(it->first + "=" + *it->second);
    }
    return environment;
}

}  // namespace

ProgramSandbox::ProgramSandbox(std::string program) : ProgramPath(std::move(program)) {
    Files.Directory("tmp");
    Files.Directory("outside");
    Files.Directory("config/vellimor");
    Files.Directory("runtime");
    // Owner-only, as the XDG base directory rules ask of a runtime directory.
    chmod(Files.Path("runtime").c_str(), 0700);
}

void ProgramSandbox::WriteHive(const std::string& values) const {
    Files.File("config/vellimor/user.reg", HiveWith(QByteArray::fromStdString(values)).toStdString());
}

bool IsOnlyTheClearingSummary(const QByteArray& output, const QByteArray& keptLines) {
    // \A ties the summary to the very start of the output, so any line printed before it fails the
    // match.
    static const QRegularExpression summary(QStringLiteral(
        "\\A(Deleted: [0-9]+ files, [0-9]+ directories|Gelöscht: [0-9]+ Dateien, [0-9]+ Verzeichnisse)\n"));
    const auto match = summary.match(QString::fromUtf8(output));
    return match.hasMatch() && output.mid(match.capturedEnd(0)) == keptLines;
}

bool IsTheClearingSummaryWithKeptLines(const QByteArray& output) {
    static const QRegularExpression report(
        QStringLiteral("\\A(Deleted: [0-9]+ files, [0-9]+ directories|Gelöscht: [0-9]+ Dateien, [0-9]+ Verzeichnisse)\n"
                       "([0-9]+ (files? kept|Dateien nicht gelöscht|Datei nicht gelöscht): [^\n]+\n)*\\z"));
    return report.match(QString::fromUtf8(output)).hasMatch();
}

QByteArray ProgramSandbox::Hive() const {
    QFile file(QFile::decodeName(QByteArray::fromStdString(HivePath())));
    // A hive that is missing or unreadable reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ProgramSandbox::SetEnvironment(const std::string& name, std::optional<std::string> value) {
    ChangedVariables.emplace_back(name, std::move(value));
}

std::unique_ptr<ProgramProcess> ProgramSandbox::Start(const ChildSetup& setup) {
    // Each run gets its own output path (output-1, output-2, …), so a later run does not overwrite
    // an earlier one's output.
    const std::string output = Files.Path("output-" + std::to_string(++RunCount));
    return std::make_unique<ProgramProcess>(ProgramPath, Environment(Files, ChangedVariables), output, setup);
}

ProgramRun ProgramSandbox::Run(const ChildSetup& setup) {
    const auto process = Start(setup);
    ProgramRun run;
    run.Finished = process->WaitFinished(ProgramTimeoutMs);
    // Stops a program that is still running after the timeout before its exit code and output are
    // read.
    process->Kill();
    run.ExitCode = process->ExitCode();
    run.Output = process->Output();
    run.Errors = process->Errors();
    return run;
}

std::string StoppedClearingProblem(const ProgramSandbox& sandbox, int files, int directories) {
    const int filesLeft = CountBelow(sandbox.Temp(), QDir::Files);
    const int directoriesLeft = CountBelow(sandbox.Temp(), QDir::Dirs);
    // With nothing left, the whole clearing ran, so there is nothing to compare.
    if (filesLeft == 0) return "the clearing was not stopped";
    const QByteArray hive = sandbox.Hive();
    const std::optional<qint32> deletedFiles = HiveInteger(hive, "DeletedFiles");
    const std::optional<qint32> deletedDirectories = HiveInteger(hive, "DeletedDirectories");
    // An empty optional never equals an int, so a missing total is reported. For example, with
    // files 10 and 4 left, DeletedFiles must read 6.
    if (deletedFiles == files - filesLeft && deletedDirectories == directories - directoriesLeft) return {};
    return "went: " + std::to_string(files - filesLeft) + " files, " + std::to_string(directories - directoriesLeft)
           + " directories; recorded: " + (deletedFiles ? std::to_string(*deletedFiles) : "none") + " files, "
           + (deletedDirectories ? std::to_string(*deletedDirectories) : "none") + " directories";
}
