#include <QtTest>

#include "localisation/Programtexts.h"
#include "localisation/Textcatalogue.h"

// The program's own texts beside the catalogue, which they leave as it is.
class ProgramtextsTest : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("catalogue key") << "msg2" << 0 << "msg2";
        QTest::newRow("unknown key") << "msgUndecided " << 0 << "msgUndecided ";
    }
    void lookup() {
        QFETCH(QString, key);
        QFETCH(int, language);
        QFETCH(QString, expected);
        QCOMPARE(ProgramTexts::Lookup(key, language), expected);
    }

    void catalogueHasNoneOfThem() {
        QCOMPARE(TextCatalogue::EntryCount, 31);
        QCOMPARE(TextCatalogue::Lookup(QStringLiteral("msgUndecided"), 0), QStringLiteral("msgUndecided"));
    }
};

QTEST_GUILESS_MAIN(ProgramtextsTest)
#include "Programtexts_test.moc"
