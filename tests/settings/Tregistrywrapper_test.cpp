/*
 * Tests TRegistryWrapper, a settings store whose keys and values live in a REGEDIT4 text hive
 * under the configuration directory. Each test builds a HiveFixture, records the messages shown
 * with a MessageRecorder and drives one or two stores pointed at the same key. It then checks
 * three things: what the calls return, the exact message texts, and the hive's bytes. Snapshot
 * proves that a refused hive leaves the disk unchanged, and MakeUnusableHive builds each kind of
 * hive that must be refused. Codes ending in an odd number mark a key that cannot be opened, and
 * even codes mark a single value that cannot be read or written.
 */
#include <QtTest>

#include "localisation/Settingsfiletexts.h"
#include "settings/Refusalreport.h"
#include "settings/Tregistrywrapper.h"
#include "support/Fixture.h"
#include "support/Hivefixture.h"
#include "support/Messagerecorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::HiveProblem;

namespace {

// Every store in these tests uses this key. The tests expect the first read to create it and
// DeleteKey to remove it while keeping its parent Software key.
const QString SettingsKey = QStringLiteral("\\Software\\Vellimor");

// Every entry below `root` with its type and, for files and links, what they
// hold, so that a test can tell that nothing at all was changed.
QStringList Snapshot(const QString& root) {
    QStringList entries;
    // System and Hidden bring FIFOs, dangling links and dot files into the listing. Without
    // FollowSymlinks a link is listed but never entered, so a link to a directory cannot make the
    // walk loop.
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status {};
        // lstat reports the link itself rather than its target, so a dangling or looping link
        // still gets a mode.
        lstat(QFile::encodeName(path).constData(), &status);
        // The octal mode holds both the type bits and the permission bits, so a changed type or
        // permission changes the entry.
        QString entry = path + QStringLiteral(" mode %1").arg(status.st_mode, 0, 8);
        if (S_ISLNK(status.st_mode)) entry += " -> " + QFile::symLinkTarget(path);
        // Only regular files are read for a hash. A FIFO without a writer would block the open,
        // and a device has no content worth comparing.
        if (S_ISREG(status.st_mode)) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            entry += " sha1 " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        }
        entries << entry;
    }
    // The iterator gives no defined order, so sorting lets two snapshots of the same tree compare
    // equal.
    entries.sort();
    return entries;
}

QByteArray RandomBytes(qsizetype size) {
    // The fixed seed makes the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    QByteArray bytes(size, '\0');
    // fillRange fills whole 32-bit words, size / 4 of them. For size 10, two words fill 8 bytes
    // and the last 2 stay zero. The 10 MB size divides by 4, so every byte is random.
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

std::string Native(const QString& path) {
    // Local 8-bit path bytes for MakeFile, which takes a std::string rather than a QString.
    return QFile::encodeName(path).toStdString();
}

// Puts one kind of hive in place that the store must refuse to open.
void MakeUnusableHive(const QString& kind, const HiveFixture& fixture) {
    // Byte form of the hive path for the POSIX mkfifo and symlink calls.
    const QByteArray hive = QFile::encodeName(fixture.HivePath());
    // The program directory exists first so that a link, FIFO or directory can be put at the hive
    // path. The last two kinds remove it again.
    QDir().mkpath(fixture.VellimorDirectory());
    if (kind == "garbage") fixture.WriteHive("\x01\x02 no hive here \xff\n[HKEY");
    if (kind == "truncated line") fixture.WriteHive(WithValue("\"AutoClear\"=dword:0000"));
    if (kind == "unknown value type") fixture.WriteHive(WithValue("\"AutoClear\"=qword:0000000000000001"));
    if (kind == "value before any key")
        fixture.WriteHive("REGEDIT4\n\n\"AutoClear\"=dword:00000001\n" + ProgramKeyLine);
    if (kind == "key without closing bracket")
        fixture.WriteHive("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vellimor\n\"AutoClear\"=dword:00000001\n");
    if (kind == "same value twice")
        fixture.WriteHive(WithValue("\"AutoClear\"=dword:00000001\n\"AutoClear\"=dword:00000000"));
    if (kind == "10 MB of random bytes") fixture.WriteHive(RandomBytes(10 * 1024 * 1024));
    // Creating a file inside the hive's path makes that path a directory.
    if (kind == "hive is a directory") MakeFile(Native(fixture.HivePath() + "/inside"));
    // Nothing ever opens this FIFO for writing, so a plain read of the hive path would wait
    // forever.
    if (kind == "hive is a FIFO without writer") QCOMPARE(mkfifo(hive.constData(), 0600), 0);
    // A relative target is resolved against the link's own directory, where no "nowhere" directory
    // exists.
    if (kind == "hive is a dangling link") QCOMPARE(symlink("nowhere/user.reg", hive.constData()), 0);
    // The link names itself, so resolving it loops.
    if (kind == "hive is a looping link") QCOMPARE(symlink("user.reg", hive.constData()), 0);
    if (kind == "hive links to a device") QCOMPARE(symlink("/dev/null", hive.constData()), 0);
    // The configuration home becomes a plain file, so neither it nor the program directory inside
    // it can be made.
    if (kind == "config directory is a file") {
        QDir(fixture.VellimorDirectory()).removeRecursively();
        QDir(fixture.ConfigHome()).removeRecursively();
        MakeFile(Native(fixture.ConfigHome()));
    }
    if (kind == "program directory is a file") {
        QDir(fixture.VellimorDirectory()).removeRecursively();
        MakeFile(Native(fixture.VellimorDirectory()));
    }
}

}  // namespace

