/*
 * Qt Test cases for the main window's construction, file listing, path display, language switch,
 * temporary-directory checks and status-bar expiry. Each case builds a fresh MainWindowFixture,
 * creates files under its temporary root through f.Temp, then calls RefreshFileList, ApplyLanguage
 * or Timer1Timer directly instead of waiting for timers to fire. Results are read back through the
 * fixture's Summary, Status, Listed and Messages helpers and the window's public fields. main sets
 * the C locale before QApplication exists so that sizes are formatted with a dot.
 */
#include "Mainwindowtesting.h"

#include <QAbstractItemModel>
#include <QApplication>

#include <sys/stat.h>

#include "mainwindow/Filelistmodel.h"
#include "platform/ui/Application.h"

class TformmainTest : public QObject {
    Q_OBJECT

private slots:
    // A new window shows the English texts and an empty summary, has a five-second countdown that
    // is set up but not running, has a running status timer, and has shown no message.
    void constructionShowsEnglishTextsAndNoFiles() {
        MainWindowFixture f;
        QCOMPARE(f.Window->windowTitle(), QStringLiteral("Vellimor 1.0"));
        QCOMPARE(platform::ApplicationTitle(), QStringLiteral("Vellimor 1.0"));
        // Qt's display name stays unset (it falls back to the name), so that no window title gets it appended.
        QCOMPARE(QApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(f.Form().cmdClear->text(), QStringLiteral("Delete files"));
        QCOMPARE(f.Form().Label1->text(), QStringLiteral("Temporary files"));
        QCOMPARE(f.Form().cmdConfigure->toolTip(), QStringLiteral("Configure"));
        QCOMPARE(f.Summary(), QStringLiteral("Files: 0 (0.0 MB)"));
        QCOMPARE(f.Form().cmdConfigure->icon().pixmap(16, 16).size(), QSize(16, 16));
        QCOMPARE(f.Window->CountdownSeconds, 5u);
        QCOMPARE(f.Window->Language, 0);
        // The countdown ticks once a second but starts only when asked, while Timer1 runs from
        // construction on.
        QVERIFY(f.Window->TimerAutoStart.interval() == 1000 && !f.Window->TimerAutoStart.isActive());
        QVERIFY(f.Window->Timer1.isActive());
        // Uniform item sizes let the list lay out many rows without measuring each one.
        QVERIFY(f.Form().lb1->uniformItemSizes());
        QVERIFY(f.Messages.Texts().isEmpty());
    }

    // Sizes are summed and shown in MB of 1048576 bytes with one decimal. Three files of 524288
    // bytes make 1572864 bytes, which is 1.5 MB. One byte rounds to 0.0. 5368709120 bytes, beyond
    // 32-bit range, gives 5120.0 MB.
    void summaryLine_data() {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << QList<qint64>{} << "Files: 0 (0.0 MB)";
        QTest::newRow("three half megabytes") << QList<qint64>{524288, 524288, 524288} << "Files: 3 (1.5 MB)";
        QTest::newRow("one byte") << QList<qint64>{1} << "Files: 1 (0.0 MB)";
        QTest::newRow("five GiB") << QList<qint64>{5368709120LL} << "Files: 1 (5120.0 MB)";
    }
    void summaryLine() {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QString, expected);
        MainWindowFixture f;
        // Files are named f0, f1 and so on, one for each size, so FileCount must equal the number
        // of rows in sizes.
        for (int i = 0; i < sizes.size(); ++i) f.Temp.SparseFile("f" + std::to_string(i), sizes[i]);
        f.Window->RefreshFileList();
        QCOMPARE(f.Summary(), expected);
        QCOMPARE(f.Window->FileCount, sizes.size());
    }

