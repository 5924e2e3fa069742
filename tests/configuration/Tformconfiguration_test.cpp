/*
 * Tests the configuration dialog through Qt Test. Each case builds a ConfigurationFixture, which
 * holds the main window in a given language and the hive file behind it. It then opens the dialog
 * and checks its layout, texts, keyboard order, its links and what its clicks store in the hive.
 * Values stored with Store stand for an earlier run; BlockWrites makes every later write fail
 * while reads go on. Shown messages are collected in the fixture's Messages, or in a sink that a
 * test sets and later puts back. The home-page opener is swapped for FailingOpener and reset with
 * nullptr before any comparison.
 */
#include "Configurationtesting.h"

#include "localisation/Settingsfiletexts.h"
#include "localisation/Textcatalogue.h"
#include "mainwindow/Programidentity.h"
#include "platform/Showmessage.h"
#include "setup/Agreementtext.h"

namespace HiveFile = platform::HiveFile;

using platform::CurrentMessageSink;
using platform::HiveProblem;
using platform::MessageSink;
using platform::SetMessageSink;

using namespace ConfigurationTesting;

namespace {

// The notice Clean shows before it deletes anything, in each language, compared word for word with
// the collected messages.
const QString EnglishRestoring = QStringLiteral("The default settings will be applied now.");
const QString GermanRestoring = QStringLiteral("Die Standardeinstellungen werden nun wiederhergestellt.");
// The text that follows each ERW code when the key cannot be written or read.
const QString KeyUnavailableMessage = QStringLiteral("Cannot get registry information!");

// Builds the seven instruction lines that open the About page's text; any language other than 1
// gets English. The third line comes from the catalogue, so the test follows the catalogue rather
// than a copy of it. On the page, the agreement follows these lines.
QStringList Instructions(qint32 language) {
    if (language == 1)
        return {QStringLiteral("Dieses Programm ist Freeware. Benutzen Sie es auf eigene Gefahr!"),
                QString(),
                QStringLiteral("Anleitung:"),
                QString(),
                TextCatalogue::Lookup(QStringLiteral("Instructions_L3"), 1),
                QStringLiteral("Diese Informationen und die Lizenzbestimmungen werden nicht mehr erscheinen, "
                               "sobald Sie sie bestätigt haben."),
                QString()};
    return {QStringLiteral("This program is freeware. Use it at your own risk!"),
            QString(),
            QStringLiteral("Usage instructions:"),
            QString(),
            TextCatalogue::Lookup(QStringLiteral("Instructions_L3"), 0),
            QStringLiteral("This information and the EULA won't appear again, once you have confirmed it."),
            QString()};
}

// If the dialog is not exposed, qFatal stops the whole run rather than failing one case, because
// every later check on positions or focus would mean nothing.
std::unique_ptr<TFormConfiguration> Shown(ConfigurationFixture& f) {
    std::unique_ptr<TFormConfiguration> dialog = f.Open();
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get())) qFatal("the configuration dialog was not shown");
    return dialog;
}

// A click on the button's indicator, where every style takes it.
void Click(QAbstractButton* button) {
    // Clicks 6 pixels from the left edge, at half the height; for a 22-pixel-high button, that is
    // the point (6, 11), on the indicator.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// What the home-page link handed on, through an opener that always fails.
QList<QUrl> OpenedAddresses;
// Records each address it is given and reports failure, so a test can check both which address the
// link passed on and that a failed opening shows no message.
bool FailingOpener(const QUrl& address) {
    OpenedAddresses << address;
    return false;
}

}  // namespace

// Registers HiveProblem as a metatype, so that it can be a column in a data table.
Q_DECLARE_METATYPE(HiveProblem)

