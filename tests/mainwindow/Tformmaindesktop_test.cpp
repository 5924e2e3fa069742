// The main window on a desktop: centred when it first shows, the list
// shortened in the middle, its pictures drawn for the device pixel ratio, and
// a name for the button that shows only a picture, Return on a focused
// button, rows tall enough for any script, and titles that name it once.
#include "Mainwindowtesting.h"

#include <QApplication>
#include <QScreen>
#include <QStringListModel>
#include <QTextLayout>

#include <cmath>

#include "configuration/Tformconfiguration.h"
#include "mainwindow/Programidentity.h"
#include "setup/Tformlanguageselect.h"
#include "support/ui/Modaldialogs.h"

namespace {

// The height a line of `text` takes in `font`, fallback fonts included.
int LineHeight(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return static_cast<int>(std::ceil(line.ascent() + line.descent()));
}

}  // namespace

class TformmaindesktopTest : public QObject {
    Q_OBJECT

private slots:
    void firstShowCentresTheWindowOnTheScreensAvailableArea() {
        MainWindowFixture f;
        f.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Window.get()));
        QCOMPARE(f.Window->frameGeometry().center(), f.Window->screen()->availableGeometry().center());

        f.Window->move(10, 20);  // where the user put it; showing again keeps it there
        f.Window->hide();
        f.Window->show();
        QCOMPARE(f.Window->pos(), QPoint(10, 20));
    }

    void aNarrowListShortensPathsInTheMiddleSoTheFileNamesShow() {
        MainWindowFixture f;
        const std::string deep = "a-rather-long-directory-name/another-long-directory-name/yet-another-one";
        f.Temp.File(deep + "/the-file-name.txt");
        f.Window->RefreshFileList();
        f.Window->resize(300, 300);
        f.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Window.get()));
        QListView* list = f.Form().lb1;
        QCOMPARE(list->textElideMode(), Qt::ElideMiddle);
        QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        const QModelIndex row = list->model()->index(0, 0);
        const QString path = row.data().toString();
        QVERIFY(list->fontMetrics().horizontalAdvance(path) > list->viewport()->width());  // it does not fit
        // The row is no wider than the list, so its text is elided to the row, keeping its end.
        QVERIFY(list->visualRect(row).width() <= list->viewport()->width());
        const QString shown = list->fontMetrics().elidedText(path, Qt::ElideMiddle, list->visualRect(row).width());
        QVERIFY(shown.endsWith(QStringLiteral("the-file-name.txt")));
    }

    void picturesAreDrawnForTheDevicePixelRatio_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        for (qreal ratio : {1.0, 2.0, 3.0}) {
            QTest::addRow("spanner at %g", ratio) << "spanner" << 16 << ratio;
            QTest::addRow("window icon 16 at %g", ratio) << "window" << 16 << ratio;
            QTest::addRow("window icon 48 at %g", ratio) << "window" << 48 << ratio;
        }
    }
    void picturesAreDrawnForTheDevicePixelRatio() {
        QFETCH(QString, picture);
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        MainWindowFixture f;
        const QIcon icon = picture == QLatin1String("spanner") ? f.Form().cmdConfigure->icon() : f.Window->windowIcon();
        if (picture == QLatin1String("spanner")) QCOMPARE(f.Form().cmdConfigure->iconSize(), QSize(size, size));
        const QPixmap drawn = icon.pixmap(QSize(size, size), ratio);
        QCOMPARE(drawn.devicePixelRatio(), ratio);
        QCOMPARE(drawn.size(), QSize(size, size) * ratio);
    }

    void theSpannerIsNamedAfterItsHintInTheWindowsLanguage() {
        MainWindowFixture f;
        QToolButton* spanner = f.Form().cmdConfigure;
        QVERIFY(spanner->text().isEmpty() || spanner->toolButtonStyle() == Qt::ToolButtonIconOnly);
        QCOMPARE(spanner->accessibleName(), QStringLiteral("Configure"));
        f.Window->Language = 1;
        f.Window->ApplyLanguage();
        QCOMPARE(spanner->accessibleName(), QStringLiteral("Einstellungen"));
    }

    void tabRunsThroughTheListAndBothButtons() {
        MainWindowFixture f;
        f.Window->show();
        f.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.Window.get()));
        f.Form().lb1->setFocus();
        QStringList reached{QApplication::focusWidget()->objectName()};
        for (int step = 0; step < 3; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached, (QStringList{"lb1", "cmdClear", "cmdConfigure", "lb1"}));
    }

    // Outside a dialog Qt's buttons answer Space only; here Return and Enter press them too.
    void returnPressesTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void returnPressesTheFocusedButton() {
        QFETCH(int, key);
        MainWindowFixture f;
        f.Temp.File("goes");
        f.Window->RefreshFileList();
        f.Window->show();
        f.Window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.Window.get()));
        f.Form().cmdClear->setFocus();
        QTest::keyClick(f.Form().cmdClear, Qt::Key(key));
        QVERIFY(!QFile::exists(QString::fromStdString(f.Temp.Path("goes"))));
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 1 files, 0 directories"));

        f.Form().cmdConfigure->setFocus();
        bool configurationOpened = false;
        VisitModalDialogOpenedLater(
            [&] { QTest::keyClick(f.Form().cmdConfigure, Qt::Key(key)); },
            [&](QDialog& dialog) { configurationOpened = qobject_cast<TFormConfiguration*>(&dialog) != nullptr; },
            LeftOpenDialog::Closed);
        QVERIFY(configurationOpened);
    }

    // Every row is as tall as the first; names in other scripts are drawn in
    // fallback fonts, whose underscores and descenders must not be cut off.
    void rowsAreTallEnoughForEveryScript() {
        const QString name = QStringLiteral("Umlaut_äöü_ß_日本.tmp");
        // Large, so that the fonts' small differences in height come to whole pixels.
        QFont listFont = QApplication::font("QListView");
        listFont.setPixelSize(120);
        if (LineHeight(name, listFont) <= QFontMetrics(listFont).height())
            QSKIP(
                "no fallback font here draws the name taller than the list's font: install fonts-wqy-microhei "
                "(tools/build.sh does)");
        // The first row, whose height every row takes, is a plain name; a later one mixes scripts.
        MainWindowFixture f;
        f.Temp.File("sub/plain.txt");  // a subdirectory's files come first
        f.Temp.File(name.toStdString());
        f.Form().lb1->setFont(listFont);
        f.Window->RefreshFileList();
        f.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Window.get()));
        QListView* list = f.Form().lb1;
        QCOMPARE(list->model()->rowCount(), 2);
        const QModelIndex plain = list->model()->index(0, 0);
        const QModelIndex mixed = list->model()->index(1, 0);
        QVERIFY(plain.data().toString().endsWith(QLatin1String("plain.txt")));
        // The mixed name gets at least the room around it that Qt gives a name in the list's own font.
        QStringListModel plainOnly({plain.data().toString()});
        QListView qtList;
        qtList.setFont(listFont);
        qtList.setModel(&plainOnly);
        const int room = qtList.sizeHintForRow(0) - qtList.fontMetrics().height();
        const int needed = LineHeight(mixed.data().toString(), listFont) + qMax(room, 0);
        QVERIFY2(list->visualRect(mixed).height() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(list->visualRect(mixed).height()).arg(needed)));
    }

    // Qt appends the application's display name to a title that does not end
    // with it; the program leaves it unset, so each title names the program once.
    void windowTitlesNameTheProgramOnce() {
        MainWindowFixture f;
        TFormLanguageSelect setup(f.Window.get(), ProgramName, RegistryKeyPath);
        setup.ResetDialog();
        TFormConfiguration configuration(f.Window.get());
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(f.Window->windowTitle(), QStringLiteral("Vellimor 1.0"));
        QCOMPARE(setup.windowTitle(), QStringLiteral("Setup application: Vellimor"));
        QCOMPARE(configuration.windowTitle(), QStringLiteral("Configuration"));
    }
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TformmaindesktopTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "Tformmaindesktop_test.moc"
