/*
 * Tests how kept files are worded. KeptReasonText gives the sentence for one KeptFile in language
 * 0 (English) or 1 (German), filling in the holder's name or process number where the reason uses
 * them. KeptSummaryLines turns a finished KeptFiles collection into counted lines, with several
 * reasons sharing a group and the groups in a fixed order. Two coverage tests walk every reason
 * value from 1 up to KeptReasonCount.
 */
#include <QtTest>

#include "localisation/Keptwording.h"

using platform::KeptFile;
using platform::KeptReason;

// Needed so that KeptReason, and the QList of it in summaryLines_data, can be used as QTest column
// types and read back with QFETCH.
Q_DECLARE_METATYPE(KeptReason)

// Why each kept file stayed, in both languages, and the few lines a clearing
// without a window leaves on standard error.
class KeptwordingTest : public QObject {
    Q_OBJECT

private slots:
    void reasonText_data() {
        QTest::addColumn<KeptReason>("reason");
        QTest::addColumn<int>("pid");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        // The texts go through fromUtf8 because the German wordings contain non-ASCII letters.
        const auto row = [](const char* name, KeptReason reason, int pid, const char* holder, const char* english,
                            const char* german) {
            QTest::newRow(name) << reason << pid << QString::fromUtf8(holder) << QString::fromUtf8(english)
                                << QString::fromUtf8(german);
        };
        row("not kept", KeptReason::None, 0, "", "", "");
        row("in use, holder named", KeptReason::InUse, 2314, "firefox-esr", "in use by firefox-esr (2314)",
            "in Verwendung durch firefox-esr (2314)");
        // The holder's name is inserted as it stands: the "%2" in it must survive, rather than
        // being replaced by the process number 7.
        row("in use, name holds a marker", KeptReason::InUse, 7, "a%2b", "in use by a%2b (7)",
            "in Verwendung durch a%2b (7)");
        // A process number 0 counts as no known process. With a number but no name the wording
        // reads "process 2314". With neither, as in the next row, it falls back to a general
        // phrase.
        row("in use, no name", KeptReason::InUse, 2314, "", "in use by process 2314",
            "in Verwendung durch Prozess 2314");
        row("in use, no process", KeptReason::InUse, 0, "", "in use by a running program",
            "von einem laufenden Programm verwendet");
        row("in use, unseen", KeptReason::InUseUnseen, 0, "", "in use by a program you cannot see",
            "in Verwendung durch ein Programm, das Sie nicht sehen können");
        // A lock file's process number is appended in brackets only when it is not 0, as the next
        // row shows.
        row("lock file", KeptReason::LockFile, 2314, "", "lock file of a running program (2314)",
            "Sperrdatei eines laufenden Programms (2314)");
        row("lock file, no process", KeptReason::LockFile, 0, "", "lock file of a running program",
            "Sperrdatei eines laufenden Programms");
        row("socket", KeptReason::Socket, 0, "", "socket a program listens on", "Socket, an dem ein Programm lauscht");
        // The sentence for one file names the replacement. The summary line for Changed in
        // summaryLines_data drops the bracketed part.
        row("changed", KeptReason::Changed, 0, "", "changed since it was listed (replaced by another file)",
            "seit dem Auflisten verändert (durch eine andere Datei ersetzt)");
        row("no permission", KeptReason::NoPermission, 0, "", "no permission", "keine Berechtigung");
        row("read-only", KeptReason::ReadOnlyFileSystem, 0, "", "read-only file system",
            "schreibgeschütztes Dateisystem");
        row("protected", KeptReason::Protected, 0, "", "protected (immutable or append-only)",
            "geschützt (unveränderlich oder nur zum Anfügen)");
        row("undecided", KeptReason::Undecided, 0, "", "could not be told whether it is in use",
            "es ließ sich nicht feststellen, ob sie in Verwendung ist");
        row("special", KeptReason::Special, 0, "", "a FIFO or device file", "eine FIFO- oder Gerätedatei");
        row("stopped", KeptReason::Stopped, 0, "", "the clearing was stopped", "das Löschen wurde angehalten");
    }
    void reasonText() {
        QFETCH(KeptReason, reason);
        QFETCH(int, pid);
        QFETCH(QString, holder);
        QFETCH(QString, english);
        QFETCH(QString, german);
        QCOMPARE(KeptReasonText(KeptFile{reason, pid}, holder, 0), english);
        QCOMPARE(KeptReasonText(KeptFile{reason, pid}, holder, 1), german);
    }

