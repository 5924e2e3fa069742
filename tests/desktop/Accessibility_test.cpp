// What a screen reader finds in the three windows, read through Qt's
// accessibility interfaces (what the AT-SPI bridge hands to Orca): every
// control, pane and text has a name, in English and in German, and the file
// list's rows give the whole path however the row shortens it on screen.
#include <QtTest>

#include <QAbstractButton>
#include <QAccessible>
#include <QListView>
#include <QProgressBar>
#include <QTabWidget>

#include <memory>

#include "Languagewindows.h"
#include "configuration/Tformconfiguration.h"
#include "mainwindow/Filelistmodel.h"
#include "mainwindow/Programidentity.h"
#include "mainwindow/Tformmain.h"
#include "setup/Tformlanguageselect.h"
#include "support/Fixture.h"
#include "support/Hivefixture.h"
#include "support/Messagerecorder.h"

namespace {

// What a user works with or reads; containers and scroll bars need no name.
bool NeedsName(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::PageTab:
        case QAccessible::List:
        case QAccessible::ListItem:
        case QAccessible::Cell:
        case QAccessible::EditableText:
        case QAccessible::StaticText:
        case QAccessible::ProgressBar:
        case QAccessible::StatusBar:
        case QAccessible::Link:
        case QAccessible::Grouping:
        case QAccessible::Dialog:
        case QAccessible::Window:
            return true;
        default:
            return false;
    }
}

QString RoleName(QAccessible::Role role) {
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

struct Element {
    QString Role;
    QString Object;  // the widget's object name, or the item's
    QString Name;
};

// The elements below `node` that are shown now.
void Collect(QAccessibleInterface* node, QList<Element>& found) {
    if (node == nullptr || !node->isValid() || node->state().invisible) return;
    const QAccessible::Role role = node->role();
    if (role == QAccessible::ScrollBar) return;
    const QObject* object = node->object();
    // A label with no text shows nothing to read (the setup dialog's notice before a choice).
    const bool emptyLabel = role == QAccessible::StaticText && node->text(QAccessible::Name).isEmpty()
                            && node->text(QAccessible::Value).isEmpty();
    const bool group = role == QAccessible::Grouping && object && object->objectName().isEmpty();
    if (NeedsName(role) && !emptyLabel && !group) {
        QString objectName = object ? object->objectName() : QString();
        if (objectName.isEmpty() && node->parent() && node->parent()->object())
            objectName = node->parent()->object()->objectName() + QStringLiteral(" item");
        found.append({RoleName(role), objectName, node->text(QAccessible::Name)});
    }
    for (int i = 0; i < node->childCount(); ++i) Collect(node->child(i), found);
}

// Every page of the window's page control in turn, each element once.
QList<Element> ElementsOnEveryPage(QWidget& window) {
    window.show();
    QList<Element> elements;
    auto* pages = window.findChild<QTabWidget*>();
    const int count = pages ? pages->count() : 1;
    for (int page = 0; page < count; ++page) {
        if (pages) pages->setCurrentIndex(page);
        QApplication::processEvents();
        QList<Element> found;
        Collect(QAccessible::queryAccessibleInterface(&window), found);
        for (const Element& element : found) {
            const bool seen = std::any_of(elements.cbegin(), elements.cend(), [&](const Element& known) {
                return known.Role == element.Role && known.Object == element.Object && known.Name == element.Name;
            });
            if (!seen) elements.append(element);
        }
    }
    window.hide();
    return elements;
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void everyControlAndTextHasAName_data() { AddWindowLanguageRows(); }
    void everyControlAndTextHasAName() {
        QFETCH(QString, window);
        QFETCH(int, language);
        LanguageWindows w(language);
        QList<Element> elements;
        if (window == QLatin1String("main")) {
            // The progress bar shows while work is under way.
            w.Window->findChild<QProgressBar*>(QStringLiteral("Progress"))->show();
            elements = ElementsOnEveryPage(*w.Window);
        } else if (window == QLatin1String("setup")) {
            TFormLanguageSelect setup(w.Window.get(), ProgramName, RegistryKeyPath);
            setup.SetInstructions(0, w.Window->InstructionLines(0));
            setup.SetInstructions(1, w.Window->InstructionLines(1));
            setup.ResetDialog();
            setup
                .findChild<QAbstractButton*>(language == 0 ? QStringLiteral("cmdEnglish") : QStringLiteral("cmdGerman"))
                ->click();
            elements = ElementsOnEveryPage(setup);
        } else {
            TFormConfiguration configuration(w.Window.get());
            elements = ElementsOnEveryPage(configuration);
        }
        // The table of names, for whoever reads the test's output.
        QStringList unnamed;
        for (const Element& element : elements) {
            const QString name = element.Name.left(60).replace(QLatin1Char('\n'), QLatin1Char(' '));
            qInfo("| %s | %s | %s | %s |", qPrintable(window), qPrintable(element.Role), qPrintable(element.Object),
                  qPrintable(name));
            if (element.Name.trimmed().isEmpty()) unnamed << element.Role + QLatin1Char(' ') + element.Object;
        }
        // Each kind of part the window has is there to be checked.
        const auto has = [&](const char* role) {
            return std::any_of(elements.cbegin(), elements.cend(),
                               [&](const Element& e) { return e.Role == QLatin1String(role); });
        };
        QVERIFY(has("Button") && has("StaticText"));
        if (window == QLatin1String("main")) QVERIFY(has("List") && has("ProgressBar") && has("StatusBar"));
        if (window != QLatin1String("main")) QVERIFY(has("EditableText") && has("PageTab") && has("CheckBox"));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String(", "))));
    }

    // The list draws a long path shortened in the middle; its row reads the whole path.
    void fileListRowsReadTheirWholePath() {
        LanguageWindows w(0);
        w.Window->resize(240, 300);
        w.Window->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.Window.get()));
        auto* list = w.Window->findChild<QListView*>(QStringLiteral("lb1"));
        const QString path = DisplayPath(w.Window->ListedFiles()[0]);
        QVERIFY(list->fontMetrics().horizontalAdvance(path) > list->viewport()->width());  // shortened on screen
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
        QVERIFY(view != nullptr);
        QCOMPARE(view->text(QAccessible::Name), QStringLiteral("Temporary files"));
        QAccessibleTableInterface* table = view->tableInterface();
        QVERIFY(table != nullptr);
        QCOMPARE(table->rowCount(), 1);
        QAccessibleInterface* row = table->cellAt(0, 0);
        QVERIFY(row != nullptr);
        QCOMPARE(row->text(QAccessible::Name), path);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "Accessibility_test.moc"
