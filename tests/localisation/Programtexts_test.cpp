/*
 * Checks that ProgramTexts answers the program's own keys in English (language 0) and German
 * (language 1), and hands the key back unchanged for anything else. The lookup rows feed lookup
 * through QFETCH and cover a third language, a key that belongs to TextCatalogue and a key with
 * one trailing blank. A second data-driven test walks the texts for kept files, row tooltips,
 * summaries and groups. It requires each text to be present, to differ between the languages and
 * to carry the same %1 and %2 placeholders in both. The last test pins the catalogue at 31 entries
 * and shows it does not know these keys.
 */
#include <QtTest>

#include "localisation/Programtexts.h"
#include "localisation/Textcatalogue.h"

// The program's own texts beside the catalogue, which they leave as it is.
class ProgramtextsTest : public QObject {
    Q_OBJECT

private slots:
    // Language is an int index: 0 gives English and 1 German. Any other value, or a key that is
    // not held, must return the key itself, so a missing text shows up on screen as its key.
    void lookup_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("undecided en") << "msgUndecided" << 0
                                      << "Some files and directories were kept: neither a file lease nor /proc can "
                                         "tell here whether they are in use.";
        QTest::newRow("undecided de")
            << "msgUndecided" << 1
            << "Einige Dateien und Verzeichnisse wurden behalten: Weder eine Datei-Lease noch /proc kann hier "
               "feststellen, ob sie in Verwendung sind.";
        QTest::newRow("other language") << "msgUndecided" << 2 << "msgUndecided";
        // msg2 is a catalogue key, so ProgramTexts must not fall through to TextCatalogue for it.
        QTest::newRow("catalogue key") << "msg2" << 0 << "msg2";
        // Keys are matched exactly: one trailing blank makes a different, unknown key.
        QTest::newRow("unknown key") << "msgUndecided " << 0 << "msgUndecided ";
    }
    void lookup() {
        QFETCH(QString, key);
        QFETCH(int, language);
        QFETCH(QString, expected);
        QCOMPARE(ProgramTexts::Lookup(key, language), expected);
    }

    // The texts that say why files stayed, and the size in a row's tooltip.
    void keptTextsHaveBothLanguages_data() {
        QTest::addColumn<QString>("key");
        // Each Latin-1 literal serves both as the row name and as the key under test.
        for (const char* key :
             {"Kept|InUse",        "Kept|InUseProcess",   "Kept|InUseUnseen",    "Kept|LockFile",
              "Kept|Socket",       "Kept|Changed",        "Kept|NoPermission",   "Kept|ReadOnlyFileSystem",
              "Kept|Protected",    "Kept|Undecided",      "Kept|Special",        "Kept|Stopped",
              "FileTip|Size",      "FileTip|SizeBytes",   "FileTip|SizeOneByte", "FileTip|Kept",
              "KeptSummary|Files", "KeptSummary|OneFile", "KeptGroup|InUse",     "KeptGroup|LockFile",
              "KeptGroup|Special", "KeptGroup|Changed",   "KeptGroup|Refused",   "KeptGroup|Undecided",
              "KeptGroup|Stopped"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void keptTextsHaveBothLanguages() {
        QFETCH(QString, key);
        const QString english = ProgramTexts::Lookup(key, 0);
        const QString german = ProgramTexts::Lookup(key, 1);
        // A text equal to its key means the lookup fell back. The failure message prints what came
        // back.
        QVERIFY2(english != key && !english.isEmpty(), qPrintable(english));
        QVERIFY2(german != key && !german.isEmpty(), qPrintable(german));
        // Identical texts would mean one language was copied into the other.
        QVERIFY(english != german);
        // The same placeholders in both, so that either language is filled alike.
        for (const QString& marker : {QStringLiteral("%1"), QStringLiteral("%2")})
            QCOMPARE(german.contains(marker), english.contains(marker));
    }

    void catalogueHasNoneOfThem() {
        // 31 is the number of entries in the Catalogue table of Textcatalogue_test, so a program
        // text that slipped into the catalogue would change the count.
        QCOMPARE(TextCatalogue::EntryCount, 31);
        QCOMPARE(TextCatalogue::Lookup(QStringLiteral("msgUndecided"), 0), QStringLiteral("msgUndecided"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(ProgramtextsTest)
#include "Programtexts_test.moc"
