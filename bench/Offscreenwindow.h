#pragma once

#include <QApplication>

#include <string>

#include "mainwindow/Tformmain.h"

namespace bench {

// The main window as the program shows it, offscreen, over `temporaryDirectory`
// with settings in `configHome`; its start-up sequence does not run.
struct OffscreenWindow {
    OffscreenWindow(int& argc, char** argv, const std::string& temporaryDirectory, const std::string& configHome)
        : Environment(temporaryDirectory, configHome), Application(argc, argv) {
        Window.TimerStartup.stop();
        Window.show();
        QApplication::processEvents();
    }

    // Set before the application object is made, which reads them.
    struct Variables {
        Variables(const std::string& temporaryDirectory, const std::string& configHome) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            qputenv("TMPDIR", QByteArray::fromStdString(temporaryDirectory));
            qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configHome));
        }
    } Environment;
    QApplication Application;
    TFormMain Window;
};

}  // namespace bench
