/*
 * Reads and writes the hive's text form line by line. Read drops one leading byte-order mark,
 * splits at LF and passes each line through LineText (line end, control characters, strict UTF-8,
 * surrounding blanks). Each line that is not blank or a comment then goes through ReadLine, which
 * demands the header first and sends key lines to ReadKey and value lines to ReadValue, with a
 * Reading carrying the hive and the current key from line to line. The first problem ends reading
 * with its line number. Write emits the header and one block per key, using Quote and DataText as
 * the inverses of ReadQuoted and ReadData.
 */
#include "platform/registry/Hivetext.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace platform {

namespace {

const QString FirstLine = QStringLiteral("REGEDIT4");
const QString RootKey = QStringLiteral("HKEY_CURRENT_USER");
const QString Dword = QStringLiteral("dword:");
const QString Hex = QStringLiteral("hex:");
const QByteArray ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

// A double-quoted string starting at `start`, with \\ and \" escaped.
struct Quoted {
    QString Text;
    qsizetype End = 0;  // index after the closing quote
};

// Nothing when `start` is not on a quote, when a backslash is followed by anything but a backslash
// or a quote, or when the line ends before the closing quote. Example: from 0 on `"a\"b"=x`, Text
// is `a"b` and End is 6, the index of '='.
std::optional<Quoted> ReadQuoted(const QString& line, qsizetype start) {
    if (start >= line.size() || line[start] != u'"') return std::nullopt;
    Quoted quoted;
    for (qsizetype at = start + 1; at < line.size(); ++at) {
        if (line[at] == u'"') {
            quoted.End = at + 1;
            return quoted;
        }
        if (line[at] == u'\\') {
            if (++at == line.size() || (line[at] != u'\\' && line[at] != u'"')) return std::nullopt;
        }
        quoted.Text += line[at];
    }
    return std::nullopt;
}

// Backslashes are escaped before quotes; the other order would double the backslash put in front
// of each quote. Example: a"b becomes "a\"b".
QString Quote(QString text) {
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

bool IsLowerHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// Exactly eight lowercase hex digits, as DataText writes them; uppercase or fewer digits are
// BadData. Eight digits always fit 32 bits, so toUInt cannot fail. Example: "00000001" gives the
// bytes 01 00 00 00.
std::optional<QByteArray> ReadDword(QStringView digits) {
    if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), IsLowerHex)) return std::nullopt;
    QByteArray data(4, '\0');
    qToLittleEndian(digits.toUInt(nullptr, 16), data.data());
    return data;
}

// "hex:" alone is zero bytes of data. Otherwise each comma-separated item must be two lowercase
// hex digits, so "0,1" or a trailing comma are refused.
std::optional<QByteArray> ReadHexBytes(QStringView list) {
    QByteArray data;
    if (list.isEmpty()) return data;
    for (QStringView pair : list.split(u',')) {
        if (pair.size() != 2 || !IsLowerHex(pair[0]) || !IsLowerHex(pair[1])) return std::nullopt;
        data.append(static_cast<char>(pair.toUInt(nullptr, 16)));
    }
    return data;
}

// The data's first characters choose the type; a text must end at its closing quote, so anything
// after it is BadData. Texts get a zero byte appended, as TRegistry::WriteString stores them.
std::optional<RegistryValue> ReadData(RegistryValue value, const QString& data, HiveProblem& problem) {
    std::optional<QByteArray> bytes;
    if (data.startsWith(u'"')) {
        value.Type = RegistryType::REG_SZ;
        if (const auto text = ReadQuoted(data, 0); text && text->End == data.size())
            bytes = text->Text.toUtf8().append('\0');
    } else if (data.startsWith(Dword)) {
        value.Type = RegistryType::REG_DWORD;
        bytes = ReadDword(QStringView(data).mid(Dword.size()));
    } else if (data.startsWith(Hex)) {
        value.Type = RegistryType::REG_BINARY;
        bytes = ReadHexBytes(QStringView(data).mid(Hex.size()));
    } else {
        problem = HiveProblem::UnknownType;
        return std::nullopt;
    }
    if (!bytes) {
        problem = HiveProblem::BadData;
        return std::nullopt;
    }
    value.Data = *bytes;
    return value;
}

