/*
 * Qt Test cases for ClearListedFiles, which deletes what the last RefreshFileList listed, removes
 * directories that became empty under the temporary root, reports both counts in the status bar,
 * adds them to the Registry totals and lists again. Many cases change the tree between listing and
 * clearing: they replace, move, append to or unlink files, swap directories for links, or hold
 * files open. These cases check that only the very file that was listed goes and that only what
 * this clearing removed is counted. The countdown cases drive TimerAutoStartTimer by hand and
 * check the status texts, the stop click and the final clear and close.
 */
#include "Mainwindowtesting.h"

#include <QApplication>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/registry/Hive.h"
#include "support/Treelisting.h"

class TformmainclearingTest : public QObject {
    Q_OBJECT

private slots:
    // Four files go, along with the three directories A/B/C, A/B and A that empty out, while the
    // root stays. late was made after the listing, so it is not deleted, but it is in the new
    // listing. Writing the result resets StatusTicks to 0.
    void clearingDeletesListedFilesThenEmptiedDirectoriesAndRelists() {
        MainWindowFixture f;
        f.Temp.File("A/B/C/deep");
        f.Temp.File("A/one");
        f.Temp.File("top");
        f.Temp.File(".hidden");
        // A read-only file is still deleted, because removing it depends on its directory, not on
        // the file's own permissions.
        QVERIFY(chmod(f.Temp.Path("top").c_str(), 0444) == 0);
        f.Window->RefreshFileList();
        f.Temp.File("late");  // created after the listing: stays, and is listed afterwards
        f.Window->ClearListedFiles();
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 4 files, 3 directories"));
        QVERIFY(!Exists(f.Temp.Path("A")));
        QVERIFY(Exists(f.Temp.Root()));  // the temporary directory itself stays
        QCOMPARE(f.Listed(), std::vector<std::string>{f.Temp.Path("late")});
        QCOMPARE(f.Summary(), QStringLiteral("Files: 1 (0.0 MB)"));
        QCOMPARE(f.Window->StatusTicks, 0);
    }

