// The main window on a desktop: centred when it first shows, the list
// shortened in the middle, its pictures drawn for the device pixel ratio, and
// a name for the button that shows only a picture.
#include "Mainwindowtesting.h"

#include <QApplication>
#include <QScreen>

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
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TformmaindesktopTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "Tformmaindesktop_test.moc"