std::optional<RegistryValue> ReadValueLine(const QString& line, HiveProblem& problem) {
    RegistryValue value;
    // Index 1 is where '=' must follow "@"; "@x=..." therefore fails below.
    qsizetype at = 1;
    if (!line.startsWith(u'@')) {
        const auto name = ReadQuoted(line, 0);
        // An empty quoted name would come back as "@".
        if (name && !name->Text.isEmpty()) {
            value.Name = name->Text;
            at = name->End;
        } else {
            // An unreadable or empty name puts `at` past the end, so the check below reports
            // BadValueStart.
            at = line.size();
        }
    }
    if (at >= line.size() || line[at] != u'=') {
        problem = HiveProblem::BadValueStart;
        return std::nullopt;
    }
    return ReadData(value, line.mid(at + 1), problem);
}

// The first bracketed component must be exactly HKEY_CURRENT_USER and none may be empty, so
// "[HKEY_CURRENT_USER\]" or a doubled backslash is refused, while "[HKEY_CURRENT_USER]" gives the
// empty path.
std::optional<QStringList> ReadKeyLine(const QString& line) {
    if (line.size() < 2 || !line.startsWith(u'[') || !line.endsWith(u']')) return std::nullopt;
    QStringList path = line.mid(1, line.size() - 2).split(u'\\');
    if (path.takeFirst() != RootKey || path.contains(QString())) return std::nullopt;
    return path;
}

// The hive as the lines so far have built it.
struct Reading {
    Hive Result;
    // Until set, each line that counts is checked against REGEDIT4 only.
    bool HeaderSeen = false;
    std::optional<QStringList> Key;  // the key that value lines go to
};

std::optional<HiveProblem> ReadKey(const QString& line, Reading& reading) {
    const auto path = ReadKeyLine(line);
    if (!path) return HiveProblem::BadKey;
    // A false result from AppendKey is reported as a key that appeared above.
    if (!reading.Result.AppendKey(*path)) return HiveProblem::KeyTwice;
    reading.Key = path;
    return std::nullopt;
}

std::optional<HiveProblem> ReadValue(const QString& line, Reading& reading) {
    if (!reading.Key) return HiveProblem::ValueBeforeKey;
    HiveProblem problem = HiveProblem::BadData;
    const auto value = ReadValueLine(line, problem);
    if (!value) return problem;
    // The dereference relies on ReadKey having appended reading.Key before setting it.
    HiveKey& key = *reading.Result.FindKey(*reading.Key);
    // Names are checked only within the current key; appending keeps the file's order.
    if (key.FindValue(value->Name)) return HiveProblem::ValueTwice;
    key.Values.append(*value);
    return std::nullopt;
}

// What one line that is neither blank nor a comment adds.
std::optional<HiveProblem> ReadLine(const QString& line, Reading& reading) {
    // The first line that counts must be exactly REGEDIT4 after trimming; anything else is
    // NoHeader at that line.
    if (!reading.HeaderSeen) {
        reading.HeaderSeen = line == FirstLine;
        return reading.HeaderSeen ? std::nullopt : std::optional(HiveProblem::NoHeader);
    }
    if (line.startsWith(u'[')) return ReadKey(line, reading);
    if (line.startsWith(u'"') || line.startsWith(u'@')) return ReadValue(line, reading);
    return HiveProblem::UnknownLine;
}

// Only space and tab; other whitespace stays part of the line.
bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// One line of the file without its line end (LF or CR LF) and without the
// blanks around it, as text.
std::optional<QString> LineText(QByteArray bytes, HiveProblem& problem) {
    // Only a CR right before the LF ends a line. Example: "a\rb\r" loses its last CR, and the CR
    // left inside gives ControlCharacter.
    if (bytes.endsWith('\r')) bytes.chop(1);
    if (bytes.contains('\r') || bytes.contains('\0')) {
        problem = HiveProblem::ControlCharacter;
        return std::nullopt;
    }
    // Strict UTF-8; a U+FEFF here is a character, not a byte-order mark to drop.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        problem = HiveProblem::NotUtf8;
        return std::nullopt;
    }
    const auto first = std::find_if_not(text.cbegin(), text.cend(), IsBlank);
    const auto last = std::find_if_not(text.crbegin(), text.crend(), IsBlank).base();
    // For an all-blank line `first` is at the end and `last` at the start, so the comparison
    // yields an empty string, which Read skips.
    return first < last ? QString(first, last - first) : QString();
}

