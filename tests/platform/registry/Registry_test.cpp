/*
 * Checks TRegistry, the accessor that keeps keys and values in a REGEDIT4 hive file under the
 * user's configuration directory. Each test starts from a HiveFixture and compares the file's
 * exact bytes after calls, so every write is seen to go to disk at once. Errors reach the caller
 * as ERegistryException with a message naming the value, and a failed write leaves the file as it
 * was. The tests also cover where the file lives, its mode, links to it and what happens to a
 * temporary file left beside it.
 */
#include <QtTest>

#include "platform/registry/Hivefile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/Registryexception.h"
#include "support/Hivefixture.h"

#include <sys/stat.h>

using platform::ERegistryException;
using platform::HKEY_CURRENT_USER;
using platform::TRegistry;
namespace HiveFile = platform::HiveFile;

namespace {

// Starts with a backslash, so it is taken from the root, not from the open key.
const QString SettingsKey = QStringLiteral("\\Software\\Vellimor");

// The message of the accessor's exception, or an empty text when none.
template <typename Call>
QString Raised(Call call) {
    // Only ERegistryException is caught; any other exception leaves the test.
    try {
        call();
    } catch (const ERegistryException& exception) {
        return exception.Message();
    }
    return QString();
}

mode_t Mode(const QString& path) {
    struct stat status {};
    // lstat looks at a link itself rather than its target; if it fails, the zeroed status gives
    // mode 0.
    lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode;
}

}  // namespace

class RegistryTest : public QObject {
    Q_OBJECT

private slots:
    // The environment's bytes as they stand, whatever their encoding.
    void hiveLocation_data() {
        QTest::addColumn<QByteArray>("configHome");
        QTest::addColumn<QByteArray>("homeDirectory");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray person = "/home/person";
        // An absolute XDG_CONFIG_HOME is used with vellimor/user.reg appended, and a trailing
        // slash gives no double slash.
        QTest::newRow("set") << QByteArray("/somewhere/conf") << person
                             << QByteArray("/somewhere/conf/vellimor/user.reg");
        QTest::newRow("trailing slash") << QByteArray("/somewhere/conf/") << person
                                        << QByteArray("/somewhere/conf/vellimor/user.reg");
        QTest::newRow("unset") << QByteArray() << person << QByteArray("/home/person/.config/vellimor/user.reg");
        // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config.
        QTest::newRow("relative") << QByteArray("conf") << person
                                  << QByteArray("/home/person/.config/vellimor/user.reg");
        // Bytes that are not UTF-8 pass through unchanged, while a "." component is dropped.
        QTest::newRow("set, not UTF-8") << QByteArray("/some\xffwhere/./c\xc3") << person
                                        << QByteArray("/some\xffwhere/c\xc3/vellimor/user.reg");
        QTest::newRow("home not UTF-8") << QByteArray() << QByteArray("/home/p\xe9rson/")
                                        << QByteArray("/home/p\xe9rson/.config/vellimor/user.reg");
        // With neither variable set the path starts at the root.
        QTest::newRow("no home") << QByteArray() << QByteArray() << QByteArray("/.config/vellimor/user.reg");
    }
    void hiveLocation() {
        QFETCH(QByteArray, configHome);
        QFETCH(QByteArray, homeDirectory);
        QFETCH(QByteArray, expected);
        const HiveFixture fixture;
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", homeDirectory);
        if (configHome.isNull()) {
            qunsetenv("XDG_CONFIG_HOME");
        } else {
            qputenv("XDG_CONFIG_HOME", configHome);
        }
        const QByteArray location = HiveFile::Location();
        const QByteArray lockLocation = HiveFile::LockLocation();
        // HOME is restored before the comparisons, so a failed comparison cannot leave it changed.
        qputenv("HOME", home);
        QCOMPARE(location, expected);
        QCOMPARE(lockLocation, expected + ".lock");
    }