// Lets HiveProblem be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(HiveProblem)

class TregistrywrapperTest : public QObject {
    Q_OBJECT

private slots:
    void firstReadCreatesTheKeyWithoutAMessage_data() {
        QTest::addColumn<bool>("readInteger");
        QTest::newRow("ReadBool") << false;
        QTest::newRow("ReadInteger") << true;
    }
    void firstReadCreatesTheKeyWithoutAMessage() {
        QFETCH(bool, readInteger);
        const HiveFixture fixture;
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        // Checking for the key neither creates it nor creates the program directory.
        QVERIFY(!store.KeyExists(SettingsKey));
        QVERIFY(!QFileInfo::exists(fixture.VellimorDirectory()));
        // An absent value reads as 0 or false in both cases. ReadBool is cast so one comparison
        // covers both rows.
        QCOMPARE(readInteger ? store.ReadInteger("DeletedFiles") : qint32(store.ReadBool("AutoClear")), 0);
        QVERIFY(store.KeyExists(SettingsKey));
        // The read itself has written a hive holding only the empty key.
        QCOMPARE(fixture.HiveBytes(), EmptyProgramKey);
        QCOMPARE(messages.Texts(), QStringList());
    }

    void deletingAMissingKeyIsTrueAndShowsNothing() {
        const HiveFixture fixture;
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        QVERIFY(store.DeleteKey(SettingsKey));
        QCOMPARE(messages.Texts(), QStringList());
        // Deleting a missing key writes nothing, so not even the configuration home appears.
        QVERIFY(!QFileInfo::exists(fixture.ConfigHome()));
    }

