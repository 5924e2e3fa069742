/*
 * Routes every ShowMessage through a modal Qt message box once InstallMessageBoxSink has made
 * ShowMessageBox the message sink.
 */
#include "platform/ui/Messagebox.h"

#include "platform/Showmessage.h"
#include "platform/ui/Application.h"
#include "platform/Standarderror.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {

// Boxes need a widget application (a plain QCoreApplication or QGuiApplication fails the cast)
// running on a platform other than "offscreen".
bool CanShowBoxes() {
    return qobject_cast<QApplication*>(QCoreApplication::instance())
           && QGuiApplication::platformName() != QLatin1String("offscreen");
}

void ShowMessageBox(const QString& text) {
    if (!CanShowBoxes()) {
        WriteLineToStandardError(text);
        return;
    }
    // The application's own title, or its name when the title is empty.
    const QString title = ApplicationTitle().isEmpty() ? QCoreApplication::applicationName() : ApplicationTitle();
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace

void InstallMessageBoxSink() {
    SetMessageSink(ShowMessageBox);
}

}  // namespace platform
