// Every text of the three windows fits its control, in both languages, at a
// device pixel ratio of 1 here and of 2 in a child run with QT_SCALE_FACTOR=2:
// each visible label, button and page tab is compared with the size it needs.
#include <QtTest>

#include <QAbstractButton>
#include <QLabel>
#include <QProcess>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <memory>

#include "Languagewindows.h"
#include "configuration/Tformconfiguration.h"
#include "mainwindow/Programidentity.h"
#include "mainwindow/Tformmain.h"
#include "setup/Tformlanguageselect.h"
#include "support/Fixture.h"
#include "support/Hivefixture.h"
#include "support/Messagerecorder.h"

namespace {

QString Describe(const QWidget* part, const QString& text, QSize needed) {
    return QStringLiteral("%1 \"%2\" is %3 x %4, needs %5 x %6")
        .arg(part->objectName(), text)
        .arg(part->width())
        .arg(part->height())
        .arg(needed.width())
        .arg(needed.height());
}

// What does not fit among the visible parts of the window as it stands.
QStringList Misfits(QWidget& window) {
    QStringList misfits;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        const int width = label->width();
        QSize needed = label->sizeHint();
        if (label->wordWrap()) needed = {qMin(needed.width(), width), label->heightForWidth(width)};
        // A wrapped label cannot be narrower than its longest word.
        if (label->wordWrap()) {
            for (const QString& word : label->text().split(QLatin1Char(' ')))
                needed.setWidth(qMax(needed.width(), label->fontMetrics().horizontalAdvance(word)));
        }
        if (needed.width() > width || needed.height() > label->height())
            misfits << Describe(label, label->text(), needed);
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty() || qobject_cast<QTabBar*>(button->parentWidget()))
            continue;
        const QSize needed = button->sizeHint();
        if (needed.width() > button->width() || needed.height() > button->height())
            misfits << Describe(button, button->text(), needed);
    }
    for (QTabBar* tabs : window.findChildren<QTabBar*>()) {
        if (!tabs->isVisible()) continue;
        // The tab's text and the style's padding beside it; a bar too narrow for its tabs shows scroll buttons.
        const int padding = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
        for (int i = 0; i < tabs->count(); ++i) {
            const QString text = tabs->tabText(i).remove(QLatin1Char('&'));
            const QSize needed(tabs->fontMetrics().horizontalAdvance(text) + padding, tabs->tabRect(i).height());
            if (needed.width() > tabs->tabRect(i).width() || tabs->tabRect(i).right() >= tabs->width())
                misfits << Describe(tabs, text, needed);
        }
    }
    return misfits;
}

// The window shown as a user meets it, with every page of its page control in turn.
QStringList MisfitsOnEveryPage(QWidget& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return {QStringLiteral("the window was not shown")};
    QStringList misfits;
    auto* pages = window.findChild<QTabWidget*>();
    const int count = pages ? pages->count() : 1;
    for (int page = 0; page < count; ++page) {
        if (pages) pages->setCurrentIndex(page);
        QApplication::processEvents();
        misfits << Misfits(window);
    }
    window.hide();
    return misfits;
}

}  // namespace

class TextfitTest : public QObject {
    Q_OBJECT

private slots:
    void textsFitHere_data() { AddWindowLanguageRows(); }
    void textsFitHere() {
        QFETCH(QString, window);
        QFETCH(int, language);
        LanguageWindows w(language);
        const qreal ratio = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QCOMPARE(w.Window->devicePixelRatioF(), ratio);
        QStringList misfits;
        if (window == QLatin1String("main")) {
            misfits = MisfitsOnEveryPage(*w.Window);
        } else if (window == QLatin1String("setup")) {
            TFormLanguageSelect setup(w.Window.get(), ProgramName, RegistryKeyPath);
            setup.SetInstructions(0, w.Window->InstructionLines(0));
            setup.SetInstructions(1, w.Window->InstructionLines(1));
            setup.ResetDialog();
            setup
                .findChild<QAbstractButton*>(language == 0 ? QStringLiteral("cmdEnglish") : QStringLiteral("cmdGerman"))
                ->click();
            misfits = MisfitsOnEveryPage(setup);
        } else {
            w.Window->Registry->WriteInteger(QStringLiteral("DeletedFiles"), 2147483647);  // the widest total
            w.Window->Registry->WriteInteger(QStringLiteral("DeletedDirectories"), 2147483647);
            TFormConfiguration configuration(w.Window.get());
            misfits = MisfitsOnEveryPage(configuration);
        }
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
    }

    // The same check at a device pixel ratio of 2, in a child run of this test.
    void textsFitAtTwiceTheScale() {
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) QSKIP("this is the child run");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("textsFitHere")});
        QVERIFY(child.waitForFinished(300000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("Totals: 8 passed, 0 failed"), output.constData());  // 6 rows, init and cleanup
    }
};

QTEST_MAIN(TextfitTest)
#include "Textfit_test.moc"
