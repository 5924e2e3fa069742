/*
 * Checks HiveText, which turns REGEDIT4 text into a Hive and back. Read returns an empty optional
 * on failure and, when given a ReadError, fills in the first wrong line and a HiveProblem; Write
 * produces one canonical text. The tests pin down that canonical text is reproduced byte for byte,
 * that an editor's variations read to the same hive and are rewritten canonically, and that
 * everything else is refused with a precise line and problem. Representable tells which strings a
 * text value can hold at all.
 */
#include <QtTest>

#include "platform/registry/Hivetext.h"
#include "support/Hivefixture.h"

using platform::Hive;
using platform::HiveKey;
using platform::HiveProblem;
using platform::RegistryType;
using platform::RegistryValue;
namespace HiveText = platform::HiveText;

namespace {

// A hand-written hive with one value line.
QByteArray WithLine(const QByteArray& line) {
    return HiveWith(line + "\n");
}

// A fixed seed makes every run get the same bytes; size / 4 words are filled, so any remainder
// below four bytes stays zero.
QByteArray RandomBytes(qsizetype size) {
    QRandomGenerator generator(20240601);
    QByteArray bytes(size, '\0');
    // For 10 MiB this fills 2621440 words, for 4096 bytes 1024.
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Paths are taken from the source tree through VELLIMOR_SOURCE_DIR; a file that cannot be read
// stops the whole test run.
QByteArray SourceFile(const QString& relative) {
    QFile file(QStringLiteral(VELLIMOR_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

// The first value of the last key, where WithLine's value ends up.
const RegistryValue& OnlyValue(const Hive& hive) {
    return hive.Keys().constLast().Values.constFirst();
}

}  // namespace

// Lets HiveProblem serve as a data column.
Q_DECLARE_METATYPE(HiveProblem)

class HivetextTest : public QObject {
    Q_OBJECT

private slots:
    // Whatever is read is written back byte for byte.
    void writesBackWhatItReads_data() {
        QTest::addColumn<QByteArray>("text");
        // The canonical empty hive is the header followed by one blank line.
        QTest::newRow("empty hive") << QByteArray("REGEDIT4\n\n");
        QTest::newRow("key alone") << HiveWith({});
        // Covers dword, text with UTF-8, escaped quotes and backslashes, and hex data, each
        // written back the same way.
        QTest::newRow("every type")
            << QByteArray(EmptyProgramKey +
                          "\"ProgramLanguage\"=dword:00000001\n"
                          "\"DeletedFiles\"=dword:ffffffff\n"
                          "\"ConfirmedUser\"=\"J\xc3\xbcrgen \\\"Q\\\" C:\\\\Temp\"\n"
                          "\"ConfirmedDate\"=hex:00,00,00,00,00,00,f0,3f\n");
        // Empty text and hex with no bytes are both valid and must survive the round trip.
        QTest::newRow("empty data") << WithLine("\"Empty\"=\"\"\n\"Nothing\"=hex:");
        QTest::newRow("default value") << WithLine("@=\"x\"");
        // Brackets inside a key name and '=', brackets and an escaped backslash inside a value
        // name must not confuse the line parser.
        QTest::newRow("odd names") << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\a]b]\n\"=[x]\\\\\"=dword:0000000a\n");
        QTest::newRow("values at the root") << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER]\n\"A\"=dword:00000000\n");
        QTest::newRow("tab in text") << WithLine("\"T\"=\"a\tb\"");
        // U+FEFF at the start of a text is a character, not a byte-order mark to drop.
        QTest::newRow("text starting with U+FEFF, as the fuzzer found it")
            << SourceFile("tests/fuzz/corpus/Hivetext_fuzz/text-starting-with-feff");
        // Text holding only U+FEFF keeps it as data.
        QTest::newRow("text of U+FEFF alone") << WithLine("\"ConfirmedUser\"=\"\xef\xbb\xbf\"");
    }
    // Read must succeed and Write must return the very bytes read.
    void writesBackWhatItReads() {
        QFETCH(QByteArray, text);
        const auto hive = HiveText::Read(text);
        QVERIFY(hive);
        QCOMPARE(HiveText::Write(*hive), text);
    }

    // The README shows a settings file as the program writes it.
    void readmeExampleIsWhatTheProgramWrites() {
        const QByteArray readme = SourceFile("README.md");
        // Adding 4 skips the opening fence and its line end, so the example begins at REGEDIT4 and
        // ends before the closing fence.
        const qsizetype start = readme.indexOf("```\nREGEDIT4\n") + 4;
        const QByteArray example = readme.mid(start, readme.indexOf("```", start) - start);
        QVERIFY(example.startsWith("REGEDIT4\n"));
        const auto hive = HiveText::Read(example);
        QVERIFY(hive);
        // The README example's program key must hold seven values.
        QCOMPARE(hive->Keys().constLast().Values.size(), 7);
        QCOMPARE(HiveText::Write(*hive), example);
    }

    void readsEachTypeAsTheRegistryStoresIt_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<RegistryType>("type");
        QTest::addColumn<QByteArray>("data");
        // dword:01020304 is stored little-endian as 04 03 02 01.
        QTest::newRow("dword") << QByteArray("\"AutoClear\"=dword:01020304") << "AutoClear" << RegistryType::REG_DWORD
                               << QByteArray("\x04\x03\x02\x01");
        // Text is stored unescaped as UTF-8 with a terminating zero: the escaped backslash and
        // quote become one byte each, giving five bytes.
        QTest::newRow("text with terminating zero")
            << QByteArray("\"ConfirmedUser\"=\"\xc3\xa4\\\\\\\"\"") << "ConfirmedUser" << RegistryType::REG_SZ
            << QByteArray("\xc3\xa4\\\"\0", 5);
        QTest::newRow("binary") << QByteArray("\"ConfirmedDate\"=hex:ff,00,7a") << "ConfirmedDate"
                                << RegistryType::REG_BINARY << QByteArray("\xff\x00\x7a", 3);
        QTest::newRow("escaped name") << QByteArray("\"a\\\"b\"=hex:") << "a\"b" << RegistryType::REG_BINARY
                                      << QByteArray();
    }
    void readsEachTypeAsTheRegistryStoresIt() {
        QFETCH(QByteArray, line);
        QFETCH(QString, name);
        QFETCH(RegistryType, type);
        QFETCH(QByteArray, data);
        const auto hive = HiveText::Read(WithLine(line));
        QVERIFY(hive);
        QCOMPARE(hive->Keys().size(), 1);
        QCOMPARE(hive->Keys()[0].Path, QStringList({"Software", "Vellimor"}));
        QCOMPARE(OnlyValue(*hive).Name, name);
        QCOMPARE(OnlyValue(*hive).Type, type);
        QCOMPARE(OnlyValue(*hive).Data, data);
    }

    // Builds the hive directly and writes it, without any text read first.
    void writesValuesInTheOrderFirstWritten() {
        Hive hive;
        hive.CreateKey({"Software", "Vellimor"});
        HiveKey& key = *hive.FindKey({"Software", "Vellimor"});
        key.SetValue({"B", RegistryType::REG_DWORD, QByteArray("\x01\0\0\0", 4)});
        key.SetValue({"A", RegistryType::REG_SZ, QByteArray("x\0", 2)});
        // Replacing B with binary data keeps B in first position.
        key.SetValue({"B", RegistryType::REG_BINARY, QByteArray("\x10", 1)});
        // The text value's stored zero is not written; only "x" appears between the quotes.
        QCOMPARE(HiveText::Write(hive), QByteArray(EmptyProgramKey + "\"B\"=hex:10\n\"A\"=\"x\"\n"));
    }

    // What an editor or a registry export leaves is read with every value in
    // its order; the next write gives the canonical text.
    void readsWhatAnEditorLeaves_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("canonical");
        // The semicolon inside quotes is text, not a comment.
        const QByteArray twoKeys = EmptyProgramKey + "\"A\"=dword:00000001\n\"B\"=\"x ; y\"\n\"C\"=hex:0d,0a\n";
        // Each edited variant must read to the same hive as twoKeys and be rewritten as twoKeys.
        const auto edited = [&](const char* name, QByteArray text) { QTest::newRow(name) << text << twoKeys; };
        QByteArray crlf = twoKeys;
        crlf.replace("\n", "\r\n");
        edited("CR LF", crlf);
        edited("no final line end", twoKeys.chopped(1));
        edited("CR LF, no final line end", crlf.chopped(2));
        edited("byte-order mark", "\xef\xbb\xbf" + twoKeys);
        edited("blank lines at the start", "\n\n" + twoKeys);
        edited("blank lines at the start before a byte-order mark's text", "\xef\xbb\xbf\r\n\r\n" + twoKeys);
        edited("blank lines at the end", twoKeys + "\n\n\n");
        edited("no blank line after the first", QByteArray(twoKeys).replace("REGEDIT4\n\n", "REGEDIT4\n"));
        edited("no blank lines at all", QByteArray(twoKeys).replace("\n\n", "\n"));
        edited("blank lines among the values", QByteArray(twoKeys).replace("\n\"", "\n\n\n\""));
        edited("blanks and tabs on blank lines and around lines", QByteArray(twoKeys)
                                                                      .replace("\n\n", "\n \t\n")
                                                                      .replace("\"A\"", "  \"A\"")
                                                                      .replace("\"x ; y\"", "\"x ; y\"\t "));
        edited("comments everywhere", "; exported by hand\n"
                                          + QByteArray(twoKeys)
                                                .replace("REGEDIT4\n", "REGEDIT4\n;after the first line\n")
                                                .replace("\n\"B\"", "\n  ; why B\n\"B\"")
                                          + ";the end");
        edited("everything at once", "\xef\xbb\xbf\r\n; note\r\n"
                                         + QByteArray(twoKeys).replace("\n\n", "\n\n\n").replace("\n", "\r\n")
                                         + "\r\n\r\n");
        // The header alone, with or without its line end, is an empty hive whose canonical form
        // adds the blank line.
        QTest::newRow("empty hive, no final line end") << QByteArray("REGEDIT4\n") << QByteArray("REGEDIT4\n\n");
        QTest::newRow("empty hive, first line alone") << QByteArray("REGEDIT4") << QByteArray("REGEDIT4\n\n");
        QTest::newRow("empty hive with comments") << QByteArray(";a\nREGEDIT4\n;b") << QByteArray("REGEDIT4\n\n");
    }
    void readsWhatAnEditorLeaves() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, canonical);
        const auto hive = HiveText::Read(text);
        QVERIFY(hive);
        // The hive read from the variant must equal the hive read from the canonical text, before
        // the write is compared.
        QCOMPARE(*hive, *HiveText::Read(canonical));
        QCOMPARE(HiveText::Write(*hive), canonical);
    }

    // Anything else is refused, with the first line that is wrong and why.
    void refusesAnythingElse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qsizetype>("line");
        QTest::addColumn<HiveProblem>("problem");
        // Each row names the text, the 1-based line expected in the error, and the problem.
        const auto row = [](const char* name, const QByteArray& text, qsizetype line, HiveProblem problem) {
            QTest::newRow(name) << text << line << problem;
        };
        using P = HiveProblem;
        row("garbage", "\x01\x02 this is not a hive \xff\xfe\n", 1, P::NotUtf8);
        row("empty file", QByteArray(), 1, P::NoHeader);
        row("blank lines and comments only", "\n; REGEDIT4\n\n", 1, P::NoHeader);
        row("other first line", "Windows Registry Editor Version 5.00\n\n" + ProgramKeyLine, 1, P::NoHeader);
        // A key line before the header is reported on its own line, 2, as a missing header.
        row("key before the first line", "\n" + ProgramKeyLine + "REGEDIT4\n", 2, P::NoHeader);
        row("truncated dword", WithLine("\"AutoClear\"=dword:000"), 4, P::BadData);
        row("truncated text", WithLine("\"ConfirmedUser\"=\"Jo"), 4, P::BadData);
        row("truncated name", WithLine("\"Confirm"), 4, P::BadValueStart);
        row("truncated hex", WithLine("\"ConfirmedDate\"=hex:00,0"), 4, P::BadData);
        row("hex with trailing comma", WithLine("\"ConfirmedDate\"=hex:00,"), 4, P::BadData);
        row("unknown type", WithLine("\"AutoClear\"=qword:0000000000000001"), 4, P::UnknownType);
        row("expandable text type", WithLine("\"Path\"=hex(2):41,00"), 4, P::UnknownType);
        // Only lowercase hex digits and a lowercase type are accepted.
        row("capital hex digits", WithLine("\"AutoClear\"=dword:0000000A"), 4, P::BadData);
        row("capital type", WithLine("\"AutoClear\"=DWORD:00000001"), 4, P::UnknownType);
        row("blank around =", WithLine("\"AutoClear\" = dword:00000001"), 4, P::BadValueStart);
        row("unquoted name", WithLine("AutoClear=dword:00000001"), 4, P::UnknownLine);
        row("empty quoted name", WithLine("\"\"=dword:00000001"), 4, P::BadValueStart);
        row("unknown escape", WithLine("\"ConfirmedUser\"=\"a\\nb\""), 4, P::BadData);
        row("text after the text", WithLine("\"ConfirmedUser\"=\"a\"b\""), 4, P::BadData);
        // A comment is only a line of its own; after a value it makes the data bad.
        row("comment after a value", WithLine("\"AutoClear\"=dword:00000001 ; on"), 4, P::BadData);
        row("value before any key", "REGEDIT4\n\n\"AutoClear\"=dword:00000001\n" + ProgramKeyLine, 3,
            P::ValueBeforeKey);
        row("key without closing bracket",
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vellimor\n\"AutoClear\"=dword:00000001\n", 3, P::BadKey);
        row("other root", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vellimor]\n", 3, P::BadKey);
        row("empty key name", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\\\Vellimor]\n", 3, P::BadKey);
        // A second value of the same name, even in other case, is refused on its line, 5.
        row("same value twice", WithLine("\"AutoClear\"=dword:00000001\n\"AutoClear\"=dword:00000000"), 5,
            P::ValueTwice);
        row("same value twice in other case", WithLine("\"AutoClear\"=dword:00000001\n\"autoclear\"=hex:"), 5,
            P::ValueTwice);
        row("same key twice", "REGEDIT4\n\n" + ProgramKeyLine + "\n" + ProgramKeyLine.toUpper(), 5, P::KeyTwice);
        row("invalid UTF-8 on line 4", WithLine("\"ConfirmedUser\"=\"J\xfcrgen\""), 4, P::NotUtf8);
        row("zero byte", WithLine(QByteArray("\"ConfirmedUser\"=\"a\0b\"", 20)), 4, P::ControlCharacter);
        // Only one byte-order mark, at the very start, is skipped.
        row("two byte-order marks", "\xef\xbb\xbf\xef\xbb\xbfREGEDIT4\n\n", 1, P::NoHeader);
        row("byte-order mark on the second line", "\n\xef\xbb\xbfREGEDIT4\n\n", 2, P::NoHeader);
        row("lone carriage return", WithLine("\"ConfirmedUser\"=\"a\rb\""), 4, P::ControlCharacter);
        row("carriage returns alone as line ends", "REGEDIT4\r\r" + ProgramKeyLine, 1, P::ControlCharacter);
        // Random bytes hold zero bytes and carriage returns: those are found first.
        row("10 MB of random bytes", RandomBytes(10 * 1024 * 1024), 1, P::ControlCharacter);
        row("random bytes after a good start", HiveWith(RandomBytes(4096)), 4, P::ControlCharacter);
    }
    void refusesAnythingElse() {
        QFETCH(QByteArray, text);
        QFETCH(qsizetype, line);
        QFETCH(HiveProblem, problem);
        // Read must fail both without and with an error to fill.
        QVERIFY(!HiveText::Read(text));
        HiveText::ReadError error;
        QVERIFY(!HiveText::Read(text, &error));
        QCOMPARE(error.Line, line);
        QCOMPARE(error.Problem, problem);
    }

    void representableTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("representable");
        QTest::newRow("plain") << "Jürgen \"the\" \\ user\t" << true;
        QTest::newRow("empty") << "" << true;
        // Text containing a line feed, carriage return or zero cannot be a value; tab, quotes and
        // backslashes can.
        QTest::newRow("line feed") << "a\nb" << false;
        QTest::newRow("carriage return") << "a\rb" << false;
        QTest::newRow("zero") << QString("a") + QChar(u'\0') << false;
    }
    void representableTexts() {
        QFETCH(QString, text);
        QFETCH(bool, representable);
        QCOMPARE(HiveText::Representable(text), representable);
    }
};

QTEST_GUILESS_MAIN(HivetextTest)
#include "Hivetext_test.moc"
