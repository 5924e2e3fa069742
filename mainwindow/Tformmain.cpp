#include "mainwindow/Tformmain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QScreen>
#include <QShowEvent>

#include "filesystem/Clearingengine.h"
#include "localisation/Programtexts.h"
#include "localisation/Textcatalogue.h"
#include "mainwindow/Filelistmodel.h"
#include "mainwindow/Glyphs.h"
#include "mainwindow/Programidentity.h"
#include "mainwindow/Summaryline.h"
#include "mainwindow/Workprogressbar.h"
#include "platform/Showmessage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Returnkey.h"
#include "platform/deletion/Filedeleter.h"
#include "settings/Refusalreport.h"
#include "ui_Tformmain.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

using platform::ShowMessage;

TFormMain* FormMain = nullptr;

namespace {

// Work shorter than this ends before a progress bar would be worth showing.
constexpr int ProgressDelayMs = 500;

}  // namespace

TFormMain::TFormMain(QWidget* owner) : QWidget(owner), Form(std::make_unique<Ui::FormMain>()) {
    SetupComponents();
    setWindowTitle(ProgramName + QLatin1Char(' ') + ProgramVersion);
    // The application's title; the application's name stays the one its desktop entry knows.
    platform::SetApplicationTitle(windowTitle());
    Registry = std::make_unique<TRegistryWrapper>(this);
    Registry->SetKeyPath(RegistryKeyPath);
    // The store names a settings file it cannot use in the current language.
    RefusalReport::SetLanguageSource([] { return FormMain ? FormMain->Language : 0; });
    CountdownSeconds = 5;
    FunctionsWindows = std::make_unique<TFunctionsWindows>(this);
    Functions = std::make_unique<TFunctions>(this);
    Clearer = std::make_unique<ClearingEngine>(*Functions);
    RootDirectories = std::make_unique<std::vector<std::string>>();
    StatusTicks = 0;
    FileCount = 0;
    TotalMegabytes = 0.0;
    Language = 0;
    ApplyLanguage();
    FormMain = this;
}

TFormMain::~TFormMain() {
    Clearer.reset();  // it uses the walkers freed below
    Registry.reset();
    FunctionsWindows.reset();
    Functions.reset();
    RootDirectories.reset();
    if (FormMain == this) FormMain = nullptr;
}

void TFormMain::SetupComponents() {
    Form->setupUi(this);
    setWindowIcon(ProgramIcon());
    Files = new FileListModel(this);
    Form->lb1->setModel(Files);
    Form->lb1->setItemDelegate(new FileListDelegate(Form->lb1));
    // A kept row's mark no taller than its text, so that every row keeps one height.
    Form->lb1->setIconSize(QSize(1, 1) * Form->lb1->fontMetrics().height());
    Form->cmdConfigure->setIcon(ConfigureIcon());
    Form->Label1->setBuddy(Form->lb1);  // the heading names the list
    platform::ClickOnReturn(Form->cmdClear);
    platform::ClickOnReturn(Form->cmdConfigure);

    TimerStartup.setObjectName(QStringLiteral("TimerStartup"));
    TimerStartup.setInterval(100);
    TimerAutoStart.setObjectName(QStringLiteral("TimerAutoStart"));
    TimerAutoStart.setInterval(1000);
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1000);
    // The window's events go on while it works, ticks and clicks too; they
    // reach their handlers only while it is idle (a start-up tick that finds
    // it busy is followed by another).
    const auto whenIdle = [this](void (TFormMain::*handler)()) {
        return [this, handler] {
            if (!Busy()) (this->*handler)();
        };
    };
    connect(&TimerStartup, &QTimer::timeout, this, whenIdle(&TFormMain::TimerStartupTimer));
    connect(&TimerAutoStart, &QTimer::timeout, this, whenIdle(&TFormMain::TimerAutoStartTimer));
    connect(&Timer1, &QTimer::timeout, this, whenIdle(&TFormMain::Timer1Timer));
    connect(Form->cmdClear, &QPushButton::clicked, this, whenIdle(&TFormMain::cmdClearClick));
    connect(Form->cmdConfigure, &QToolButton::clicked, this, whenIdle(&TFormMain::cmdConfigureClick));
    TimerStartup.start();
    Timer1.start();

    Progress = new WorkProgressBar(Form->StatusBar1);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setTextVisible(true);
    Progress->setAlignment(Qt::AlignCenter);
    Form->StatusBar1->addPermanentWidget(Progress);
    Progress->hide();
    ProgressTimer.setInterval(100);
    connect(&ProgressTimer, &QTimer::timeout, this, &TFormMain::ShowProgress);
}

QString TFormMain::Translate(const QString& key) const {
    return TextCatalogue::Lookup(key, Language);
}

QString TFormMain::SummaryText() const {
    return SummaryLine(Translate(QStringLiteral("msg5")), FileCount, TotalMegabytes);
}