    void deletingTheKeyRemovesEveryValue() {
        const HiveFixture fixture;
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        QVERIFY(store.WriteInteger("DeletedFiles", 12));
        QVERIFY(store.WriteBool("AutoClear", true));
        QVERIFY(store.DeleteKey(SettingsKey));
        QVERIFY(!store.KeyExists(SettingsKey));
        // Only the Vellimor key and its values go, and the parent Software key stays in the hive.
        QCOMPARE(fixture.HiveBytes(), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n"));
        // Reads after the deletion fall back to the defaults without a message.
        QCOMPARE(store.ReadInteger("DeletedFiles"), 0);
        QVERIFY(!store.ReadBool("AutoClear"));
        QCOMPARE(messages.Texts(), QStringList());
    }

    void writesUseTheRegistryEncodings() {
        const HiveFixture fixture;
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        QVERIFY(store.WriteInteger("ProgramLanguage", 1));
        QVERIFY(store.WriteBool("DisclaimerConfirmed", true));
        // 2.5 is the IEEE double 0x4004000000000000, stored as its eight bytes in little-endian
        // order: 00,00,00,00,00,00,04,40.
        QVERIFY(store.WriteFloat("ConfirmedDate", 2.5));
        // Quotes and the backslash are escaped, and ö is written as its two UTF-8 bytes.
        QVERIFY(store.WriteString("ConfirmedUser", "Jörg \"der\" C:\\"));
        QVERIFY(store.WriteBool("AutoClear", false));
        // -1 is stored as its two's-complement bits, ffffffff, and reads back as -1.
        QVERIFY(store.WriteInteger("DeletedFiles", -1));
        QVERIFY(store.WriteInteger("DeletedDirectories", 0x7fffffff));
        QCOMPARE(fixture.HiveBytes(), WithValue("\"ProgramLanguage\"=dword:00000001\n"
                                                "\"DisclaimerConfirmed\"=dword:00000001\n"
                                                "\"ConfirmedDate\"=hex:00,00,00,00,00,00,04,40\n"
                                                "\"ConfirmedUser\"=\"J\xc3\xb6rg \\\"der\\\" C:\\\\\"\n"
                                                "\"AutoClear\"=dword:00000000\n"
                                                "\"DeletedFiles\"=dword:ffffffff\n"
                                                "\"DeletedDirectories\"=dword:7fffffff"));
        QCOMPARE(store.ReadInteger("DeletedFiles"), -1);
        QCOMPARE(store.ReadInteger("DeletedDirectories"), 0x7fffffff);
        QVERIFY(store.ReadBool("DisclaimerConfirmed"));
        QCOMPARE(messages.Texts(), QStringList());
    }

    void storedValuesRead_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("truth");
        QTest::newRow("all 32 bits") << QByteArray("\"V\"=dword:ffffffff") << -1 << true;
        QTest::newRow("two") << QByteArray("\"V\"=dword:00000002") << 2 << true;
        // Only the top bit set reads as the lowest 32-bit integer. Any nonzero dword reads as
        // true.
        QTest::newRow("highest bit") << QByteArray("\"V\"=dword:80000000") << int(-2147483648LL) << true;
        QTest::newRow("zero") << QByteArray("\"V\"=dword:00000000") << 0 << false;
        // Reading a value that is not there gives 0 and false with no message.
        QTest::newRow("absent") << QByteArray("\"W\"=dword:00000005") << 0 << false;
    }
    void storedValuesRead() {
        QFETCH(QByteArray, line);
        QFETCH(int, integer);
        QFETCH(bool, truth);
        const HiveFixture fixture;
        fixture.WriteHive(WithValue(line));
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        QCOMPARE(store.ReadInteger("V"), integer);
        QCOMPARE(store.ReadBool("V"), truth);
        QCOMPARE(messages.Texts(), QStringList());
        // Reads never rewrite an existing hive.
        QCOMPARE(fixture.HiveBytes(), WithValue(line));
    }

