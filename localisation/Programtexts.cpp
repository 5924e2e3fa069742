/*
 * Holds the program's own texts in one fixed table: command-line messages, failure notices,
 * accessible names, reasons a file was kept, tooltip lines, summaries for a clearing without a
 * display, and progress-bar wording. Each entry has a key, an English text and a German text.
 * Lookup hands the table to the shared LookupText, so these texts are found exactly like the
 * catalogue's. SystemLanguage turns the system's preferred interface language into the language
 * number that Lookup and the other text functions take. Placeholders such as %1 and %2 stay in the
 * returned text for the caller to fill with QString::arg.
 */
#include "localisation/Programtexts.h"

#include <QLocale>

#include <array>

#include "localisation/Textentry.h"

namespace {

using Entry = TextEntry;

// In the temporary directory's texts %1 stands for the directory, %2 for the
// system's reason; in the command line's for the option or argument it did
// not know.
constexpr std::array Entries{
    Entry{"TempDirectoryRefused",
          "The temporary directory \"%1\" is the root directory, your home directory or one of its ancestors; "
          "Vellimor will not list or clear it.",
          "Das temporäre Verzeichnis „%1“ ist das Wurzelverzeichnis, Ihr Home-Verzeichnis oder eines seiner "
          "übergeordneten Verzeichnisse; Vellimor listet und leert es nicht."},
    Entry{"TempDirectoryUnusable",
          "The temporary directory \"%1\" cannot be opened (%2); nothing was listed or deleted.",
          "Das temporäre Verzeichnis „%1“ kann nicht geöffnet werden (%2); es wurde nichts aufgelistet oder "
          "gelöscht."},
    Entry{"CommandLine|Help",
          "Usage: vellimor [options]\n"
          "Lists every file below your temporary directory and clears it on request.\n"
          "\n"
          "Options:\n"
          "  -h, --help       Shows this help and exits.\n"
          "  -v, --version    Shows the version and exits.\n"
          "  -platform NAME   Qt's platform plug-in; with \"offscreen\" Vellimor runs\n"
          "                   without a display, for the unattended automatic mode.\n"
          "Qt's other standard options (-style, -reverse, ...) work as in every Qt program.\n",
          "Aufruf: vellimor [Optionen]\n"
          "Listet alle Dateien unter Ihrem temporären Verzeichnis auf und löscht sie auf Wunsch.\n"
          "\n"
          "Optionen:\n"
          "  -h, --help       Zeigt diese Hilfe und endet.\n"
          "  -v, --version    Zeigt die Version und endet.\n"
          "  -platform NAME   Plattform-Plug-in von Qt; mit \"offscreen\" läuft Vellimor\n"
          "                   ohne Bildschirm, für den unbeaufsichtigten automatischen Modus.\n"
          "Die übrigen Standardoptionen von Qt (-style, -reverse, ...) wirken wie in jedem Qt-Programm.\n"},
    Entry{"CommandLine|UnknownOption", "vellimor: unknown option '%1'; 'vellimor --help' lists the options.",
          "vellimor: unbekannte Option '%1'; 'vellimor --help' zeigt die Optionen."},
    Entry{"CommandLine|UnexpectedArgument",
          "vellimor: unexpected argument '%1'; Vellimor takes no file names. 'vellimor --help' lists the options.",
          "vellimor: unerwartetes Argument '%1'; Vellimor nimmt keine Dateinamen. 'vellimor --help' zeigt die "
          "Optionen."},
    Entry{"CommandLine|MissingValue", "vellimor: the option '%1' needs a value; 'vellimor --help' lists the options.",
          "vellimor: die Option '%1' braucht einen Wert; 'vellimor --help' zeigt die Optionen."},
    Entry{"Failure|OutOfMemory", "Vellimor ran out of memory and had to end.",
          "Vellimor hatte nicht genug Arbeitsspeicher und musste beendet werden."},
    Entry{"Failure|Unexpected", "An unexpected error ended Vellimor.", "Ein unerwarteter Fehler hat Vellimor beendet."},
    Entry{"cmdEnglish|AccessibleName", "Choose English", "Englisch wählen"},
    Entry{"cmdGerman|AccessibleName", "Choose German", "Deutsch wählen"},
    Entry{"CommandLine|WriteError", "vellimor: cannot write to standard output: %1",
          "vellimor: Die Standardausgabe kann nicht geschrieben werden: %1"},
    Entry{"Headless|AutomaticModeOff",
          "Vellimor: automatic mode is off. Switch it on in the configuration dialog on a desktop; nothing was "
          "deleted.",
          "Vellimor: Der automatische Modus ist ausgeschaltet. Schalten Sie ihn im Konfigurationsdialog auf einem "
          "Desktop ein; es wurde nichts gelöscht."},
    Entry{"Progress|AccessibleName", "Progress of the work", "Fortschritt der Arbeit"},
    Entry{"StatusBar1|AccessibleName", "Status", "Status"},
    Entry{"Configuration|Memo1|AccessibleName", "Usage instructions and licence agreement",
          "Bedienungshinweise und Lizenzvereinbarung"},
    Entry{"Configuration|Label3|AccessibleDescription", "Opens the home page", "Öffnet die Homepage"},
    Entry{"msgUndecided",
          "Some files and directories were kept: neither a file lease nor /proc can tell here whether they are in use.",
          "Einige Dateien und Verzeichnisse wurden behalten: Weder eine Datei-Lease noch /proc kann hier feststellen, "
          "ob sie in Verwendung sind."},

    // Why a file stayed after a clearing, as its row's tooltip says it: %1
    // the holding program's name, %2 (or %1 where no name) its process ID.
    Entry{"Kept|InUse", "in use by %1 (%2)", "in Verwendung durch %1 (%2)"},
    Entry{"Kept|InUseProcess", "in use by process %1", "in Verwendung durch Prozess %1"},
    Entry{"Kept|InUseUnseen", "in use by a program you cannot see",
          "in Verwendung durch ein Programm, das Sie nicht sehen können"},
    Entry{"Kept|LockFile", "lock file of a running program (%1)", "Sperrdatei eines laufenden Programms (%1)"},
    Entry{"Kept|Socket", "socket a program listens on", "Socket, an dem ein Programm lauscht"},
    Entry{"Kept|Changed", "changed since it was listed (replaced by another file)",
          "seit dem Auflisten verändert (durch eine andere Datei ersetzt)"},
    Entry{"Kept|NoPermission", "no permission", "keine Berechtigung"},
    Entry{"Kept|ReadOnlyFileSystem", "read-only file system", "schreibgeschütztes Dateisystem"},
    Entry{"Kept|Protected", "protected (immutable or append-only)", "geschützt (unveränderlich oder nur zum Anfügen)"},
    Entry{"Kept|Undecided", "could not be told whether it is in use",
          "es ließ sich nicht feststellen, ob sie in Verwendung ist"},
    Entry{"Kept|Special", "a FIFO or device file", "eine FIFO- oder Gerätedatei"},
    Entry{"Kept|Stopped", "the clearing was stopped", "das Löschen wurde angehalten"},

    // A row's tooltip: the path, then these lines. %1 the size in kilobytes,
    // megabytes or gigabytes, %2 the exact byte count; %1 the reason.
    Entry{"FileTip|Size", "Size: %1 (%2 bytes)", "Größe: %1 (%2 Bytes)"},
    Entry{"FileTip|SizeBytes", "Size: %1 bytes", "Größe: %1 Bytes"},
    Entry{"FileTip|SizeOneByte", "Size: 1 byte", "Größe: 1 Byte"},
    Entry{"FileTip|Kept", "Not deleted: %1", "Nicht gelöscht: %1"},

    // What a clearing without a display kept, one line per group of reasons:
    // %1 the number of files, %2 the group.
    Entry{"KeptSummary|Files", "%1 files kept: %2", "%1 Dateien nicht gelöscht: %2"},
    Entry{"KeptSummary|OneFile", "1 file kept: %1", "1 Datei nicht gelöscht: %1"},
    Entry{"KeptGroup|InUse", "in use by a running program", "von einem laufenden Programm verwendet"},
    Entry{"KeptGroup|LockFile", "lock file of a running program", "Sperrdatei eines laufenden Programms"},
    Entry{"KeptGroup|Special", "a FIFO or device file", "FIFO- oder Gerätedatei"},
    Entry{"KeptGroup|Changed", "changed since it was listed", "seit dem Auflisten verändert"},
    Entry{"KeptGroup|Refused", "not allowed (no permission, read-only file system or protected)",
          "nicht erlaubt (keine Berechtigung, schreibgeschütztes Dateisystem oder geschützt)"},
    Entry{"KeptGroup|Undecided", "could not be told whether it is in use", "nicht feststellbar, ob in Verwendung"},
    Entry{"KeptGroup|Stopped", "the clearing was stopped before it came to them",
          "das Löschen wurde angehalten, bevor es sie erreichte"},

    // The progress bar's text during the work; %1 files of %2 are done.
    Entry{"Work|Listing", "Listing…", "Wird aufgelistet…"},
    Entry{"Work|Deleting", "Deleting %1 of %2", "Lösche %1 von %2"},
    Entry{"Work|RemovingDirectories", "Removing empty folders…", "Leere Ordner werden entfernt…"},
    Entry{"Work|Stopping", "Stopping…", "Wird beendet…"},
};

}  // namespace