    // The walk lists what lies in subdirectories before a directory's own files, deepest first:
    // S/U/c, then S/b, then a and .hidden. Hidden and read-only files are listed, and directories,
    // including the empty one, are not, which gives four entries.
    void listingKeepsTheWalkOrderAndNeverListsDirectories() {
        MainWindowFixture f;
        f.Temp.File("a");
        f.Temp.File("S/b");
        f.Temp.File("S/U/c");
        f.Temp.Directory("empty");
        f.Temp.File(".hidden");
        // Read-only permission does not keep a file off the list.
        QVERIFY(chmod(f.Temp.Path("a").c_str(), 0444) == 0);
        f.Window->RefreshFileList();
        std::vector<std::string> listed = f.Listed();
        QCOMPARE(listed.size(), 4u);
        // at gives a path's index in the listing, or the listing's size if the path is absent.
        const auto at = [&](const char* p) {
            return std::find(listed.begin(), listed.end(), f.Temp.Path(p)) - listed.begin();
        };
        QVERIFY(at("S/U/c") < at("S/b"));
        QVERIFY(at("S/b") < at("a") && at("S/b") < at(".hidden"));
        QCOMPARE(f.Window->RootDirectories->size(), 1u);
        QCOMPARE(f.Window->RootDirectories->front(), f.Temp.Root());
    }

    // DisplayPath keeps each path on one line. Newline and tab become backslash escapes, control
    // bytes and bytes that are not valid UTF-8 (including a cut-off sequence) become \xNN, a
    // complete UTF-8 sequence shows as its character, and spaces stay as they are.
    void rowsShowPathsOnOneLineWithEscapes() {
        QCOMPARE(DisplayPath("/t/new\nline"), QStringLiteral("/t/new\\nline"));
        QCOMPARE(DisplayPath("/t/tab\there"), QStringLiteral("/t/tab\\there"));
        QCOMPARE(DisplayPath("/t/bad\xff"), QStringLiteral("/t/bad\\xff"));
        QCOMPARE(DisplayPath("/t/\xc3\x9c"
                             "ber"),
                 QStringLiteral("/t/Über"));
        QCOMPARE(DisplayPath("/t/\xc3"), QStringLiteral("/t/\\xc3"));  // cut-off sequence
        QCOMPARE(DisplayPath("/t/bell\x07"), QStringLiteral("/t/bell\\x07"));
        QCOMPARE(DisplayPath("/t/ trailing "), QStringLiteral("/t/ trailing "));

        MainWindowFixture f;
        f.Temp.File("new\nline");
        f.Window->RefreshFileList();
        QAbstractItemModel* model = f.Form().lb1->model();
        QCOMPARE(model->rowCount(), 1);
        // The row text is the root followed by the escaped name, so Root() already ends with a
        // slash.
        QCOMPARE(model->data(model->index(0, 0)).toString(),
                 QString::fromStdString(f.Temp.Root()) + QStringLiteral("new\\nline"));
    }

    // ApplyLanguage rewrites the labels and the summary from the counts of the last refresh. The
    // 1048576-byte x shows as 1.0 MB, and y is not counted. The window title is the same in both
    // languages.
    void applyLanguageRewritesTextsWithoutRescanning() {
        MainWindowFixture f;
        f.Temp.File("x", std::string(1048576, 'x'));
        f.Window->RefreshFileList();
        f.Temp.File("y");  // not listed until the next refresh
        f.Window->Language = 1;
        f.Window->ApplyLanguage();
        QCOMPARE(f.Summary(), QStringLiteral("Dateien: 1 (1.0 MB)"));
        QCOMPARE(f.Form().cmdClear->text(), QStringLiteral("Dateien löschen"));
        QCOMPARE(f.Form().Label1->text(), QStringLiteral("Temporäre Dateien"));
        QCOMPARE(f.Form().cmdConfigure->toolTip(), QStringLiteral("Einstellungen"));
        QCOMPARE(f.Window->windowTitle(), QStringLiteral("Vellimor 1.0"));
    }

