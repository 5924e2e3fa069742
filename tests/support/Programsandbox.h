#pragma once

#include "support/Fixture.h"
#include "support/Hivefixture.h"
#include "support/Programprocess.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A sanitized build runs the program slower: it gets more time.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif

// How long a run may take: the program's own countdown of 5 seconds plus the
// work, with a wide margin for a loaded machine. It only stops a hang; two
// runs fit in the time CTest gives a test program.
constexpr int ProgramTimeoutMs = SanitizedBuild ? 240000 : 120000;

// Hive values of a user who accepted the agreement and switched automatic mode on.
constexpr const char* ConfirmedAutomatic = "\"DisclaimerConfirmed\"=dword:00000001\n\"AutoClear\"=dword:00000001\n";

// Whether a headless run's output is its one summary line of a clearing
// ("Deleted: 3 files, 1 directories", or in German) followed by exactly
// `keptLines`, the lines that say why files stayed ("2 files kept: …").
bool IsOnlyTheClearingSummary(const QByteArray& output, const QByteArray& keptLines = {});
// The same, with any number of lines saying why files stayed, whatever their counts.
bool IsTheClearingSummaryWithKeptLines(const QByteArray& output);

struct ProgramRun {
    bool Finished = false;
    int ExitCode = -1;
    QByteArray Output;  // standard output, and standard error unless kept apart
    QByteArray Errors;  // standard error, when kept apart (ChildSetup::ErrorsApart)
};

class ProgramSandbox;

// After a run stopped in the middle of clearing `files` files in
// `directories` directories: empty when some were left and the stored totals
// count exactly those that went; otherwise what differs.
std::string StoppedClearingProblem(const ProgramSandbox& sandbox, int files, int directories);

// A place of its own for runs of the built program: its temporary directory
// (tmp/), its settings (config/), its runtime directory (runtime/) and,
// beside the temporary directory but not below it, a directory the program
// must never touch (outside/).
class ProgramSandbox {
public:
    // `program` is the built program (VELLIMOR_BINARY).
    explicit ProgramSandbox(std::string program);

    const FixtureTree& Tree() const { return Files; }
    std::string Temp() const { return Files.Path("tmp/"); }
    std::string Outside() const { return Files.Path("outside/"); }
    std::string SettingsDirectory() const { return Files.Path("config/vellimor/"); }
    std::string HivePath() const { return SettingsDirectory() + "user.reg"; }

    // The hive with the program's key and these value lines.
    void WriteHive(const std::string& values) const;
    QByteArray Hive() const;

    // Changes one variable of the environment the program gets; no value unsets it.
    void SetEnvironment(const std::string& name, std::optional<std::string> value);

    // The program started with the sandbox's environment, offscreen.
    std::unique_ptr<ProgramProcess> Start(const ChildSetup& setup = {});
    ProgramRun Run(const ChildSetup& setup = {});

private:
    std::string ProgramPath;
    FixtureTree Files;
    std::vector<std::pair<std::string, std::optional<std::string>>> ChangedVariables;
    int RunCount = 0;
};
