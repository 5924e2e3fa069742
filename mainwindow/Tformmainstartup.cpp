// The start-up sequence, run once from TimerStartup shortly after the window shows.
#include <QCoreApplication>
#include <QStringList>

#include "localisation/Programtexts.h"
#include "mainwindow/Programidentity.h"
#include "mainwindow/Tformmain.h"
#include "platform/Standarderror.h"
#include "setup/Tformlanguageselect.h"
#include "ui_Tformmain.h"

using platform::WriteLineToStandardError;

// The six lines of the usage instructions, read through Translate in
// `language`; the current language stays as it was.
QStringList TFormMain::InstructionLines(qint32 language) {
    const qint32 remembered = Language;
    Language = language;
    QStringList lines{Translate(QStringLiteral("Instructions_L1")), QString(),
                      Translate(QStringLiteral("Instructions_L2")), QString(),
                      Translate(QStringLiteral("Instructions_L3")), Translate(QStringLiteral("Instructions_L4"))};
    Language = remembered;
    return lines;
}

void TFormMain::TimerStartupTimer() {
    TimerStartup.stop();  // first, so that it never runs again, not even from the dialog's loop
    bool confirmed = false;
    if (Registry->KeyExists(RegistryKeyPath)) confirmed = Registry->ReadBool(QStringLiteral("DisclaimerConfirmed"));

    if (!confirmed && !SetupDialogAvailable) {
        WriteLineToStandardError(QStringLiteral(
            "Vellimor: the settings hold no accepted licence agreement. Start Vellimor once on a desktop and "
            "accept it there; nothing was deleted."));
        QCoreApplication::exit(1);
        return;
    }

    {
        TFormLanguageSelect dialog(this, ProgramName, RegistryKeyPath);
        if (confirmed) {
            // A stored language other than 0 or 1 leaves English; the stored value stays as it is.
            const int stored = dialog.ReadStoredLanguage();
            if (stored == 0 || stored == 1) Language = stored;
        } else {
            dialog.SetInstructions(0, InstructionLines(0));
            dialog.SetInstructions(1, InstructionLines(1));
            dialog.ResetDialog();
            if (dialog.exec() == QDialog::Accepted) Language = dialog.GetSelectedLanguage();
        }
        ApplyLanguage();
    }
    RefreshFileList();
    if (Registry->ReadBool(QStringLiteral("AutoClear"))) {
        // Unattended, a directory that cannot be cleared ends the run as a failure.
        if (!SetupDialogAvailable && !TempDirectoryProblem().isEmpty()) {
            if (!TempDirectoryRefusalShown) WriteLineToStandardError(TempDirectoryProblem());
            QCoreApplication::exit(1);
            return;
        }
        TimerAutoStart.start();
        Form->cmdClear->setText(Translate(QStringLiteral("cmdClear2")));
    } else if (!SetupDialogAvailable) {
        // Unattended nobody would ever press the button: a scheduled run ends instead of waiting for good.
        WriteLineToStandardError(ProgramTexts::Lookup(QStringLiteral("Headless|AutomaticModeOff"), Language));
        QCoreApplication::exit(1);
    }
}
