/*
 * Checks SettingsFileTexts::Refusal, which words why a settings file is refused from its path, a
 * line number, a HiveProblem and a language. A line above zero gives the "Line N:" form, and a
 * line of zero gives the whole-file form after a colon. Language 0 is English, 1 is German, and
 * language 2 comes back in English. EveryProblem lists the sixteen problems so that
 * everyProblemIsWorded can require a distinct wording for each in both languages. The last test
 * shows that the path is inserted literally, even when it holds %-markers.
 */
#include <QtTest>

#include "localisation/Settingsfiletexts.h"

#include <set>

using platform::HiveProblem;

// Lets HiveProblem values travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(HiveProblem)

namespace {

// These are the problems the tests cover. The distinct-text check compares against the count of
// this array, so a new problem has to be added here before it is checked.
constexpr HiveProblem EveryProblem[] = {
    HiveProblem::Unreadable,  HiveProblem::NotAFile,       HiveProblem::BrokenLink,       HiveProblem::TooLarge,
    HiveProblem::NoFolder,    HiveProblem::NotUtf8,        HiveProblem::ControlCharacter, HiveProblem::NoHeader,
    HiveProblem::BadKey,      HiveProblem::ValueBeforeKey, HiveProblem::UnknownLine,      HiveProblem::BadValueStart,
    HiveProblem::UnknownType, HiveProblem::BadData,        HiveProblem::KeyTwice,         HiveProblem::ValueTwice};

}  // namespace

class SettingsfiletextsTest : public QObject {
    Q_OBJECT

private slots:
    void refusal_data() {
        // A line of zero stands for a problem with the file as a whole rather than with one line.
        QTest::addColumn<qsizetype>("line");
        QTest::addColumn<HiveProblem>("problem");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a line, English")
            << qsizetype(7) << HiveProblem::ValueBeforeKey << 0
            << "The settings file /h/user.reg cannot be used. Line 7: a value before the first key. Vellimor leaves "
               "the file as it is and stores no settings until it is corrected or removed.";
        QTest::newRow("a line, German")
            << qsizetype(7) << HiveProblem::ValueBeforeKey << 1
            << "Die Einstellungsdatei /h/user.reg ist nicht verwendbar. Zeile 7: ein Wert vor dem ersten Schlüssel. "
               "Vellimor lässt die Datei, wie sie ist, und speichert keine Einstellungen, bis sie berichtigt oder "
               "entfernt ist.";
        QTest::newRow("the whole file, English")
            << qsizetype(0) << HiveProblem::NotAFile << 0
            << "The settings file /h/user.reg cannot be used: it is not a regular file. Vellimor leaves the file as "
               "it is and stores no settings until it is corrected or removed.";
        // This row pairs the whole-file form with German, using a problem whose wording names a
        // size limit.
        QTest::newRow("the whole file, German")
            << qsizetype(0) << HiveProblem::TooLarge << 1
            << "Die Einstellungsdatei /h/user.reg ist nicht verwendbar: sie ist größer als 16 MiB. Vellimor lässt "
               "die Datei, wie sie ist, und speichert keine Einstellungen, bis sie berichtigt oder entfernt ist.";
        // Language 2 is not German, so the English wording is expected.
        QTest::newRow("another language is English")
            << qsizetype(2) << HiveProblem::NotUtf8 << 2
            << "The settings file /h/user.reg cannot be used. Line 2: bytes that are not UTF-8 text. Vellimor leaves "
               "the file as it is and stores no settings until it is corrected or removed.";
    }
    void refusal() {
        QFETCH(qsizetype, line);
        QFETCH(HiveProblem, problem);
        QFETCH(int, language);
        QFETCH(QString, expected);
        QCOMPARE(SettingsFileTexts::Refusal("/h/user.reg", line, problem, language), expected);
    }

    // Each problem has words of its own in both languages.
    void everyProblemIsWorded() {
        // Each language is checked on its own, so one wording may appear in both languages, but
        // two problems may not share a wording within one language.
        for (const int language : {0, 1}) {
            std::set<QString> texts;
            for (const HiveProblem problem : EveryProblem) {
                const QString text = SettingsFileTexts::Refusal("/f", 3, problem, language);
                QVERIFY2(!text.contains(": . "), qPrintable(text));
                texts.insert(text);
            }
            // The set drops duplicates, so its size equals the number of problems only when every
            // wording differs.
            QCOMPARE(texts.size(), std::size(EveryProblem));
        }
    }

    void pathIsShownAsItStands() {
        // The path holds %1, %3 and a bare %. QString::arg would replace or misread these if the
        // path went through arg ahead of the other values.
        const QString path = QStringLiteral("/h/%1 %3 50%/user.reg");
        QVERIFY(SettingsFileTexts::Refusal(path, 4, HiveProblem::BadKey, 0)
                    .startsWith("The settings file " + path + " cannot be used. Line 4: "));
        QVERIFY(SettingsFileTexts::Refusal(path, 0, HiveProblem::BadKey, 1)
                    .startsWith("Die Einstellungsdatei " + path + " ist nicht verwendbar: "));
    }
};

QTEST_GUILESS_MAIN(SettingsfiletextsTest)
#include "Settingsfiletexts_test.moc"
