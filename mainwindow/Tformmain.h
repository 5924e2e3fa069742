#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filesystem/Tfunctions.h"
#include "filesystem/Tfunctionswindows.h"
#include "settings/Tregistrywrapper.h"

class FileListModel;
class WorkProgressBar;
class ClearingEngine;
namespace Ui {
class FormMain;
}

// The main window: lists every file below the temporary directory with a
// summary line, clears them on request, runs the automatic countdown and the
// start-up sequence.
class TFormMain : public QWidget {
    Q_OBJECT

public:
    explicit TFormMain(QWidget* owner = nullptr);
    ~TFormMain() override;

    void ApplyLanguage();
    void RefreshFileList();
    QString Translate(const QString& key) const;
    // The usage instructions in `language`, as the setup dialog shows them.
    QStringList InstructionLines(qint32 language);

    // The handlers of the timers and buttons; their signals reach them only
    // while the window is not Busy().
    void TimerStartupTimer();
    void cmdConfigureClick();
    void TimerAutoStartTimer();
    void cmdClearClick();
    void Timer1Timer();

    void ClearListedFiles();
    // Each a clearing of its own: of one listed file, of the emptied directories.
    bool DeleteListedFile(std::string_view path);
    qint32 RemoveEmptyDirectories();

    // Where no one can see a dialog (the offscreen platform), the setup dialog
    // cannot be answered: start-up then ends the program instead of showing it.
    void SetSetupDialogAvailable(bool available) { SetupDialogAvailable = available; }
    // Where no one sees the list, what a clearing kept is told on standard
    // error instead, one line per group of reasons.
    void SetKeptReportedOnStandardError(bool reported) { KeptReportedOnStandardError = reported; }
    // Where no one sees the window, work shows no progress: painting the bar
    // would only cost a busy machine time, and starts the toolkit's painting
    // threads, whose descriptors a low descriptor limit cannot spare.
    void SetProgressShown(bool shown) { ProgressShown = shown; }

    // The listed paths, as the exact bytes the file system gave.
    const PathList& ListedFiles() const;
    // Why the last listing could list nothing, worded for the user; empty when
    // the temporary directory could be listed.
    QString TempDirectoryProblem() const;
    // Whether a listing or a clearing is under way; input to the window and the
    // timers' handlers are ignored meanwhile, and its buttons are disabled.
    bool Busy() const { return WorkDepth > 0; }
    // Whether the window was asked to close while busy: the work stops after
    // the files in hand, and the window closes once what went is recorded.
    bool Stopping() const { return CloseRequested; }
    // Asked to end (a termination signal): a clearing under way stops after
    // the files in hand, no further work starts, the window closes once what
    // went is recorded, and the application quits even with a dialog open.
    void Stop();
    // For a program that must end at once (its display is gone): stops a
    // clearing under way after the files in hand and waits, at most
    // `waitMs`, until the work thread has recorded what went. Any thread.
    void StopWorkAndWait(int waitMs);

    // A test seam: runs on the work thread as each phase of the work begins
    // (listing, deleting files, removing emptied directories).
    void SetPhaseStartHook(std::function<void()> hook) { PhaseStartHook = std::move(hook); }

    // Components, named as on the form.
    Ui::FormMain& Components() { return *Form; }
    // What lists and clears for this window.
    ClearingEngine& Engine();
    QTimer TimerStartup;
    QTimer TimerAutoStart;
    QTimer Timer1;

    quint32 CountdownSeconds = 5;
    qint32 StatusTicks = 0;
    qint32 FileCount = 0;
    double TotalMegabytes = 0.0;
    std::unique_ptr<TFunctionsWindows> FunctionsWindows;
    std::unique_ptr<TFunctions> Functions;
    std::unique_ptr<std::vector<std::string>> RootDirectories;
    std::unique_ptr<TRegistryWrapper> Registry;
    qint32 Language = 0;

protected:
    void showEvent(QShowEvent* event) override;
    // A close during a clearing stops it after the files in hand; the window
    // closes once what was done is counted.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupComponents();
    QString SimpleText() const;
    void SetSimpleText(const QString& text);
    QString SummaryText() const;
    void OpenTempDirectory(const std::string& directory);

    enum class Phase { Listing, DeletingFiles, RemovingDirectories };
    // Marks the window busy while it lives (nested ones count once).
    class WorkScope {
    public:
        explicit WorkScope(TFormMain& window);
        ~WorkScope();
        WorkScope(const WorkScope&) = delete;
        WorkScope& operator=(const WorkScope&) = delete;

    private:
        TFormMain& Window;
    };
    // Runs `work` on a thread of its own while this thread's events go on, and
    // returns when it is done; on this thread when no thread can be started.
    // `work` must not touch a widget.
    void RunWork(const std::function<void()>& work);
    void ShowProgress();
    QString ProgressText() const;
    // On the work thread: the phase the progress bar tells of.
    void BeginPhase(Phase phase);

    std::unique_ptr<Ui::FormMain> Form;
    FileListModel* Files;
    // Lists and clears; holds the temporary directory as the last listing opened it.
    std::unique_ptr<ClearingEngine> Clearer;
    bool TempDirectoryRefusalShown = false;
    bool SetupDialogAvailable = true;
    bool KeptReportedOnStandardError = false;
    bool ProgressShown = true;
    std::function<void()> PhaseStartHook;
    bool Placed = false;
    bool ConfigurationOpening = false;  // pressed, and the dialog not yet closed

    int WorkDepth = 0;
    // Stays set until the window has closed: no further work starts meanwhile.
    bool CloseRequested = false;
    bool EndRequested = false;  // by Stop; for good
    bool ClearEnabledBefore = true;
    bool ConfigureEnabledBefore = true;
    std::atomic<Phase> WorkPhase{Phase::Listing};
    std::size_t FilesToDelete = 0;
    WorkProgressBar* Progress = nullptr;
    QTimer ProgressTimer;
    QElapsedTimer WorkClock;
    // Whether a work thread runs, for StopWorkAndWait.
    std::mutex WorkerMutex;
    std::condition_variable WorkerEnded;
    bool WorkerRunning = false;
};

// The application's one main window.
extern TFormMain* FormMain;
