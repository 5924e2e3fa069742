// The configure button.
#include <QMetaObject>

#include "configuration/Tformconfiguration.h"
#include "mainwindow/Programidentity.h"
#include "mainwindow/Tformmain.h"
#include "platform/ui/Application.h"
#include "ui_Tformmain.h"

void TFormMain::cmdConfigureClick() {
    if (ConfigurationOpening) return;
    if (TimerAutoStart.isActive()) {  // the countdown stops for good
        TimerAutoStart.stop();
        Form->cmdClear->setText(Translate(QStringLiteral("cmdClear")));
        SetSimpleText(QString());
    }
    platform::SetApplicationTitle(ProgramName + QLatin1Char(' ') + ProgramVersion);
    // The press returns at once and the dialog opens from the event loop right
    // after, so that whoever pressed (a screen reader too) gets an answer
    // while the dialog is open.
    ConfigurationOpening = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Every change in the dialog is stored and applied at once: its result says nothing.
            TFormConfiguration dialog(this);
            dialog.exec();
            ConfigurationOpening = false;
        },
        Qt::QueuedConnection);
}
