// The listing and the clearing run beside the window: it repaints and shows
// progress with a text that says what it does, ignores input and timers and
// disables its buttons meanwhile, and a close (or a termination signal) stops
// a clearing without losing count of what went.
#include "Mainwindowtesting.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QProgressBar>
#include <QSignalSpy>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "filesystem/Clearingengine.h"
#include "localisation/Programtexts.h"
#include "support/Programsandbox.h"
#include "support/Treelisting.h"

namespace {

// Slows each file's deletion by the window while it lives.
struct SlowDeletions {
    SlowDeletions(TFormMain& window, std::chrono::milliseconds each) : Window(window) {
        Window.Engine().SetBeforeEachFile([each] { std::this_thread::sleep_for(each); });
    }
    ~SlowDeletions() { Window.Engine().SetBeforeEachFile({}); }
    TFormMain& Window;
};

// Holds each phase of the work up for a while, so that the progress bar shows it.
struct SlowPhases {
    SlowPhases(TFormMain& window, std::chrono::milliseconds each) : Window(window) {
        Window.SetPhaseStartHook([each] { std::this_thread::sleep_for(each); });
    }
    ~SlowPhases() { Window.SetPhaseStartHook({}); }
    TFormMain& Window;
};

// What the window shows while it works, sampled from its own thread.
struct WorkWatch {
    QStringList Texts;  // each text the visible progress bar had, once, in order
    bool ButtonsEnabled = false;
    int BusySamples = 0;
    QTimer Timer;

    explicit WorkWatch(MainWindowFixture& f) {
        auto* progress = f.Window->findChild<QProgressBar*>();
        QObject::connect(&Timer, &QTimer::timeout, [this, &f, progress] {
            if (!f.Window->Busy()) return;
            ++BusySamples;
            ButtonsEnabled = ButtonsEnabled || f.Form().cmdClear->isEnabled() || f.Form().cmdConfigure->isEnabled();
            if (progress->isVisible() && (Texts.isEmpty() || Texts.last() != progress->text()))
                Texts << progress->text();
        });
        Timer.start(10);
    }
};

// The started program: the one child of this process running the built program.
pid_t ProgramChild() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2 || parent != getpid()) continue;
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path() / "exe", error) == VELLIMOR_BINARY) return std::stoi(name);
    }
    return -1;
}

}  // namespace

class TformmainworkTest : public QObject {
    Q_OBJECT

private slots:
    void progressShowsDuringASlowClearingAndIsGoneAfter() {
        MainWindowFixture f;
        MakeTree(f.Temp, "", 1, 60);
        f.Window->show();
        f.Window->RefreshFileList();
        auto* progress = f.Window->findChild<QProgressBar*>();
        QVERIFY(progress);
        QVERIFY(!progress->isVisible());
        const SlowDeletions slow(*f.Window, std::chrono::milliseconds(25));  // one directory, one thread: about 1.5 s
        bool shown = false;
        int maximum = -1;
        int value = -1;
        QTimer::singleShot(800, f.Window.get(), [&] {
            shown = progress->isVisible();
            maximum = progress->maximum();
            value = progress->value();
        });
        f.Window->ClearListedFiles();
        QVERIFY(shown);
        QCOMPARE(maximum, 60);
        QVERIFY2(value > 0 && value < 60, QByteArray::number(value).constData());
        QVERIFY(progress->text().isEmpty() || !progress->isTextVisible());
        QVERIFY(!progress->isVisible());
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 60 files, 1 directories"));
        QCOMPARE(f.Listed(), std::vector<std::string>{});
    }

