#include <QtTest>

#include "platform/deletion/Directorychain.h"
#include "support/Fixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenDescriptors() {
    return int(QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

ino_t Inode(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 ? status.st_ino : 0;
}

std::string Chain(int depth) {
    std::string relative;
    for (int level = 0; level < depth; ++level) relative += level ? "/l" : "l";
    return relative;
}

}  // namespace

// Directories below a root, reached one name at a time without following
// links, with a bounded number of descriptors whatever the depth.
class DirectorychainTest : public QObject {
    Q_OBJECT

private slots:
    // Down a chain of 300 directories and back up one level at a time, as the
    // clearing walks a deep tree: every level is the right directory and no
    // more than the allowed descriptors are ever held.
    void walksDeepTreesWithFewDescriptors() {
        constexpr int depth = 300;
        FixtureTree fixture;
        const int root = open(fixture.Root().c_str(), O_RDONLY | O_DIRECTORY);
        std::vector<ino_t> inodes{Inode(root)};
        int fd = dup(root);
        for (int level = 1; level <= depth; ++level) {
            QVERIFY(mkdirat(fd, "l", 0755) == 0);
            const int next = openat(fd, "l", O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
            inodes.push_back(Inode(fd));
        }
        close(fd);

        const int before = OpenDescriptors();
        {
            platform::DirectoryChain chain(root, 6);
            for (int level = depth; level >= 0; --level) {
                const auto resolved = chain.Resolve(Chain(level));
                QVERIFY(resolved.Fd >= 0);
                QCOMPARE(Inode(resolved.Fd), inodes[level]);
                QVERIFY2(OpenDescriptors() <= before + 6, qPrintable(QString::number(level)));
            }
            QCOMPARE(Inode(chain.Resolve(Chain(depth)).Fd), inodes[depth]);
            QCOMPARE(Inode(chain.Resolve(Chain(depth / 2) + "/missing").Fd), ino_t(0));
            QCOMPARE(Inode(chain.Resolve(Chain(depth / 3)).Fd), inodes[depth / 3]);
        }
        QCOMPARE(OpenDescriptors(), before);
        close(root);
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("relative");
        QTest::addColumn<bool>("absent");
        QTest::newRow("missing") << QByteArray("missing") << true;
        QTest::newRow("below a missing directory") << QByteArray("missing/deeper") << true;
        QTest::newRow("a file") << QByteArray("sub/file") << true;
        QTest::newRow("below a file") << QByteArray("sub/file/deeper") << true;
        QTest::newRow("a link to a directory") << QByteArray("link") << false;
        QTest::newRow("below a link to a directory") << QByteArray("link/sub") << false;
        QTest::newRow("a dangling link") << QByteArray("sub/dangling") << false;
    }
    void failures() {
        QFETCH(QByteArray, relative);
        QFETCH(bool, absent);
        FixtureTree fixture;
        fixture.File("sub/file");
        fixture.Symlink("link", fixture.Root());
        fixture.Symlink("sub/dangling", "nowhere");
        const int root = open(fixture.Root().c_str(), O_RDONLY | O_DIRECTORY);
        platform::DirectoryChain chain(root, 4);
        QVERIFY(chain.Resolve("sub").Fd >= 0);
        const auto resolved = chain.Resolve(relative.toStdString());
        QCOMPARE(resolved.Fd, -1);
        QCOMPARE(resolved.Absent, absent);
        QCOMPARE(Inode(chain.Resolve("").Fd), Inode(root));
        close(root);
    }

    // Whether a held directory is still below the root: moved out, it is not;
    // without a descriptor to look it up again, that cannot be told, which is
    // not the same as having moved.
    void stillBelowTellsMovedFromUnknown() {
        FixtureTree fixture;
        fixture.Directory("sub/deeper");
        fixture.Directory("elsewhere");
        const int root = open(fixture.Root().c_str(), O_RDONLY | O_DIRECTORY);
        platform::DirectoryChain chain(root, 4);
        using Placement = platform::DirectoryChain::Placement;
        const int held = chain.Resolve("sub/deeper").Fd;
        QVERIFY(held >= 0);
        QCOMPARE(chain.StillBelow("sub/deeper", held), Placement::Below);

        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &before), 0);
        const int lowestFree = dup(0);  // a new descriptor takes the lowest free number
        close(lowestFree);
        const rlimit none{rlim_t(lowestFree), before.rlim_max};  // no descriptor left
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &none), 0);
        const Placement unknown = chain.StillBelow("sub/deeper", held);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &before), 0);
        QCOMPARE(unknown, Placement::Unknown);

        QCOMPARE(rename(fixture.Path("sub/deeper").c_str(), fixture.Path("elsewhere/deeper").c_str()), 0);
        QCOMPARE(chain.StillBelow("sub/deeper", held), Placement::Moved);
        close(root);
    }

    void withoutRootNothingResolves() {
        platform::DirectoryChain chain(-1, 4);
        QCOMPARE(chain.Resolve("").Fd, -1);
        QCOMPARE(chain.Resolve("a").Fd, -1);
        QVERIFY(!chain.Resolve("a").Absent);
    }
};

QTEST_GUILESS_MAIN(DirectorychainTest)
#include "Directorychain_test.moc"
