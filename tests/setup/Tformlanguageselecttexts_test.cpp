/*
 * Checks every caption, button, tab, label and memo text of the setup dialog in English and
 * German, plus the flag icons and SetInstructions. Each test presses the language buttons that
 * ButtonsFor picks on a PreparedDialog. It then reads widgets through TextOf or MemoLines and
 * compares the result with the expected text.
 */
#include <QtTest>

#include "setup/Setupdialogtesting.h"

#include <QPlainTextEdit>
#include <QPushButton>

using namespace SetupDialogTesting;

namespace {

// The language buttons pressed before looking at the texts.
QStringList ButtonsFor(int language) {
    // English is reached by pressing German first, so the English rows also check that switching
    // back replaces every German text. Language -1 presses nothing and leaves the dialog as
    // PreparedDialog left it.
    if (language == 0) return {QStringLiteral("cmdGerman"), QStringLiteral("cmdEnglish")};
    if (language == 1) return {QStringLiteral("cmdGerman")};
    return {};
}

// Dispatches on the target name: "caption" gives the window title, and "TabSheet…" gives the tab
// text found through that page's index in PageControl1. "Label…" reads a label, and any other name
// is read as a button; for example, "TabSheet2" in German gives "EULA".
QString TextOf(TFormLanguageSelect& dialog, const QString& target) {
    auto* pages = Find<QTabWidget>(dialog, "PageControl1");
    if (target == "caption") return dialog.windowTitle();
    if (target.startsWith("TabSheet")) return pages->tabText(pages->indexOf(Find<QWidget>(dialog, qPrintable(target))));
    if (target.startsWith("Label")) return Find<QLabel>(dialog, qPrintable(target))->text();
    return Find<QAbstractButton>(dialog, qPrintable(target))->text();
}

// Splitting on '\n' keeps empty strings for blank lines, so line positions match the memo's lines
// exactly.
QStringList MemoLines(QWidget& dialog, const char* name) {
    return Find<QPlainTextEdit>(dialog, name)->toPlainText().split(u'\n');
}

}  // namespace