void TFormMain::ApplyLanguage() {
    Form->cmdClear->setText(Translate(QStringLiteral("cmdClear")));
    Form->Label1->setText(Translate(QStringLiteral("Label1")));
    Form->cmdConfigure->setToolTip(Translate(QStringLiteral("cmdConfigure|Hint")));
    Form->cmdConfigure->setAccessibleName(Form->cmdConfigure->toolTip());  // it shows only a picture
    // Names a screen reader speaks for the parts without a caption of their own.
    Form->lb1->setAccessibleName(Form->Label1->text());
    Progress->setAccessibleName(ProgramTexts::Lookup(QStringLiteral("Progress|AccessibleName"), Language));
    Form->StatusBar1->setAccessibleName(ProgramTexts::Lookup(QStringLiteral("StatusBar1|AccessibleName"), Language));
    Form->Label2->setText(SummaryText());
    Files->SetLanguage(Language);
}

void TFormMain::RefreshFileList() {
    const std::string directory = FunctionsWindows->GetTempDirectory();
    RootDirectories->clear();
    RootDirectories->push_back(directory);
    PathList files;
    SizeList sizes;
    Files->Clear();
    FileCount = 0;
    TotalMegabytes = 0.0;
    if (CloseRequested || EndRequested) return;  // the window closes: a listing would only hold it up
    OpenTempDirectory(directory);
    const WorkScope busy(*this);
    WorkPhase = Phase::Listing;
    const std::vector<std::string> roots = *RootDirectories;
    double megabytes = 0.0;
    qint32 count = 0;
    KeptRows kept;
    RunWork([&] {
        BeginPhase(Phase::Listing);
        for (const std::string& root : roots) {
            const std::size_t first = sizes.size();  // the files of every root are listed one after the other
            Clearer->ListFiles(root, files, sizes);
            for (std::size_t j = first; j < sizes.size(); ++j)
                megabytes += static_cast<double>(sizes[j]) * (1.0 / 1048576.0);
            count += static_cast<qint32>(sizes.size() - first);
        }
        // The files the last clearing kept come back with the identities it recorded.
        kept = KeptRows(files, Clearer->Kept());
    });
    TotalMegabytes = megabytes;
    FileCount = count;
    Files->SetPaths(std::move(files), std::move(sizes), std::move(kept));
    Form->Label2->setText(SummaryText());
}

TFormMain::WorkScope::WorkScope(TFormMain& window) : Window(window) {
    if (Window.WorkDepth++ > 0) return;
    Window.WorkClock.start();
    Window.ProgressTimer.start();
    qApp->installEventFilter(&Window);
    // The buttons would do nothing meanwhile, and should look it.
    Window.ClearEnabledBefore = Window.Form->cmdClear->isEnabled();
    Window.ConfigureEnabledBefore = Window.Form->cmdConfigure->isEnabled();
    Window.Form->cmdClear->setEnabled(false);
    Window.Form->cmdConfigure->setEnabled(false);
}

TFormMain::WorkScope::~WorkScope() {
    if (--Window.WorkDepth > 0) return;
    Window.ProgressTimer.stop();
    Window.Progress->hide();
    Window.Progress->SetText(QString());
    qApp->removeEventFilter(&Window);
    Window.Form->cmdClear->setEnabled(Window.ClearEnabledBefore);
    Window.Form->cmdConfigure->setEnabled(Window.ConfigureEnabledBefore);
    if (!Window.CloseRequested) return;
    // Once the handler that did the work has returned. The request stays set
    // until the window has closed, so that it is asked again should other work
    // have begun by then.
    QMetaObject::invokeMethod(&Window, &QWidget::close, Qt::QueuedConnection);
}

