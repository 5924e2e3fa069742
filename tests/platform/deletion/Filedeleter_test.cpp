#include <QtTest>

#include "platform/deletion/Filedeleter.h"
#include "support/Fixture.h"
#include "support/Unprivilegeduser.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

std::string Text(const QByteArray& bytes) {
    return bytes.toStdString();
}

std::string Content(const std::string& path) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
}

mode_t Mode(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every entry below `directory`, relative to it, sorted.
QStringList Entries(const std::string& directory) {
    const QString base = QFile::decodeName(QByteArray::fromStdString(directory));
    QStringList entries;
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) entries << it.next().mid(base.size());
    entries.sort();
    return entries;
}

// Sets or clears the immutable attribute; false where the file system has none.
bool SetImmutable(const std::string& path, bool immutable) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) close(fd);
    return done;
}

// Takes the immutable attribute away again, so that the fixture can go.
struct ImmutableFile {
    std::string path;
    ~ImmutableFile() {
        if (!path.empty()) SetImmutable(path, false);
    }
};

}  // namespace

// Deleting listed files and removing emptied directories touches exactly the
// listed entries below the temporary directory, and nothing outside it.
class FiledeletionTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FixtureTree> Fixture;
    std::string RootDirectory;  // the fixture, ending in '/'
    std::string Temp;           // the temporary directory the deleter clears, ending in '/'
    std::string Outside;        // beside it

    // "T/x" names x below the temporary directory, "R/x" below the fixture.
    std::string Path(const QByteArray& spelt) const {
        if (spelt.startsWith("T/")) return Temp + Text(spelt.mid(2));
        if (spelt.startsWith("R/")) return RootDirectory + Text(spelt.mid(2));
        return Text(spelt);
    }

    // Files of 40 directories in a mixed order, with a FIFO, missing, refused,
    // repeated and linked paths among them.
    void BuildMixedTree(const std::string& temp, std::vector<std::string>& paths) {
        QVERIFY(mkdir(temp.c_str(), 0755) == 0);
        for (int d = 0; d < 40; ++d) {
            const std::string directory = temp + "d" + std::to_string((d * 17) % 40) + "/";
            QVERIFY(mkdir(directory.c_str(), 0755) == 0);
            for (int f = 0; f < 5; ++f) paths.push_back(MakeFile(directory + "f" + std::to_string(f)));
        }
        QVERIFY(mkfifo((temp + "d7/fifo").c_str(), 0600) == 0);
        QVERIFY(symlink("d3", (temp + "link").c_str()) == 0);
        paths.insert(paths.begin() + 37, temp + "d7/fifo");
        paths.insert(paths.begin() + 80, temp + "d13/missing");
        paths.insert(paths.begin() + 81, temp + "d13/../d14/f0");
        paths.insert(paths.begin() + 120, temp + "gone/f0");
        paths.insert(paths.begin() + 150, temp + "d20");
        paths.insert(paths.begin() + 151, "");
        paths.push_back(paths[3]);
        paths.push_back(temp + "d7/fifo");
        paths.push_back(temp + "link/f1");
    }

    // Directories in the walker's order, parents first: emptied trees, one
    // that still holds a file, a link to a directory, a missing one and enough
    // leaves to share among threads.
    void BuildDirectoryTree(const std::string& temp, bool listedTwice, std::vector<std::string>& paths) {
        QVERIFY(mkdir(temp.c_str(), 0755) == 0);
        QVERIFY(mkdir((Outside + "empty").c_str(), 0755) == 0 || errno == EEXIST);
        for (const char* directory :
             {"a", "a/b", "a/b/c", "a/b/d", "a/e", "f", "f/g", "h", "i", "i/j", "i/j/k", "m", "p"}) {
            paths.push_back(temp + directory);
            if (std::string_view(directory) == "h")
                QVERIFY(symlink((Outside + "empty").c_str(), paths.back().c_str()) == 0);
            else if (std::string_view(directory) != "m")
                QVERIFY(mkdir(paths.back().c_str(), 0755) == 0);
            if (listedTwice && std::string_view(directory) == "a/b/c") paths.push_back(paths.back());
        }
        MakeFile(temp + "f/g/file");
        for (int leaf = 0; leaf < 30; ++leaf) {
            paths.push_back(temp + "p/n" + std::to_string(leaf));
            QVERIFY(mkdir(paths.back().c_str(), 0755) == 0);
        }
    }

