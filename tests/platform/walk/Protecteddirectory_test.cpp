#include <QtTest>

#include "platform/walk/Protecteddirectory.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Whether the directory is protected, looked at as the listing opens it; a
// directory that cannot be opened is not.
bool Protected(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool result = platform::IsProtectedDirectory(fd);
    if (fd >= 0) close(fd);
    return result;
}

}  // namespace

// The temporary directory is refused when clearing it could reach the user's
// own files: the root, the home directory or any directory above it.
class TempdirectoryguardTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Fixture;
    QByteArray SavedHome;

    QString At(const QString& relative) const { return Fixture.path() + '/' + relative; }

private slots:
    void initTestCase() {
        QVERIFY(Fixture.isValid());
        QVERIFY(QDir().mkpath(At("home/user/documents")));
        QVERIFY(QDir().mkpath(At("other")));
        QVERIFY(QFile::link(At("home/user"), At("link-to-home")));
        QVERIFY(QFile::link(At("home"), At("link-to-parent")));
        SavedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(At("home/user")));
    }
    void cleanupTestCase() { qputenv("HOME", SavedHome); }

    void refusal_data() {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("refused");
        QTest::newRow("root") << "/" << true;
        QTest::newRow("home") << At("home/user/") << true;
        QTest::newRow("home without closing slash") << At("home/user") << true;
        QTest::newRow("home spelt with dots") << At("home/user/documents/..") << true;
        QTest::newRow("parent of home") << At("home/") << true;
        QTest::newRow("fixture above home") << At("") << true;
        QTest::newRow("link to home") << At("link-to-home/") << true;
        QTest::newRow("link to parent of home") << At("link-to-parent") << true;
        QTest::newRow("below home") << At("home/user/documents/") << false;
        QTest::newRow("ordinary directory") << At("other/") << false;
        QTest::newRow("missing directory") << At("missing/") << false;
    }
    void refusal() {
        QFETCH(QString, directory);
        QFETCH(bool, refused);
        QCOMPARE(Protected(QFile::encodeName(directory).toStdString()), refused);
    }

    // $HOME may be changed or unset; the password database's home is protected too.
    void passwordDatabaseHome() {
        const passwd* user = getpwuid(getuid());
        if (!user || !user->pw_dir || !QFileInfo(QFile::decodeName(user->pw_dir)).isDir())
            QSKIP("the user has no existing home directory in the password database");
        const std::string home = std::string(user->pw_dir) + '/';
        QVERIFY(Protected(home));
        qunsetenv("HOME");
        QVERIFY(Protected(home));
        QVERIFY(!Protected(At("other/").toStdString()));
        qputenv("HOME", QFile::encodeName(At("home/user")));
    }
};

QTEST_GUILESS_MAIN(TempdirectoryguardTest)
#include "Protecteddirectory_test.moc"