void TFormMain::RunWork(const std::function<void()>& work) {
    std::exception_ptr failure;
    const auto guarded = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker;
    try {
        {
            const std::lock_guard lock(WorkerMutex);
            WorkerRunning = true;
        }
        // At the window's priority: what stops and records a clearing must not
        // wait behind a busy machine; the threads it starts give way instead.
        worker = std::thread([&] {
            guarded();
            {
                const std::lock_guard lock(WorkerMutex);
                WorkerRunning = false;
                done = true;
                // The end is told once, to both kinds of waiter.
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            }
            WorkerEnded.notify_all();
        });
    } catch (const std::system_error&) {
        {
            const std::lock_guard lock(WorkerMutex);
            WorkerRunning = false;
        }
        guarded();  // no thread to be had: the work is done here, the window waits
        done = true;
    }
    // An application quit ends every loop, and after it a loop returns at once:
    // the events are then handled here, so that a message from the worker is
    // still shown and the wait does not spin.
    const auto finished = [&] {
        const std::lock_guard lock(WorkerMutex);
        return done.load();
    };
    while (!finished()) {
        loop.exec();
        if (!finished()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (worker.joinable()) worker.join();
    if (failure) std::rethrow_exception(failure);
}

// A stop shows at once: the user asked, and waits for the window to go.
void TFormMain::ShowProgress() {
    if (!ProgressShown || !Busy() || (!CloseRequested && WorkClock.elapsed() < ProgressDelayMs)) return;
    if (WorkPhase == Phase::DeletingFiles && !CloseRequested) {
        const int total = static_cast<int>(std::min<std::size_t>(std::max<std::size_t>(FilesToDelete, 1), INT_MAX));
        Progress->setRange(0, total);
        Progress->setValue(static_cast<int>(std::min<std::size_t>(Clearer->Control().FilesDone, total)));
    } else {
        Progress->setRange(0, 0);  // how much is left is not known
    }
    Progress->SetText(ProgressText());
    // Wide enough for its text, which a style may draw beside the bar.
    Progress->setMinimumWidth(std::max(160, Progress->fontMetrics().horizontalAdvance(Progress->text()) + 40));
    Progress->show();
}

QString TFormMain::ProgressText() const {
    if (CloseRequested) return ProgramTexts::Lookup(QStringLiteral("Work|Stopping"), Language);
    switch (WorkPhase.load()) {
        case Phase::Listing:
            return ProgramTexts::Lookup(QStringLiteral("Work|Listing"), Language);
        case Phase::DeletingFiles: {
            // Numbers grouped as the user's regional settings group them.
            const QLocale locale = QLocale::system();
            const std::size_t done = std::min<std::size_t>(Clearer->Control().FilesDone, FilesToDelete);
            return ProgramTexts::Lookup(QStringLiteral("Work|Deleting"), Language)
                .arg(locale.toString(static_cast<qulonglong>(done)),
                     locale.toString(static_cast<qulonglong>(FilesToDelete)));
        }
        case Phase::RemovingDirectories:
            break;
    }
    return ProgramTexts::Lookup(QStringLiteral("Work|RemovingDirectories"), Language);
}

void TFormMain::Stop() {
    EndRequested = true;
    if (Busy()) {
        close();  // the work stops; the window closes after it
        return;
    }
    close();
    // A dialog of this window's may still be open; its loop ends with the application.
    QCoreApplication::exit(0);
}

void TFormMain::BeginPhase(Phase phase) {
    WorkPhase = phase;
    if (PhaseStartHook) PhaseStartHook();
}

void TFormMain::StopWorkAndWait(int waitMs) {
    Clearer->Control().Cancelled = true;
    std::unique_lock lock(WorkerMutex);
    WorkerEnded.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !WorkerRunning; });
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (!Busy()) {
        CloseRequested = false;
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    CloseRequested = true;
    Clearer->Control().Cancelled = true;
    ShowProgress();
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    // An application quit (the session ending, say) while busy stops the work
    // as a close does; the quit itself goes on.
    if (Busy() && event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        EndRequested = true;
        CloseRequested = true;
        Clearer->Control().Cancelled = true;
        return false;
    }
    if (Busy() && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A directory that cannot be used lists nothing, and nothing below it is ever
// cleared either. A refused one is worth a message, once a run.
void TFormMain::OpenTempDirectory(const std::string& directory) {
    Clearer->OpenDirectory(directory);
    if (Clearer->State() == ClearingEngine::DirectoryState::Usable) return;
    RootDirectories->clear();
    if (Clearer->State() == ClearingEngine::DirectoryState::Refused && !TempDirectoryRefusalShown) {
        TempDirectoryRefusalShown = true;
        ShowMessage(TempDirectoryProblem());
    }
}

QString TFormMain::TempDirectoryProblem() const {
    using State = ClearingEngine::DirectoryState;
    if (Clearer->State() == State::NotOpened || Clearer->State() == State::Usable) return QString();
    const QString path = QFile::decodeName(QByteArray::fromStdString(Clearer->DirectoryPath()));
    if (Clearer->State() == State::Refused)
        return ProgramTexts::Lookup(QStringLiteral("TempDirectoryRefused"), Language).arg(path);
    return ProgramTexts::Lookup(QStringLiteral("TempDirectoryUnusable"), Language)
        .arg(path, QString::fromLocal8Bit(std::strerror(Clearer->DirectoryError())));
}

// Centred once, when it first shows; afterwards it stays where the user puts it.
void TFormMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (Placed || event->spontaneous()) return;
    Placed = true;
    if (const QScreen* shown = screen()) {
        QRect frame = frameGeometry();  // the window with the desktop's frame around it
        frame.moveCenter(shown->availableGeometry().center());
        move(frame.topLeft());
    }
}

ClearingEngine& TFormMain::Engine() {
    return *Clearer;
}

const PathList& TFormMain::ListedFiles() const {
    return Files->Paths();
}

QString TFormMain::SimpleText() const {
    return Form->StatusBar1->currentMessage();
}

void TFormMain::SetSimpleText(const QString& text) {
    Form->StatusBar1->showMessage(text);
}

void TFormMain::Timer1Timer() {
    if (SimpleText().isEmpty()) {
        StatusTicks = 0;
        return;
    }
    if (++StatusTicks > 3) {
        SetSimpleText(QString());
        StatusTicks = 0;
    }
}
