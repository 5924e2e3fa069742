/*
 * Checks TextCatalogue, the fixed table of keyed texts in English and German, against Catalogue, a
 * copy of its entries in the same order. Lookup takes a key and a language index, 0 for English
 * and 1 for German, and returns the key itself for any unknown key or language. The lookup rows
 * show this with case changes, a trailing blank, an empty key and the languages -1 and 2. KeyAt
 * and EntryCount expose the order. The tests walk them to require unique keys and texts in both
 * languages without surrounding blanks, newlines, tabs or quotes. They also require exactly the
 * listed keys in the listed order and German texts that decode as UTF-8.
 */
#include <QtTest>

#include "localisation/Textcatalogue.h"

namespace {

// Raw UTF-8 literals; the tests convert each with QString::fromUtf8 before comparing.
struct Entry {
    const char* Key;
    const char* English;
    const char* German;
};

// The catalogue in its order, with the texts each key gives.
const Entry Catalogue[] = {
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
};

}  // namespace

class TextcatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void lookup_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("msg1 en") << "msg1" << 0 << "Deleting files in:";
        QTest::newRow("msg1 de") << "msg1" << 1 << "Dateien werden gelöscht in:";
        QTest::newRow("second en") << "second" << 0 << "second";
        QTest::newRow("second de") << "second" << 1 << "Sekunde";
        QTest::newRow("seconds de") << "seconds" << 1 << "Sekunden";
        // Two keys share the German text "Einstellungen", so the lookup must go by key and not by
        // text.
        QTest::newRow("hint de") << "cmdConfigure|Hint" << 1 << "Einstellungen";
        QTest::newRow("tab1 de") << "Configuration|TabSheet1" << 1 << "Einstellungen";
        // "Label1" and "Configuration|Label1" give different texts, so a key must not be found by
        // its part after the bar alone.
        QTest::newRow("Label1 vs Configuration|Label1")
            << "Configuration|Label1" << 0
            << "Deletes registry keys, that this program has created. (Run separately for each windows user account.)";
        QTest::newRow("Label1") << "Label1" << 0 << "Temporary files";
        // Keys are case-sensitive: an upper-case form of a real key is unknown.
        QTest::newRow("capitals") << "MSG1" << 0 << "MSG1";
        QTest::newRow("trailing blank") << "msg1 " << 0 << "msg1 ";
        // An empty key returns an empty text in every language, including an invalid one.
        QTest::newRow("empty en") << "" << 0 << "";
        QTest::newRow("empty de") << "" << 1 << "";
        QTest::newRow("empty -1") << "" << -1 << "";
        // Keys that look like neighbours of real ones are unknown and come back as themselves.
        // Label9, for example, exists only under Configuration.
        QTest::newRow("msg6") << "msg6" << 1 << "msg6";
        QTest::newRow("Label9") << "Label9" << 0 << "Label9";
        QTest::newRow("Configuration|Label2") << "Configuration|Label2" << 1 << "Configuration|Label2";
        // Only 0 and 1 are languages; -1 and 2 give the key back even for a real key.
        QTest::newRow("language -1") << "cmdClear" << -1 << "cmdClear";
        QTest::newRow("language 2") << "cmdClear" << 2 << "cmdClear";
    }
    void lookup() {
        QFETCH(QString, key);
        QFETCH(int, language);
        QFETCH(QString, expected);
        QCOMPARE(TextCatalogue::Lookup(key, language), expected);
    }

    void everyKeyHasItsOwnTextsInBothLanguages() {
        QSet<QString> keys;
        for (int i = 0; i < TextCatalogue::EntryCount; ++i) {
            const QString key = TextCatalogue::KeyAt(i);
            // The check comes before the insertion, so a repeated key fails on its second
            // occurrence and the message names it.
            QVERIFY2(!keys.contains(key), qPrintable(key));
            keys.insert(key);
            // Every German text must differ from its key, which also proves that the key was
            // found.
            QVERIFY2(TextCatalogue::Lookup(key, 1) != key, qPrintable(key));
            // Only "second" and "seconds" have English texts equal to their keys. For any other
            // key, an English text equal to the key would mean a failed lookup.
            const bool unitKey = key == "second" || key == "seconds";
            QCOMPARE(TextCatalogue::Lookup(key, 0) == key, unitKey);
            for (int language : {0, 1}) {
                const QString text = TextCatalogue::Lookup(key, language);
                QVERIFY(!text.isEmpty());
                QVERIFY(text.trimmed() == text);
                // Every text must be a single line without tabs or double quotes, in both
                // languages.
                QVERIFY(!text.contains('\n') && !text.contains('\t') && !text.contains('"'));
            }
        }
    }

    void everyEntryGivesItsTexts_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        // index counts the rows in Catalogue's order, pairing each entry with the position that
        // KeyAt must report for it.
        int index = 0;
        for (const Entry& entry : Catalogue) {
            // The key doubles as the row name, so a failure names the entry.
            QTest::newRow(entry.Key) << index++ << QString::fromUtf8(entry.Key) << QString::fromUtf8(entry.English)
                                     << QString::fromUtf8(entry.German);
        }
    }
    void everyEntryGivesItsTexts() {
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(QString, english);
        QFETCH(QString, german);
        // A match here and in catalogueHoldsTheseKeysAndNoOthers ties the catalogue's order to the
        // table's order, not just its contents.
        QCOMPARE(TextCatalogue::KeyAt(index), key);
        QCOMPARE(TextCatalogue::Lookup(key, 0), english);
        QCOMPARE(TextCatalogue::Lookup(key, 1), german);
    }

    void catalogueHoldsTheseKeysAndNoOthers() {
        QStringList expected;
        for (const Entry& entry : Catalogue) expected << QString::fromUtf8(entry.Key);
        QStringList keys;
        for (int i = 0; i < TextCatalogue::EntryCount; ++i) keys << TextCatalogue::KeyAt(i);
        // Comparing whole lists checks count, order and membership at once.
        QCOMPARE(keys, expected);
    }

    void germanTextsAreUtf8WithTheirUmlauts() {
        // The comparison is made on bytes, so a text stored in another encoding would fail even if
        // it displayed alike. The literal is split in two because a \x escape keeps consuming hex
        // digits, and the "b" that follows is one.
        QCOMPARE(TextCatalogue::Lookup("Configuration|TabSheet2", 1).toUtf8(), QByteArray("\xC3\x9C"
                                                                                          "ber"));
        // The longest text, its umlauts single letters rather than their bytes.
        QCOMPARE(
            TextCatalogue::Lookup("Instructions_L3", 1),
            QStringLiteral("Das Programm löscht temporäre Dateien, die Windows in verschiedenen Verzeichnissen "
                           "behält (Dateien, die in Verwendung sind, können nicht gelöscht werden.). Prüfen Sie die "
                           "Auflistung der Dateien, bevor Sie den Löschprozess starten!"));
    }
};

// QTEST_GUILESS_MAIN is enough, since only strings are compared.
QTEST_GUILESS_MAIN(TextcatalogueTest)
#include "Textcatalogue_test.moc"
