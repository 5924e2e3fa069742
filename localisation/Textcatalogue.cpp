/*
 * Holds the text catalogue: a fixed array declared with TextCatalogue::EntryCount entries in
 * catalogue order, each a key with its English and German text. Lookup finds a text by key through
 * the shared LookupText, with the same fallbacks as the program's other texts. KeyAt gives the key
 * at a position, so that callers can walk the catalogue by index and then look each key up.
 * Position and key are tied by the order of the array, so moving an entry changes which key an
 * index names.
 */
#include "localisation/Textcatalogue.h"

#include <array>

#include "localisation/Textentry.h"

namespace {

// Catalogue order.
constexpr std::array<TextEntry, TextCatalogue::EntryCount> Entries{{
    {"Instructions_L1", "This program is freeware. Use it at your own risk!",
     "Dieses Programm ist Freeware. Benutzen Sie es auf eigene Gefahr!"},
    {"Instructions_L2", "Usage instructions:", "Anleitung:"},
    {"Instructions_L3",
     "The program will clear temporary files that windows keeps in various directories (files that are currently being "
     "used cannot be deleted). Check the listing of the files first before actually starting the delete process!",
     "Das Programm löscht temporäre Dateien, die Windows in verschiedenen Verzeichnissen behält (Dateien, die in "
     "Verwendung sind, können nicht gelöscht werden.). Prüfen Sie die Auflistung der Dateien, bevor Sie den "
     "Löschprozess starten!"},
    {"Instructions_L4", "This information and the EULA won't appear again, once you have confirmed it.",
     "Diese Informationen und die Lizenzbestimmungen werden nicht mehr erscheinen, sobald Sie sie bestätigt haben."},
    {"cmdConfigure|Hint", "Configure", "Einstellungen"},
    {"Label1", "Temporary files", "Temporäre Dateien"},
    {"msg1", "Deleting files in:", "Dateien werden gelöscht in:"},
    {"msg2", "Deleted:", "Gelöscht:"},
    {"msg3", "files", "Dateien"},
    {"msg4", "directories", "Verzeichnisse"},
    {"msg5", "Files:", "Dateien:"},
    {"second", "second", "Sekunde"},
    {"seconds", "seconds", "Sekunden"},
    {"cmdClear", "Delete files", "Dateien löschen"},
    {"cmdClear2", "Stop countdown", "Countdown stoppen"},
    {"Configuration|Label9", "Automatic mode", "Automatik-Modus"},
    {"Configuration|Label13",
     "After the program has started, wait 5 seconds, then delete the listed files and quit the program.",
     "Nach Programmstart 5 Sekunden warten, dann die aufgelisteten Dateien löschen und das Programm beenden."},
    {"Configuration|Label8", "Program language", "Programmsprache"},
    {"Configuration|RadioButton1", "English", "Englisch"},
    {"Configuration|RadioButton2", "German", "Deutsch"},
    {"Configuration|Label10", "Registry", "Registrierung"},
    {"Configuration|cmdClean", "Clean", "Säubern"},
    {"Configuration|Label1",
     "Deletes registry keys, that this program has created. (Run separately for each windows user account.)",
     "Entfernt Registrierungsschlüssel, die dieses Programm angelegt hat. (Pro Windows Benutzeraccount auszuführen.)"},
    {"Configuration|Caption", "Configuration", "Konfiguration"},
    {"Configuration|TabSheet1", "Settings", "Einstellungen"},
    {"Configuration|TabSheet2", "About", "Über"},
    {"Configuration|CreatedBy", "Created by", "Erstellt von"},
    {"Configuration|Homepage", "Visit my homepage to find information about my other programs.",
     "Besuchen Sie meine Homepage für Informationen zu meinen anderen Programmen."},
    {"Configuration|restoringSettings", "The default settings will be applied now.",
     "Die Standardeinstellungen werden nun wiederhergestellt."},
    {"Configuration|Label11", "Deleted files:", "Gelöschte Dateien:"},
    {"Configuration|Label12", "Deleted directories:", "Gelöschte Verzeichnisse:"},
}};

}  // namespace

namespace TextCatalogue {

// Lookup("cmdClear", 1) gives "Dateien löschen". An unknown key, or any language other than 0 and
// 1, gives the key back unchanged.
QString Lookup(const QString& key, int language) {
    // The std::array converts to the span that LookupText takes; the search is linear, and the
    // first exact key match wins.
    return LookupText(Entries, key, language);
}

// `index` counts from 0 in catalogue order. at() throws std::out_of_range for an index of
// EntryCount or more. A negative index turns into a huge value when cast to std::size_t, so it
// throws as well.
QString KeyAt(int index) {
    // The key is read as Latin-1, the same way LookupText compares keys. A key returned here
    // therefore finds its own entry again when passed to Lookup.
    return QString::fromLatin1(Entries.at(static_cast<std::size_t>(index)).Key);
}

}  // namespace TextCatalogue
