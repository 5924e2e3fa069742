/*
 * Builds hive texts for the tests and reads the Software\Vellimor key back out of parsed hives.
 * HiveFixture points XDG_CONFIG_HOME at a config directory inside its temporary directory for as
 * long as it lives. The readers go through ProgramKey and then Value, and at each step an absent
 * hive, key or value gives an empty result instead of a failure. Construct the fixture before any
 * code reads XDG_CONFIG_HOME, and let it die only after that code is done.
 */
#include "support/Hivefixture.h"

#include "platform/registry/Hivetext.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

using platform::Hive;
using platform::HiveKey;
using platform::RegistryType;
using platform::RegistryValue;
namespace HiveText = platform::HiveText;

namespace {

const HiveKey* ProgramKey(const std::optional<Hive>& hive) {
    // The key path is relative to the hive's root, one component per step; an empty optional gives
    // nullptr without a search.
    return hive ? hive->FindKey({QStringLiteral("Software"), QStringLiteral("Vellimor")}) : nullptr;
}

const RegistryValue* Value(const std::optional<Hive>& hive, const QString& name) {
    const HiveKey* key = ProgramKey(hive);
    return key ? key->FindValue(name) : nullptr;
}

}  // namespace

QByteArray WithValue(const QByteArray& lines) {
    // EmptyProgramKey already ends with the key line, so WithValue("\"A\"=dword:00000001") appends
    // that line and one "\n".
    return EmptyProgramKey + lines + "\n";
}

QByteArray HiveWith(const QByteArray& values) {
    // Adds no parent key line and no final line end, so `values` decides how the text ends.
    return "REGEDIT4\n\n" + ProgramKeyLine + values;
}

QStringList ValueNames(const std::optional<Hive>& hive) {
    QStringList names;
    if (const HiveKey* key = ProgramKey(hive))
        for (const RegistryValue& value : key->Values) names << value.Name;
    return names;
}

QByteArray ValueData(const std::optional<Hive>& hive, const QString& name) {
    const RegistryValue* value = Value(hive, name);
    return value ? value->Data : QByteArray();
}

std::optional<qint32> HiveInteger(const std::optional<Hive>& hive, const QString& name) {
    const RegistryValue* value = Value(hive, name);
    // The size check guards the four-byte read below against short or long data.
    if (!value || value->Type != RegistryType::REG_DWORD || value->Data.size() != 4) return std::nullopt;
    // Signed and little-endian: bytes 01 00 00 00 give 1, and ff ff ff ff give -1.
    return qFromLittleEndian<qint32>(value->Data.constData());
}

std::optional<qint32> HiveInteger(const QByteArray& hive, const QString& name) {
    // Text that does not parse yields an empty optional, and so nullopt.
    return HiveInteger(HiveText::Read(hive), name);
}

HiveFixture::HiveFixture()
    : PreviousConfigHome(qgetenv("XDG_CONFIG_HOME")), HadConfigHome(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    // Only the variable changes here; the directories are created later, by WriteHive.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
}

HiveFixture::~HiveFixture() {
    if (HadConfigHome) {
        qputenv("XDG_CONFIG_HOME", PreviousConfigHome);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

void HiveFixture::WriteHive(const QByteArray& bytes) const {
    QDir().mkpath(VellimorDirectory());
    QFile file(HivePath());
    // A short write fails just like a failed open, and qFatal ends the whole test run.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the hive fixture %s", qPrintable(HivePath()));
}

QByteArray HiveFixture::HiveBytes() const {
    QFile file(HivePath());
    // A missing file and an empty file both give empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