    void openKeyCreatesTheKeyAndItsParentsOnlyWhenAllowed() {
        const HiveFixture fixture;
        TRegistry registry;
        QCOMPARE(registry.RootKey(), HKEY_CURRENT_USER);
        QVERIFY(!registry.KeyExists(SettingsKey));
        // Without permission to create, opening fails and not even the directory is made.
        QVERIFY(!registry.OpenKey(SettingsKey, false));
        QVERIFY(!QFileInfo::exists(fixture.VellimorDirectory()));
        QVERIFY(registry.OpenKey(SettingsKey, true));
        QCOMPARE(fixture.HiveBytes(), EmptyProgramKey);
        // A newly created hive is readable and writable by its owner only.
        QCOMPARE(Mode(fixture.HivePath()) & 0777, mode_t(0600));
        QVERIFY(registry.KeyExists(SettingsKey));
        // Key names match in any case and a trailing backslash is allowed.
        QVERIFY(registry.KeyExists("\\software\\VELLIMOR\\"));
        QVERIFY(registry.KeyExists("\\Software"));
        // An empty name between two backslashes matches nothing.
        QVERIFY(!registry.KeyExists("\\Software\\\\Vellimor"));
    }

    void pathsWithoutLeadingBackslashStartAtTheOpenKey() {
        const HiveFixture fixture;
        TRegistry registry;
        // Without a leading backslash each OpenKey goes one level below the key already open, so
        // these two calls reach Software\Vellimor.
        QVERIFY(registry.OpenKey("Software", true));
        QVERIFY(registry.OpenKey("Vellimor", true));
        registry.WriteInteger("DeletedFiles", 3);
        QCOMPARE(fixture.HiveBytes(), WithValue("\"DeletedFiles\"=dword:00000003"));
        QVERIFY(registry.KeyExists("\\Software\\Vellimor"));
        QVERIFY(!registry.KeyExists("\\Vellimor"));
    }