// The empty path gives "[HKEY_CURRENT_USER]", which ReadKeyLine reads back as the empty path.
QString KeyLine(const QStringList& path) {
    return u'[' + (QStringList{RootKey} + path).join(u'\\') + u']';
}

// A text's data as they stand: a leading U+FEFF is part of the text, not a
// byte-order mark to drop as QString::fromUtf8 would.
QString TextOf(const QByteArray& data) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // The one terminating zero byte is dropped so it is not quoted; data without it are decoded
    // whole.
    return decoder.decode(data.endsWith('\0') ? data.chopped(1) : data);
}

QString DataText(const RegistryValue& value) {
    switch (value.Type) {
        case RegistryType::REG_SZ:
            return Quote(TextOf(value.Data));
        case RegistryType::REG_DWORD:
            // Reads four bytes of Data and writes eight zero-padded lowercase digits: 1 gives
            // "dword:00000001".
            return Dword
                   + QStringLiteral("%1").arg(qFromLittleEndian<quint32>(value.Data.constData()), 8, 16, QChar(u'0'));
        case RegistryType::REG_BINARY:
            break;
    }
    QStringList pairs;
    // REG_BINARY becomes comma-separated pairs: bytes 00 f0 give "hex:00,f0".
    for (char byte : value.Data) pairs << QStringLiteral("%1").arg(static_cast<quint8>(byte), 2, 16, QChar(u'0'));
    return Hex + pairs.join(u',');
}

QString ValueLine(const RegistryValue& value) {
    // An empty name is the default value, written as "@" and read back as an empty name.
    return (value.Name.isEmpty() ? QStringLiteral("@") : Quote(value.Name)) + u'=' + DataText(value);
}

}  // namespace

namespace HiveText {

std::optional<Hive> Read(const QByteArray& bytes, ReadError* error) {
    const QByteArray text = bytes.startsWith(ByteOrderMark) ? bytes.mid(ByteOrderMark.size()) : bytes;
    Reading reading;
    qsizetype number = 0;
    // A final line end leaves one empty last line, skipped as blank, so files with or without it
    // read the same.
    for (const QByteArray& line : text.split('\n')) {
        ++number;
        HiveProblem problem = HiveProblem::NotUtf8;
        const auto lineText = LineText(line, problem);
        std::optional<HiveProblem> failure = lineText ? std::nullopt : std::optional(problem);
        // Leading blanks were trimmed, so an indented ";" line is a comment too.
        if (lineText && !lineText->isEmpty() && !lineText->startsWith(u';')) failure = ReadLine(*lineText, reading);
        if (failure) {
            if (error) *error = {number, *failure};
            return std::nullopt;
        }
    }
    if (!reading.HeaderSeen) {
        if (error) *error = {1, HiveProblem::NoHeader};
        return std::nullopt;
    }
    return std::move(reading.Result);
}

QByteArray Write(const Hive& hive) {
    QStringList blocks;
    for (const HiveKey& key : hive.Keys()) {
        QString block = KeyLine(key.Path) + u'\n';
        for (const RegistryValue& value : key.Values) block += ValueLine(value) + u'\n';
        blocks << block;
    }
    // Blocks are joined with an empty line, giving each key after the first its empty line; an
    // empty hive gives "REGEDIT4\n\n".
    return (FirstLine + QStringLiteral("\n\n") + blocks.join(u'\n')).toUtf8();
}

bool Representable(const QString& text) {
    // LF, CR and zero are the characters LineText would split a line at or refuse.
    return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(u'\0');
}

}  // namespace HiveText

}  // namespace platform
