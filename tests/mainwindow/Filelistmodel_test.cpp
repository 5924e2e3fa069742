/*
 * Checks FileListModel, the list model behind the main window's file list. It is fed a PathList, a
 * SizeList and a finished KeptFiles set that says which files a clearing kept and why. Rows keep
 * the path as their display text. The accessible description and the tooltip add the size in the
 * model's language and, for a kept file, the reason and any holding process; a kept row also gets
 * a mark icon. Kept entries are matched to rows by FileIdentity, so an identity that differs or is
 * no longer listed leaves the row unmarked. SetLanguage rewords existing rows with one dataChanged
 * signal, and KeptRows must find the same per-row entries as the model.
 */
#include "Mainwindowtesting.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTextDocumentFragment>

#include "mainwindow/Filelistmodel.h"
#include "mainwindow/Glyphs.h"

using platform::FileIdentity;
using platform::KeptFile;
using platform::KeptReason;

Q_DECLARE_METATYPE(KeptReason)

namespace {

// Rows form a single column. A role that holds no value comes back as an empty string through
// QVariant::toString.
QString Role(const FileListModel& model, int row, int role) {
    return model.data(model.index(row), role).toString();
}

// What a reader of the tooltip sees.
QString ToolTipAsRead(const FileListModel& model, int row) {
    const QString tip = Role(model, row, Qt::ToolTipRole);
    // The expected text keeps the path's literal <b> and &amp;, so a rich-text tooltip must escape
    // them to survive this conversion to plain text.
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

// How many of the mark's pixels stand out from a background of `colour`.
int PixelsStandingOut(const QIcon& icon, int size, QColor colour) {
    // A square of the requested size is filled with the background, then the icon is painted over
    // the whole of it.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    // The painter is ended before pixels are read back, so the drawing is complete in the image.
    painter.end();
    int count = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // This is the sum of the red, green and blue differences, ignoring alpha. A pixel
            // counts when the sum exceeds 250. For example, white on black differs by 765, and a
            // mid grey of 128 on white by 381.
            const int difference = std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                                   + std::abs(pixel.blue() - colour.blue());
            count += difference > 250 ? 1 : 0;
        }
    return count;
}

}  // namespace

