// Clears 200,000 listed files in 20,000 directories through the main window
// (offscreen), as a click on the clearing button does, and prints the longest
// time the window's thread went without handling its events meanwhile (a
// zero-interval timer's longest gap) against the same loop's longest gap while
// idle for as long, and the clearing's time against `rm -rf` on an identical
// tree.

#include <cstdio>

#include "Benchtree.h"
#include "Eventgap.h"
#include "Offscreenwindow.h"

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string work = bench::WorkDirectory("windowclearing");
    const std::string mine = work + "/ours", theirs = work + "/rm";
    bench::OffscreenWindow offscreen(argc, argv, mine, work + "/config");
    TFormMain& window = offscreen.Window;

    bench::EventGap gap;
    std::vector<double> ours, reference, longestGaps, idleGaps;
    bool complete = true;
    for (int round = 0; round < rounds; ++round) {
        bench::BuildTree(mine, 200000, 20000);
        bench::BuildTree(theirs, 200000, 20000);
        sync();  // both start with nothing left to write back
        window.RefreshFileList();
        complete = complete && window.FileCount == 200000;
        gap.Start();
        ours.push_back(bench::Seconds([&] { window.ClearListedFiles(); }));
        gap.Stop();
        longestGaps.push_back(gap.Longest());
        const int clearingOver = gap.Over(50);
        complete = complete && window.FileCount == 0;
        gap.MeasureIdle(static_cast<qint64>(ours.back() * 1000));
        idleGaps.push_back(gap.Longest());
        reference.push_back(bench::Seconds([&] { bench::RunShell("rm -rf '" + theirs + "'"); }));
        std::printf(
            "round %d: clearing %.3f s, longest gap %.0f ms (%d over 50 ms); idle loop's longest gap %.0f ms "
            "(%d over 50 ms); rm -rf %.3f s\n",
            round + 1, ours.back(), longestGaps.back(), clearingOver, idleGaps.back(), gap.Over(50), reference.back());
        std::fflush(stdout);
    }
    bench::RunShell("rm -rf '" + work + "'");
    const double a = bench::Median(ours), b = bench::Median(reference);
    std::printf("ClearListedFiles: %.3f s (median of %d)\n", a, rounds);
    std::printf("rm -rf: %.3f s (median of %d)\n", b, rounds);
    std::printf("ratio clearing/rm -rf: %.2f (target at most 0.6)\n", a / b);
    std::printf(
        "longest gap between event-loop ticks during a clearing: %.0f ms (target at most 50 ms); "
        "the idle loop's for as long: %.0f ms (medians)%s\n",
        bench::Median(longestGaps), bench::Median(idleGaps), complete ? "" : "  INCOMPLETE CLEARING");
    return complete ? 0 : 1;
}
