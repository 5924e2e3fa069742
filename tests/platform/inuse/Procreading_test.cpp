/*
 * Checks the parsers that pull device and inode numbers out of /proc/<pid>/maps lines and
 * listening socket paths out of /proc/net/unix lines, and the reader that loads a whole
 * /proc-style file into a string. Each parser takes a std::string_view over one line and returns
 * an empty optional when the line carries nothing usable, so the data rows cover both good lines
 * and lines to reject. The file reader is tested against an ordinary temporary file, opened
 * relative to AT_FDCWD.
 */
#include <QtTest>

#include "platform/inuse/Procreading.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

// The /proc formats the in-use snapshot reads.
class ProcreadingTest : public QObject {
    Q_OBJECT

private slots:
    // Columns give the line and what MappedFile should find; major, minor and inode are only
    // checked for rows where found is true.
    void mappedFile_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("found");
        QTest::addColumn<uint>("major");
        QTest::addColumn<uint>("minor");
        QTest::addColumn<qulonglong>("inode");
        QTest::newRow("library") << QByteArray(
            "7f3a1c000000-7f3a1c022000 r--p 00000000 fd:01 1312071    "
            "/usr/lib/x86_64-linux-gnu/libc.so.6")
                                 << true << 0xfdu << 0x01u << 1312071ull;
        // The device field is hex: "103:1a" must give major 0x103 and minor 0x1a, so a major wider
        // than two digits is read in full, and a path with a blank does not matter.
        QTest::newRow("large device numbers")
            << QByteArray("00400000-00452000 r-xp 00000000 103:1a 42 /a b") << true << 0x103u << 0x1au << 42ull;
        // A "(deleted)" suffix still counts as a mapped file, since its device and inode stay
        // known.
        QTest::newRow("deleted file") << QByteArray("7f00-7f01 rw-s 00000000 00:05 77 /x (deleted)") << true << 0u << 5u
                                      << 77ull;
        // Inode 0 on device 00:00, as for [stack], yields no file.
        QTest::newRow("anonymous") << QByteArray("7ffd0-7ffd1 rw-p 00000000 00:00 0                  [stack]") << false
                                   << 0u << 0u << 0ull;
        // A line that ends before the inode column yields nothing rather than a partial identity.
        QTest::newRow("truncated") << QByteArray("7f00-7f01 rw-s 00000000 fd:01") << false << 0u << 0u << 0ull;
        QTest::newRow("not numbers") << QByteArray("a b c dev ice") << false << 0u << 0u << 0ull;
        QTest::newRow("empty") << QByteArray() << false << 0u << 0u << 0ull;
    }
    void mappedFile() {
        QFETCH(QByteArray, line);
        QFETCH(bool, found);
        // The QByteArray is viewed without copying; the empty row passes a null pointer with size
        // 0.
        const auto id = platform::MappedFile(std::string_view(line.constData(), line.size()));
        QCOMPARE(id.has_value(), found);
        if (!found) return;
        QFETCH(uint, major);
        QFETCH(uint, minor);
        QFETCH(qulonglong, inode);
        // makedev builds the dev_t the parser must return from the expected major and minor.
        QCOMPARE(id->first, makedev(major, minor));
        QCOMPARE(qulonglong(id->second), inode);
    }

    // A null path in a row means ListeningSocketPath must return an empty optional.
    void listeningSocketPath_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("path");  // null: none
        QTest::newRow("listening") << QByteArray(
            "0000000041ab0b6f: 00000002 00000000 00010000 0001 01 31825 /run/x.sock")
                                   << QByteArray("/run/x.sock");
        // The path runs to the end of the line, so inner and trailing blanks are kept, and the two
        // blanks before the inode are accepted.
        QTest::newRow("blanks in the path")
            << QByteArray("0000000041ab0b6f: 00000002 00000000 00010000 0005 01  9001 /a dir/s ")
            << QByteArray("/a dir/s ");
        // Same path as the listening row but different Flags and St columns, which must be enough
        // to reject it.
        QTest::newRow("connected, same path")
            << QByteArray("0000000041ab0b6f: 00000003 00000000 00000000 0001 03 31826 /run/x.sock") << QByteArray();
        // An abstract name, starting with '@', is not a file path and gives nothing, as does a
        // relative name in the next row.
        QTest::newRow("abstract") << QByteArray("0000000041ab0b6f: 00000002 00000000 00010000 0001 01 1 @/tmp/.X")
                                  << QByteArray();
        QTest::newRow("relative") << QByteArray("0000000041ab0b6f: 00000002 00000000 00010000 0001 01 1 sock")
                                  << QByteArray();
        // A socket with no path column at all gives nothing.
        QTest::newRow("unbound") << QByteArray("0000000041ab0b6f: 00000002 00000000 00010000 0001 01   318")
                                 << QByteArray();
        QTest::newRow("header") << QByteArray("Num       RefCount Protocol Flags    Type St Inode Path")
                                << QByteArray();
    }
    void listeningSocketPath() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, path);
        const auto found = platform::ListeningSocketPath(std::string_view(line.constData(), line.size()));
        // has_value must match whether a path was expected; the bytes are compared only when one
        // was found.
        QCOMPARE(found.has_value(), !path.isNull());
        if (found) QCOMPARE(QByteArray(found->data(), qsizetype(found->size())), path);
    }

    void readsWholeFiles() {
        // Longer than one read, as the maps of a large process are.
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        QByteArray content;
        // 5000 lines of "N some mapping\n" make 88890 bytes (18890 digits plus 70000 for the
        // rest), more than a single read returns.
        for (int line = 0; line < 5000; ++line) content += QByteArray::number(line) + " some mapping\n";
        QFile file(directory.filePath("maps"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        file.close();
        // AT_FDCWD makes the absolute path be opened as it stands.
        const auto read = platform::ReadProcFile(AT_FDCWD, QFile::encodeName(file.fileName()).constData());
        QVERIFY(read.has_value());
        QCOMPARE(QByteArray::fromStdString(*read), content);
        // A missing entry must give an empty optional, not an empty string.
        QVERIFY(!platform::ReadProcFile(AT_FDCWD, "/proc/self/no-such-entry").has_value());
    }
};

QTEST_GUILESS_MAIN(ProcreadingTest)
#include "Procreading_test.moc"