    // A named temporary directory that cannot be opened lists nothing, and no
    // other directory is listed in its place.
    void missingTemporaryDirectoryListsNothing() {
        // missing-sibling exists right beside the absent missing directory and must not be listed
        // in its place.
        MainWindowFixture f;
        f.Temp.File("x");
        f.Temp.File("missing-sibling");
        qputenv("TMPDIR", QByteArray::fromStdString(f.Temp.Path("missing")));
        f.Window->RefreshFileList();
        QVERIFY(f.Window->ListedFiles().Empty());
        QCOMPARE(f.Window->FileCount, 0);
        QCOMPARE(f.Summary(), QStringLiteral("Files: 0 (0.0 MB)"));
        QVERIFY(f.Messages.Texts().isEmpty());  // as for any empty listing
        // The problem text names the directory with a trailing slash and gives the system's error
        // text. It is only returned, never shown as a message.
        QCOMPARE(f.Window->TempDirectoryProblem(),
                 QStringLiteral("The temporary directory \"%1missing/\" cannot be opened (No such file or directory); "
                                "nothing was listed or deleted.")
                     .arg(QString::fromStdString(f.Temp.Root())));
        // A clearing after the failed listing has nothing to delete, so x survives.
        f.Window->ClearListedFiles();
        QVERIFY(QFile::exists(QString::fromStdString(f.Temp.Path("x"))));
        // Once TMPDIR names an existing directory again, a refresh empties the problem text.
        qputenv("TMPDIR", QByteArray::fromStdString(f.Temp.Root()));
        f.Window->RefreshFileList();
        QVERIFY(f.Window->TempDirectoryProblem().isEmpty());
    }

    // While the status bar shows text, each Timer1Timer tick counts up. The first three ticks
    // leave the text, and the fourth clears it and resets StatusTicks to 0.
    void statusTextExpiresOnTheFourthTick() {
        MainWindowFixture f;
        f.Form().StatusBar1->showMessage(QStringLiteral("hello"));
        for (int tick = 1; tick <= 3; ++tick) {
            f.Window->Timer1Timer();
            QCOMPARE(f.Status(), QStringLiteral("hello"));
        }
        f.Window->Timer1Timer();
        QCOMPARE(f.Status(), QString());
        QCOMPARE(f.Window->StatusTicks, 0);
        // A count set by hand is reset, not advanced, when the status bar is empty.
        f.Window->StatusTicks = 2;
        f.Window->Timer1Timer();  // an empty status bar keeps the count at 0
        QCOMPARE(f.Window->StatusTicks, 0);
    }

    // With HOME set to the temporary directory itself, listing is refused with exactly one
    // message. The clearing after it deletes nothing and shows no further message.
    // TempDirectoryProblem still reports the refusal after HOME is restored, because no refresh
    // has run since, and with Language 1 it returns the German text.
    void homeOrRootAsTemporaryDirectoryIsRefused() {
        MainWindowFixture f;
        f.Temp.File("precious");
        // HOME is restored before the case ends so the environment is left as it was found.
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString(f.Temp.Path("")));
        f.Window->RefreshFileList();
        QCOMPARE(f.Window->FileCount, 0);
        QVERIFY(f.Window->ListedFiles().Empty());
        const QString expected = QStringLiteral(
                                     "The temporary directory \"%1\" is the root directory, your home "
                                     "directory or one of its ancestors; Vellimor will not list or clear it.")
                                     .arg(QString::fromStdString(f.Temp.Root()));
        QCOMPARE(f.Messages.Texts(), QStringList{expected});
        f.Window->ClearListedFiles();  // and the listing after it: the refusal is not shown again
        QVERIFY(QFile::exists(QString::fromStdString(f.Temp.Path("precious"))));
        QCOMPARE(f.Messages.Texts().size(), 1);
        qputenv("HOME", savedHome);
        f.Window->Language = 1;
        QCOMPARE(f.Window->TempDirectoryProblem(),
                 QStringLiteral("Das temporäre Verzeichnis „%1“ ist das Wurzelverzeichnis, Ihr Home-Verzeichnis oder "
                                "eines seiner übergeordneten Verzeichnisse; Vellimor listet und leert es nicht.")
                     .arg(QString::fromStdString(f.Temp.Root())));
    }
};

// The locale is set before QApplication is built, so the application picks up C.
int main(int argc, char** argv) {
    qputenv("LC_ALL", "C");  // the decimal separator of no regional settings: "."
    QApplication application(argc, argv);
    TformmainTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "Tformmain_test.moc"