    // Each phase says what it does, in the window's language, with the
    // numbers grouped as the user's regional settings group them.
    void progressTellsEachPhase_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("deleting");
        QTest::addColumn<QString>("removing");
        QTest::addColumn<QString>("listing");
        const QLocale locale = QLocale::system();
        QTest::newRow("English") << 0 << QString("Deleting 0 of %1").arg(locale.toString(1200))
                                 << QString("Removing empty folders…") << QString("Listing…");
        QTest::newRow("German") << 1 << QString("Lösche 0 von %1").arg(locale.toString(1200))
                                << QString("Leere Ordner werden entfernt…") << QString("Wird aufgelistet…");
    }
    void progressTellsEachPhase() {
        QFETCH(int, language);
        QFETCH(QString, deleting);
        QFETCH(QString, removing);
        QFETCH(QString, listing);
        MainWindowFixture f;
        MakeTree(f.Temp, "", 3, 1200);
        f.Window->Language = language;
        f.Window->show();
        f.Window->RefreshFileList();
        const SlowPhases slow(*f.Window, std::chrono::milliseconds(800));
        WorkWatch watch(f);
        f.Window->ClearListedFiles();
        // The clearing's phases, then the listing of what is left; the count
        // of files done may be seen to grow between.
        QVERIFY2(watch.Texts.size() >= 3, qPrintable(watch.Texts.join(QLatin1Char('|'))));
        QCOMPARE(watch.Texts.first(), deleting);
        QCOMPARE(watch.Texts.mid(watch.Texts.size() - 2), (QStringList{removing, listing}));
        const QString of = deleting.section(QLatin1Char(' '), 2);  // "of 1200", "von 1200"
        for (const QString& text : watch.Texts.mid(1, watch.Texts.size() - 3))
            QVERIFY2(text.startsWith(deleting.section(QLatin1Char(' '), 0, 0)) && text.endsWith(of), qPrintable(text));
        QVERIFY(watch.BusySamples > 0);
        QVERIFY(!watch.ButtonsEnabled);
        QVERIFY(f.Form().cmdClear->isEnabled());
        QVERIFY(f.Form().cmdConfigure->isEnabled());
        QCOMPARE(f.Window->findChild<QProgressBar*>()->isVisible(), false);
    }

    // A listing disables the buttons as well, and gives them back as they were.
    void buttonsAreDisabledDuringAListingAndComeBackAsTheyWere() {
        MainWindowFixture f;
        MakeTree(f.Temp, "", 2, 10);
        f.Window->show();
        const SlowPhases slow(*f.Window, std::chrono::milliseconds(200));
        WorkWatch watch(f);
        f.Window->RefreshFileList();
        QVERIFY(watch.BusySamples > 0);
        QVERIFY(!watch.ButtonsEnabled);
        QVERIFY(f.Form().cmdClear->isEnabled() && f.Form().cmdConfigure->isEnabled());
        f.Form().cmdConfigure->setEnabled(false);
        f.Window->RefreshFileList();
        QVERIFY(f.Form().cmdClear->isEnabled() && !f.Form().cmdConfigure->isEnabled());
    }

    // A window no one sees (a run without a display) shows no progress however
    // long the work lasts.
    void aWindowWithoutProgressNeverShowsTheBar() {
        MainWindowFixture f;
        MakeTree(f.Temp, "", 1, 40);
        f.Window->SetProgressShown(false);
        f.Window->show();
        f.Window->RefreshFileList();
        auto* progress = f.Window->findChild<QProgressBar*>();
        const SlowDeletions slow(*f.Window, std::chrono::milliseconds(25));  // about a second
        bool everShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { everShown = everShown || progress->isVisible(); });
        watch.start(10);
        f.Window->ClearListedFiles();
        QVERIFY(!everShown);
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 40 files, 1 directories"));
    }

    void aQuickClearingShowsNoProgress() {
        MainWindowFixture f;
        MakeTree(f.Temp, "", 2, 10);
        f.Window->show();
        f.Window->RefreshFileList();
        auto* progress = f.Window->findChild<QProgressBar*>();
        // Shown only once the work has taken half a second, however busy the machine.
        QElapsedTimer clock;
        qint64 firstShown = -1;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            if (firstShown < 0 && progress->isVisible()) firstShown = clock.elapsed();
        });
        watch.start(0);
        clock.start();
        f.Window->ClearListedFiles();
        QVERIFY2(firstShown < 0 || firstShown >= 500, qPrintable(QString::number(firstShown)));
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 10 files, 2 directories"));
    }

    // The threads that delete run below the window's thread, so that the
    // window keeps answering while they compete for a processor; the thread
    // that stops and records a clearing runs at the window's priority, so
    // that a busy machine does not hold a stop up behind everything else.
    void theHelpersGiveWayToTheWindowAndTheRecordingDoesNot() {
        MainWindowFixture f;
        MakeTree(f.Temp, "", 40, 40 * 70);  // a directory a thread, each too large to share
        f.Window->RefreshFileList();
        std::mutex mutex;
        std::map<pid_t, int> deleting;  // each deleting thread's nice value
        std::atomic<int> recordingNice{-100};
        f.Window->Engine().SetBeforeEachFile([&] {
            const std::lock_guard lock(mutex);
            deleting[gettid()] = getpriority(PRIO_PROCESS, gettid());
        });
        f.Window->SetPhaseStartHook([&] { recordingNice = getpriority(PRIO_PROCESS, gettid()); });
        f.Window->ClearListedFiles();
        f.Window->Engine().SetBeforeEachFile({});
        f.Window->SetPhaseStartHook({});
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 2800 files, 40 directories"));
        const int windowNice = getpriority(PRIO_PROCESS, gettid());
        QCOMPARE(recordingNice.load(), windowNice);
        QVERIFY2(deleting.size() > 1, "the clearing started no thread");
        const bool helpersGaveWay = std::any_of(deleting.begin(), deleting.end(),
                                                [&](const auto& thread) { return thread.second > windowNice; });
        QVERIFY2(helpersGaveWay || windowNice == 19, qPrintable(QStringLiteral("window %1").arg(windowNice)));
    }

    // The countdown runs on its fast timer and the button offers to stop it;
    // neither a click nor a tick gets in while the clearing lasts.
    void clicksAndTimerTicksDuringTheWorkDoNothing() {
        MainWindowFixture f;
        MakeTree(f.Temp, "", 1, 30);
        f.Window->show();
        f.Window->RefreshFileList();
        f.Window->CountdownSeconds = 1000;
        f.Form().cmdClear->setText(f.Window->Translate("cmdClear2"));
        f.Window->TimerAutoStart.start(10);
        f.Window->Timer1.start(10);
        f.Form().StatusBar1->showMessage("before");
        QSignalSpy clicks(f.Form().cmdClear, &QPushButton::clicked);
        QSignalSpy configureClicks(f.Form().cmdConfigure, &QToolButton::clicked);
        const SlowDeletions slow(*f.Window, std::chrono::milliseconds(20));
        QString statusSeen;
        QTimer::singleShot(200, f.Window.get(), [&] {
            QTest::mouseClick(f.Form().cmdClear, Qt::LeftButton);
            QTest::keyClick(f.Form().cmdClear, Qt::Key_Space);
            QTest::mouseClick(f.Form().cmdConfigure, Qt::LeftButton);
            statusSeen = f.Status();
        });
        f.Window->ClearListedFiles();
        f.Window->TimerAutoStart.stop();
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(configureClicks.count(), 0);
        QCOMPARE(f.Window->CountdownSeconds, 1000u);
        QCOMPARE(statusSeen, QStringLiteral("before"));  // it would have expired after four ticks
        QCOMPARE(f.Form().cmdClear->text(), f.Window->Translate("cmdClear2"));
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 30 files, 1 directories"));
        // Afterwards the button answers again.
        QTest::mouseClick(f.Form().cmdClear, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
    }

    void closingDuringAClearingCountsWhatWentThenCloses() {
        MainWindowFixture f;
        MakeTree(f.Temp, "", 20, 200);
        f.Window->show();
        f.Window->RefreshFileList();
        const SlowDeletions slow(*f.Window, std::chrono::milliseconds(10));
        QTimer::singleShot(300, f.Window.get(), [&] { f.Window->close(); });
        f.Window->ClearListedFiles();
        QVERIFY(f.Window->isVisible());  // the handler returns first
        const int filesLeft = CountBelow(f.Temp.Root(), QDir::Files);
        const int directoriesLeft = CountBelow(f.Temp.Root(), QDir::Dirs);
        QVERIFY2(filesLeft > 0 && filesLeft < 200, QByteArray::number(filesLeft).constData());
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedFiles"), 200 - filesLeft);
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedDirectories"), 20 - directoriesLeft);
        QVERIFY(directoriesLeft < 20);  // those emptied went
        QCOMPARE(static_cast<int>(f.Listed().size()), filesLeft);
        QTRY_VERIFY(!f.Window->isVisible());
    }

    // Closed at many moments of a clearing (while it reads what is in use,
    // deletes, removes directories, or lists what is left), by the program
    // and with a close event as a window manager's close comes: the window says it stops,
    // the totals are exact and the window closes.
    void closingAtAnyMomentEndsWithExactTotals() {
        constexpr int Files = 300;
        constexpr int Directories = 30;
        for (int round = 0; round < 16; ++round) {
            const bool spontaneous = round % 2 == 1;
            MainWindowFixture f;
            MakeTree(f.Temp, "", Directories, Files);
            f.Window->show();
            f.Window->RefreshFileList();
            auto* progress = f.Window->findChild<QProgressBar*>();
            // About a second of work, of which each phase takes a share.
            const SlowDeletions slow(*f.Window, std::chrono::milliseconds(10));
            const SlowPhases slowPhases(*f.Window, std::chrono::milliseconds(100));
            bool busyAtClose = false;
            QStringList stoppingTexts;
            QTimer watch;
            connect(&watch, &QTimer::timeout, [&] {
                if (f.Window->Stopping() && progress->isVisible()) stoppingTexts << progress->text();
            });
            watch.start(5);
            QTimer::singleShot(round * 65, f.Window.get(), [&] {
                busyAtClose = f.Window->Busy();
                // A close event to the platform window takes the way of a window
                // manager's close: later, from the event loop, to the window.
                if (spontaneous)
                    QCoreApplication::postEvent(f.Window->windowHandle(), new QCloseEvent);
                else
                    f.Window->close();
            });
            f.Window->ClearListedFiles();
            const QByteArray where = "round " + QByteArray::number(round);
            QVERIFY2(busyAtClose, where.constData());
            QTRY_VERIFY2(!f.Window->isVisible(), where.constData());
            watch.stop();
            QVERIFY2(!stoppingTexts.isEmpty(), where.constData());
            QVERIFY2(stoppingTexts.count(QStringLiteral("Stopping…")) == stoppingTexts.size(),
                     qPrintable(stoppingTexts.join(QLatin1Char('|'))));
            const int filesLeft = CountBelow(f.Temp.Root(), QDir::Files);
            const int directoriesLeft = CountBelow(f.Temp.Root(), QDir::Dirs);
            QCOMPARE(f.Window->Registry->ReadInteger("DeletedFiles"), Files - filesLeft);
            QCOMPARE(f.Window->Registry->ReadInteger("DeletedDirectories"), Directories - directoriesLeft);
        }
    }

    void closingWhenIdleClosesAtOnce() {
        MainWindowFixture f;
        f.Window->show();
        QVERIFY(f.Window->close());
        QVERIFY(!f.Window->isVisible());
    }

    // Headless and with a display alike (the minimal platform stands in for
    // one: the program then behaves as on a desktop), a termination signal in
    // the middle of a clearing stops it after the files in hand, records what
    // went and ends with 128 + the signal's number.
    void terminationInTheMiddleOfAnAutomaticRunRecordsWhatWent_data() {
        QTest::addColumn<QString>("platform");
        QTest::newRow("headless") << "offscreen";
        QTest::newRow("as on a desktop") << "minimal";
    }
    void terminationInTheMiddleOfAnAutomaticRunRecordsWhatWent() {
        QFETCH(QString, platform);
        ProgramSandbox sandbox(VELLIMOR_BINARY);
        sandbox.SetEnvironment("QT_QPA_PLATFORM", platform.toStdString());
        sandbox.WriteHive(ConfirmedAutomatic);
        constexpr int Directories = 400;
        constexpr int Files = 40000;
        MakeTree(sandbox.Tree(), "tmp/", Directories, Files);
        std::unique_ptr<ProgramProcess> program = sandbox.Start();
        QVERIFY(program->Started());
        // Once the first of the directories' first files is gone, the clearing is under way.
        std::vector<std::string> firsts;
        for (int d = 0; d < Directories; ++d)
            firsts.push_back(sandbox.Temp() + "d" + std::to_string(d) + "/f" + std::to_string(d));
        const auto started = [&] {
            for (const std::string& path : firsts)
                if (!Exists(path)) return true;
            return false;
        };
        QElapsedTimer clock;
        clock.start();
        while (!started() && !program->Finished() && clock.elapsed() < ProgramTimeoutMs) QTest::qWait(1);
        QVERIFY2(!program->Finished(), "the run ended before it could be stopped");
        const pid_t pid = ProgramChild();
        QVERIFY(pid > 0);
        QCOMPARE(kill(pid, SIGTERM), 0);
        QVERIFY(program->WaitFinished(ProgramTimeoutMs));
        QCOMPARE(program->TerminationSignal(), 0);
        QCOMPARE(program->ExitCode(), 128 + SIGTERM);
        const std::string problem = StoppedClearingProblem(sandbox, Files, Directories);
        QVERIFY2(problem.empty(), problem.c_str());
    }
};

QTEST_MAIN(TformmainworkTest)
#include "Tformmainwork_test.moc"