private slots:
    void init() {
        Fixture = std::make_unique<FixtureTree>();
        QVERIFY(Fixture->IsValid());
        RootDirectory = Fixture->Root();
        Temp = RootDirectory + "temp/";
        Outside = RootDirectory + "outside/";
        for (const std::string& directory : {Temp, Outside, Temp + "sub"}) QVERIFY(mkdir(directory.c_str(), 0755) == 0);
    }
    void cleanup() { Fixture.reset(); }

    void namesAreDeletedExactly_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QList<QByteArray>>("neighbours");
        QTest::newRow("trailing blank") << QByteArray("a ") << QList<QByteArray>{"a"};
        QTest::newRow("leading blank") << QByteArray(" a") << QList<QByteArray>{"a", "a "};
        QTest::newRow("only blanks") << QByteArray("  ") << QList<QByteArray>{" "};
        QTest::newRow("newline") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
        QTest::newRow("control character") << QByteArray("a\x01") << QList<QByteArray>{"a"};
        QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe") << QList<QByteArray>{"\xff", "\xef\xbf\xbd"};
        QTest::newRow("backslash") << QByteArray("a\\b") << QList<QByteArray>{"a", "b"};
        QTest::newRow("dots") << QByteArray("...") << QList<QByteArray>{"..a"};
    }
    void namesAreDeletedExactly() {
        QFETCH(QByteArray, name);
        QFETCH(QList<QByteArray>, neighbours);
        // Once as a file beside its neighbours, once inside a directory of that name.
        const std::string inDirectory = Temp + Text(name) + "-dir/";
        QVERIFY(mkdir(inDirectory.c_str(), 0755) == 0);
        const std::string listed = MakeFile(Temp + "sub/" + Text(name));
        const std::string nested = MakeFile(inDirectory + Text(name));
        for (const QByteArray& neighbour : neighbours) MakeFile(Temp + "sub/" + Text(neighbour));

        platform::FileDeleter deleter(Temp);
        QVERIFY(deleter.FileExists(listed));
        QVERIFY(deleter.DeleteListedFile(listed));
        QVERIFY(deleter.DeleteFile(nested));
        QVERIFY(!Exists(listed));
        QVERIFY(!Exists(nested));
        for (const QByteArray& neighbour : neighbours)
            QVERIFY2(Exists(Temp + "sub/" + Text(neighbour)), neighbour.toHex().constData());
        QVERIFY(deleter.RemoveDirectory(inDirectory.substr(0, inDirectory.size() - 1)));
    }

    void refusedPathsTouchNothing_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("outside") << QByteArray("R/outside/victim");
        QTest::newRow("stepping out") << QByteArray("T/sub/../../outside/victim");
        QTest::newRow("stepping up inside") << QByteArray("T/sub/../victim");
        QTest::newRow("current directory") << QByteArray("T/./victim");
        QTest::newRow("empty component") << QByteArray("T/sub//victim");
        QTest::newRow("closing slash") << QByteArray("T/sub/victim/");
        QTest::newRow("NUL byte") << QByteArray("T/victim\0.tmp", 13);
        QTest::newRow("sibling sharing the prefix") << QByteArray("R/temp-other/victim");
        QTest::newRow("temporary directory without its slash") << QByteArray("R/temp");
        QTest::newRow("temporary directory") << QByteArray("T/");
    }
    void refusedPathsTouchNothing() {
        QFETCH(QByteArray, path);
        QVERIFY(mkdir((RootDirectory + "temp-other").c_str(), 0755) == 0);
        const std::vector<std::string> victims{MakeFile(Outside + "victim"), MakeFile(Temp + "victim"),
                                               MakeFile(Temp + "sub/victim"),
                                               MakeFile(RootDirectory + "temp-other/victim")};
        const std::string listed = Path(path);

        platform::FileDeleter deleter(Temp);
        QVERIFY(!deleter.DeleteListedFile(listed));
        QVERIFY(!deleter.DeleteFile(listed));
        QCOMPARE(deleter.DeleteListedFiles(std::vector<std::string>{listed}), std::vector<bool>{false});
        QVERIFY(!deleter.RemoveDirectory(listed));
        // Never taken for a file that is already gone.
        QCOMPARE(deleter.FileExists(listed), !listed.empty() && listed != Temp);
        for (const std::string& victim : victims) QVERIFY2(Exists(victim), victim.c_str());
        QVERIFY(Exists(Temp));
    }

    void linksGoThemselves_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("outside directory") << QByteArray("R/outside/directory");
        QTest::newRow("outside file") << QByteArray("R/outside/file");
        QTest::newRow("dangling") << QByteArray("R/outside/missing");
        QTest::newRow("directory inside") << QByteArray("T/sub");
    }
    void linksGoThemselves() {
        QFETCH(QByteArray, target);
        QVERIFY(mkdir((Outside + "directory").c_str(), 0755) == 0);
        MakeFile(Outside + "directory/file", "kept");
        MakeFile(Outside + "file", "kept");
        MakeFile(Temp + "sub/file", "kept");
        const std::string link = Temp + "link";
        QVERIFY(symlink(Path(target).c_str(), link.c_str()) == 0);

        platform::FileDeleter deleter(Temp);
        QVERIFY(deleter.FileExists(link));
        QVERIFY(!deleter.DirectoryExists(link));
        QVERIFY(deleter.DeleteListedFile(link));
        QVERIFY(!Exists(link));
        for (const std::string& kept : {Outside + "directory/file", Outside + "file", Temp + "sub/file"})
            QCOMPARE(Content(kept), "kept");
    }

    // A directory replaced by a link after the listing: whatever is found through
    // the link stays, whether or not the directory was in use by the deleter.
    void directorySwappedForLinkReachesNothingOutside_data() {
        QTest::addColumn<bool>("heldBefore");
        QTest::newRow("fresh deleter") << false;
        QTest::newRow("directory held by the deleter") << true;
    }
    void directorySwappedForLinkReachesNothingOutside() {
        QFETCH(bool, heldBefore);
        QVERIFY(mkdir((Temp + "d").c_str(), 0755) == 0);
        QVERIFY(mkdir((Outside + "e").c_str(), 0755) == 0);
        const std::string listed = MakeFile(Temp + "d/f");
        MakeFile(Temp + "d/g");
        MakeFile(Outside + "f", "outside");
        platform::FileDeleter deleter(Temp);
        if (heldBefore) QVERIFY(deleter.DeleteListedFile(Temp + "d/g"));

        QVERIFY(rename((Temp + "d").c_str(), (Temp + "d-moved").c_str()) == 0);
        QVERIFY(symlink(Outside.c_str(), (Temp + "d").c_str()) == 0);
        const bool deleted = deleter.DeleteListedFile(listed);
        QVERIFY(!deleter.RemoveDirectory(Temp + "d/e"));
        QVERIFY(!deleter.DirectoryExists(Temp + "d/e"));
        QVERIFY(!deleter.DirectoryExists(Temp + "d"));
        QVERIFY(!deleter.RemoveDirectory(Temp + "d"));

        QCOMPARE(Content(Outside + "f"), "outside");
        QVERIFY(Exists(Outside + "e"));
        QVERIFY(Exists(Temp + "d"));
        if (!heldBefore) {
            QVERIFY(!deleted);
            QVERIFY(!deleter.DeleteFile(listed));
            QCOMPARE(deleter.DeleteListedFiles(std::vector<std::string>{listed}), std::vector<bool>{false});
            QVERIFY(deleter.FileExists(listed));  // reached through a link: not known to be gone
            QCOMPARE(Content(Outside + "f"), "outside");
        }
    }

    void fileExists_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("exists");
        QTest::newRow("file") << QByteArray("T/sub/file") << true;
        QTest::newRow("empty file") << QByteArray("T/empty") << true;
        QTest::newRow("dangling link") << QByteArray("T/dangling") << true;
        QTest::newRow("link to a directory") << QByteArray("T/link-to-sub") << true;
        QTest::newRow("FIFO") << QByteArray("T/fifo") << true;
        QTest::newRow("directory") << QByteArray("T/sub") << false;
        QTest::newRow("missing") << QByteArray("T/missing") << false;
        QTest::newRow("in a missing directory") << QByteArray("T/missing/file") << false;
        QTest::newRow("below a file") << QByteArray("T/empty/file") << false;
        QTest::newRow("through a link") << QByteArray("T/link-to-sub/file") << true;
        QTest::newRow("temporary directory") << QByteArray("T/") << false;
        QTest::newRow("empty path") << QByteArray("") << false;
    }
    void fileExists() {
        QFETCH(QByteArray, path);
        QFETCH(bool, exists);
        MakeFile(Temp + "sub/file");
        MakeFile(Temp + "empty", "");
        QVERIFY(symlink("missing", (Temp + "dangling").c_str()) == 0);
        QVERIFY(symlink("sub", (Temp + "link-to-sub").c_str()) == 0);
        QVERIFY(mkfifo((Temp + "fifo").c_str(), 0600) == 0);
        platform::FileDeleter deleter(Temp);
        QCOMPARE(deleter.FileExists(Path(path)), exists);
    }

    void directoryExists_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("exists");
        QTest::newRow("directory") << QByteArray("T/sub") << true;
        QTest::newRow("nested directory") << QByteArray("T/sub/inner") << true;
        QTest::newRow("temporary directory") << QByteArray("T/") << true;
        QTest::newRow("link to a directory") << QByteArray("T/link-to-sub") << false;
        QTest::newRow("through a link") << QByteArray("T/link-to-sub/inner") << false;
        QTest::newRow("file") << QByteArray("T/file") << false;
        QTest::newRow("missing") << QByteArray("T/missing") << false;
        QTest::newRow("outside") << QByteArray("R/outside") << false;
        QTest::newRow("closing slash") << QByteArray("T/sub/") << false;
    }
    void directoryExists() {
        QFETCH(QByteArray, path);
        QFETCH(bool, exists);
        QVERIFY(mkdir((Temp + "sub/inner").c_str(), 0755) == 0);
        MakeFile(Temp + "file");
        QVERIFY(symlink("sub", (Temp + "link-to-sub").c_str()) == 0);
        platform::FileDeleter deleter(Temp);
        QCOMPARE(deleter.DirectoryExists(Path(path)), exists);
    }

    void removesOnlyEmptyDirectoriesBelowTheTemporaryDirectory() {
        for (const char* directory : {"a", "a/b", "a/b/c", "full"})
            QVERIFY(mkdir((Temp + directory).c_str(), 0755) == 0);
        MakeFile(Temp + "full/file");
        QVERIFY(mkdir((Outside + "empty").c_str(), 0755) == 0);
        QVERIFY(symlink((Outside + "empty").c_str(), (Temp + "link").c_str()) == 0);

        platform::FileDeleter deleter(Temp);
        QVERIFY(!deleter.RemoveDirectory(Temp));
        QVERIFY(!deleter.RemoveDirectory(Temp + "full"));
        QVERIFY(!deleter.RemoveDirectory(Temp + "full/file"));
        QVERIFY(!deleter.RemoveDirectory(Temp + "link"));
        QVERIFY(!deleter.RemoveDirectory(Temp + "a"));
        for (const char* directory : {"a/b/c", "a/b", "a", "sub"})
            QVERIFY2(deleter.RemoveDirectory(Temp + directory), directory);
        QVERIFY(!deleter.RemoveDirectory(Temp + "a"));
        QCOMPARE(Entries(Temp), (QStringList{"full", "full/file", "link"}));
        QVERIFY(Exists(Outside + "empty"));
        QVERIFY(deleter.DirectoryExists(Temp));
    }

    // The deleter keeps directories open between calls; a directory removed or
    // replaced meanwhile is looked up again, never reached through what was held.
    void replacedDirectoryIsLookedUpAgain() {
        for (const char* directory : {"a", "a/b", "c"}) QVERIFY(mkdir((Temp + directory).c_str(), 0755) == 0);
        MakeFile(Temp + "a/b/x");
        MakeFile(Temp + "c/x");
        platform::FileDeleter deleter(Temp);
        QVERIFY(deleter.DeleteListedFile(Temp + "a/b/x"));
        QVERIFY(deleter.RemoveDirectory(Temp + "a/b"));
        QVERIFY(mkdir((Temp + "a/b").c_str(), 0755) == 0);
        const std::string again = MakeFile(Temp + "a/b/y");
        QVERIFY(deleter.FileExists(again));
        QVERIFY(deleter.DeleteListedFile(again));
        QVERIFY(!Exists(again));

        QVERIFY(deleter.DeleteListedFile(Temp + "c/x"));
        QVERIFY(rename((Temp + "c").c_str(), (Temp + "c-old").c_str()) == 0);
        QVERIFY(mkdir((Temp + "c").c_str(), 0755) == 0);
        const std::string replaced = MakeFile(Temp + "c/y");
        MakeFile(Temp + "c-old/z");
        QVERIFY(deleter.FileExists(replaced));
        QVERIFY(deleter.DeleteListedFile(replaced));
        QVERIFY(!Exists(replaced));
        QVERIFY(!deleter.DirectoryExists(Temp + "c/z"));
        QVERIFY(Exists(Temp + "c-old/z"));
    }

    void batchGivesTheResultsOfOneByOne() {
        std::vector<std::string> one, batch;
        BuildMixedTree(RootDirectory + "one/", one);
        BuildMixedTree(RootDirectory + "batch/", batch);
        QVERIFY(!QTest::currentTestFailed());

        std::vector<bool> oneByOne;
        platform::FileDeleter single(RootDirectory + "one/");
        for (const std::string& path : one) oneByOne.push_back(single.DeleteListedFile(path));
        platform::FileDeleter batched(RootDirectory + "batch/");
        QCOMPARE(batched.DeleteListedFiles(batch), oneByOne);
        QCOMPARE(std::count(oneByOne.begin(), oneByOne.end(), false), 5);
        QCOMPARE(Entries(RootDirectory + "batch/"), Entries(RootDirectory + "one/"));
        QVERIFY(batched.DeleteListedFiles(std::vector<std::string>{}).empty());
    }

    void directoryBatchGivesTheResultsOfTheWalk_data() {
        QTest::addColumn<bool>("listedTwice");
        QTest::newRow("each directory once") << false;
        QTest::newRow("a directory listed twice") << true;
    }
    void directoryBatchGivesTheResultsOfTheWalk() {
        QFETCH(bool, listedTwice);
        std::vector<std::string> one, batch;
        BuildDirectoryTree(RootDirectory + "one/", listedTwice, one);
        BuildDirectoryTree(RootDirectory + "batch/", listedTwice, batch);
        QVERIFY(!QTest::currentTestFailed());

        std::vector<bool> walked(one.size());
        platform::FileDeleter single(RootDirectory + "one/");
        for (std::size_t i = one.size(); i-- > 0;) walked[i] = single.RemoveDirectory(one[i]);
        platform::FileDeleter batched(RootDirectory + "batch/");
        QCOMPARE(batched.RemoveDirectories(batch), walked);
        // Kept: f and f/g (a file), the link h, the missing m, and the repeat.
        QCOMPARE(std::count(walked.begin(), walked.end(), false), listedTwice ? 5 : 4);
        QCOMPARE(Entries(RootDirectory + "batch/"), Entries(RootDirectory + "one/"));
        QCOMPARE(Entries(RootDirectory + "batch/"), (QStringList{"f", "f/g", "f/g/file", "h"}));
        QVERIFY(batched.RemoveDirectories(std::vector<std::string>{}).empty());
    }

    // Root is not stopped by permissions, so the user is played by an
    // unprivileged account in a child process.
    void readOnlyDirectoryIsMadeWritableOnlyWhenOwned() {
        if (geteuid() != 0) QSKIP("needs root, to let an unprivileged account own the fixture");
        const uid_t user = UnprivilegedUser;
        const gid_t group = UnprivilegedGroup;
        QVERIFY(chmod(RootDirectory.c_str(), 0711) == 0);
        QVERIFY(chown(Temp.c_str(), user, group) == 0);
        for (const char* directory : {"own", "foreign", "single", "writable"}) {
            const std::string path = Temp + directory;
            QVERIFY(mkdir(path.c_str(), 0755) == 0);
            MakeFile(path + "/f");
            QVERIFY(chown((path + "/f").c_str(), user, group) == 0);
            if (std::string_view(directory) != "foreign") QVERIFY(chown(path.c_str(), user, group) == 0);
        }
        QVERIFY(chmod((Temp + "own").c_str(), 0500) == 0 && chmod((Temp + "single").c_str(), 0500) == 0);
        QVERIFY(chmod((Temp + "foreign").c_str(), 0555) == 0 && chmod((Temp + "writable").c_str(), 0700) == 0);
        QVERIFY(chmod((Temp + "writable/f").c_str(), 0400) == 0);

        const int code = RunInChild([&] {
            if (!BecomeUnprivilegedUser()) return 100;
            if (access(Temp.c_str(), X_OK) != 0) return 101;
            platform::FileDeleter deleter(Temp);
            return int(deleter.DeleteListedFile(Temp + "own/f"))
                   | int(deleter.DeleteListedFile(Temp + "foreign/f")) << 1
                   | int(deleter.DeleteFile(Temp + "single/f")) << 2
                   | int(deleter.DeleteListedFile(Temp + "writable/f")) << 3;
        });
        if (code == 100 || code == 101)
            QSKIP("an unprivileged account cannot be played here, or cannot reach the fixture");
        QCOMPARE(code, 0b1001);  // own and writable deleted
        QVERIFY(!Exists(Temp + "own/f"));
        QCOMPARE(Mode(Temp + "own"), mode_t(0500));  // the permission given is taken back
        QVERIFY(Exists(Temp + "foreign/f"));
        QCOMPARE(Mode(Temp + "foreign"), mode_t(0555));
        QVERIFY(Exists(Temp + "single/f"));
        QCOMPARE(Mode(Temp + "single"), mode_t(0500));
        QVERIFY(!Exists(Temp + "writable/f"));
        QCOMPARE(Mode(Temp + "writable"), mode_t(0700));
        QCOMPARE(Mode(Temp), mode_t(0755));
    }

    // An emptied directory inside the user's own read-only directory goes the
    // same way; a directory that still holds something changes no permission.
    void emptiedDirectoryInAReadOnlyDirectoryIsRemoved() {
        if (geteuid() != 0) QSKIP("needs root, to let an unprivileged account own the fixture");
        const uid_t user = UnprivilegedUser;
        const gid_t group = UnprivilegedGroup;
        QVERIFY(chmod(RootDirectory.c_str(), 0711) == 0);
        QVERIFY(chown(Temp.c_str(), user, group) == 0);
        for (const char* directory : {"outer", "outer/inner", "kept", "kept/full"}) {
            QVERIFY(mkdir((Temp + directory).c_str(), 0755) == 0);
            QVERIFY(chown((Temp + directory).c_str(), user, group) == 0);
        }
        MakeFile(Temp + "kept/full/f");
        QVERIFY(chmod((Temp + "outer").c_str(), 0500) == 0 && chmod((Temp + "kept").c_str(), 0500) == 0);

        const int code = RunInChild([&] {
            if (!BecomeUnprivilegedUser()) return 100;
            platform::FileDeleter deleter(Temp);
            return int(deleter.RemoveDirectory(Temp + "outer/inner"))
                   | int(deleter.RemoveDirectory(Temp + "kept/full")) << 1;
        });
        if (code == 100) QSKIP("an unprivileged account cannot be played here");
        QCOMPARE(code, 0b01);
        QVERIFY(!Exists(Temp + "outer/inner"));
        QCOMPARE(Mode(Temp + "outer"), mode_t(0500));  // the permission given is taken back
        QVERIFY(Exists(Temp + "kept/full/f"));
        QCOMPARE(Mode(Temp + "kept"), mode_t(0500));
    }

    // The owner write bit is given only for a second attempt after EACCES,
    // taken back right after it whatever its outcome, and never given to the
    // temporary directory itself; an immutable file (EPERM) gets no second attempt.
    void permissionGivenIsTakenBack_data() {
        QTest::addColumn<bool>("asUser");  // cleared by the unprivileged account, else by root
        QTest::addColumn<bool>("inTemp");  // the file lies directly in the temporary directory
        QTest::addColumn<bool>("immutable");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("user's read-only directory") << true << false << false << true;
        QTest::newRow("user's read-only directory, retry fails on an immutable file") << true << false << true << false;
        QTest::newRow("user's read-only temporary directory") << true << true << false << false;
        QTest::newRow("root, immutable file in a read-only directory") << false << false << true << false;
        QTest::newRow("root, immutable file in the read-only temporary directory") << false << true << true << false;
    }
    void permissionGivenIsTakenBack() {
        QFETCH(bool, asUser);
        QFETCH(bool, inTemp);
        QFETCH(bool, immutable);
        QFETCH(bool, deleted);
        if (geteuid() != 0)
            QSKIP("needs root, to let an unprivileged account own the fixture and to make files immutable");
        QVERIFY(chmod(RootDirectory.c_str(), 0711) == 0);
        const std::string directory = inTemp ? Temp : Temp + "locked/";
        QVERIFY(inTemp || mkdir(directory.c_str(), 0755) == 0);
        const std::string file = MakeFile(directory + "f");
        const mode_t mode = asUser ? 0500 : 0555;
        for (const std::string& path : {Temp, directory, file})
            QVERIFY(chown(path.c_str(), UnprivilegedUser, UnprivilegedGroup) == 0);
        ImmutableFile guard;
        if (immutable) {
            if (!SetImmutable(file, true)) QSKIP("this file system has no immutable attribute (chattr +i)");
            guard.path = file;
        }
        QVERIFY(chmod(directory.c_str(), mode) == 0);
        const mode_t tempMode = Mode(Temp);

        const int code = RunInChild([&] {
            if (asUser && !BecomeUnprivilegedUser()) return 100;
            platform::FileDeleter deleter(Temp);
            return deleter.DeleteListedFile(file) ? 1 : 0;
        });
        if (code == 100) QSKIP("an unprivileged account cannot be played here");
        QCOMPARE(code, int(deleted));
        QCOMPARE(Exists(file), !deleted);
        QCOMPARE(Mode(directory), mode);
        QCOMPARE(Mode(Temp), tempMode);
    }

    // Paths over four times PATH_MAX long, cleared with 64 descriptors in all.
    void deepTreeUnderALowDescriptorLimit() {
        constexpr int depth = 3000;
        std::vector<std::string> files;        // as listed: deepest first
        std::vector<std::string> directories;  // as removed: deepest first
        std::string path = Temp;
        int fd = open(Temp.c_str(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level < depth && fd >= 0; ++level) {
            const int next = mkdirat(fd, "level", 0755) == 0 ? openat(fd, "level", O_RDONLY | O_DIRECTORY) : -1;
            close(fd);
            fd = next;
            path += "level";
            directories.insert(directories.begin(), path);
            path += '/';
            close(openat(fd, "f", O_WRONLY | O_CREAT, 0644));
            files.insert(files.begin(), path + "f");
        }
        QVERIFY(fd >= 0);
        close(fd);
        QVERIFY(files.front().size() > 4 * PATH_MAX);

        const int code = RunInChild([&] {
            const rlimit limit{64, 64};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 100;
            platform::FileDeleter deleter(Temp);
            if (!deleter.FileExists(files.front()) || !deleter.DirectoryExists(directories.front())) return 1;
            const std::size_t half = files.size() / 2;
            for (std::size_t i = 0; i < half; ++i)
                if (!deleter.DeleteListedFile(files[i])) return 2;
            const std::vector<bool> rest =
                deleter.DeleteListedFiles(std::vector<std::string_view>(files.begin() + half, files.end()));
            if (std::count(rest.begin(), rest.end(), true) != std::ptrdiff_t(files.size() - half)) return 3;
            if (deleter.FileExists(files.front())) return 4;
            for (std::size_t i = 0; i < half; ++i)
                if (!deleter.RemoveDirectory(directories[i])) return 5;
            // The rest as the clearing lists them: parents first.
            const std::vector<std::string_view> parentsFirst(directories.rbegin(), directories.rend() - half);
            const std::vector<bool> removed = deleter.RemoveDirectories(parentsFirst);
            if (std::count(removed.begin(), removed.end(), true) != std::ptrdiff_t(parentsFirst.size())) return 6;
            return deleter.DirectoryExists(directories.back()) ? 7 : 0;
        });
        QCOMPARE(code, 0);
        QCOMPARE(Entries(Temp), QStringList{"sub"});
    }
};

QTEST_GUILESS_MAIN(FiledeletionTest)
#include "Filedeleter_test.moc"
