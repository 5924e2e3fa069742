#pragma once

#include <QApplication>

#include <exception>

// The application object. An exception that escapes any event handler ends
// up here: what happened is shown in one line and the program ends with exit
// code 1, instead of unwinding through the toolkit or aborting.
class VellimorApplication : public QApplication {
    Q_OBJECT

public:
    // Names the program for the desktop: the window class "vellimor"/"Vellimor"
    // and the desktop entry org.example.Vellimor.desktop (Wayland's application
    // ID, and the software centres' through the AppStream file of that name).
    VellimorApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows what an exception that escaped means, for the entry's own catch too.
    static void ShowException(const std::exception* error);

    // The line that says why the program ends: running out of memory, the
    // exception's own message, or a plain "unexpected error" where the
    // message would be only the name of the exception's type.
    static QString FailureText(const std::exception* error);

    // An exception that nothing catches (before the application object
    // exists, or on another thread) leaves the same line on standard error.
    static void InstallTerminateHandler();
};