namespace ProgramTexts {

// The key must match an entry's whole key exactly, including any part before a '|'. For example,
// Lookup("Kept|NoPermission", 1) gives "keine Berechtigung". Lookup("NoPermission", 1) finds
// nothing and gives back "NoPermission". Any language other than 0 or 1 also gives back the key
// itself, so a missing text shows up on screen as its key.
QString Lookup(const QString& key, int language) {
    // The constexpr std::array converts to the std::span that LookupText takes, with no copy of
    // the table. The search is linear over the entries, with the first exact match winning.
    return LookupText(Entries, key, language);
}

// Returns 1 (German) only when the system's most preferred interface language is German; otherwise
// it returns 0 (English). An empty preference list also gives 0, so English is the fallback
// whenever nothing decides.
int SystemLanguage() {
    // QLocale::uiLanguages lists the locale names in order of preference, so only the first one is
    // examined below. A user who prefers English and has German second still gets 0.
    const QStringList preferred = QLocale::system().uiLanguages();
    // The prefix test is case-sensitive and accepts any regional form: ["de-CH", "en-US"] gives 1,
    // and ["en-GB", "de-DE"] gives 0. The isEmpty check comes first so that first() is never
    // called on an empty list.
    return !preferred.isEmpty() && preferred.first().startsWith(QLatin1String("de")) ? 1 : 0;
}

}  // namespace ProgramTexts