    // What happens to a name between the listing and the clearing: a file
    // saved over it or moved onto it is not the listed file and stays, with
    // its content; a file changed in place still is the listed file and goes.
    void aNameThatNowStandsForAnotherFileStays_data() {
        // save: doc.txt is now a different file, so it stays and other, log and gone go (3). move:
        // gone now sits at doc.txt and stays there, so only other and log are deleted (2). append:
        // the same file only grew, so all four go. directory: new/ holds a file, so it does not
        // empty out and stays.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("remains");
        QTest::addColumn<int>("deleted");
        QTest::newRow("saved over (written beside, renamed onto it)") << "save" << QStringList{"doc.txt", "keep"} << 3;
        QTest::newRow("moved onto another listed name") << "move" << QStringList{"doc.txt", "keep"} << 2;
        QTest::newRow("appended in place") << "append" << QStringList{"keep"} << 4;
        QTest::newRow("a new directory with a file") << "directory" << QStringList{"keep", "new/", "new/f"} << 4;
    }
    void aNameThatNowStandsForAnotherFileStays() {
        QFETCH(QString, change);
        QFETCH(QStringList, remains);
        QFETCH(int, deleted);
        MainWindowFixture f;
        // Each file holds its own name as content, so reading doc.txt afterwards shows which file
        // remained.
        for (const char* name : {"doc.txt", "other", "log", "gone"}) f.Temp.File(name, name);
        f.Window->RefreshFileList();
        f.Temp.File("keep", "new");  // created after the listing
        if (change == "save") {
            f.Temp.File(".doc.txt.tmp", "saved");
            // rename swaps doc.txt for the freshly written file in one step.
            QVERIFY(rename(f.Temp.Path(".doc.txt.tmp").c_str(), f.Temp.Path("doc.txt").c_str()) == 0);
        } else if (change == "move") {
            QVERIFY(rename(f.Temp.Path("gone").c_str(), f.Temp.Path("doc.txt").c_str()) == 0);
        } else if (change == "append") {
            QFile log(QString::fromStdString(f.Temp.Path("log")));
            QVERIFY(log.open(QIODevice::Append) && log.write(" and more") > 0);
        } else {
            f.Temp.File("new/f", "new");
        }
        f.Window->ClearListedFiles();
        std::vector<std::string> expected;
        for (const QString& name : remains) expected.push_back(name.toStdString());
        // ListTree gives paths relative to the root, with a trailing slash on directories.
        QCOMPARE(::Paths(ListTree(f.Temp.Root())), expected);
        // "gone" was moved onto doc.txt by someone else: not counted.
        QCOMPARE(f.Status(), QStringLiteral("Deleted: %1 files, 0 directories").arg(deleted));
        if (change == "save" || change == "move") {
            QFile kept(QString::fromStdString(f.Temp.Path("doc.txt")));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), change == "save" ? QByteArray("saved") : QByteArray("gone"));
        }
    }

    // With nothing listed, a clearing still reports zero files and writes the totals. Afterwards,
    // the empty E and E/F count as two directories.
    void clearingAnEmptyListStillRemovesEmptyDirectoriesAndCountsZero() {
        MainWindowFixture f;
        f.Window->ClearListedFiles();
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 0 files, 0 directories"));
        f.Temp.Directory("E/F");
        f.Window->ClearListedFiles();
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 0 files, 2 directories"));
        QVERIFY(Exists(f.Temp.Root()));
        // Both totals are written on every clearing, also when nothing went.
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedFiles"), 0);
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedDirectories"), 2);
    }

    // The stored 10 and 2 plus this clearing's 5 files and the one emptied directory D make 15 and
    // 3.
    void totalsAreAddedToTheStoredOnes() {
        MainWindowFixture f;
        f.Window->Registry->WriteInteger("DeletedFiles", 10);
        f.Window->Registry->WriteInteger("DeletedDirectories", 2);
        for (int i = 0; i < 5; ++i) f.Temp.File("D/f" + std::to_string(i));
        f.Window->RefreshFileList();
        f.Window->ClearListedFiles();
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedFiles"), 15);
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedDirectories"), 3);
        QVERIFY(f.Messages.Texts().isEmpty());
    }

    // While both files are held open, neither is deleted or counted. Only free goes, and A/B/C,
    // A/B and A stay because each still holds something. Once both are released, the next clearing
    // removes the two files and then the three directories.
    void aFileInUseStaysIsNotCountedAndGoesOnceReleased() {
        MainWindowFixture f;
        f.Temp.File("A/B/C/busy");
        f.Temp.File("A/B/free");
        f.Temp.File("mapped", "some bytes");
        HeldOpenFile holder(f.Temp.Path("A/B/C/busy"));
        HeldOpenFile mapper(f.Temp.Path("mapped"), true);
        QVERIFY(holder.Holding() && mapper.Holding());
        f.Window->RefreshFileList();
        f.Window->ClearListedFiles();
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 1 files, 0 directories"));
        std::vector<std::string> listed = f.Listed();
        std::sort(listed.begin(), listed.end());
        // Sorting makes the check independent of walk order; the relisting holds exactly the two
        // held files.
        QCOMPARE(listed, (std::vector<std::string>{f.Temp.Path("A/B/C/busy"), f.Temp.Path("mapped")}));
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedFiles"), 1);

        holder.Release();
        mapper.Release();
        f.Window->ClearListedFiles();
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 2 files, 3 directories"));
        QVERIFY(f.Listed().empty());
    }

    // A FIFO is never deleted. A socket stays while a process listens on it and goes once nothing
    // does.
    void socketsAndFifosStay() {
        MainWindowFixture f;
        const std::string fifo = f.Temp.Path("pipe");
        QVERIFY(mkfifo(fifo.c_str(), 0600) == 0);
        const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = f.Temp.Path("sock");
        // A checkout deep in the file system makes the full path too long for a socket address.
        const int directory = open(f.Temp.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Binding through this process's descriptor for the root keeps the address short yet names
        // the same file as socketPath. The descriptor may be closed after bind.
        const std::string bindPath = "/proc/self/fd/" + std::to_string(directory) + "/sock";
        // copy leaves the last byte of the zero-filled sun_path untouched, so the path stays
        // terminated.
        bindPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
        QVERIFY(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
        close(directory);
        QVERIFY(listen(listening, 1) == 0);
        f.Window->RefreshFileList();
        f.Window->ClearListedFiles();
        QVERIFY(Exists(fifo));
        QVERIFY(Exists(socketPath));
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 0 files, 0 directories"));
        close(listening);  // no one listens any more: the socket file is just a leftover
        f.Window->ClearListedFiles();
        QVERIFY(!Exists(socketPath));
        QVERIFY(Exists(fifo));
    }

    // TMPDIR names a link; pointed elsewhere between listing and clearing, it
    // redirects nothing: the clearing goes through the directory that was listed.
    void clearingWorksOnTheDirectoryThatWasListed() {
        MainWindowFixture f;
        f.Temp.File("listed/a", "listed");
        f.Temp.File("listed/sub/b", "listed");
        f.Temp.File("other/a", "never listed");
        f.Temp.File("other/sub/b", "never listed");
        f.Temp.Symlink("link", f.Temp.Path("listed"));
        qputenv("TMPDIR", QByteArray::fromStdString(f.Temp.Path("link")));
        f.Window->RefreshFileList();
        QCOMPARE(f.Window->FileCount, 2);
        // From here on the link names other, yet the deletions must still happen in listed.
        QVERIFY(unlink(f.Temp.Path("link").c_str()) == 0);
        f.Temp.Symlink("link", f.Temp.Path("other"));
        f.Window->ClearListedFiles();
        // a and sub/b are deleted, and sub is the one emptied directory; listed itself is not
        // under the root walk's own removal.
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 2 files, 1 directories"));
        QVERIFY(!Exists(f.Temp.Path("listed/a")) && !Exists(f.Temp.Path("listed/sub")));
        QVERIFY(Exists(f.Temp.Path("other/a")) && Exists(f.Temp.Path("other/sub/b")));
        // The next listing looks at what the link names now.
        QCOMPARE(f.Listed(), (std::vector<std::string>{f.Temp.Path("link/sub/b"), f.Temp.Path("link/a")}));
    }

    // Another program deleted it: it leaves the list, but this clearing did not delete it.
    void aFileGoneAfterTheListingIsNotCounted() {
        // The file is gone before the clearing, so nothing is counted and the relisting is empty.
        MainWindowFixture f;
        f.Temp.File("vanishing");
        f.Window->RefreshFileList();
        QVERIFY(unlink(f.Temp.Path("vanishing").c_str()) == 0);
        f.Window->ClearListedFiles();
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 0 files, 0 directories"));
        QVERIFY(f.Listed().empty());
    }

    // Links to a directory and to a file are deleted as links and counted as files. They are not
    // followed, so keep/inner and target outside stay and no directory is counted.
    void linksGoThemselvesAndTheOutsideStays() {
        FixtureTree outside;  // made first, so not inside the temporary directory the window uses
        MainWindowFixture f;
        outside.File("keep/inner");
        outside.File("target");
        f.Temp.Symlink("to-dir", outside.Path("keep"));
        f.Temp.Symlink("to-file", outside.Path("target"));
        f.Window->RefreshFileList();
        f.Window->ClearListedFiles();
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 2 files, 0 directories"));
        QVERIFY(!Exists(f.Temp.Path("to-dir")) && !Exists(f.Temp.Path("to-file")));
        QVERIFY(Exists(outside.Path("keep/inner")) && Exists(outside.Path("target")));
    }

    // After the listing, sub is renamed and replaced by a link to the outside tree, which holds a
    // file of the same name. The clearing does not follow the link, so the outside victim stays
    // and DeletedFiles remains 0.
    void aDirectorySwappedForALinkAfterTheListingLeadsNowhere() {
        FixtureTree outside;  // made first, so not inside the temporary directory the window uses
        MainWindowFixture f;
        outside.File("victim");
        f.Temp.File("sub/victim");
        f.Window->RefreshFileList();
        QVERIFY(rename(f.Temp.Path("sub").c_str(), f.Temp.Path("moved").c_str()) == 0);
        f.Temp.Symlink("sub", outside.Root());
        f.Window->ClearListedFiles();
        QVERIFY(Exists(outside.Path("victim")));
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedFiles"), 0);
    }

    // Names with a trailing space, a newline, an invalid byte and a leading dash are each deleted
    // byte for byte. The never-listed a, which differs from "a " only by the space, stays.
    // DeleteListedFile refuses an empty name.
    void namesAreDeletedExactlyAsListed() {
        MainWindowFixture f;
        f.Temp.File("a ");
        f.Temp.File("new\nline");
        f.Temp.File("bad\xff");
        f.Temp.File("-dash");
        f.Window->RefreshFileList();
        f.Temp.File("a");  // a neighbour that was never listed
        f.Window->ClearListedFiles();
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 4 files, 0 directories"));
        QCOMPARE(f.Listed(), std::vector<std::string>{f.Temp.Path("a")});
        QVERIFY(!f.Window->DeleteListedFile(""));
    }

    // Starting the timer and setting the cmdClear2 text sets up a countdown. With CountdownSeconds
    // at 5, four ticks show 4 down to 1, with the singular at 1, and each leaves StatusTicks at 0.
    // The fifth tick deletes x, hides the window, stops the timer and stores the total.
    void countdownCountsDownThenClearsAndCloses() {
        MainWindowFixture f;
        f.Temp.File("x");
        f.Window->show();
        f.Window->RefreshFileList();
        f.Window->TimerAutoStart.start();
        f.Form().cmdClear->setText(f.Window->Translate("cmdClear2"));
        f.Window->TimerAutoStart.stop();  // ticks are driven by hand
        const QStringList expected{"Deleting files in: 4 seconds", "Deleting files in: 3 seconds",
                                   "Deleting files in: 2 seconds", "Deleting files in: 1 second"};
        for (const QString& text : expected) {
            f.Window->TimerAutoStartTimer();
            QCOMPARE(f.Status(), text);
            QCOMPARE(f.Window->StatusTicks, 0);
        }
        QVERIFY(Exists(f.Temp.Path("x")));
        f.Window->TimerAutoStartTimer();
        QVERIFY(!Exists(f.Temp.Path("x")));
        QVERIFY(!f.Window->isVisible());
        QVERIFY(!f.Window->TimerAutoStart.isActive());
        QCOMPARE(f.Window->Registry->ReadInteger("DeletedFiles"), 1);
    }

    // With three seconds, the first tick shows 2 and the second shows 1 with the singular; the
    // ticks alone produce the texts.
    void countdownInGerman() {
        MainWindowFixture f;
        f.Window->Language = 1;
        f.Window->CountdownSeconds = 3;
        f.Window->TimerAutoStartTimer();
        QCOMPARE(f.Status(), QStringLiteral("Dateien werden gelöscht in: 2 Sekunden"));
        f.Window->TimerAutoStartTimer();
        QCOMPARE(f.Status(), QStringLiteral("Dateien werden gelöscht in: 1 Sekunde"));
    }

    // Clicking while the button reads Stop countdown stops the timer, restores the button text,
    // empties the status and deletes nothing. The next click clears at once.
    void stopCountdownDeletesNothingAndTheNextClickClears() {
        MainWindowFixture f;
        f.Temp.File("x");
        f.Window->RefreshFileList();
        f.Window->TimerAutoStart.start();
        f.Form().cmdClear->setText(f.Window->Translate("cmdClear2"));
        f.Window->TimerAutoStartTimer();
        QCOMPARE(f.Form().cmdClear->text(), QStringLiteral("Stop countdown"));
        QTest::mouseClick(f.Form().cmdClear, Qt::LeftButton);
        QVERIFY(!f.Window->TimerAutoStart.isActive());
        QCOMPARE(f.Form().cmdClear->text(), QStringLiteral("Delete files"));
        QCOMPARE(f.Status(), QString());
        QVERIFY(Exists(f.Temp.Path("x")));
        QTest::mouseClick(f.Form().cmdClear, Qt::LeftButton);
        QVERIFY(!Exists(f.Temp.Path("x")));
        QCOMPARE(f.Status(), QStringLiteral("Deleted: 1 files, 0 directories"));
    }

    // The clearing result expires like any status text: it is still shown after three ticks and
    // gone after the fourth.
    void statusAfterClearingExpiresOnTheFourthTick() {
        MainWindowFixture f;
        f.Window->ClearListedFiles();
        for (int tick = 0; tick < 3; ++tick) f.Window->Timer1Timer();
        QVERIFY(!f.Status().isEmpty());
        f.Window->Timer1Timer();
        QVERIFY(f.Status().isEmpty());
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot as a test.
QTEST_MAIN(TformmainclearingTest)
#include "Tformmainclearing_test.moc"
