// Times the clearing of 200,000 listed files in 20,000 directories (the
// in-use scan, the files, the emptied directories deepest first, the totals,
// the relisting) against `rm -rf` on an identical tree, and prints the ratio of
// the medians. It drives the clearing engine the main window calls, without a
// window.
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

#include "Benchtree.h"
#include "filesystem/Tfunctions.h"
#include "mainwindow/Clearingengine.h"
#include "mainwindow/Programidentity.h"
#include "settings/Tregistrywrapper.h"

namespace {

// The clearing exactly as the main window runs it after its listing.
double Clear(const std::string& tree, const std::string& config, bool& complete) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config));
    const TFunctions functions(nullptr);
    ClearingEngine engine(functions);
    TRegistryWrapper registry(nullptr);
    registry.SetKeyPath(RegistryKeyPath);
    const std::string root = tree + "/";
    engine.OpenDirectory(root);
    PathList files;
    SizeList sizes;
    engine.ListFiles(root, files, sizes);
    const std::size_t listed = files.Count();
    qint32 deleted = 0, removed = 0;
    std::size_t left = 0;
    const double seconds = bench::Seconds([&] {
        std::vector<std::string> paths;
        paths.reserve(files.Count());
        for (std::size_t i = 0; i < files.Count(); ++i) paths.push_back(files[i]);
        const std::vector<bool> gone = engine.DeleteFiles(paths);
        deleted = static_cast<qint32>(std::count(gone.begin(), gone.end(), true));
        removed = engine.RemoveEmptyDirectories({root});
        engine.EndClearing();
        ClearingEngine::AddToTotals(registry, deleted, removed);
        engine.OpenDirectory(root);
        PathList after;
        SizeList afterSizes;
        engine.ListFiles(root, after, afterSizes);
        left = after.Count();
    });
    complete = listed == 200000 && left == 0 && deleted == 200000 && removed == 20000;
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string work = bench::WorkDirectory("clearing");
    QCoreApplication application(argc, argv);
    std::vector<double> ours, reference;
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        const std::string mine = work + "/ours", theirs = work + "/rm";
        bench::BuildTree(mine, 200000, 20000);
        bench::BuildTree(theirs, 200000, 20000);
        sync();  // both start with nothing left to write back
        const auto runReference = [&] {
            reference.push_back(bench::Seconds([&] { bench::RunShell("rm -rf '" + theirs + "'"); }));
        };
        if (round % 2) runReference();
        bool cleared = false;
        ours.push_back(Clear(mine, work + "/config", cleared));
        complete = complete && cleared;
        if (round % 2 == 0) runReference();
        std::printf("round %d: clearing %.3f s, rm -rf %.3f s, ratio %.2f\n", round + 1, ours.back(), reference.back(),
                    ours.back() / reference.back());
        std::fflush(stdout);
    }
    bench::RunShell("rm -rf '" + work + "'");
    const double a = bench::Median(ours), b = bench::Median(reference);
    std::printf("clearing (in-use scan, files, emptied directories, totals, relisting): %.3f s (median of %d)\n", a,
                rounds);
    std::printf("rm -rf: %.3f s (median of %d)\n", b, rounds);
    std::printf("ratio clearing/rm -rf: %.2f (target at most 1.0)%s\n", a / b, complete ? "" : "  INCOMPLETE CLEARING");
    return complete ? 0 : 1;
}
