/*
 * Words the message shown when the settings file is refused, in English or German. A table pairs
 * each HiveProblem with a short phrase in both languages, and Words finds the phrase for a
 * problem. In picks the language of any two-language text. Refusal puts the path, the phrase and,
 * for a problem on one line, that line's number into one of two sentence templates. A problem with
 * the whole file is worded as a clause; a problem on one line is worded as a noun phrase after
 * "Line n:".
 */
#include "localisation/Settingsfiletexts.h"

#include <array>

using platform::HiveProblem;

namespace {

// A pair of C strings in UTF-8; the German ones contain non-ASCII characters, which is why In
// decodes them with fromUtf8.
struct Text {
    const char* English;
    const char* German;  // UTF-8
};

// One row of the Problems table: the problem value is the search key, and Words holds its phrase
// in both languages.
struct ProblemText {
    HiveProblem Problem;
    Text Words;
};

// The file as a whole: a clause. One line: a noun phrase after "Line n:".
constexpr std::array<ProblemText, 16> Problems{{
    {HiveProblem::Unreadable, {"it cannot be opened or read", "sie lässt sich nicht öffnen oder lesen"}},
    {HiveProblem::NotAFile, {"it is not a regular file", "sie ist keine gewöhnliche Datei"}},
    {HiveProblem::BrokenLink,
     {"it is a symbolic link that leads nowhere", "sie ist eine symbolische Verknüpfung, die ins Leere führt"}},
    {HiveProblem::TooLarge, {"it is larger than 16 MiB", "sie ist größer als 16 MiB"}},
    {HiveProblem::NoFolder,
     {"its folder cannot be reached or made", "ihr Ordner lässt sich nicht erreichen oder anlegen"}},
    {HiveProblem::NotUtf8, {"bytes that are not UTF-8 text", "Bytes, die kein UTF-8-Text sind"}},
    {HiveProblem::ControlCharacter,
     {"a zero byte or a carriage return that ends no line",
      "ein Nullbyte oder ein Wagenrücklauf, der keine Zeile beendet"}},
    {HiveProblem::NoHeader, {"REGEDIT4 expected as the first line", "REGEDIT4 als erste Zeile erwartet"}},
    {HiveProblem::BadKey,
     {"a key line other than [HKEY_CURRENT_USER\\…]", "eine Schlüsselzeile, die nicht [HKEY_CURRENT_USER\\…] lautet"}},
    {HiveProblem::ValueBeforeKey, {"a value before the first key", "ein Wert vor dem ersten Schlüssel"}},
    {HiveProblem::UnknownLine,
     {"a line that is no key, value or comment", "eine Zeile, die weder Schlüssel noch Wert noch Kommentar ist"}},
    {HiveProblem::BadValueStart,
     {"a value line that does not begin with \"name\"= or @=",
      "eine Wertzeile, die nicht mit \"Name\"= oder @= beginnt"}},
    {HiveProblem::UnknownType,
     {"a value type other than dword:, hex: and a quoted text",
      "ein anderer Werttyp als dword:, hex: und ein Text in Anführungszeichen"}},
    {HiveProblem::BadData, {"value data that do not fit their type", "Wertdaten, die nicht zu ihrem Typ passen"}},
    {HiveProblem::KeyTwice, {"a key that already appears above", "ein Schlüssel, der weiter oben schon steht"}},
    {HiveProblem::ValueTwice, {"a value that its key already holds", "ein Wert, den sein Schlüssel schon enthält"}},
}};

// Template used when the line is 0 or less: %1 is the path and %2 is a clause such as "it cannot
// be opened or read".
constexpr Text WholeFile{
    "The settings file %1 cannot be used: %2. Vellimor leaves the file as it is and stores no settings until it "
    "is corrected or removed.",
    "Die Einstellungsdatei %1 ist nicht verwendbar: %2. Vellimor lässt die Datei, wie sie ist, und speichert keine "
    "Einstellungen, bis sie berichtigt oder entfernt ist."};

// Template for a problem on one line. %3, the line number, appears before %2 in the text. The
// multi-argument arg fills the markers by number rather than by position in the text, so Refusal
// passes path, phrase and line in that order.
constexpr Text OneLine{
    "The settings file %1 cannot be used. Line %3: %2. Vellimor leaves the file as it is and stores no settings "
    "until it is corrected or removed.",
    "Die Einstellungsdatei %1 ist nicht verwendbar. Zeile %3: %2. Vellimor lässt die Datei, wie sie ist, und "
    "speichert keine Einstellungen, bis sie berichtigt oder entfernt ist."};

// Language 1 picks German; 0, and any other value such as 2 or -1, picks English. This is what
// gives Refusal its English fallback.
QString In(const Text& text, int language) {
    return QString::fromUtf8(language == 1 ? text.German : text.English);
}

// Linear search over the 16 rows; the first row with an equal problem value decides.
QString Words(HiveProblem problem, int language) {
    for (const ProblemText& entry : Problems) {
        if (entry.Problem == problem) return In(entry.Words, language);
    }
    // A problem value with no row in the table gives an empty phrase, which is then put into the
    // sentence as it is.
    return QString();
}

}  // namespace

namespace SettingsFileTexts {

QString Refusal(const QString& path, qsizetype line, HiveProblem problem, int language) {
    // One pass over the text, so that a "%" in the path stays as it is.
    if (line > 0) return In(OneLine, language).arg(path, Words(problem, language), QString::number(line));
    // Reached for a line of 0 or less, and no line number is passed. Example: TooLarge gives
    // "...cannot be used: it is larger than 16 MiB. Vellimor leaves...".
    return In(WholeFile, language).arg(path, Words(problem, language));
}

}  // namespace SettingsFileTexts
