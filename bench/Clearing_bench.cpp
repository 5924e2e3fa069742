// Times the clearing of 200,000 listed files in 20,000 directories (the
// in-use scan, the files, the emptied directories deepest first, the totals,
// the relisting) against `rm -rf` on an identical tree, and prints the ratio of
// the medians. It drives the clearing engine the main window calls, without a
// window.
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

#include "Benchtree.h"
#include "filesystem/Clearingengine.h"
#include "filesystem/Tfunctions.h"
#include "platform/deletion/Filedeleter.h"
#include "mainwindow/Programidentity.h"
#include "settings/Tregistrywrapper.h"

namespace {

// Where a clearing's time goes.
struct Phases {
    double Files = 0, Directories = 0, Totals = 0, Relisting = 0;
    double Sum() const { return Files + Directories + Totals + Relisting; }
};

// The clearing exactly as the main window runs it after its listing.
Phases Clear(const std::string& tree, const std::string& config, bool& complete) {
    // Points the settings location at the bench's own directory before the store is made, on every
    // round, so that the totals written in the Totals phase land under the work directory.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config));
    const TFunctions functions(nullptr);
    ClearingEngine engine(functions);
    TRegistryWrapper registry(nullptr);
    registry.SetKeyPath(RegistryKeyPath);
    const std::string root = tree + "/";
    engine.OpenDirectory(root);
    PathList files;
    SizeList sizes;
    // The listing happens before any timer starts, so only the clearing and the relisting are
    // measured.
    engine.ListFiles(root, files, sizes);
    const std::size_t listed = files.Count();
    qint32 deleted = 0, removed = 0;
    std::size_t left = 0;
    Phases phases;
    // One clearing spans two phases: it deletes the files in the first, then removes the emptied
    // directories and is ended in the second.
    ClearingEngine::Clearing clearing = engine.BeginClearing();
    phases.Files = bench::Seconds([&] {
        const auto outcomes = clearing.DeleteFiles(files);  // the in-use scan included
        deleted = static_cast<qint32>(std::count_if(outcomes.begin(), outcomes.end(), [](const auto& outcome) {
            return outcome.Result == platform::FileOutcome::Removed;
        }));
    });
    phases.Directories = bench::Seconds([&] {
        removed = clearing.RemoveEmptyDirectories({root});
        clearing.End();
    });
    phases.Totals = bench::Seconds([&] { ClearingEngine::AddToTotals(registry, deleted, removed); });
    phases.Relisting = bench::Seconds([&] {
        engine.OpenDirectory(root);
        PathList after;
        SizeList afterSizes;
        engine.ListFiles(root, after, afterSizes);
        left = after.Count();
    });
    // BuildTree(…, 200000, 20000) makes 2000 group directories and 18000 nested ones, because
    // every tenth directory index reuses its group. That gives exactly 20000 directories to
    // remove, and any other count marks the round incomplete.
    complete = listed == 200000 && left == 0 && deleted == 200000 && removed == 20000;
    return phases;
}

}  // namespace

int main(int argc, char** argv) {
    // The first argument sets the number of rounds, three by default.
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    // Made before the application object, so an unusable TMPDIR stops the bench before anything is
    // built.
    const std::string work = bench::WorkDirectory("clearing");
    QCoreApplication application(argc, argv);
    std::vector<double> ours, reference, files, directories, totals, relisting;
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        // The same names serve every round, because by a round's end the clearing has emptied one
        // tree and rm -rf has removed the other.
        const std::string mine = work + "/ours", theirs = work + "/rm";
        bench::BuildTree(mine, 200000, 20000);
        bench::BuildTree(theirs, 200000, 20000);
        sync();  // both start with nothing left to write back
        const auto runReference = [&] {
            reference.push_back(bench::Seconds([&] { bench::RunShell("rm -rf '" + theirs + "'"); }));
        };
        // Odd rounds run rm -rf before the clearing and even rounds after it, so that neither
        // always goes first on the freshly synced disk.
        if (round % 2) runReference();
        bool cleared = false;
        const Phases phases = Clear(mine, work + "/config", cleared);
        ours.push_back(phases.Sum());
        files.push_back(phases.Files);
        directories.push_back(phases.Directories);
        totals.push_back(phases.Totals);
        relisting.push_back(phases.Relisting);
        complete = complete && cleared;
        if (round % 2 == 0) runReference();
        std::printf(
            "round %d: clearing %.3f s (files %.3f, directories %.3f, totals %.3f, relisting %.3f), rm -rf %.3f s, "
            "ratio %.2f\n",
            round + 1, ours.back(), files.back(), directories.back(), totals.back(), relisting.back(), reference.back(),
            ours.back() / reference.back());
        // Each round's line shows as soon as it finishes, even when the output is piped.
        std::fflush(stdout);
    }
    bench::RunShell("rm -rf '" + work + "'");
    // Median sorts a copy and takes the middle element: with three rounds, the second smallest.
    const double a = bench::Median(ours), b = bench::Median(reference);
    std::printf("clearing (in-use scan, files, emptied directories, totals, relisting): %.3f s (median of %d)\n", a,
                rounds);
    std::printf(
        "  of which in-use scan and files %.3f s, emptied directories %.3f s, totals %.3f s, relisting %.3f s "
        "(medians)\n",
        bench::Median(files), bench::Median(directories), bench::Median(totals), bench::Median(relisting));
    std::printf("rm -rf: %.3f s (median of %d)\n", b, rounds);
    // The target is a ratio of medians, so it passes when the clearing takes at most 0.6 of rm
    // -rf's time. The exit status reflects only completeness, not this target.
    std::printf("ratio clearing/rm -rf: %.2f (target at most 0.6)%s\n", a / b, complete ? "" : "  INCOMPLETE CLEARING");
    return complete ? 0 : 1;
}