// The list's rows: their text stays the path, and each tells its full path,
// size and, when a clearing kept its file, why.
class FilelistmodelTest : public QObject {
    Q_OBJECT

private slots:
    void rowDescription_data() {
        QTest::addColumn<KeptReason>("reason");
        QTest::addColumn<int>("pid");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        // Each row's expected text is converted from UTF-8, which the German umlauts need.
        const auto row = [](const char* name, KeptReason reason, int pid, qint64 size, int language,
                            const char* expected) {
            QTest::newRow(name) << reason << pid << size << language << QString::fromUtf8(expected);
        };
        // Sizes of a kilobyte and more show one decimal plus the exact byte count with grouping.
        // 1234567 reads 1.2 MB with comma grouping in English, and 1,2 MB with dot grouping in
        // German.
        row("fresh", KeptReason::None, 0, 1234567, 0, "/t/a <b>&amp;.txt\nSize: 1.2 MB (1,234,567 bytes)");
        row("fresh, german", KeptReason::None, 0, 1234567, 1, "/t/a <b>&amp;.txt\nGröße: 1,2 MB (1.234.567 Bytes)");
        // Zero and one byte have their own wording: "0 bytes", and the singular "Byte" for one.
        row("empty", KeptReason::None, 0, 0, 0, "/t/a <b>&amp;.txt\nSize: 0 bytes");
        row("one byte", KeptReason::None, 0, 1, 1, "/t/a <b>&amp;.txt\nGröße: 1 Byte");
        // 1023 bytes stays a plain byte count, so the kilobyte form starts at 1024.
        row("below a kilobyte", KeptReason::None, 0, 1023, 0, "/t/a <b>&amp;.txt\nSize: 1,023 bytes");
        // pid 2314 is named through NameHolder below, so the reason quotes both the name and the
        // pid. pid 99 has no name and reads "process 99".
        row("in use by a named holder", KeptReason::InUse, 2314, 2048, 0,
            "/t/a <b>&amp;.txt\nSize: 2.0 kB (2,048 bytes)\nNot deleted: in use by firefox-esr (2314)");
        row("in use, german", KeptReason::InUse, 2314, 2048, 1,
            "/t/a <b>&amp;.txt\nGröße: 2,0 kB (2.048 Bytes)\nNicht gelöscht: in Verwendung durch firefox-esr (2314)");
        row("in use by a process without a name", KeptReason::InUse, 99, 5, 0,
            "/t/a <b>&amp;.txt\nSize: 5 bytes\nNot deleted: in use by process 99");
        row("lock file", KeptReason::LockFile, 2314, 5, 1,
            "/t/a <b>&amp;.txt\nGröße: 5 Bytes\nNicht gelöscht: Sperrdatei eines laufenden Programms (2314)");
        // Reasons without a process carry pid 0, and no number is shown.
        row("read-only", KeptReason::ReadOnlyFileSystem, 0, 5, 0,
            "/t/a <b>&amp;.txt\nSize: 5 bytes\nNot deleted: read-only file system");
        row("stopped, german", KeptReason::Stopped, 0, 5, 1,
            "/t/a <b>&amp;.txt\nGröße: 5 Bytes\nNicht gelöscht: das Löschen wurde angehalten");
    }
    void rowDescription() {
        QFETCH(KeptReason, reason);
        QFETCH(int, pid);
        QFETCH(qint64, size);
        QFETCH(int, language);
        QFETCH(QString, expected);
        PathList paths;
        // The path holds markup and an entity so that the escaping in the rich-text tooltip is
        // exercised.
        paths.Add("/t/a <b>&amp;.txt", FileIdentity{3, 40});
        KeptFiles kept;
        // For the None rows, the kept entry's identity differs in its second field (41 against
        // 40), so the row finds no kept entry and stays unmarked. Otherwise the entry matches the
        // listed file.
        kept.Add(FileIdentity{3, reason == KeptReason::None ? 41u : 40u}, KeptFile{reason, pid});
        kept.NameHolder(2314, "firefox-esr");
        // Every test here calls Finish after the last Add and NameHolder and before the set
        // reaches the model.
        kept.Finish();
        FileListModel model;
        model.SetLanguage(language);
        // The language is set before the paths here, while languageChangeRewordsTheTooltips sets
        // it afterwards, so both orders are covered.
        model.SetPaths(std::move(paths), SizeList{size}, &kept);

        QCOMPARE(Role(model, 0, Qt::DisplayRole), QStringLiteral("/t/a <b>&amp;.txt"));
        QCOMPARE(Role(model, 0, Qt::AccessibleDescriptionRole), expected);
        QCOMPARE(ToolTipAsRead(model, 0), expected);
        // Only kept rows carry a decoration.
        QCOMPARE(model.data(model.index(0), Qt::DecorationRole).isValid(), reason != KeptReason::None);
    }

    void markOnlyOnKeptRows() {
        PathList paths;
        // Four files share the first identity field and differ in the second, from 1 to 4.
        for (std::uint64_t inode = 1; inode <= 4; ++inode) paths.Add("/t/" + std::to_string(inode), {1, inode});
        KeptFiles kept;
        kept.Add({1, 2}, KeptFile{KeptReason::Changed, 0});
        // InUseUnseen marks a row even though it has no pid.
        kept.Add({1, 4}, KeptFile{KeptReason::InUseUnseen, 0});
        kept.Add({1, 9}, KeptFile{KeptReason::InUse, 5});  // a file no longer listed
        kept.Finish();
        FileListModel model;
        // PathList(paths) passes a copy, so paths stays usable for the fresh listing below. An
        // empty SizeList gives no sizes.
        model.SetPaths(PathList(paths), SizeList{}, &kept);
        QList<bool> marked;
        for (int row = 0; row < 4; ++row) {
            const QVariant mark = model.data(model.index(row), Qt::DecorationRole);
            // A mark counts only if the variant is valid and holds a non-null icon.
            marked << (mark.isValid() && !mark.value<QIcon>().isNull());
        }
        QCOMPARE(marked, (QList<bool>{false, true, false, true}));
        // Without sizes, the tooltip tells the path alone.
        QCOMPARE(ToolTipAsRead(model, 0), QStringLiteral("/t/1"));

        model.SetPaths(std::move(paths));  // a fresh listing
        // After SetPaths with the paths alone, no row may keep a mark from the earlier kept set.
        for (int row = 0; row < 4; ++row) QVERIFY(!model.data(model.index(row), Qt::DecorationRole).isValid());
    }

    void markStandsOutOnLightAndDarkLists() {
        const QIcon mark = KeptMarkIcon();
        // The backgrounds are white, the dark grey 0x1e1e1e and black. At least an eighth of the
        // pixels must stand out: 32 of 256 at 16 px, 128 of 1024 at 32 px and 288 of 2304 at 48
        // px.
        for (int size : {16, 32, 48})
            for (QColor background : {QColor(Qt::white), QColor(0x1e, 0x1e, 0x1e), QColor(Qt::black)})
                QVERIFY2(PixelsStandingOut(mark, size, background) >= size * size / 8,
                         qPrintable(QStringLiteral("%1 px on %2").arg(size).arg(background.name())));
    }

