/*
 * Turns an exception that escapes into one line for the user. notify catches what an event handler
 * throws, shows FailureText's line as a message and ends the event loop with code 1. The terminate
 * handler writes such a line to standard error and aborts.
 */
#include "mainwindow/Vellimorapplication.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "localisation/Programtexts.h"
#include "mainwindow/Programidentity.h"
#include "mainwindow/Tformmain.h"
#include "platform/Showmessage.h"
#include "platform/Standarderror.h"

using platform::ShowMessage;
using platform::WriteLineToStandardError;

namespace {

// The window's language once it has one, the user's locale before.
int FailureLanguage() {
    // A null FormMain falls back to the locale's language.
    return FormMain != nullptr ? FormMain->Language : ProgramTexts::SystemLanguage();
}

// Messages such as "std::bad_cast" name a type and say nothing to a user.
bool SaysWhatHappened(const char* message) {
    const QString text = QString::fromLocal8Bit(message).trimmed();
    // A message counts only if it has text, no std:: prefix and a space: "bad_cast" fails, "disk
    // is full" passes.
    return !text.isEmpty() && !text.startsWith(QLatin1String("std::")) && text.contains(QLatin1Char(' '));
}

void ReportUncaughtAndAbort() {
    QString line = ProgramTexts::Lookup(QStringLiteral("Failure|Unexpected"), ProgramTexts::SystemLanguage());
    try {
        // Rethrowing is how the active exception's type is reached; with none, or one that is not
        // a std::exception, the generic line stays.
        if (const std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
    } catch (const std::exception& error) {
        line = VellimorApplication::FailureText(&error);
    } catch (...) {}
    WriteLineToStandardError(line);
    std::abort();
}

}  // namespace

VellimorApplication::VellimorApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ProgramName);
    setApplicationVersion(ProgramVersion);
    setDesktopFileName(QStringLiteral("org.example.Vellimor"));
}

bool VellimorApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(&error);
    } catch (...) {
        ShowException(nullptr);
    }
    // Reached only after a catch; false reports the event as not handled.
    exit(1);
    return false;
}

QString VellimorApplication::FailureText(const std::exception* error) {
    const int language = FailureLanguage();
    // A null error gives null here and falls through to the generic line.
    if (dynamic_cast<const std::bad_alloc*>(error) != nullptr)
        return ProgramTexts::Lookup(QStringLiteral("Failure|OutOfMemory"), language);
    if (error != nullptr && SaysWhatHappened(error->what())) return QString::fromLocal8Bit(error->what());
    return ProgramTexts::Lookup(QStringLiteral("Failure|Unexpected"), language);
}

void VellimorApplication::ShowException(const std::exception* error) {
    ShowMessage(FailureText(error));
}

void VellimorApplication::InstallTerminateHandler() {
    std::set_terminate(&ReportUncaughtAndAbort);
}
