#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for, decided before any display is opened, so
// that --help and --version work anywhere.
struct CommandLine {
    enum class Request { Run, Help, Version, Error };
    Request Wanted = Request::Run;
    QString Text;                // for Help and Version standard output, for Error one line of standard error
    bool PlatformGiven = false;  // -platform names the display, so none need be reachable
};

// Qt's standard options (-platform offscreen among them) are known and left
// to the application object; anything else is an error. `language` as in
// ProgramTexts.
CommandLine ParseCommandLine(const QStringList& arguments, int language);

// The exit code for a request that ends the program before it runs.
int CommandLineExitCode(const CommandLine& commandLine);