class TformconfigurationTest : public QObject {
    Q_OBJECT

private slots:
    // Checks the designed size of 475 × 308. A fixed size shows as equal minimum and maximum
    // sizes.
    void formHasItsDesignedShape() {
        ConfigurationFixture f;
        auto dialog = f.Open();
        QCOMPARE(dialog->size(), QSize(475, 308));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->parentWidget(), f.Window.get());
        Ui::FormConfiguration& c = dialog->Components();
        QCOMPARE(c.PageControl1->count(), 2);
        QCOMPARE(c.PageControl1->widget(0), c.TabSheet1);
        QCOMPARE(c.PageControl1->widget(1), c.TabSheet2);
        // Laid out as designed: headings at the left, what they name in a column at 160 pixels.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Maps a widget's origin through its nested parents into TabSheet1's coordinates, so a
        // widget inside a panel is measured against the page.
        const auto onPage = [&](QWidget* widget) { return widget->mapTo(c.TabSheet1, QPoint(0, 0)); };
        QCOMPARE(c.Label9->pos(), QPoint(8, 8));
        QCOMPARE(onPage(c.CheckBox1), QPoint(160, 8));
        QCOMPARE(onPage(c.RadioButton1).x(), 160);
        QCOMPARE(onPage(c.cmdClean).x(), 160);
        QCOMPARE(onPage(c.Label1).x(), 160);
        // Vertical order is checked by comparing widgets with each other rather than by fixed
        // positions, so the checks hold for any font height.
        QVERIFY(c.Label13->x() > c.CheckBox1->geometry().right() && c.Label13->y() == c.CheckBox1->y());
        // The right edge of Label13 lies 17 pixels inside the page's width.
        QCOMPARE(c.Label13->geometry().right(), c.TabSheet1->width() - 17);
        QVERIFY(c.cmdClean->width() >= 97 && c.cmdClean->height() >= 22);
        QVERIFY(c.Label8->y() > c.Label13->geometry().bottom() && onPage(c.RadioButton1).y() == c.Label8->y());
        QVERIFY(c.Label10->y() > onPage(c.RadioButton2).y() && c.cmdClean->y() == c.Label10->y());
        QVERIFY(c.Label1->y() > c.cmdClean->geometry().bottom());
        QVERIFY(c.Bevel1->y() > c.Label1->geometry().bottom() && c.Label11->y() > c.Bevel1->y());
        QVERIFY(c.Label12->y() > c.Label11->y() && c.Label12->geometry().bottom() < c.TabSheet1->height());
        // TabSheet2 has to be brought to the front so its layout runs before Memo1 is measured.
        c.PageControl1->setCurrentWidget(c.TabSheet2);
        QCOMPARE(c.Memo1->x(), 8);
        QCOMPARE(c.Memo1->width(), c.TabSheet2->width() - 16);
        QVERIFY(c.Memo1->y() > c.Label7->geometry().bottom() && c.Label2->y() > c.Memo1->geometry().bottom());
        QVERIFY(c.Memo1->height() >= 100);
        QCOMPARE(c.RadioButton2->parentWidget(), c.Panel1);
        QVERIFY(c.Label13->wordWrap() && c.Label1->wordWrap());
        QVERIFY(c.Memo1->isReadOnly());
        QCOMPARE(c.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(c.Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(c.Bevel1->frameShape(), QFrame::HLine);
        QVERIFY(c.Label4->font().bold());
        QVERIFY(c.Label9->font().underline() && c.Label8->font().underline() && c.Label10->font().underline());
        QVERIFY(c.Label3->font().underline());
        QCOMPARE(c.Label3->cursor().shape(), Qt::PointingHandCursor);
    }

    // The German invitation to the home page needs two lines: it gets them
    // and the link stays below it; back in English it needs one line again.
    void aTextThatNeedsMoreRoomGetsIt() {
        ConfigurationFixture f(1);
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        c.PageControl1->setCurrentWidget(c.TabSheet2);
        // One line's height comes from the label's own font metrics, so the check holds on any
        // font.
        const int oneLine = c.Label2->fontMetrics().height();
        // The label's height must be at least what its text needs when wrapped at its current
        // width.
        QVERIFY(c.Label2->height() >= c.Label2->heightForWidth(c.Label2->width()));
        QVERIFY(c.Label2->height() >= 2 * oneLine);
        QVERIFY(c.Label3->y() > c.Label2->geometry().bottom());
        QVERIFY(c.Label3->geometry().bottom() < c.TabSheet2->height());
        QCOMPARE(dialog->width(), 475);
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        // Switching to English lets the label shrink to one line again, and the dialog goes back
        // to exactly 475 × 308 rather than keeping the larger size.
        Click(c.RadioButton1);
        QApplication::processEvents();
        QVERIFY(c.Label2->height() < 2 * oneLine);
        QVERIFY(c.Label3->y() > c.Label2->geometry().bottom());
        QCOMPARE(dialog->size(), QSize(475, 308));
    }

    // With a larger desktop font (as qt6ct or a desktop's settings give it)
    // the dialog grows with it, and every text still has its room.
    void aLargerDesktopFontMakesTheDialogLarger_data() {
        QTest::addColumn<qint32>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }
    // Raises the application font to 20 pixels before the fixture exists, so the dialog is built
    // with the larger font from the start.
    void aLargerDesktopFontMakesTheDialogLarger() {
        QFETCH(qint32, language);
        const QFont usual = QApplication::font();
        QFont larger = usual;
        larger.setPixelSize(20);
        QApplication::setFont(larger);
        // The scope guard puts the usual font back even when a check returns early, so later cases
        // see the usual size.
        const auto restore = qScopeGuard([&] { QApplication::setFont(usual); });
        ConfigurationFixture f(language);
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        QCOMPARE(QFontInfo(c.Label13->font()).pixelSize(), 20);
        QVERIFY(QFontInfo(c.Label4->font()).pixelSize() > 20);  // the title stays larger
        // Scaling the design from 12 to 20 pixels: 475 × 20 / 12 is 791 with integer division,
        // minus one pixel for rounding gives 790. The height works out as 308 × 20 / 12 = 513, so
        // 512.
        QVERIFY(dialog->width() >= 475 * 20 / 12 - 1);
        QVERIFY(dialog->height() >= 308 * 20 / 12 - 1);
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        for (QWidget* page : {c.TabSheet1, c.TabSheet2}) {
            c.PageControl1->setCurrentWidget(page);
            // Processing events lets the newly shown page finish its layout before its labels are
            // measured.
            QApplication::processEvents();
            for (QLabel* label : page->findChildren<QLabel*>()) {
                // Empty labels need no room, so they are skipped.
                if (label->text().isEmpty()) continue;
                // A wrapping label only needs the height its text takes at its width. Any other
                // label needs its size hint in both directions.
                const QSize needed =
                    label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
                QVERIFY2(label->width() >= needed.width() && label->height() >= needed.height(),
                         qPrintable(label->objectName()));
                // Each label must also lie entirely inside its page, not only be large enough.
                QVERIFY2(page->rect().contains(label->geometry()), qPrintable(label->objectName()));
            }
        }
        QVERIFY(c.Label8->y() > c.Label13->geometry().bottom());
        QVERIFY(c.Label10->y() > c.Panel1->geometry().bottom());
    }

    // The link is drawn in the theme's link colour, so that a dark theme's
    // light link shows on its dark background.
    void homePageLinkHasThePalettesLinkColour() {
        ConfigurationFixture f;
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        c.PageControl1->setCurrentWidget(c.TabSheet2);
        // Starts from the label's own palette and gives it a dark window colour and a light link
        // colour. The label must draw in its Link role to show that colour.
        QPalette dark = c.Label3->palette();
        dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
        c.Label3->setPalette(dark);
        QCOMPARE(c.Label3->foregroundRole(), QPalette::Link);
        const QImage drawn = c.Label3->grab().toImage();
        bool linkColoured = false;
        // Searches the grabbed image for one pixel in exactly the link colour. Both loops stop at
        // the first match.
        for (int y = 0; y < drawn.height() && !linkColoured; ++y) {
            for (int x = 0; x < drawn.width() && !linkColoured; ++x)
                linkColoured = drawn.pixelColor(x, y) == QColor(0x8a, 0xb4, 0xf8);
        }
        QVERIFY(linkColoured);  // the underline at least is drawn in it, unblended
    }

    // Tab runs down the Settings page as it stands on screen; the radio
    // buttons are one stop, the checked one.
    void tabRunsThroughTheSettingsInTheirOrderOnScreen() {
        ConfigurationFixture f;
        f.Store(QStringLiteral("AutoClear"), 0);  // the key exists: Clean is enabled
        auto dialog = Shown(f);
        // The window has to be active before key clicks can move the focus.
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        Ui::FormConfiguration& c = dialog->Components();
        // The tour starts from the tab bar. Five Tabs must reach the box, the checked radio button
        // and Clean, come back to the tab bar and reach the box again, which shows that the order
        // is a closed cycle.
        c.PageControl1->tabBar()->setFocus();
        QList<QWidget*> reached;
        for (int step = 0; step < 5; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        QCOMPARE(reached,
                 (QList<QWidget*>{c.CheckBox1, c.RadioButton1, c.cmdClean, c.PageControl1->tabBar(), c.CheckBox1}));
    }

    void eachOpeningShowsTheSettingsPageWithTheLanguageCheckedAndFreshTotals_data() {
        QTest::addColumn<qint32>("language");
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("directories");
        QTest::newRow("English") << 0 << "Deleted files:"
                                 << "Deleted directories:";
        QTest::newRow("German") << 1 << "Gelöschte Dateien:"
                                << "Gelöschte Verzeichnisse:";
    }
    // Each row opens the dialog twice, with 12 and then 40 deleted files stored. The second
    // opening shows 40, so the totals are read at each opening and not kept from the first.
    void eachOpeningShowsTheSettingsPageWithTheLanguageCheckedAndFreshTotals() {
        QFETCH(qint32, language);
        QFETCH(QString, files);
        QFETCH(QString, directories);
        ConfigurationFixture f(language);
        f.Store(QStringLiteral("DeletedFiles"), 12);
        f.Store(QStringLiteral("DeletedDirectories"), 3);
        // The 3 stored directories stay the same in both openings, so Label12 must read 3 each
        // time.
        for (const qint32 total : {12, 40}) {
            f.Store(QStringLiteral("DeletedFiles"), total);
            auto dialog = f.Open();
            Ui::FormConfiguration& c = dialog->Components();
            QCOMPARE(c.PageControl1->currentWidget(), c.TabSheet1);
            QCOMPARE(c.RadioButton1->isChecked(), language == 0);
            QCOMPARE(c.RadioButton2->isChecked(), language == 1);
            QCOMPARE(c.Label11->text(), files + QLatin1Char(' ') + QString::number(total));
            QCOMPARE(c.Label12->text(), directories + QStringLiteral(" 3"));
            c.PageControl1->setCurrentWidget(c.TabSheet2);  // the next opening starts afresh
        }
        QVERIFY(f.Messages.Texts().isEmpty());
    }

    void textsFollowTheLanguage_data() {
        QTest::addColumn<qint32>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("English")
            << 0
            << QStringList{
                   "Configuration",
                   "Settings",
                   "About",
                   "Automatic mode",
                   "After the program has started, wait 5 seconds, then delete the listed files and quit the program.",
                   "Program language",
                   "English",
                   "German",
                   "Registry",
                   "Clean",
                   "Deletes registry keys, that this program has created. (Run separately for each windows user "
                   "account.)",
                   "Created by",
                   "Visit my homepage to find information about my other programs.",
                   "Deleted files: 0",
                   "Deleted directories: 0"};
        QTest::newRow("German") << 1
                                << QStringList{
                                       "Konfiguration",
                                       "Einstellungen",
                                       "Über",
                                       "Automatik-Modus",
                                       "Nach Programmstart 5 Sekunden warten, dann die aufgelisteten Dateien löschen "
                                       "und das Programm beenden.",
                                       "Programmsprache",
                                       "Englisch",
                                       "Deutsch",
                                       "Registrierung",
                                       "Säubern",
                                       "Entfernt Registrierungsschlüssel, die dieses Programm angelegt hat. (Pro "
                                       "Windows Benutzeraccount auszuführen.)",
                                       "Erstellt von",
                                       "Besuchen Sie meine Homepage für Informationen zu meinen anderen Programmen.",
                                       "Gelöschte Dateien: 0",
                                       "Gelöschte Verzeichnisse: 0"};
    }
    // Gathers the fifteen language-dependent texts in the same order as the data rows.
    void textsFollowTheLanguage() {
        QFETCH(qint32, language);
        QFETCH(QStringList, texts);
        ConfigurationFixture f(language);
        auto dialog = f.Open();
        Ui::FormConfiguration& c = dialog->Components();
        const QStringList shown{dialog->windowTitle(),
                                TabText(*dialog, c.TabSheet1),
                                TabText(*dialog, c.TabSheet2),
                                c.Label9->text(),
                                c.Label13->text(),
                                c.Label8->text(),
                                c.RadioButton1->text(),
                                c.RadioButton2->text(),
                                c.Label10->text(),
                                c.cmdClean->text(),
                                c.Label1->text(),
                                c.Label5->text(),
                                c.Label2->text(),
                                c.Label11->text(),
                                c.Label12->text()};
        QCOMPARE(shown, texts);
        QCOMPARE(c.Label4->text(), QStringLiteral("Vellimor"));
        QCOMPARE(c.Label6->text(), QStringLiteral("The Vellimor developers"));
        QCOMPARE(c.Label7->text(), ProgramCopyright);
        QCOMPARE(MemoLines(*dialog).first(), Instructions(language).first());
    }

    // With no key stored beforehand, opening in German writes ProgramLanguage = 1 and nothing
    // else, and sets the main window to German.
    void openingInGermanStoresTheLanguageAgainAndSwitchesBothWindows() {
        ConfigurationFixture f(1);
        f.Main().cmdClear->setText(QStringLiteral("stale"));  // shows whether the main window applied its texts
        QVERIFY(!KeyExists());
        auto dialog = f.Open();
        QCOMPARE(ValueNames(HiveFile::Load()), QStringList{QStringLiteral("ProgramLanguage")});
        QCOMPARE(HiveInteger(HiveFile::Load(), QStringLiteral("ProgramLanguage")), 1);
        QCOMPARE(f.Window->Language, 1);
        QCOMPARE(f.Main().cmdClear->text(), QStringLiteral("Dateien löschen"));
        QCOMPARE(f.Main().Label1->text(), QStringLiteral("Temporäre Dateien"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Konfiguration"));
        QVERIFY(dialog->Components().cmdClean->isEnabled());
        QVERIFY(f.Messages.Texts().isEmpty());
    }

    void languageOutsideEnglishAndGermanLeavesEnglishCheckedAndNoAgreement_data() {
        QTest::addColumn<qint32>("language");
        QTest::newRow("-1") << -1;
        QTest::newRow("2") << 2;
    }
    // For -1 and 2, English is checked, while the texts come out as their catalogue keys. For
    // example, Label11 reads "Configuration|Label11 0": the key with the total after it. The
    // instruction lines are keys too, and no agreement lines follow them.
    void languageOutsideEnglishAndGermanLeavesEnglishCheckedAndNoAgreement() {
        QFETCH(qint32, language);
        ConfigurationFixture f(language);
        auto dialog = f.Open();
        Ui::FormConfiguration& c = dialog->Components();
        QVERIFY(c.RadioButton1->isChecked());
        QVERIFY(!c.RadioButton2->isChecked());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Configuration|Caption"));
        QCOMPARE(c.cmdClean->text(), QStringLiteral("Configuration|cmdClean"));
        QCOMPARE(c.Label11->text(), QStringLiteral("Configuration|Label11 0"));
        QCOMPARE(MemoLines(*dialog),
                 (QStringList{"Instructions_L1", "", "Instructions_L2", "", "Instructions_L3", "Instructions_L4", ""}));
        // The main window keeps the out-of-range language, and the hive stays without values.
        QCOMPARE(f.Window->Language, language);
        QVERIFY(ValueNames(HiveFile::Load()).isEmpty());  // no language was stored
        QVERIFY(c.cmdClean->isEnabled());
    }

    // Without any hive file, opening the dialog creates the key but stores no values; both totals
    // read 0, and Clean is enabled because the key now exists.
    void accountWithoutStoredSettingsGetsAnEmptyKey() {
        ConfigurationFixture f;
        QVERIFY(!QFile::exists(f.Hive.HivePath()));
        auto dialog = f.Open();
        Ui::FormConfiguration& c = dialog->Components();
        QCOMPARE(c.Label11->text(), QStringLiteral("Deleted files: 0"));
        QCOMPARE(c.Label12->text(), QStringLiteral("Deleted directories: 0"));
        QVERIFY(!c.CheckBox1->isChecked());
        QVERIFY(c.cmdClean->isEnabled());
        QVERIFY(KeyExists());
        QVERIFY(ValueNames(HiveFile::Load()).isEmpty());
        QVERIFY(f.Messages.Texts().isEmpty());
    }

    void storedAutomaticModeChecksTheBoxAndStoresItAgain() {
        ConfigurationFixture f;
        f.Store(QStringLiteral("DeletedFiles"), 1);
        f.Window->Registry->WriteBool(QStringLiteral("AutoClear"), true);
        // The stored AutoClear value is edited in the hive's text to 7. The test shows that any
        // nonzero value checks the box, and that opening the dialog writes it back as 1.
        f.Hive.WriteHive(f.Hive.HiveBytes().replace("\"AutoClear\"=dword:00000001", "\"AutoClear\"=dword:00000007"));
        auto dialog = f.Open();
        QVERIFY(dialog->Components().CheckBox1->isChecked());
        QCOMPARE(HiveInteger(HiveFile::Load(), QStringLiteral("AutoClear")), 1);  // the box's click stored true again
        QVERIFY(dialog->Components().cmdClean->isEnabled());
    }

    void clickingTheSelectedLanguageChangesNothing_data() {
        QTest::addColumn<qint32>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }
    // The second Store comes after the dialog was shown. Clicking the language that is already
    // checked must leave the hive's bytes unchanged and the totals at 5, which proves nothing was
    // written and nothing was read again.
    void clickingTheSelectedLanguageChangesNothing() {
        QFETCH(qint32, language);
        ConfigurationFixture f(language);
        f.Store(QStringLiteral("DeletedFiles"), 5);
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        f.Store(QStringLiteral("DeletedFiles"), 6);
        const QByteArray before = f.Hive.HiveBytes();
        Click(language == 0 ? c.RadioButton1 : c.RadioButton2);
        QCOMPARE(c.RadioButton1->isChecked(), language == 0);
        QCOMPARE(f.Hive.HiveBytes(), before);
        QVERIFY(c.Label11->text().endsWith(QStringLiteral(" 5")));  // no texts applied, no totals read
        QCOMPARE(f.Window->Language, language);
    }

    void clickingTheOtherLanguageSwitchesBothWindows_data() {
        QTest::addColumn<qint32>("from");
        QTest::addColumn<qint32>("to");
        QTest::addColumn<QString>("clearCaption");
        QTest::addColumn<QString>("files");
        QTest::newRow("to German") << 0 << 1 << "Dateien löschen"
                                   << "Gelöschte Dateien: 9";
        QTest::newRow("to English") << 1 << 0 << "Delete files"
                                    << "Deleted files: 9";
    }
    void clickingTheOtherLanguageSwitchesBothWindows() {
        QFETCH(qint32, from);
        QFETCH(qint32, to);
        QFETCH(QString, clearCaption);
        QFETCH(QString, files);
        ConfigurationFixture f(from);
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        // Storing 9 after the dialog is shown proves that a change of language reads the totals
        // again.
        f.Store(QStringLiteral("DeletedFiles"), 9);
        f.Main().cmdClear->setText(QStringLiteral("stale"));
        Click(to == 0 ? c.RadioButton1 : c.RadioButton2);
        QCOMPARE(c.RadioButton2->isChecked(), to == 1);
        QCOMPARE(HiveInteger(HiveFile::Load(), QStringLiteral("ProgramLanguage")), to);
        QCOMPARE(f.Window->Language, to);
        QCOMPARE(f.Main().cmdClear->text(), clearCaption);
        QCOMPARE(c.Label11->text(), files);
        // The About text is rebuilt in the new language: its instructions first, then the
        // agreement.
        QCOMPARE(
            MemoLines(*dialog),
            Instructions(to) + (to == 0 ? AgreementText::English(ProgramName) : AgreementText::German(ProgramName)));
        QVERIFY(f.Messages.Texts().isEmpty());
    }

    void label13TogglesLikeTheBox_data() {
        QTest::addColumn<bool>("onTheLabel");
        QTest::newRow("box") << false;
        QTest::newRow("label") << true;
    }
    // Clean first, with the defaults in force, removes the key and disables itself. Then the first
    // toggle writes only AutoClear = 1 and re-enables Clean, and the second writes 0 instead of
    // removing the value.
    void label13TogglesLikeTheBox() {
        QFETCH(bool, onTheLabel);
        ConfigurationFixture f;
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        c.cmdClean->click();  // the defaults are in force: Clean leaves no key and disables itself
        QCoreApplication::processEvents();
        QVERIFY(!c.cmdClean->isEnabled() && !KeyExists());
        f.Messages.Clear();
        const auto toggle = [&] {
            if (onTheLabel)
                QTest::mouseClick(c.Label13, Qt::LeftButton);
            else
                Click(c.CheckBox1);
        };
        toggle();
        QVERIFY(c.CheckBox1->isChecked());
        QCOMPARE(ValueNames(HiveFile::Load()), QStringList{QStringLiteral("AutoClear")});
        QCOMPARE(HiveInteger(HiveFile::Load(), QStringLiteral("AutoClear")), 1);
        QVERIFY(c.cmdClean->isEnabled());
        toggle();
        QVERIFY(!c.CheckBox1->isChecked());
        QCOMPARE(HiveInteger(HiveFile::Load(), QStringLiteral("AutoClear")), 0);
        QVERIFY(f.Messages.Texts().isEmpty());
    }

    void label13TakesOnlyLeftClicksOnItself() {
        ConfigurationFixture f;
        auto dialog = Shown(f);
        QLabel* label = dialog->Components().Label13;
        // A right click, and a left press whose release lands outside the label, must not toggle
        // the box. With no AutoClear stored, HiveInteger reads as false.
        QTest::mouseClick(label, Qt::RightButton);
        QTest::mousePress(label, Qt::LeftButton);
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 20, 5));  // let go elsewhere
        QVERIFY(!dialog->Components().CheckBox1->isChecked());
        QVERIFY(!HiveInteger(HiveFile::Load(), QStringLiteral("AutoClear")));
        // A double click: press, release, a second press that arrives as the double click, release.
        QTest::mouseClick(label, Qt::LeftButton);
        QTest::mouseDClick(label, Qt::LeftButton);
        QTest::mouseRelease(label, Qt::LeftButton);
        QVERIFY(dialog->Components().CheckBox1->isChecked());  // toggled once
        QCOMPARE(HiveInteger(HiveFile::Load(), QStringLiteral("AutoClear")), 1);
    }

    void cleanShowsTheMessageThenResetsWhatDiffersFromTheDefaults_data() {
        QTest::addColumn<qint32>("language");
        QTest::addColumn<bool>("autoClear");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("English, automatic mode off") << 0 << false << QStringList{};
        QTest::newRow("German, automatic mode off") << 1 << false << QStringList{"ProgramLanguage"};
        QTest::newRow("English, automatic mode on") << 0 << true << QStringList{"AutoClear"};
        QTest::newRow("German, automatic mode on") << 1 << true << QStringList{"ProgramLanguage", "AutoClear"};
    }
    // Each row stores the confirmation, a language, a mode and 7 deleted files. Clean deletes the
    // key and then puts the controls back to English and mode off. Each control that changes
    // writes its default 0 again, so the key comes back only with the values that differed.
    void cleanShowsTheMessageThenResetsWhatDiffersFromTheDefaults() {
        QFETCH(qint32, language);
        QFETCH(bool, autoClear);
        QFETCH(QStringList, stored);
        ConfigurationFixture f(language);
        f.Window->Registry->WriteBool(QStringLiteral("DisclaimerConfirmed"), true);
        f.Store(QStringLiteral("ProgramLanguage"), language);
        f.Window->Registry->WriteBool(QStringLiteral("AutoClear"), autoClear);
        f.Store(QStringLiteral("DeletedFiles"), 7);
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        QCOMPARE(c.CheckBox1->isChecked(), autoClear);

        QStringList messages;
        bool keyWhenTold = false;
        const MessageSink recorder = CurrentMessageSink();
        // The sink notes at the first message whether the key still exists. This shows that the
        // notice comes before the deletion. The earlier sink is put back afterwards.
        SetMessageSink([&](const QString& text) {
            if (messages.isEmpty()) keyWhenTold = KeyExists();
            messages << text;
        });
        c.cmdClean->click();
        // The press returns before the message shows, so that a screen reader's "Press" gets its answer.
        QVERIFY(messages.isEmpty());
        QCoreApplication::processEvents();
        SetMessageSink(recorder);

        QCOMPARE(messages, QStringList{language == 1 ? GermanRestoring : EnglishRestoring});
        QVERIFY(keyWhenTold);  // told before anything was deleted
        QCOMPARE(KeyExists(), !stored.isEmpty());
        QCOMPARE(ValueNames(HiveFile::Load()), stored);
        for (const QString& name : stored) QCOMPARE(HiveInteger(HiveFile::Load(), name), 0);
        // Clean stays enabled exactly when the reset wrote a value, and so left a key behind.
        QCOMPARE(c.cmdClean->isEnabled(), !stored.isEmpty());
        QVERIFY(c.RadioButton1->isChecked() && !c.CheckBox1->isChecked());
        QCOMPARE(f.Window->Language, 0);
        QCOMPARE(f.Main().cmdClear->text(), QStringLiteral("Delete files"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Configuration"));
        // Only a change of language reads the totals again.
        QCOMPARE(c.Label11->text(),
                 language == 1 ? QStringLiteral("Deleted files: 0") : QStringLiteral("Deleted files: 7"));
    }

    // When writes are blocked, deleting the key fails after the notice with ERW010. The language,
    // the mode and Clean's state stay as they were, and the key remains.
    void failedDeletionChangesNothingElse() {
        ConfigurationFixture f(1);
        f.Window->Registry->WriteBool(QStringLiteral("AutoClear"), true);
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        f.BlockWrites();
        f.Messages.Clear();
        c.cmdClean->click();
        QCoreApplication::processEvents();  // Clean runs from the event loop
        QCOMPARE(f.Messages.Texts(),
                 (QStringList{GermanRestoring,
                              QStringLiteral("[ERW010] Konnte Schlüssel '\\Software\\Vellimor' nicht löschen")}));
        QVERIFY(c.RadioButton2->isChecked() && c.CheckBox1->isChecked() && c.cmdClean->isEnabled());
        QCOMPARE(f.Window->Language, 1);
        QVERIFY(KeyExists());
    }

    // Clean first leaves no key and disables itself; then no write can make the key again.
    void failedWritesAreReportedAndTheChangeStillApplies_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("messages");
        // Every expected message is a code followed by the unavailable-key text.
        const QString unavailable = QStringLiteral("] ") + KeyUnavailableMessage;
        // Switching to German brings one ERW013 and two ERW011 messages; the box and the label
        // each bring one ERW003.
        QTest::newRow("German") << "RadioButton2"
                                << QStringList{"[ERW013" + unavailable, "[ERW011" + unavailable,
                                               "[ERW011" + unavailable};
        QTest::newRow("box") << "CheckBox1" << QStringList{"[ERW003" + unavailable};
        QTest::newRow("label") << "Label13" << QStringList{"[ERW003" + unavailable};
    }
    void failedWritesAreReportedAndTheChangeStillApplies() {
        QFETCH(QString, control);
        QFETCH(QStringList, messages);
        ConfigurationFixture f;
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        c.cmdClean->click();
        QCoreApplication::processEvents();  // Clean runs from the event loop
        QVERIFY(!c.cmdClean->isEnabled());
        f.BlockWrites();
        f.Messages.Clear();
        QWidget* target = dialog->findChild<QWidget*>(control);
        // Buttons are clicked on their indicator, while the label takes a plain click at its
        // centre.
        if (auto* button = qobject_cast<QAbstractButton*>(target))
            Click(button);
        else
            QTest::mouseClick(target, Qt::LeftButton);
        QCOMPARE(f.Messages.Texts(), messages);  // each handler ran once
        // Even a failed write enables Clean again and applies the change in the dialog, while the
        // key stays absent.
        QVERIFY(c.cmdClean->isEnabled());
        QVERIFY(!KeyExists());
        if (control == QLatin1String("RadioButton2")) {
            QCOMPARE(f.Window->Language, 1);
            QCOMPARE(f.Main().cmdClear->text(), QStringLiteral("Dateien löschen"));
        } else {
            QVERIFY(c.CheckBox1->isChecked());
        }
    }

    void unavailableKeyIsReportedAndTheDialogGoesOn_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qsizetype>("line");
        QTest::addColumn<HiveProblem>("problem");
        QTest::newRow("hive that does not parse") << "text" << qsizetype(1) << HiveProblem::NoHeader;
        QTest::newRow("hive that is a directory") << "directory" << qsizetype(0) << HiveProblem::NotAFile;
    }
    void unavailableKeyIsReportedAndTheDialogGoesOn() {
        QFETCH(QString, kind);
        QFETCH(qsizetype, line);
        QFETCH(HiveProblem, problem);
        ConfigurationFixture f;
        if (kind == QLatin1String("text"))
            f.Hive.WriteHive("this is not a hive\n");
        else
            QVERIFY(QDir().mkpath(f.Hive.HivePath() + QStringLiteral("/inside")));
        const QByteArray before = f.Hive.HiveBytes();
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        const QString unavailable = QStringLiteral("[ERW011] ") + KeyUnavailableMessage;
        // The file is named once, before the first code.
        QCOMPARE(f.Messages.Texts(), (QStringList{SettingsFileTexts::Refusal(f.Hive.HivePath(), line, problem, 0),
                                                  unavailable, unavailable}));
        QCOMPARE(c.Label11->text(), QStringLiteral("Deleted files: 0"));
        QCOMPARE(c.Label12->text(), QStringLiteral("Deleted directories: 0"));
        QVERIFY(!c.cmdClean->isEnabled());
        QVERIFY(!c.CheckBox1->isChecked());
        f.Messages.Clear();
        // Clicking the box after that brings only ERW003 and enables Clean, and the broken hive is
        // left exactly as it was.
        Click(c.CheckBox1);
        QCOMPARE(f.Messages.Texts(), QStringList{QStringLiteral("[ERW003] ") + KeyUnavailableMessage});
        QVERIFY(c.cmdClean->isEnabled());
        QCOMPARE(f.Hive.HiveBytes(), before);  // never overwritten
    }

    // The About text follows each radio click, both to German and back to English.
    void aboutPageShowsTheInstructionsThenTheAgreement() {
        ConfigurationFixture f;
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        QCOMPARE(MemoLines(*dialog), Instructions(0) + AgreementText::English(ProgramName));
        Click(c.RadioButton2);
        QCOMPARE(MemoLines(*dialog), Instructions(1) + AgreementText::German(ProgramName));
        Click(c.RadioButton1);
        QCOMPARE(MemoLines(*dialog), Instructions(0) + AgreementText::English(ProgramName));
    }

    // When no installed README sits in share/doc beside the given bin directory, the address is
    // the README in the source tree. An empty README placed there takes over at once, so only the
    // file's presence counts.
    void homePageIsTheReadmeInstalledBesideTheProgram() {
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        const QString source = QUrl::fromLocalFile(QStringLiteral(VELLIMOR_SOURCE_DIR "/README.md")).toString();
        QCOMPARE(TFormConfiguration::HomepageAddressFor(prefix.filePath(QStringLiteral("bin"))), source);
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/doc/vellimor")));
        QFile readme(prefix.filePath(QStringLiteral("share/doc/vellimor/README.md")));
        QVERIFY(readme.open(QIODevice::WriteOnly));
        readme.close();
        QCOMPARE(TFormConfiguration::HomepageAddressFor(prefix.filePath(QStringLiteral("bin"))),
                 QUrl::fromLocalFile(readme.fileName()).toString());
    }

    void homePageLinkIsReachedWithTabAndFollowedWithEnterOrSpace_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    // From Memo1, Tab reaches the link. Enter and Space each hand the link's text to the opener
    // exactly once.
    void homePageLinkIsReachedWithTabAndFollowedWithEnterOrSpace() {
        QFETCH(int, key);
        ConfigurationFixture f;
        auto dialog = Shown(f);
        Ui::FormConfiguration& c = dialog->Components();
        c.PageControl1->setCurrentWidget(c.TabSheet2);
        c.Memo1->setFocus();
        QTest::keyClick(c.Memo1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c.Label3);
        OpenedAddresses.clear();
        TFormConfiguration::SetHomepageOpener(&FailingOpener);
        QTest::keyClick(c.Label3, Qt::Key(key));
        // The opener is reset before the comparison, so a failing check cannot leave FailingOpener
        // in place for later cases.
        TFormConfiguration::SetHomepageOpener(nullptr);
        QCOMPARE(OpenedAddresses, QList<QUrl>{QUrl(c.Label3->text())});
    }

    void homePageLinkHandsTheAddressOnAndReportsNothing_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }
    // Left, right and middle clicks each open the link once, while clicking the line above it
    // opens nothing. The failed opening shows no message.
    void homePageLinkHandsTheAddressOnAndReportsNothing() {
        QFETCH(Qt::MouseButton, button);
        ConfigurationFixture f;
        auto dialog = Shown(f);
        QLabel* link = dialog->Components().Label3;
        QCOMPARE(link->text(), TFormConfiguration::HomepageAddress());
        // A build that was never installed opens the README of its source tree.
        QCOMPARE(link->text(), QUrl::fromLocalFile(QStringLiteral(VELLIMOR_SOURCE_DIR "/README.md")).toString());

        OpenedAddresses.clear();
        TFormConfiguration::SetHomepageOpener(&FailingOpener);
        QTest::mouseClick(link, button);
        QTest::mouseClick(dialog->Components().Label2, button);  // the line above is no link
        TFormConfiguration::SetHomepageOpener(nullptr);
        QCOMPARE(OpenedAddresses, QList<QUrl>{QUrl(link->text())});
        QVERIFY(OpenedAddresses.first().isLocalFile());
        QVERIFY(f.Messages.Texts().isEmpty());
    }
};

// Creates the application and runs each private slot in turn; the moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_MAIN(TformconfigurationTest)
#include "Tformconfiguration_test.moc"