    // Runs of rows held by one process share one entry; each row still finds its own.
    void eachRowFindsItsProcess() {
        PathList paths;
        KeptFiles kept;
        std::vector<KeptFile> expected;
        for (std::uint64_t inode = 1; inode <= 40; ++inode) {
            paths.Add("/t/" + std::to_string(inode), {1, inode});
            // The chain builds runs. Multiples of 7 are NoPermission and other multiples of 5 are
            // not kept. Below 20 the rest are held by pid 100; from 20, even numbers are lock
            // files of pid 200 and odd ones are held by pid 300. For example, 14 is NoPermission,
            // 15 is not kept, 22 is LockFile 200 and 23 is InUse 300.
            const KeptFile file = inode % 7 == 0   ? KeptFile{KeptReason::NoPermission, 0}
                                  : inode % 5 == 0 ? KeptFile{KeptReason::None, 0}
                                  : inode < 20     ? KeptFile{KeptReason::InUse, 100}
                                  : inode % 2 == 0 ? KeptFile{KeptReason::LockFile, 200}
                                                   : KeptFile{KeptReason::InUse, 300};
            // Rows that are not kept get no entry, but their expectation still records Reason None
            // and pid 0, which a lookup must return for them.
            if (file.Reason != KeptReason::None) kept.Add({1, inode}, file);
            expected.push_back(file);
        }
        kept.Finish();
        const KeptRows foundAhead(paths, kept);  // as the window finds them, off its thread
        FileListModel model;
        model.SetPaths(std::move(paths), SizeList{}, &kept);
        // The model and the ahead-of-time KeptRows must both agree with the expectation on every
        // row.
        for (std::size_t row = 0; row < expected.size(); ++row) {
            QCOMPARE(model.Kept(row).Reason, expected[row].Reason);
            QCOMPARE(model.Kept(row).Pid, expected[row].Pid);
            QCOMPARE(foundAhead.Kept(row).Reason, expected[row].Reason);
            QCOMPARE(foundAhead.Kept(row).Pid, expected[row].Pid);
        }
    }

    void languageChangeRewordsTheTooltips() {
        PathList paths;
        paths.Add("/t/a", {1, 1});
        KeptFiles kept;
        kept.Add({1, 1}, KeptFile{KeptReason::NoPermission, 0});
        kept.Finish();
        FileListModel model;
        model.SetPaths(std::move(paths), SizeList{5}, &kept);
        // The spy is attached after SetPaths, so only the language change is counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.SetLanguage(1);
        QCOMPARE(changed.size(), 1);
        // The third signal argument is the list of changed roles, and it must name the tooltip
        // role.
        QVERIFY(changed[0][2].value<QList<int>>().contains(Qt::ToolTipRole));
        QCOMPARE(Role(model, 0, Qt::AccessibleDescriptionRole),
                 QString::fromUtf8("/t/a\nGröße: 5 Bytes\nNicht gelöscht: keine Berechtigung"));
    }

    // The window gives its list the sizes it listed and the language it speaks.
    void windowRowsTellTheirSizeInTheWindowsLanguage() {
        MainWindowFixture f;
        // A three-byte file, so the expected size reads "3 bytes".
        f.Temp.File("a", "abc");
        // The listing is run by hand, since the fixture stops the start-up timer.
        f.Window->RefreshFileList();
        const QAbstractItemModel* model = f.Form().lb1->model();
        const QModelIndex row = model->index(0, 0);
        const QString path = QString::fromStdString(f.Temp.Path("a"));
        QCOMPARE(model->data(row, Qt::AccessibleDescriptionRole).toString(), path + QStringLiteral("\nSize: 3 bytes"));
        QVERIFY(!model->data(row, Qt::DecorationRole).isValid());
        // The language is set on the window and applied, and the same row must then read in German
        // without a new listing.
        f.Window->Language = 1;
        f.Window->ApplyLanguage();
        QCOMPARE(model->data(row, Qt::AccessibleDescriptionRole).toString(), path + QStringLiteral("\nGröße: 3 Bytes"));
    }
};

// QTEST_MAIN is used here because widgets, icons and painting need a GUI application.
QTEST_MAIN(FilelistmodelTest)
#include "Filelistmodel_test.moc"