    // ReadBool reports code 002 and ReadInteger code 012. Which text appears depends on the stored
    // data: a one- or two-character text or four bytes give the type message, while a
    // four-character text or eight bytes give the "cannot get" message.
    void readOfAnotherTypeShowsTheEvenCode_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("readInteger");
        QTest::addColumn<QString>("message");
        QTest::newRow("one-character text as truth value")
            << QByteArray("\"AutoClear\"=\"1\"") << false << "[ERW002] Ungültiger Datentyp für 'AutoClear'";
        QTest::newRow("longer text as integer") << QByteArray("\"DeletedFiles\"=\"1234\"") << true
                                                << "[ERW012] Konnte Daten für 'DeletedFiles' nicht holen";
        QTest::newRow("short text as integer")
            << QByteArray("\"DeletedFiles\"=\"12\"") << true << "[ERW012] Ungültiger Datentyp für 'DeletedFiles'";
        QTest::newRow("date as truth value") << QByteArray("\"AutoClear\"=hex:00,00,00,00,00,00,f0,3f") << false
                                             << "[ERW002] Konnte Daten für 'AutoClear' nicht holen";
        QTest::newRow("four bytes as integer") << QByteArray("\"DeletedFiles\"=hex:01,00,00,00") << true
                                               << "[ERW012] Ungültiger Datentyp für 'DeletedFiles'";
    }
    void readOfAnotherTypeShowsTheEvenCode() {
        QFETCH(QByteArray, line);
        QFETCH(bool, readInteger);
        QFETCH(QString, message);
        const HiveFixture fixture;
        fixture.WriteHive(WithValue(line));
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        const QString name = readInteger ? "DeletedFiles" : "AutoClear";
        // A value of the wrong type reads as the default, 0 or false.
        QCOMPARE(readInteger ? store.ReadInteger(name) : qint32(store.ReadBool(name)), 0);
        QCOMPARE(messages.Texts(), QStringList{message});
        // The mismatched value is left in the file as it was.
        QCOMPARE(fixture.HiveBytes(), WithValue(line));
    }

    void writingTheSameValueTwiceLeavesTheSameBytes_data() {
        QTest::addColumn<int>("operation");
        QTest::newRow("WriteBool") << 0;
        QTest::newRow("WriteString") << 1;
        QTest::newRow("WriteFloat") << 2;
        QTest::newRow("WriteInteger") << 3;
    }
    void writingTheSameValueTwiceLeavesTheSameBytes() {
        QFETCH(int, operation);
        const HiveFixture fixture;
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        // V is written between Before and After, so a second write must replace it in place,
        // neither moving it nor adding a copy.
        QVERIFY(store.WriteInteger("Before", 1));
        // Every case returns the store's bool result, so the lambda can be called twice with the
        // same effect.
        const auto write = [&] {
            switch (operation) {
                case 0:
                    return store.WriteBool("V", true);
                case 1:
                    return store.WriteString("V", "ä");
                case 2:
                    return store.WriteFloat("V", 46000.25);
                default:
                    return store.WriteInteger("V", -7);
            }
        };
        QVERIFY(write());
        QVERIFY(store.WriteInteger("After", 2));
        const QByteArray once = fixture.HiveBytes();
        QVERIFY(write());
        // A repeated write of an equal value gives the identical bytes.
        QCOMPARE(fixture.HiveBytes(), once);
        QCOMPARE(messages.Texts(), QStringList());
    }

    void storesShareAndCacheNothing() {
        const HiveFixture fixture;
        const MessageRecorder messages;
        TRegistryWrapper main(nullptr), setup(nullptr);
        main.SetKeyPath(SettingsKey);
        setup.SetKeyPath(SettingsKey);
        // One store's write is seen at once by the other.
        QVERIFY(setup.WriteInteger("ProgramLanguage", 1));
        QCOMPARE(main.ReadInteger("ProgramLanguage"), 1);
        // The hive is changed behind both stores' backs.
        fixture.WriteHive(WithValue("\"ProgramLanguage\"=dword:00000000"));
        // The stores see the change, so neither keeps a copy of the values between calls.
        QCOMPARE(setup.ReadInteger("ProgramLanguage"), 0);
        QCOMPARE(messages.Texts(), QStringList());
    }

    // A hive the program cannot use is the key that can be neither opened nor
    // created: the first operation names the file, the line and the problem,
    // every value operation shows its odd code and gives false or 0,
    // KeyExists is quietly false, and nothing on disk changes.
    void unusableHiveIsAKeyThatCannotBeOpened_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qsizetype>("line");
        QTest::addColumn<HiveProblem>("problem");
        using P = HiveProblem;
        const auto row = [](const char* kind, qsizetype line, HiveProblem problem) {
            QTest::newRow(kind) << QString(kind) << line << problem;
        };
        row("garbage", 1, P::NotUtf8);
        row("truncated line", 6, P::BadData);
        row("unknown value type", 6, P::UnknownType);
        row("value before any key", 3, P::ValueBeforeKey);
        row("key without closing bracket", 3, P::BadKey);
        row("same value twice", 7, P::ValueTwice);
        row("10 MB of random bytes", 1, P::NotUtf8);
        row("hive is a directory", 0, P::NotAFile);
        row("hive is a FIFO without writer", 0, P::NotAFile);
        row("hive is a dangling link", 0, P::BrokenLink);
        row("hive is a looping link", 0, P::BrokenLink);
        row("hive links to a device", 0, P::NotAFile);
        row("config directory is a file", 0, P::NoFolder);
        row("program directory is a file", 0, P::NoFolder);
    }
    void unusableHiveIsAKeyThatCannotBeOpened() {
        QFETCH(QString, kind);
        QFETCH(qsizetype, line);
        QFETCH(HiveProblem, problem);
        const HiveFixture fixture;
        MakeUnusableHive(kind, fixture);
        const QStringList before = Snapshot(fixture.Root());
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        // The call order is fixed, because the expected codes below follow it: ReadBool 1,
        // WriteBool 3, WriteString 5, WriteFloat 7, ReadInteger 11, WriteInteger 13. KeyExists
        // adds none.
        QVERIFY(!store.ReadBool("AutoClear"));
        QVERIFY(!store.WriteBool("AutoClear", true));
        QVERIFY(!store.WriteString("ConfirmedUser", "someone"));
        QVERIFY(!store.WriteFloat("ConfirmedDate", 1.5));
        QCOMPARE(store.ReadInteger("DeletedFiles"), 0);
        QVERIFY(!store.WriteInteger("DeletedFiles", 3));
        QVERIFY(!store.KeyExists(SettingsKey));
        // The file a link leads to is the one named.
        const QString named = kind == "hive links to a device" ? "/dev/null" : fixture.HivePath();
        QStringList expected{SettingsFileTexts::Refusal(named, line, problem, 0)};
        // The code is padded to three digits, so 1 becomes 001.
        for (int code : {1, 3, 5, 7, 11, 13})
            expected << QStringLiteral("[ERW%1] Cannot get registry information!").arg(code, 3, 10, QChar('0'));
        QCOMPARE(messages.Texts(), expected);
        // The snapshot also shows that no missing directory was created for the NoFolder kinds.
        QCOMPARE(Snapshot(fixture.Root()), before);
    }

    // One message, the first time in a run that the store meets the broken
    // file, names it with its line and problem in the current language; the
    // codes follow as ever, and the file stays byte for byte.
    void brokenFileIsNamedOnceInTheCurrentLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("named");
        QTest::newRow("English") << 0
                                 << "The settings file %1 cannot be used. Line 7: value data that do not fit their "
                                    "type. Vellimor leaves the file as it is and stores no settings until it is "
                                    "corrected or removed.";
        QTest::newRow("German") << 1
                                << "Die Einstellungsdatei %1 ist nicht verwendbar. Zeile 7: Wertdaten, die nicht zu "
                                   "ihrem Typ passen. Vellimor lässt die Datei, wie sie ist, und speichert keine "
                                   "Einstellungen, bis sie berichtigt oder entfernt ist.";
    }
    void brokenFileIsNamedOnceInTheCurrentLanguage() {
        QFETCH(int, language);
        QFETCH(QString, named);
        const HiveFixture fixture;
        // The comment line moves WithValue's value line from 6 to 7, the line the texts name. A
        // dword of one digit is data that does not fit the type.
        const QByteArray broken = "; edited by hand\n" + WithValue("\"AutoClear\"=dword:1");
        fixture.WriteHive(broken);
        // The injected source makes the refusal text follow the row's language.
        RefusalReport::SetLanguageSource([language] { return language; });
        const MessageRecorder messages;
        // Two stores meet the same broken file, yet only one refusal appears in the expected list.
        TRegistryWrapper main(nullptr), setup(nullptr);
        main.SetKeyPath(SettingsKey);
        setup.SetKeyPath(SettingsKey);
        QVERIFY(!main.KeyExists(SettingsKey));
        QVERIFY(!main.ReadBool("DisclaimerConfirmed"));
        QVERIFY(!setup.WriteInteger("ProgramLanguage", language));
        QCOMPARE(main.ReadInteger("DeletedFiles"), 0);
        QVERIFY(!setup.KeyExists(SettingsKey));
        // The default language source is restored so later tests read the language as usual.
        RefusalReport::SetLanguageSource({});
        QCOMPARE(
            messages.Texts(),
            QStringList({named.arg(fixture.HivePath()), "[ERW001] Cannot get registry information!",
                         "[ERW013] Cannot get registry information!", "[ERW011] Cannot get registry information!"}));
        QCOMPARE(fixture.HiveBytes(), broken);
    }

    // What a person's editor or a registry export leaves is read with the
    // right values, and a write keeps every value in its order.
    void editedFilesKeepTheirValues_data() {
        QTest::addColumn<QByteArray>("text");
        const QByteArray values =
            "\"ProgramLanguage\"=dword:00000001\n"
            "\"ConfirmedUser\"=\"J\xc3\xb6rg ; \\\"x\\\"\"\n"
            "\"DisclaimerConfirmed\"=dword:00000001\n";
        // The last line end of values is dropped, because plain already ends in one line end; the
        // row without a final line end chops that off.
        const QByteArray plain = WithValue(values.chopped(1));
        QByteArray crlf = plain;
        crlf.replace("\n", "\r\n");
        QTest::newRow("as written") << plain;
        QTest::newRow("blank lines at the start") << "\n\n" + plain;
        // A blank line and a line of one space go before each value line after the first line end.
        QTest::newRow("blank lines in the middle") << QByteArray(plain).replace("\n\"", "\n\n \n\"");
        QTest::newRow("blank lines at the end") << plain + "\n\t\n\n";
        QTest::newRow("comments") << "; my settings\n"
                                         + QByteArray(plain).replace("\"ConfirmedUser\"", "; who\n\"ConfirmedUser\"")
                                         + "; end";
        QTest::newRow("CR LF") << crlf;
        QTest::newRow("no final line end") << plain.chopped(1);
        QTest::newRow("byte-order mark") << "\xef\xbb\xbf" + plain;
        // crlf.chopped(2) drops the final CR LF, so this row also has no final line end.
        QTest::newRow("all of them") << "\xef\xbb\xbf\r\n; note\r\n" + crlf.chopped(2);
    }
    void editedFilesKeepTheirValues() {
        QFETCH(QByteArray, text);
        const HiveFixture fixture;
        fixture.WriteHive(text);
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        QVERIFY(store.KeyExists(SettingsKey));
        QCOMPARE(store.ReadInteger("ProgramLanguage"), 1);
        QVERIFY(store.ReadBool("DisclaimerConfirmed"));
        QVERIFY(store.WriteInteger("DeletedFiles", 12));
        // The write produces the plain form: the byte-order mark, comments, blank lines and CRs
        // go, and the values keep their order with the new one added at the end.
        QCOMPARE(fixture.HiveBytes(), WithValue("\"ProgramLanguage\"=dword:00000001\n"
                                                "\"ConfirmedUser\"=\"J\xc3\xb6rg ; \\\"x\\\"\"\n"
                                                "\"DisclaimerConfirmed\"=dword:00000001\n"
                                                "\"DeletedFiles\"=dword:0000000c"));
        QCOMPARE(store.ReadInteger("DeletedFiles"), 12);
        QCOMPARE(messages.Texts(), QStringList());
    }

    // A write that would make the file too large to be read again fails as
    // a failed write; the old file stays and reads as before.
    void writePastTheReadLimitFailsAndKeepsTheFile() {
        const HiveFixture fixture;
        // The hive size the test treats as the read limit, 16 MiB or 16777216 bytes.
        constexpr qsizetype SizeLimit = 16 * 1024 * 1024;
        QByteArray hive = WithValue("\"DeletedFiles\"=dword:00000004\n\"Filler\"=hex:");
        // Each "00," is three bytes, so this many pairs bring the hive to just under the limit
        // less 10 bytes.
        const qsizetype pairs = (SizeLimit - 10 - hive.size()) / 3;
        QByteArray filler = QByteArray("00,").repeated(pairs);
        // The trailing comma goes so the hex list stays well formed.
        filler.chop(1);
        // The filler goes before the hive's final line end, which keeps the Filler value last.
        hive.insert(hive.size() - 1, filler);
        // This leaves the hive within 8 to 16 bytes of the limit, too little room for a new value
        // line.
        QVERIFY(hive.size() <= SizeLimit - 8 && hive.size() > SizeLimit - 16);
        fixture.WriteHive(hive);
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        QVERIFY(store.WriteInteger("DeletedFiles", 5));  // the same size: still written
        // 00000004 becomes 00000005 with the same length, so the size is unchanged.
        hive.replace("dword:00000004", "dword:00000005");
        QCOMPARE(fixture.HiveBytes(), hive);
        // A new string value would push the hive past the limit, so the write is refused with
        // WriteString's code 006.
        QVERIFY(!store.WriteString("ConfirmedUser", "a name that does not fit"));
        QCOMPARE(messages.Texts(), QStringList{"[ERW006] Konnte Daten für 'ConfirmedUser' nicht setzen"});
        QCOMPARE(fixture.HiveBytes(), hive);
        QCOMPARE(store.ReadInteger("DeletedFiles"), 5);
        // The read after the refused write adds no message.
        QCOMPARE(messages.Texts().size(), 1);
    }

    // The settings location is the environment's bytes as they stand.
    void settingsPathThatIsNoUtf8IsFoundAndWritten_data() {
        QTest::addColumn<bool>("throughHome");
        QTest::newRow("XDG_CONFIG_HOME") << false;
        QTest::newRow("HOME") << true;
    }
    void settingsPathThatIsNoUtf8IsFoundAndWritten() {
        QFETCH(bool, throughHome);
        const HiveFixture fixture;
        // The bytes 0xe9 0xff cannot appear in valid UTF-8, so the path works only if it is passed
        // on as raw bytes.
        const QByteArray base = QFile::encodeName(fixture.Root()) + "/caf\xe9\xff";
        // Through HOME, the configuration home is HOME/.config.
        const QByteArray configHome = throughHome ? base + "/.config" : base;
        const QByteArray hive = configHome + "/vellimor/user.reg";
        QVERIFY(mkdir(base.constData(), 0700) == 0);
        const QByteArray savedHome = qgetenv("HOME");
        if (throughHome) {
            // With XDG_CONFIG_HOME unset, the store must find its location through HOME.
            qunsetenv("XDG_CONFIG_HOME");
            qputenv("HOME", base);
        } else {
            qputenv("XDG_CONFIG_HOME", base);
        }
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        // The results are taken before HOME is restored, so a failed check cannot leave the
        // changed HOME for later tests.
        const bool written = store.WriteInteger("DeletedFiles", 9);
        const qint32 read = store.ReadInteger("DeletedFiles");
        const bool exists = store.KeyExists(SettingsKey);
        qputenv("HOME", savedHome);
        QVERIFY(written);
        QCOMPARE(read, 9);
        QVERIFY(exists);
        QCOMPARE(messages.Texts(), QStringList());
        QFile file;
        // POSIX open uses the raw bytes, so the check does not depend on QFile turning a QString
        // back into those bytes.
        const int descriptor = open(hive.constData(), O_RDONLY);
        QVERIFY(descriptor >= 0);
        // QFile takes the descriptor and closes it when it is destroyed.
        QVERIFY(file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(file.readAll(), WithValue("\"DeletedFiles\"=dword:00000009"));
    }

    // The new hive cannot take the place of the old one (here its temporary
    // file's name is taken by a directory): the old hive stays and the write
    // shows its even code.
    void failedWriteKeepsTheOldHive_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("WriteBool") << 0 << "[ERW004] Konnte Daten für 'AutoClear' nicht setzen";
        QTest::newRow("WriteString") << 1 << "[ERW006] Konnte Daten für 'ConfirmedUser' nicht setzen";
        QTest::newRow("WriteFloat") << 2 << "[ERW008] Konnte Daten für 'ConfirmedDate' nicht setzen";
        QTest::newRow("WriteInteger") << 3 << "[ERW014] Konnte Daten für 'DeletedFiles' nicht setzen";
    }
    void failedWriteKeepsTheOldHive() {
        QFETCH(int, operation);
        QFETCH(QString, message);
        const HiveFixture fixture;
        const QByteArray old = WithValue("\"AutoClear\"=dword:00000000\n\"DeletedFiles\"=dword:00000004");
        fixture.WriteHive(old);
        // A directory now holds the hive's .tmp name, so the new hive cannot be put there in place
        // of the old one.
        MakeFile(Native(fixture.HivePath() + ".tmp/inside"));
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        const bool written = operation == 0   ? store.WriteBool("AutoClear", true)
                             : operation == 1 ? store.WriteString("ConfirmedUser", "someone")
                             : operation == 2 ? store.WriteFloat("ConfirmedDate", 1.5)
                                              : store.WriteInteger("DeletedFiles", 5);
        QVERIFY(!written);
        QCOMPARE(messages.Texts(), QStringList{message});
        QCOMPARE(fixture.HiveBytes(), old);
        // The old value still reads, so the failed write left nothing half-written in place.
        QCOMPARE(store.ReadInteger("DeletedFiles"), 4);
    }

    // A deletion that cannot be written is reported, not passed off as done.
    void failedKeyDeletionIsReportedAndKeepsTheHive() {
        const HiveFixture fixture;
        const QByteArray old = WithValue("\"AutoClear\"=dword:00000001");
        fixture.WriteHive(old);
        // The same directory at the .tmp name stops the hive without the key from being written.
        MakeFile(Native(fixture.HivePath() + ".tmp/inside"));
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        QVERIFY(!store.DeleteKey(SettingsKey));
        QCOMPARE(messages.Texts(),
                 QStringList{QStringLiteral("[ERW010] Konnte Schlüssel '\\Software\\Vellimor' nicht löschen")});
        QCOMPARE(fixture.HiveBytes(), old);
        // The key is still there, since the deletion was never written.
        QVERIFY(store.KeyExists(SettingsKey));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TregistrywrapperTest)
#include "Tregistrywrapper_test.moc"
