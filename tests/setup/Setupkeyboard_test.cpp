// The setup dialog for a keyboard and a screen reader: Tab runs through every
// control in the order it stands on screen, the flags work with Space and say
// which language they pick, the texts scroll with the keys; and the flags are
// drawn sharp at every device pixel ratio.
#include <QtTest>

#include "setup/Setupdialogtesting.h"
#include "support/Hivefixture.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>

using namespace SetupDialogTesting;

namespace {

// The names of the controls that Tab reaches, starting at the page tabs, once round.
QStringList TabWalk(QWidget& dialog) {
    QWidget* tabs = Find<QTabWidget>(dialog, "PageControl1")->tabBar();
    tabs->setFocus();
    QStringList reached;
    QWidget* focused = tabs;
    for (int step = 0; step < 20; ++step) {
        reached << (qobject_cast<QTabBar*>(focused) ? QStringLiteral("PageControl1") : focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        if (focused == tabs || focused == nullptr) break;
    }
    return reached;
}

// Shown and active, so that the keyboard's focus moves within it.
std::unique_ptr<TFormLanguageSelect> ActiveDialog() {
    auto dialog = PreparedDialog();
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get())) qFatal("the setup dialog did not become active");
    return dialog;
}

}  // namespace

class SetupkeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void tabRunsThroughTheControlsInTheirOrderOnScreen() {
        HiveFixture hive;
        auto dialog = ActiveDialog();
        QCOMPARE(TabWalk(*dialog), (QStringList{"PageControl1", "Memo1", "cmdEnglish", "cmdGerman", "cmdCancel"}));
        TurnToPage(*dialog, 1);  // the acceptance box can be ticked now
        QCOMPARE(TabWalk(*dialog), (QStringList{"PageControl1", "Memo2", "CheckBox1", "cmdCancel"}));
        Find<QCheckBox>(*dialog, "CheckBox1")->click();
        QCOMPARE(TabWalk(*dialog), (QStringList{"PageControl1", "Memo2", "CheckBox1", "cmdOk", "cmdCancel"}));
        TurnToPage(*dialog, 2);
        QCOMPARE(TabWalk(*dialog), (QStringList{"PageControl1", "Memo3", "CheckBox1", "cmdOk", "cmdCancel"}));
    }

    void spaceOnAFlagPicksItsLanguage() {
        HiveFixture hive;
        auto dialog = ActiveDialog();
        auto* german = Find<QToolButton>(*dialog, "cmdGerman");
        german->setFocus();
        QTest::keyClick(german, Qt::Key_Space);
        QCOMPARE(dialog->GetSelectedLanguage(), 1);
        auto* english = Find<QToolButton>(*dialog, "cmdEnglish");
        english->setFocus();
        QTest::keyClick(english, Qt::Key_Space);
        QCOMPARE(dialog->GetSelectedLanguage(), 0);
    }

    void theAgreementScrollsWithTheKeys() {
        HiveFixture hive;
        auto dialog = ActiveDialog();
        TurnToPage(*dialog, 1);
        auto* memo = Find<QPlainTextEdit>(*dialog, "Memo2");
        QCOMPARE(memo->focusPolicy(), Qt::StrongFocus);
        memo->setFocus();
        QCOMPARE(memo->verticalScrollBar()->value(), 0);
        QTest::keyClick(memo, Qt::Key_PageDown);
        QVERIFY(memo->verticalScrollBar()->value() > 0);
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
    }

    void flagsSayWhichLanguageTheyPickInTheDialogsLanguage() {
        HiveFixture hive;
        auto dialog = PreparedDialog();
        auto* english = Find<QToolButton>(*dialog, "cmdEnglish");
        auto* german = Find<QToolButton>(*dialog, "cmdGerman");
        QVERIFY(english->text().isEmpty() && german->text().isEmpty());  // pictures only
        QCOMPARE(english->accessibleName(), QStringLiteral("Choose English"));
        QCOMPARE(german->accessibleName(), QStringLiteral("Choose German"));
        german->click();
        QCOMPARE(english->accessibleName(), QStringLiteral("Englisch wählen"));
        QCOMPARE(german->accessibleName(), QStringLiteral("Deutsch wählen"));
    }

    void flagsAreDrawnForTheDevicePixelRatio_data() {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<qreal>("ratio");
        for (const char* flag : {"cmdEnglish", "cmdGerman"}) {
            for (qreal ratio : {1.0, 2.0, 3.0})
                QTest::addRow("%s at %g", flag, ratio) << QString::fromLatin1(flag) << ratio;
        }
    }
    void flagsAreDrawnForTheDevicePixelRatio() {
        QFETCH(QString, flag);
        QFETCH(qreal, ratio);
        HiveFixture hive;
        auto dialog = PreparedDialog();
        auto* button = dialog->findChild<QToolButton*>(flag);
        QVERIFY(button);
        const QPixmap picture = button->icon().pixmap(button->iconSize(), ratio);
        QCOMPARE(button->iconSize(), QSize(16, 11));
        QCOMPARE(picture.devicePixelRatio(), ratio);
        QCOMPARE(picture.size(), QSize(16, 11) * ratio);
        // Its own drawing: the same colours in the corner as the picture for ratio 1.
        QCOMPARE(picture.toImage().pixelColor(0, 0),
                 button->icon().pixmap(QSize(16, 11), 1.0).toImage().pixelColor(0, 0));
    }
};

QTEST_MAIN(SetupkeyboardTest)
#include "Setupkeyboard_test.moc"