// Every text the setup dialog shows, in both of its languages.
class TformlanguageselecttextsTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data() {
        QTest::addColumn<int>("language");  // -1: freshly reset, no button pressed
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");
        // Row names use "reset" for language -1, for example "reset Label3" and "German
        // cmdCancel".
        const auto row = [](int language, const char* target, const QString& expected) {
            const char* names[] = {"English", "German", "reset"};
            QTest::addRow("%s %s", names[language < 0 ? 2 : language], target) << language << target << expected;
        };
        row(0, "caption", "Setup application: Vellimor");
        row(1, "caption", "Anwendung einrichten: Vellimor");
        row(0, "cmdOk", "&Ok");
        row(1, "cmdOk", "&Ok");
        row(0, "cmdCancel", "&Cancel");
        row(1, "cmdCancel", "&Abbrechen");
        row(0, "TabSheet1", "Select language");
        row(1, "TabSheet1", "Sprache wählen");
        row(0, "TabSheet2", "EULA");
        row(1, "TabSheet2", "EULA");
        row(0, "TabSheet3", "Usage instructions");
        row(1, "TabSheet3", "Bedienungshinweise");
        row(0, "CheckBox1", "Accept EULA");
        row(1, "CheckBox1", "EULA akzeptieren");
        row(0, "Label1", "English");
        row(1, "Label1", "English");
        row(0, "Label2", "Deutsch");
        row(1, "Label2", "Deutsch");
        row(0, "Label3", "You selected English as program language.");
        row(1, "Label3", "Sie haben Deutsch als Programmsprache gewählt.");
        // After a reset Label3 is empty, while the caption and Cancel show the English texts.
        row(-1, "Label3", "");
        row(-1, "caption", "Setup application: Vellimor");
        row(-1, "cmdCancel", "&Cancel");
    }
    void texts() {
        QFETCH(int, language);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        auto dialog = PreparedDialog();
        for (const QString& button : ButtonsFor(language)) Find<QAbstractButton>(*dialog, qPrintable(button))->click();
        QCOMPARE(TextOf(*dialog, target), expected);
    }

    void memos_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("instructions");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QList<int>>("emptyLines");  // 1-based; the others are paragraphs
        QTest::addColumn<int>("lineCount");
        QTest::newRow("English") << 0 << EnglishInstructions()
                                 << QStringLiteral("End-User License Agreement (EULA) for Vellimor:")
                                 << QList<int>{2, 4, 6, 9, 11, 13, 15} << 16;
        QTest::newRow("German") << 1 << GermanInstructions()
                                << QStringLiteral("Endbenutzerlizenzvereinbarung (EULA) für Vellimor:")
                                << QList<int>{2, 4, 6, 9, 11, 13, 16} << 17;
    }
    void memos() {
        QFETCH(int, language);
        QFETCH(QStringList, instructions);
        QFETCH(QString, heading);
        QFETCH(QList<int>, emptyLines);
        QFETCH(int, lineCount);
        auto dialog = PreparedDialog();
        for (const QString& button : ButtonsFor(language)) Find<QAbstractButton>(*dialog, qPrintable(button))->click();
        // Memo1 carries the same two-language prompt whichever language is chosen.
        const QStringList prompt{
            QStringLiteral("Select the program language by clicking the corrensponding button."), QString(),
            QStringLiteral("Wählen Sie die Programmsprache durch einen Klick auf die entsprechende Schaltfläche.")};
        QCOMPARE(MemoLines(*dialog, "Memo1"), prompt);
        // The agreement in the chosen language: its heading, its paragraphs
        // with empty lines between them, the program's name in its 12 places.
        const QStringList agreement = MemoLines(*dialog, "Memo2");
        QCOMPARE(agreement.size(), lineCount);
        QCOMPARE(agreement.first(), heading);
        // Checks each line from 2 to the end: it must be empty exactly when its number is listed
        // in emptyLines.
        for (int number = 2; number <= lineCount; ++number)
            QVERIFY2(agreement.at(number - 1).isEmpty() == emptyLines.contains(number),
                     qPrintable(QStringLiteral("line %1").arg(number)));
        // Counts the program name across the whole agreement joined back into one text.
        QCOMPARE(agreement.join(u'\n').count(QStringLiteral("Vellimor")), 12);
        QCOMPARE(MemoLines(*dialog, "Memo3"), instructions);
        for (const char* memo : {"Memo1", "Memo2", "Memo3"}) {
            QVERIFY(Find<QPlainTextEdit>(*dialog, memo)->isReadOnly());
            QCOMPARE(Find<QPlainTextEdit>(*dialog, memo)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        }
    }

    // Both flag icons must exist with 16x11 as their first available size, and they must differ.
    // One sample pixel of the German flag must be black.
    void flagButtonsCarryTheirPictures() {
        auto dialog = PreparedDialog();
        for (const char* name : {"cmdEnglish", "cmdGerman"}) {
            auto* button = Find<QAbstractButton>(*dialog, name);
            QVERIFY2(!button->icon().isNull(), name);
            QCOMPARE(button->icon().availableSizes().value(0), QSize(16, 11));
        }
        const QImage english = Find<QAbstractButton>(*dialog, "cmdEnglish")->icon().pixmap(16, 11).toImage();
        const QImage german = Find<QAbstractButton>(*dialog, "cmdGerman")->icon().pixmap(16, 11).toImage();
        QVERIFY(english != german);
        QCOMPARE(QColor(german.pixel(8, 1)), QColor(Qt::black));
    }

    // SetInstructions keeps its own copy, so lines the caller appends afterwards do not show.
    // Calls for languages 2 and -1 are ignored, and a second call for language 1 replaces the
    // first list.
    void setInstructionsKeepsACopyForLanguagesZeroAndOne() {
        TFormLanguageSelect dialog(nullptr, ProgramName, RegistryKeyPath);
        QStringList lines{QStringLiteral("first")};
        dialog.SetInstructions(0, lines);
        lines << QStringLiteral("added by the caller later");
        dialog.SetInstructions(2, {QStringLiteral("ignored")});
        dialog.SetInstructions(-1, {QStringLiteral("ignored")});
        dialog.SetInstructions(1, {QStringLiteral("erste")});
        dialog.SetInstructions(1, {QStringLiteral("ersetzt"), QStringLiteral("zweite")});
        dialog.ResetDialog();
        QCOMPARE(MemoLines(dialog, "Memo3"), QStringList{QStringLiteral("first")});
        Find<QAbstractButton>(dialog, "cmdGerman")->click();
        QCOMPARE(MemoLines(dialog, "Memo3"), (QStringList{QStringLiteral("ersetzt"), QStringLiteral("zweite")}));
    }
};

QTEST_MAIN(TformlanguageselecttextsTest)
#include "Tformlanguageselecttexts_test.moc"
