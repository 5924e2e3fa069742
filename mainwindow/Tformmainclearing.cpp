// Clearing the listed files and the automatic countdown.
#include <QApplication>

#include <algorithm>

#include "filesystem/Clearingengine.h"
#include "localisation/Keptwording.h"
#include "localisation/Programtexts.h"
#include "mainwindow/Filelistmodel.h"
#include "mainwindow/Tformmain.h"
#include "platform/Showmessage.h"
#include "platform/Standarderror.h"
#include "platform/deletion/Filedeleter.h"
#include "ui_Tformmain.h"

using platform::ShowMessage;
using platform::WriteLineToStandardError;

void TFormMain::cmdClearClick() {
    if (Form->cmdClear->text() == Translate(QStringLiteral("cmdClear2"))) {
        TimerAutoStart.stop();
        Form->cmdClear->setText(Translate(QStringLiteral("cmdClear")));
        SetSimpleText(QString());
        return;
    }
    ClearListedFiles();
}

void TFormMain::ClearListedFiles() {
    if (CloseRequested || EndRequested) return;  // the window is about to close
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool undecided = false;
    {
        const WorkScope busy(*this);
        qint32 deletedFiles = 0;
        // Through the directory the listing opened, whatever its path names now.
        if (Clearer->State() == ClearingEngine::DirectoryState::NotOpened)
            OpenTempDirectory(FunctionsWindows->GetTempDirectory());
        // Which files are in use is read afresh, before its first deletion.
        ClearingEngine::Clearing clearing = Clearer->BeginClearing();

        const PathList& listed = Files->Paths();
        FilesToDelete = listed.Count();
        WorkPhase = Phase::DeletingFiles;
        const std::vector<std::string> roots = *RootDirectories;
        PathList remaining;
        qint32 removedDirectories = 0;
        // Everything that grows with the list or waits on the disk, the totals'
        // lock and writes included, stays off the window's thread.
        RunWork([&] {
            // The same results as deleting one path after the other in list order.
            BeginPhase(Phase::DeletingFiles);
            const std::vector<platform::FileOutcome> outcomes = clearing.DeleteFiles(listed);
            BeginPhase(Phase::RemovingDirectories);
            removedDirectories = clearing.RemoveEmptyDirectories(roots);
            undecided = clearing.Undecided();
            clearing.End();
            // Only what this clearing unlinked counts; a file that someone else
            // deleted meanwhile leaves the list all the same.
            for (std::size_t i = 0; i < outcomes.size(); ++i) {
                if (outcomes[i].Result == platform::FileOutcome::Removed)
                    ++deletedFiles;
                else if (outcomes[i].Result == platform::FileOutcome::Kept)
                    remaining.Add(listed[i], listed.Identity(i));
            }
            ClearingEngine::AddToTotals(*Registry, deletedFiles, removedDirectories);
        });
        Files->SetPaths(std::move(remaining), {}, &Clearer->Kept());

        SetSimpleText(Translate(QStringLiteral("msg2")) + QLatin1Char(' ') + QString::number(deletedFiles)
                      + QLatin1Char(' ') + Translate(QStringLiteral("msg3")) + QStringLiteral(", ")
                      + QString::number(removedDirectories) + QLatin1Char(' ') + Translate(QStringLiteral("msg4")));
        StatusTicks = 0;
        // A stopped clearing ends with the window: the totals are written, and
        // listing again would only hold the close up.
        if (!CloseRequested) RefreshFileList();
    }
    QApplication::restoreOverrideCursor();
    // Said once per clearing, after it: the list then shows what was kept.
    if (undecided) ShowMessage(ProgramTexts::Lookup(QStringLiteral("msgUndecided"), Language));
}

bool TFormMain::DeleteListedFile(std::string_view path) {
    // Names are deleted exactly as listed: "a " and "a" are different files here.
    if (path.empty()) return false;
    if (Clearer->State() == ClearingEngine::DirectoryState::NotOpened)
        OpenTempDirectory(FunctionsWindows->GetTempDirectory());
    return Clearer->BeginClearing().DeleteFile(path);
}

qint32 TFormMain::RemoveEmptyDirectories() {
    return Clearer->BeginClearing().RemoveEmptyDirectories(*RootDirectories);
}

void TFormMain::TimerAutoStartTimer() {
    --CountdownSeconds;
    SetSimpleText(Translate(QStringLiteral("msg1")) + QLatin1Char(' ') + QString::number(CountdownSeconds)
                  + QLatin1Char(' ')
                  + Translate(CountdownSeconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds")));
    StatusTicks = 0;
    if (CountdownSeconds > 0) return;
    TimerAutoStart.stop();
    SetSimpleText(QString());
    ClearListedFiles();
    // Unattended, what was deleted goes to standard output as one line, for a timer's journal.
    if (!SetupDialogAvailable) platform::WriteToStandardOutput(SimpleText() + QLatin1Char('\n'));
    // Then why the files that stayed were kept, one line per kind of reason.
    if (KeptReportedOnStandardError)
        for (const QString& line : KeptSummaryLines(Clearer->Kept(), Language)) WriteLineToStandardError(line);
    close();
}