    void writesEachKindWithTheTypeAndDataOfItsEncoding() {
        const HiveFixture fixture;
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, true));
        registry.WriteBool("AutoClear", true);
        registry.WriteBool("DisclaimerConfirmed", false);
        // -2 is written as its 32-bit two's complement, fffffffe.
        registry.WriteInteger("DeletedFiles", -2);
        registry.WriteString("ConfirmedUser", "Jürgen \"J\" C:\\x");
        // A float is stored as eight little-endian bytes of the double, so 1.0 is
        // hex:00,00,00,00,00,00,f0,3f.
        registry.WriteFloat("ConfirmedDate", 1.0);
        registry.WriteInteger("AUTOCLEAR", 0x12345678);  // replaces in place, keeps the first spelling
        QCOMPARE(fixture.HiveBytes(), WithValue("\"AutoClear\"=dword:12345678\n"
                                                "\"DisclaimerConfirmed\"=dword:00000000\n"
                                                "\"DeletedFiles\"=dword:fffffffe\n"
                                                "\"ConfirmedUser\"=\"J\xc3\xbcrgen \\\"J\\\" C:\\\\x\"\n"
                                                "\"ConfirmedDate\"=hex:00,00,00,00,00,00,f0,3f"));
        // Writing a float to a value that held a DWORD changes its type to hex but keeps its place
        // before DisclaimerConfirmed.
        registry.WriteFloat("AutoClear", 45000.5);
        QVERIFY(fixture.HiveBytes().contains("\"AutoClear\"=hex:00,00,00,00,10,f9,e5,40\n\"Disclaimer"));
    }

    // An integer read needs a REG_DWORD; data that fit four bytes have the
    // wrong type, longer data cannot be fetched at all.
    void readInteger_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("raised");
        const QString wrongType = "Ungültiger Datentyp für 'V'";
        const QString notFetched = "Konnte Daten für 'V' nicht holen";
        // DWORD data read back as signed: ffffffff is -1, 80000000 the smallest int.
        QTest::newRow("all bits") << QByteArray("\"V\"=dword:ffffffff") << -1 << "";
        QTest::newRow("largest") << QByteArray("\"V\"=dword:7fffffff") << 2147483647 << "";
        QTest::newRow("smallest") << QByteArray("\"V\"=dword:80000000") << int(-2147483648LL) << "";
        QTest::newRow("other spelling") << QByteArray("\"v\"=dword:00000002") << 2 << "";
        // Stored text has a terminating zero: "" is one byte and "123" four, both within four
        // bytes, so they are the wrong type.
        QTest::newRow("empty text") << QByteArray("\"V\"=\"\"") << 0 << wrongType;
        QTest::newRow("three characters") << QByteArray("\"V\"=\"123\"") << 0 << wrongType;
        // "1234" plus its zero is five bytes, too long to be fetched at all; the same holds for
        // two two-byte UTF-8 letters.
        QTest::newRow("four characters") << QByteArray("\"V\"=\"1234\"") << 0 << notFetched;
        QTest::newRow("two UTF-8 bytes") << QByteArray("\"V\"=\"\xc3\xa4\"") << 0 << wrongType;
        QTest::newRow("two letters of four UTF-8 bytes") << QByteArray("\"V\"=\"\xc3\xa4\xc3\xb6\"") << 0 << notFetched;
        QTest::newRow("four binary bytes") << QByteArray("\"V\"=hex:01,00,00,00") << 0 << wrongType;
        QTest::newRow("no binary bytes") << QByteArray("\"V\"=hex:") << 0 << wrongType;
        QTest::newRow("eight binary bytes") << QByteArray("\"V\"=hex:00,00,00,00,00,00,f0,3f") << 0 << notFetched;
        // An absent value gives the same message as data that cannot be fetched.
        QTest::newRow("absent") << QByteArray("\"W\"=dword:00000001") << 0 << notFetched;
    }
    void readInteger() {
        QFETCH(QByteArray, line);
        QFETCH(int, expected);
        QFETCH(QString, raised);
        const HiveFixture fixture;
        fixture.WriteHive(WithValue(line));
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, false));
        QCOMPARE(registry.ValueExists("V"), !line.startsWith("\"W\""));
        qint32 value = 0;
        // On an exception the read assigns nothing, so value stays 0; ReadBool then follows the
        // same rules and gives 1 for any nonzero DWORD.
        QCOMPARE(Raised([&] { value = registry.ReadInteger("V"); }), raised);
        QCOMPARE(value, expected);
        QCOMPARE(Raised([&] { value = registry.ReadBool("V"); }), raised);
        QCOMPARE(value, qint32(expected != 0));
        // Reads never rewrite the file.
        QCOMPARE(fixture.HiveBytes(), WithValue(line));
    }

    void writeRaisesWhenTheValueCannotBeSet_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        // A line break in either the name or the text cannot be represented, so the write raises
        // and the file keeps only the empty key.
        QTest::newRow("line break in the text") << "ConfirmedUser"
                                                << "a\nb";
        QTest::newRow("line break in the name") << "Confirmed\nUser"
                                                << "a";
    }
    void writeRaisesWhenTheValueCannotBeSet() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        const HiveFixture fixture;
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, true));
        QCOMPARE(Raised([&] { registry.WriteString(name, text); }),
                 QString("Konnte Daten für '%1' nicht setzen").arg(name));
        QCOMPARE(fixture.HiveBytes(), EmptyProgramKey);
    }

    void writeToAKeyDeletedSinceItWasOpenedRaises() {
        const HiveFixture fixture;
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, true));
        // A second accessor deletes the key the first still has open.
        QVERIFY(TRegistry().DeleteKey(SettingsKey));
        QCOMPARE(Raised([&] { registry.WriteBool("AutoClear", true); }), "Konnte Daten für 'AutoClear' nicht setzen");
        // The write raises instead of recreating the key, and the parent Software stays.
        QCOMPARE(fixture.HiveBytes(), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n"));
        QVERIFY(!registry.ValueExists("AutoClear"));
    }

    void deleteKeyTakesItsSubkeysAndReportsMissingKeys() {
        const HiveFixture fixture;
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey + "\\Sub\\Deeper", true));
        registry.WriteInteger("X", 1);
        QVERIFY(registry.OpenKey("\\Software\\Other", true));
        QVERIFY(registry.DeleteKey(SettingsKey));
        // Sub and Deeper go with Vellimor; the unrelated Software\Other stays after Software.
        QCOMPARE(fixture.HiveBytes(),
                 QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\Other]\n"));
        QVERIFY(!registry.DeleteKey(SettingsKey));
        // The root itself cannot be deleted.
        QVERIFY(!registry.DeleteKey("\\"));
    }

    // The new hive is written beside the old one and renamed over it; when
    // that cannot be done, the old hive stays as it was.
    void failedWriteKeepsTheOldHive() {
        const HiveFixture fixture;
        fixture.WriteHive(WithValue("\"DeletedFiles\"=dword:00000001"));
        // A directory at the temporary file's path stops the new hive from being written beside
        // the old one.
        QVERIFY(QDir().mkpath(fixture.HivePath() + ".tmp/inside"));
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, true));
        QCOMPARE(Raised([&] { registry.WriteInteger("DeletedFiles", 2); }),
                 "Konnte Daten für 'DeletedFiles' nicht setzen");
        QCOMPARE(fixture.HiveBytes(), WithValue("\"DeletedFiles\"=dword:00000001"));
        // After the failed write the value reads as the old 1, not the 2 that could not be saved.
        QCOMPARE(registry.ReadInteger("DeletedFiles"), 1);
    }

    void leftoverTemporaryFileIsReplaced() {
        const HiveFixture fixture;
        fixture.WriteHive(EmptyProgramKey);
        // A half-written hive is left at the temporary path, as an interrupted write would leave
        // it.
        QFile leftover(fixture.HivePath() + ".tmp");
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("REGEDIT4\n\nhalf a hi");
        leftover.close();
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, true));
        registry.WriteBool("AutoClear", true);
        QCOMPARE(fixture.HiveBytes(), WithValue("\"AutoClear\"=dword:00000001"));
        // The next write overwrites the leftover and renames it over the hive, so nothing stays at
        // the temporary path.
        QVERIFY(!leftover.exists());
    }

    void rewriteKeepsTheHiveFilesPermissions() {
        const HiveFixture fixture;
        fixture.WriteHive(EmptyProgramKey);
        // The owner's chosen mode must survive the write-and-rename, instead of becoming 0600.
        QVERIFY(chmod(QFile::encodeName(fixture.HivePath()).constData(), 0640) == 0);
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, true));
        registry.WriteBool("AutoClear", true);
        QCOMPARE(Mode(fixture.HivePath()) & 07777, mode_t(0640));
    }

    // A person who keeps the hive elsewhere and links to it keeps the link.
    void linkedHiveStaysLinked() {
        const HiveFixture fixture;
        const QString target = fixture.Root() + "/dotfiles/user.reg";
        QVERIFY(QDir().mkpath(fixture.Root() + "/dotfiles"));
        QVERIFY(QDir().mkpath(fixture.VellimorDirectory()));
        QVERIFY(QFile::link(target, fixture.HivePath()));
        TRegistry registry;
        // Even with permission to create, a link whose target is missing makes OpenKey fail
        // instead of writing a new hive.
        QVERIFY(!registry.OpenKey(SettingsKey, true));  // a broken link is not a missing hive
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(EmptyProgramKey);
        file.close();
        QVERIFY(registry.OpenKey(SettingsKey, true));
        registry.WriteInteger("DeletedFiles", 7);
        // The write goes through to the target: the hive path is still a link, and no temporary
        // file is left beside the target.
        QVERIFY(S_ISLNK(Mode(fixture.HivePath())));
        QCOMPARE(fixture.HiveBytes(), WithValue("\"DeletedFiles\"=dword:00000007"));
        QVERIFY(!QFileInfo::exists(target + ".tmp"));
    }

    void editorLineEndsAreReadAndNormalisedByTheNextWrite() {
        const HiveFixture fixture;
        QByteArray edited = WithValue("\"AutoClear\"=dword:00000002");
        // CR LF line ends with the last one removed, as an editor might save it.
        edited.replace("\n", "\r\n").chop(2);
        fixture.WriteHive(edited);
        TRegistry registry;
        QVERIFY(registry.OpenKey(SettingsKey, false));
        QVERIFY(registry.ReadBool("AutoClear"));
        // Reading keeps the edited bytes; only the next write replaces them with canonical LF
        // text.
        QCOMPARE(fixture.HiveBytes(), edited);
        registry.WriteInteger("DeletedFiles", 1);
        QCOMPARE(fixture.HiveBytes(), WithValue("\"AutoClear\"=dword:00000002\n\"DeletedFiles\"=dword:00000001"));
    }
};

QTEST_GUILESS_MAIN(RegistryTest)
#include "Registry_test.moc"
