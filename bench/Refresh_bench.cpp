// Times a refresh of the main window over 1,000,000 files (the walk plus
// filling the list, offscreen) against `find DIR -type f -printf '%s %p\n'`,
// the time from the end of the walk to the first paint, the memory the list
// costs per path (paths, sizes and, after a clearing that kept every file,
// the reasons), and the longest time the window's thread went without
// handling its events during a refresh (a zero-interval timer's longest gap).
#include <QElapsedTimer>
#include <QListView>

#include <algorithm>
#include <cstdio>

#include "Benchtree.h"
#include "Eventgap.h"
#include "Offscreenwindow.h"
#include "mainwindow/Filelistmodel.h"
#include "mainwindow/Tformmain.h"
#include "ui_Tformmain.h"

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const std::string work = bench::WorkDirectory("refresh");
    const std::string tree = work + "/tree";
    bench::BuildTree(tree, 1000000, 20000);

    bench::OffscreenWindow offscreen(argc, argv, tree, work + "/config");
    TFormMain& window = offscreen.Window;
    QListView* view = window.Components().lb1;

    const std::string find = "find '" + tree + "' -type f -printf '%s %p\\n' >/dev/null";
    std::vector<double> ours, reference, toPaint, longestGaps, idleGaps;
    bench::EventGap gap;
    window.RefreshFileList();  // warm the cache
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        window.RefreshFileList();
        const qint64 listed = timer.nsecsElapsed();
        view->viewport()->repaint();
        const qint64 painted = timer.nsecsElapsed();
        ours.push_back(listed / 1e9);
        toPaint.push_back((painted - listed) / 1e9);
        reference.push_back(bench::Seconds([&] { bench::RunShell(find); }));
        // The gaps in a refresh of their own: the ticker keeps the window's
        // thread busy all along, which a window waiting for its user is not,
        // and it would slow the work it watches.
        gap.Start();
        window.RefreshFileList();
        gap.Stop();
        longestGaps.push_back(gap.Longest());
        gap.MeasureIdle(listed / 1000000);
        idleGaps.push_back(gap.Longest());
    }
    auto* model = static_cast<FileListModel*>(view->model());
    const double perPath = static_cast<double>(model->MemoryUsed()) / window.FileCount;
    // As after a clearing that kept every file: most held by programs that
    // hold a thousand each, the others undecided.
    KeptFiles kept;
    const PathList& listed = model->Paths();
    for (const PathList::Entry entry : listed) {
        const std::size_t i = entry.Index();
        kept.Add(entry.Identity(), i % 3 ? platform::KeptFile{platform::KeptReason::InUse, 1000 + int(i / 1000)}
                                         : platform::KeptFile{platform::KeptReason::Undecided, 0});
    }
    kept.Finish();
    PathList paths = listed;
    SizeList sizes = model->Sizes();
    KeptRows rows;
    const double findKept = bench::Seconds([&] { rows = KeptRows(listed, kept); });
    const double setKept =
        bench::Seconds([&] { model->SetPaths(std::move(paths), std::move(sizes), std::move(rows)); });
    std::size_t marked = 0;
    for (const PathList::Entry entry : model->Paths())
        marked += model->Kept(entry.Index()).Reason != platform::KeptReason::None;
    // The copy above holds its paths without the listing's spare room: the
    // reasons are counted beside the list as the listing left it.
    const std::size_t reasonBytes =
        model->MemoryUsed() - model->Paths().MemoryUsed() - model->Sizes().capacity() * sizeof(std::int64_t);
    const double perKeptPath = perPath + static_cast<double>(reasonBytes) / window.FileCount;
    bench::RunShell("rm -rf '" + work + "'");

    const double a = bench::Median(ours), b = bench::Median(reference);
    std::printf("files listed: %d\n", window.FileCount);
    std::printf("RefreshFileList: %.3f s (median of %d)\n", a, rounds);
    std::printf("find -type f -printf: %.3f s (median of %d)\n", b, rounds);
    std::printf("ratio refresh/find: %.2f (target at most 1.2)\n", a / b);
    std::printf("end of walk to first paint: %.1f ms (target at most 100 ms)\n", bench::Median(toPaint) * 1000);
    std::printf(
        "longest gap between event-loop ticks during a refresh: %.0f ms (target at most 50 ms); "
        "the idle loop's for as long: %.0f ms (medians)\n",
        bench::Median(longestGaps), bench::Median(idleGaps));
    std::printf("list memory per path: %.1f bytes (target at most 50)\n", perPath);
    std::printf("list memory per path, every file kept: %.1f bytes (target at most 50); %zu rows marked\n", perKeptPath,
                marked);
    std::printf("finding the reasons of every file (off the window's thread): %.0f ms; filling the list: %.0f ms\n",
                findKept * 1000, setKept * 1000);
    return window.FileCount == 1000000 ? 0 : 1;
}
