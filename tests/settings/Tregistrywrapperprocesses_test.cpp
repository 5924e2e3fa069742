/*
 * Runs the settings store in several processes at once and checks what reaches the hive file on
 * disk. The same executable is both the test runner and each helper process: main picks a role
 * from the first argument, and the role writes through its own TRegistryWrapper and reports one
 * line per event on standard output. The tests start roles through QProcess, turn the output into
 * lines with Lines, and compare those lines with the hive bytes and the file owners they read
 * back. A role that cannot set up its environment prints a line beginning with "skip", and the
 * test then skips instead of failing.
 */
#include <QtTest>

#include "localisation/Settingsfiletexts.h"
#include "platform/registry/Hivetext.h"
#include "settings/Tregistrywrapper.h"
#include "support/Hivefixture.h"
#include "support/Messagerecorder.h"
#include "support/Unprivilegeduser.h"

#include <cstdio>
#include <iostream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::HiveKey;
using platform::HiveProblem;
using platform::RegistryType;
using platform::RegistryValue;
namespace HiveText = platform::HiveText;

// Two running copies of the program, a copy killed in the middle of a write,
// a full disk and an account that may not read the hive. The test program
// starts copies of itself in the roles below (its first argument names the
// role) to play the other processes.

namespace {

const QString SettingsKey = QStringLiteral("\\Software\\Vellimor");

void Say(const QString& line) {
    std::cout << line.toStdString() << std::endl;  // one write per line, flushed
}

// Role: counts "Counter" up, one write at a time, until it is killed.
int CounterChild() {
    TRegistryWrapper store(nullptr);
    store.SetKeyPath(SettingsKey);
    qint32 value = store.ReadInteger("Counter");
    // The parent compares this first line with the value the previous round left, so each round
    // also checks that the last interrupted write was read back correctly.
    Say(QStringLiteral("start %1").arg(value));
    for (;;) {
        if (!store.WriteInteger("Counter", ++value)) return 1;
        Say(QStringLiteral("wrote %1").arg(value));
    }
}

// Role: on a line from standard input, writes <prefix>1 .. <prefix><count>.
int BatchChild(const QString& prefix, int count) {
    TRegistryWrapper store(nullptr);
    store.SetKeyPath(SettingsKey);
    Say("ready");
    std::string go;
    std::getline(std::cin, go);
    for (int i = 1; i <= count; ++i) {
        const QString name = prefix + QString::number(i);
        if (!store.WriteString(name, "value of " + name)) return 1;
    }
    return 0;
}

int Skip(const char* what) {
    Say(QStringLiteral("skip %1: %2").arg(what, qt_error_string(errno)));
    return 0;
}

// Role: the settings directory on a tiny file system of a private mount
// namespace, filled up between two writes.
int FullDiskChild() {
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    // Without privileges for a new mount namespace the role skips, so the tmpfs below never
    // touches the caller's mounts.
    if (unshare(CLONE_NEWNS) != 0) return Skip("no private mount namespace");
    // Mounts are made private recursively so that the tmpfs mounted next does not propagate back
    // into the parent's namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Skip("mounts not private");
    // A 64 KiB tmpfs over the configuration directory leaves little room, so the filler below can
    // use it all up quickly; the mount point must already exist.
    if (mount("tmpfs", configHome.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) return Skip("no tmpfs");
    const MessageRecorder messages;
    TRegistryWrapper store(nullptr);
    store.SetKeyPath(SettingsKey);
    Say(QStringLiteral("first write %1").arg(store.WriteInteger("DeletedFiles", 1)));
    const QString hive = configHome + "/vellimor/user.reg";
    QFile file(hive);
    // The open result is not checked; if the hive is missing, `before` stays empty and the check
    // below prints "hive unchanged 0".
    file.open(QIODevice::ReadOnly);
    const QByteArray before = file.readAll();
    file.close();
    QFile filler(configHome + "/filler");
    // Unbuffered, so each 4096-byte block goes straight to the file system and the loop stops on
    // the first write the full disk refuses.
    filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    while (filler.write(QByteArray(4096, 'x')) > 0) {}
    Say(QStringLiteral("second write %1").arg(store.WriteInteger("DeletedFiles", 2)));
    file.open(QIODevice::ReadOnly);
    // Prints 1 only if the bytes are identical to those after the first write and still hold the
    // value 1 from that write.
    Say(QStringLiteral("hive unchanged %1").arg(file.readAll() == before && before.contains("dword:00000001")));
    Say(QStringLiteral("temporary file left %1").arg(QFileInfo::exists(hive + ".tmp")));
    Say(QStringLiteral("read %1").arg(store.ReadInteger("DeletedFiles")));
    for (const QString& text : messages.Texts()) Say("message " + text);
    return 0;
}

// Role: the store run by an account that may not read the hive.
int NobodyChild() {
    if (!BecomeUnprivilegedUser()) return Skip("cannot become nobody");
    const MessageRecorder messages;
    TRegistryWrapper store(nullptr);
    store.SetKeyPath(SettingsKey);
    // A braced list evaluates its elements left to right, so the recorded messages come in the
    // same order as these seven calls; the bool results become 0 or 1.
    const QList<qint32> results{store.ReadBool("AutoClear"),
                                store.WriteBool("AutoClear", false),
                                store.WriteString("ConfirmedUser", "x"),
                                store.WriteFloat("ConfirmedDate", 1),
                                store.ReadInteger("DeletedFiles"),
                                store.WriteInteger("DeletedFiles", 1),
                                store.KeyExists(SettingsKey)};
    for (qint32 result : results) Say(QStringLiteral("result %1").arg(result));
    for (const QString& text : messages.Texts()) Say("message " + text);
    return 0;
}

// Role: a run of the account `user`, which adds one to "DeletedFiles".
int UserAddsChild(uid_t user) {
    if (!BecomeUser(user, user)) return Skip("cannot change the account");
    const MessageRecorder messages;
    TRegistryWrapper store(nullptr);
    store.SetKeyPath(SettingsKey);
    const qint32 total = store.ReadInteger("DeletedFiles");
    Say(QStringLiteral("read %1").arg(total));
    // WriteInteger's bool result prints as 1 or 0.
    Say(QStringLiteral("wrote %1").arg(store.WriteInteger("DeletedFiles", total + 1)));
    for (const QString& text : messages.Texts()) Say("message " + text);
    return 0;
}

// File owner, group and the permission bits; the defaulted == lets QCOMPARE compare all three
// fields at once.
struct Owner {
    uid_t User;
    gid_t Group;
    mode_t Mode;
    bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const QString& path) {
    struct stat status {};
    // lstat does not follow a symbolic link, so a link reports its own owner. A failed stat gives
    // {0, 0, 0}, which matches none of the expected values because their modes are nonzero.
    if (lstat(QFile::encodeName(path).constData(), &status) != 0) return {0, 0, 0};
    // Masking with 07777 drops the file type bits and keeps permissions plus setuid, setgid and
    // sticky; a regular file with st_mode 0100640 gives 0640.
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

// QTest finds this overload by argument lookup and prints it when a QCOMPARE of Owner fails; the
// mode is shown as four octal digits, so owner 1000, group 1000, mode 0640 reads "1000:1000 mode
// 0640".
char* toString(const Owner& owner) {
    return QTest::toString(
        QStringLiteral("%1:%2 mode %3").arg(owner.User).arg(owner.Group).arg(owner.Mode, 4, 8, QChar('0')));
}

bool Give(const QString& path, uid_t user, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    // The user number is also passed as the group; && skips chmod if chown fails, and either
    // failure returns false.
    return chown(name.constData(), user, user) == 0 && chmod(name.constData(), mode) == 0;
}

QStringList Lines(const QByteArray& output) {
    QStringList lines = QString::fromUtf8(output).split(u'\n');
    // With empty output, split gives one empty string, and removing it leaves an empty list; the
    // callers' isEmpty checks cover that case.
    lines.removeLast();  // after the last line end: nothing, or a line cut short
    return lines;
}

// Runs a role to its end; its output lines.
QStringList RunRole(const QStringList& arguments) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // On a timeout or a nonzero exit the child's error output goes to a warning, but whatever it
    // printed is still returned, so the caller's QCOMPARE shows the mismatch.
    if (!child.waitForFinished(120000) || child.exitCode() != 0) qWarning() << child.readAllStandardError();
    return Lines(child.readAllStandardOutput());
}

// Keeps appending to the caller's `output` until `text` appears, until 60 s pass with no new
// output, or until the child ends; the caller reads the rest later.
void WaitForLine(QProcess& child, const QByteArray& text, QByteArray& output) {
    while (!output.contains(text) && child.waitForReadyRead(60000)) output += child.readAllStandardOutput();
}

}  // namespace

class TregistrywrapperprocessesTest : public QObject {
    Q_OBJECT

private slots:
    // Killed at any moment of its writes, a copy of the program leaves a hive
    // that parses and holds the last value it had written or the one it was
    // writing.
    void killedWriterLeavesTheOldOrTheNewHive() {
        const HiveFixture fixture;
        // A fixed seed makes the kill delays, 0 to 19999 µs, the same on every run.
        QRandomGenerator random(1234);
        qint32 stored = 0;
        for (int round = 0; round < 100; ++round) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {"--child-counter"});
            QByteArray output;
            // Waiting for the first "wrote" ensures that at least one write completed before the
            // kill.
            WaitForLine(child, "wrote", output);
            QThread::usleep(random.bounded(20000));
            child.kill();
            child.waitForFinished();
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);  // killed, not ended by itself
            output += child.readAllStandardOutput();
            QCOMPARE(child.readAllStandardError(), QByteArray());
            const QStringList lines = Lines(output);
            QCOMPARE(lines.first(), QStringLiteral("start %1").arg(stored));
            // Lines has already dropped any cut-off last line, so the last line is a full "wrote
            // N", and section takes N.
            const qint32 confirmed = lines.last().section(u' ', 1).toInt();
            const auto counter = HiveInteger(fixture.HiveBytes(), "Counter");
            QVERIFY2(counter,
                     qPrintable(QStringLiteral("round %1: the hive does not parse or has no counter").arg(round)));
            // The child may die after a write lands but before it prints that write, so after
            // "wrote 41" the hive may hold 41 or 42.
            QVERIFY2(*counter == confirmed || *counter == confirmed + 1,
                     qPrintable(QStringLiteral("round %1: %2 after %3").arg(round).arg(*counter).arg(confirmed)));
            stored = *counter;
        }
        // Each round confirms at least one write, so 100 rounds reach at least 100; the check
        // requires more than that.
        QVERIFY(stored > 100);
    }

    // Two copies write 500 values each at the same time; the lock around
    // every read-modify-write keeps all 1,000.
    void twoCopiesWritingAtOnceLoseNothing() {
        const HiveFixture fixture;
        QProcess a, b;
        a.start(QCoreApplication::applicationFilePath(), {"--child-batch", "A", "500"});
        b.start(QCoreApplication::applicationFilePath(), {"--child-batch", "B", "500"});
        QByteArray outputA, outputB;
        // Both children report ready after creating their stores, so neither starts writing until
        // both get "go".
        WaitForLine(a, "ready", outputA);
        WaitForLine(b, "ready", outputB);
        a.write("go\n");
        b.write("go\n");
        QVERIFY(a.waitForBytesWritten() && b.waitForBytesWritten());  // both start now, not one after the other
        QVERIFY(a.waitForFinished(300000) && b.waitForFinished(300000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        QCOMPARE(a.readAllStandardError() + b.readAllStandardError(), QByteArray());
        const auto hive = HiveText::Read(fixture.HiveBytes());
        QVERIFY(hive);
        const HiveKey* key = hive->FindKey({"Software", "Vellimor"});
        QVERIFY(key);
        // Exactly 1000 values means that no write was lost and nothing else was added to the key.
        QCOMPARE(key->Values.size(), 1000);
        for (const QString prefix : {"A", "B"}) {
            for (int i = 1; i <= 500; ++i) {
                const QString name = prefix + QString::number(i);
                const RegistryValue* value = key->FindValue(name);
                QVERIFY2(value, qPrintable(name));
                QCOMPARE(value->Type, RegistryType::REG_SZ);
                // The expected string data is the UTF-8 text followed by a terminating NUL byte.
                QCOMPARE(value->Data, ("value of " + name).toUtf8() + '\0');
            }
        }
    }

    void fullDiskKeepsTheOldHiveAndShowsTheEvenCode() {
        const HiveFixture fixture;
        // The child mounts its tmpfs over the configuration directory, so that directory must
        // exist before the child starts.
        QVERIFY(QDir().mkpath(fixture.ConfigHome()));
        const QStringList lines = RunRole({"--child-full-disk"});
        if (!lines.isEmpty() && lines.first().startsWith("skip")) QSKIP(qPrintable(lines.first()));
        // The first write succeeds and the second fails on the full disk. The old hive stays
        // intact, no .tmp file is left, the value still reads back as 1, and exactly one message
        // is recorded.
        QCOMPARE(lines, QStringList({"first write 1", "second write 0", "hive unchanged 1", "temporary file left 0",
                                     "read 1", "message [ERW014] Konnte Daten für 'DeletedFiles' nicht setzen"}));
    }

    void hiveTheAccountMayNotReadIsAKeyThatCannotBeOpened() {
        const HiveFixture fixture;
        const QByteArray hive = EmptyProgramKey + "\"AutoClear\"=dword:00000001\n";
        fixture.WriteHive(hive);
        // Owner-only read and write, while the directories below get read and search bits for
        // others, so only the file itself blocks the unprivileged account.
        QFile::setPermissions(fixture.HivePath(), QFile::ReadOwner | QFile::WriteOwner);
        for (const QString& directory : {fixture.Root(), fixture.ConfigHome(), fixture.VellimorDirectory()})
            QFile::setPermissions(directory, QFile::permissions(directory) | QFile::ReadOther | QFile::ExeOther);
        const QStringList lines = RunRole({"--child-as-nobody"});
        if (!lines.isEmpty() && lines.first().startsWith("skip")) QSKIP(qPrintable(lines.first()));
        QStringList expected;
        // All seven calls in NobodyChild must yield 0: failed reads and writes and a key that does
        // not exist.
        for (int result = 0; result < 7; ++result) expected << "result 0";
        expected << "message " + SettingsFileTexts::Refusal(fixture.HivePath(), 0, HiveProblem::Unreadable, 0);
        // Codes are padded to three digits, so 1 prints as "ERW001".
        for (int code : {1, 3, 5, 7, 11, 13})
            expected << QStringLiteral("message [ERW%1] Cannot get registry information!").arg(code, 3, 10, QChar('0'));
        QCOMPARE(lines, expected);
        QCOMPARE(fixture.HiveBytes(), hive);
        // The refused account must leave no lock or temporary file next to the hive.
        QCOMPARE(QDir(fixture.VellimorDirectory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"user.reg"});
    }

    // Root with a user's environment (as "sudo -E" gives) writes the user's
    // settings with the user's owner, group and mode, and what it makes
    // there belongs to the user: the user's next run reads and writes them.
    void rootKeepsTheOwnerOfAUsersSettings_data() {
        QTest::addColumn<bool>("existing");
        QTest::newRow("settings of the user") << true;
        QTest::newRow("no settings yet") << false;
    }
    void rootKeepsTheOwnerOfAUsersSettings() {
        QFETCH(bool, existing);
        if (geteuid() != 0) QSKIP("only root can write as another user");
        constexpr uid_t ChildUser = UnprivilegedUser;
        const HiveFixture fixture;
        // Others need read and search on the root so the child account can reach the configuration
        // directory below it.
        QVERIFY(QFile::setPermissions(fixture.Root(),
                                      QFile::permissions(fixture.Root()) | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QDir().mkpath(fixture.ConfigHome()));
        QVERIFY(Give(fixture.ConfigHome(), ChildUser, 0700));
        if (existing) {
            fixture.WriteHive(EmptyProgramKey + "\"DeletedFiles\"=dword:00000004\n");
            QVERIFY(Give(fixture.VellimorDirectory(), ChildUser, 0700));
            QVERIFY(Give(fixture.HivePath(), ChildUser, 0640));
        }
        const MessageRecorder messages;
        TRegistryWrapper store(nullptr);
        store.SetKeyPath(SettingsKey);
        // Root writes 5 over the 4 in the existing case, or creates the hive in the other.
        QVERIFY(store.WriteInteger("DeletedFiles", 5));
        QCOMPARE(messages.Texts(), QStringList());
        // An existing hive keeps its 0640; a new one is created with 0600, and in both cases it
        // belongs to the user.
        QCOMPARE(OwnerOf(fixture.HivePath()), (Owner{ChildUser, ChildUser, mode_t(existing ? 0640 : 0600)}));
        QCOMPARE(OwnerOf(fixture.VellimorDirectory()), (Owner{ChildUser, ChildUser, 0700}));
        QCOMPARE(OwnerOf(fixture.HivePath() + ".lock"), (Owner{ChildUser, ChildUser, 0600}));
        QCOMPARE(QDir(fixture.VellimorDirectory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({"user.reg", "user.reg.lock"}));

        const QStringList lines = RunRole({"--child-user-adds", QString::number(ChildUser)});
        if (!lines.isEmpty() && lines.first().startsWith("skip")) QSKIP(qPrintable(lines.first()));
        // The user's own run reads root's 5 and writes 6, which shows that root left the file
        // usable by the user.
        QCOMPARE(lines, QStringList({"read 5", "wrote 1"}));
        QCOMPARE(HiveInteger(fixture.HiveBytes(), "DeletedFiles"), std::optional<qint32>(6));
        QCOMPARE(OwnerOf(fixture.HivePath()), (Owner{ChildUser, ChildUser, mode_t(existing ? 0640 : 0600)}));
    }

    // Another account that may write the file but cannot give the new one
    // the old owner leaves the file alone and fails the write.
    void otherAccountFailsRatherThanTakeTheSettings() {
        if (geteuid() != 0) QSKIP("only root can make the accounts' files");
        constexpr uid_t ChildUser = UnprivilegedUser;
        const HiveFixture fixture;
        const QByteArray hive = EmptyProgramKey + "\"DeletedFiles\"=dword:00000004\n";
        fixture.WriteHive(hive);
        QVERIFY(QFile::setPermissions(fixture.Root(),
                                      QFile::permissions(fixture.Root()) | QFile::ReadOther | QFile::ExeOther));
        // World-writable directories let the other account create files there; only the hive's
        // owner belongs to someone else.
        for (const QString& directory : {fixture.ConfigHome(), fixture.VellimorDirectory()})
            QVERIFY(chmod(QFile::encodeName(directory).constData(), 0777) == 0);
        QVERIFY(Give(fixture.HivePath(), ChildUser, 0666));
        // ChildUser - 1 is simply a different account number from the hive's owner.
        const QStringList lines = RunRole({"--child-user-adds", QString::number(ChildUser - 1)});
        if (!lines.isEmpty() && lines.first().startsWith("skip")) QSKIP(qPrintable(lines.first()));
        // The read works, but the write must fail with a single message rather than replace the
        // file under the new account.
        QCOMPARE(lines,
                 QStringList({"read 4", "wrote 0", "message [ERW014] Konnte Daten für 'DeletedFiles' nicht setzen"}));
        QCOMPARE(fixture.HiveBytes(), hive);
        QCOMPARE(OwnerOf(fixture.HivePath()), (Owner{ChildUser, ChildUser, 0666}));
        QVERIFY(!QFileInfo::exists(fixture.HivePath() + ".tmp"));
    }
};

int main(int argc, char* argv[]) {
    // With no argument the role is empty, and control falls through to the test run.
    const QString role = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The full-disk role must enter its mount namespace while single-threaded.
    if (role == "--child-full-disk") return FullDiskChild();
    if (role == "--child-as-nobody") return NobodyChild();
    if (role == "--child-counter") return CounterChild();
    if (role == "--child-user-adds" && argc > 2) return UserAddsChild(QByteArray(argv[2]).toUInt());
    if (role == "--child-batch" && argc > 3) return BatchChild(argv[2], QByteArray(argv[3]).toInt());
    // Reached only when no role matched; the remaining arguments go to QTest as its command-line
    // options.
    QCoreApplication application(argc, argv);
    TregistrywrapperprocessesTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "Tregistrywrapperprocesses_test.moc"
