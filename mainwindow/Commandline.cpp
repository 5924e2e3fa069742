/*
 * Checks the program's arguments before any display exists, so that help, version and argument
 * errors work anywhere. ParseCommandLine registers -h/--help and -v/--version, plus the options
 * that Qt's application objects consume, hidden from help, and then parses. The result tells the
 * caller whether to run, print help or the version, or report an error; it also carries the text
 * to print and whether -platform was given. Failure turns a failed parse into a one-line message
 * in the chosen language, and CommandLineExitCode maps each request to the process's exit status.
 */
#include "mainwindow/Commandline.h"

#include <QCommandLineParser>

#include <cstdlib>

#include "localisation/Programtexts.h"
#include "mainwindow/Programidentity.h"

namespace {

// The options that QGuiApplication and QApplication take out of the
// arguments themselves; the parser only needs to know them.
const char* const QtOptionsWithValue[] = {"platform",        "platformpluginpath",
                                          "platformtheme",   "plugin",
                                          "qwindowgeometry", "geometry",
                                          "qwindowtitle",    "title",
                                          "qwindowicon",     "icon",
                                          "display",         "name",
                                          "session",         "style",
                                          "stylesheet",      "qmljsdebugger"};
// Qt options that take no value; registering them keeps the parser from calling them unknown
// options.
const char* const QtSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};

// Each option is hidden from the parser's help, which the program never prints anyway; its help
// text comes from the "CommandLine|Help" entry instead. Giving an option a value name makes it
// consume the next argument, so "-style fusion" does not leave "fusion" behind as an unexpected
// argument.
void AddQtOptions(QCommandLineParser& parser) {
    for (const char* name : QtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : QtSwitches) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The keys passed here are ASCII literals, so reading them as Latin-1 matches how the text tables
// compare keys.
QString Text(const char* key, int language) {
    return ProgramTexts::Lookup(QString::fromLatin1(key), language);
}

// The parser names an unknown option without its dashes; the user typed them.
QString AsTyped(const QString& name, const QStringList& arguments) {
    // Index 0 is the program name and is skipped. For each later argument, any "=value" part and
    // all leading dashes are removed before comparing with the parser's bare name. Example:
    // {"vellimor", "--frob=1"} with the name "frob" gives "--frob".
    for (const QString& argument : arguments.mid(1)) {
        QString bare = argument.section(QLatin1Char('='), 0, 0);
        while (bare.startsWith(QLatin1Char('-'))) bare.remove(0, 1);
        // The argument must itself start with a dash, so a plain argument "frob" is not mistaken
        // for the option. Only the part before '=' is returned, with its dashes kept.
        if (bare == name && argument.startsWith(QLatin1Char('-'))) return argument.section(QLatin1Char('='), 0, 0);
    }
    return name;
}

// The cases are checked in order: an unknown option, then a value option standing last without its
// value, then any other parse error in the parser's own words.
CommandLine Failure(const QCommandLineParser& parser, const QStringList& arguments, int language) {
    if (!parser.unknownOptionNames().isEmpty())
        return {
            // Only the first unknown option is named, even when several were given.
            CommandLine::Request::Error,
            Text("CommandLine|UnknownOption", language).arg(AsTyped(parser.unknownOptionNames().first(), arguments))};
    // Only an option that takes a value, standing last, can lack it.
    if (arguments.size() > 1) {
        // Example: {"vellimor", "-style"} strips to "style", which is a value option, so the
        // message reads "the option '-style' needs a value". Only the Qt value options are checked
        // here, since help and version take no value.
        QString last = arguments.last();
        while (last.startsWith(QLatin1Char('-'))) last.remove(0, 1);
        for (const char* name : QtOptionsWithValue) {
            if (last == QLatin1String(name))
                return {CommandLine::Request::Error, Text("CommandLine|MissingValue", language).arg(arguments.last())};
        }
    }
    // Any other parse error keeps the parser's own text, with the program-name prefix that the
    // other messages carry.
    return {CommandLine::Request::Error, QStringLiteral("vellimor: ") + parser.errorText()};
}

}  // namespace

// The order of the checks decides which request wins: a parse error first, then help, then
// version, then any positional argument, and only then a plain run.
CommandLine ParseCommandLine(const QStringList& arguments, int language) {
    QCommandLineParser parser;
    // In this mode "-help" means the same as "--help". Bundled short options such as "-hv" are
    // read as one long name, "hv", which is unknown and therefore an error.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);  // -platform, as Qt reads it
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    AddQtOptions(parser);
    // parse() is used rather than process() because process() would print the message and end the
    // program itself. With parse(), the caller keeps the message and the exit code.
    if (!parser.parse(arguments)) return Failure(parser, arguments, language);
    // When both help and version are given, help is answered.
    if (parser.isSet(help)) return {CommandLine::Request::Help, Text("CommandLine|Help", language)};
    if (parser.isSet(version))
        return {CommandLine::Request::Version, ProgramName + QLatin1Char(' ') + ProgramVersion + QLatin1Char('\n')};
    // Only the first positional argument is named in the message.
    if (!parser.positionalArguments().isEmpty())
        return {CommandLine::Request::Error,
                Text("CommandLine|UnexpectedArgument", language).arg(parser.positionalArguments().first())};
    CommandLine run;
    // The option can be asked for by name only because AddQtOptions registered "platform"; any
    // value given with it is left for the application object to read.
    run.PlatformGiven = parser.isSet(QStringLiteral("platform"));
    return run;
}

// Run, Help and Version all give EXIT_SUCCESS; only Error gives EXIT_FAILURE.
int CommandLineExitCode(const CommandLine& commandLine) {
    // An error ends as QCommandLineParser::process ends it.
    return commandLine.Wanted == CommandLine::Request::Error ? EXIT_FAILURE : EXIT_SUCCESS;
}