    void everyReasonIsWorded() {
        for (int i = 1; i < platform::KeptReasonCount; ++i)
            for (int language : {0, 1}) {
                // Uses process number 1 and an empty holder. QVERIFY2 prints the offending text,
                // so a failure shows which wording is empty or contains a '|'.
                const QString text = KeptReasonText(KeptFile{static_cast<KeptReason>(i), 1}, QString(), language);
                QVERIFY2(!text.isEmpty() && !text.contains(QLatin1Char('|')), qPrintable(text));
            }
    }

    void summaryLines_data() {
        QTest::addColumn<QList<KeptReason>>("reasons");
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing kept") << QList<KeptReason>{} << 0 << QStringList{};
        // InUse, InUseUnseen and Socket share one group, so three different reasons make a single
        // line with count 3.
        QTest::newRow("in use, grouped") << QList<KeptReason>{KeptReason::InUse, KeptReason::InUseUnseen,
                                                              KeptReason::Socket}
                                         << 0 << QStringList{"3 files kept: in use by a running program"};
        // Output order is fixed by group, not by input order: in use, then lock file, then
        // stopped. The two Stopped entries give "2 files", worded differently from Stopped's
        // single-file sentence.
        QTest::newRow("groups in a fixed order")
            << QList<KeptReason>{KeptReason::Stopped, KeptReason::LockFile, KeptReason::InUse, KeptReason::Stopped} << 0
            << QStringList{"1 file kept: in use by a running program", "1 file kept: lock file of a running program",
                           "2 files kept: the clearing was stopped before it came to them"};
        // NoPermission, ReadOnlyFileSystem and Protected collapse into one "not allowed" line of
        // 3. The others each keep their own line, in the order shown.
        QTest::newRow("refused together")
            << QList<KeptReason>{KeptReason::NoPermission, KeptReason::ReadOnlyFileSystem,
                                 KeptReason::Protected,    KeptReason::Changed,
                                 KeptReason::Special,      KeptReason::Undecided}
            << 0
            << QStringList{"1 file kept: a FIFO or device file", "1 file kept: changed since it was listed",
                           "3 files kept: not allowed (no permission, read-only file system or protected)",
                           "1 file kept: could not be told whether it is in use"};
        // German picks "Datei" for a count of 1 and "Dateien" for 2.
        QTest::newRow("german")
            << QList<KeptReason>{KeptReason::InUse, KeptReason::InUse, KeptReason::LockFile, KeptReason::Undecided} << 1
            << QStringList{QString::fromUtf8("2 Dateien nicht gelöscht: von einem laufenden Programm verwendet"),
                           QString::fromUtf8("1 Datei nicht gelöscht: Sperrdatei eines laufenden Programms"),
                           QString::fromUtf8("1 Datei nicht gelöscht: nicht feststellbar, ob in Verwendung")};
    }
    void summaryLines() {
        QFETCH(QList<KeptReason>, reasons);
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        KeptFiles kept;
        std::uint64_t inode = 1;
        // Each reason is added under a distinct key, the second member counting up from 1, with
        // process number 0. Finish is called before the summary is asked for.
        for (KeptReason reason : reasons) kept.Add({1, inode++}, KeptFile{reason, 0});
        kept.Finish();
        QCOMPARE(KeptSummaryLines(kept, language), expected);
    }

    // Each reason on its own, as one English entry, must produce exactly one summary line, so no
    // reason is left out of every group.
    void everyReasonHasASummaryLine() {
        for (int i = 1; i < platform::KeptReasonCount; ++i) {
            KeptFiles kept;
            kept.Add({1, 1}, KeptFile{static_cast<KeptReason>(i), 0});
            kept.Finish();
            QCOMPARE(KeptSummaryLines(kept, 0).size(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(KeptwordingTest)
#include "Keptwording_test.moc"
