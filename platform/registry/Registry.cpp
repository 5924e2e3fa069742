/*
 * Implements TRegistry over HiveFile. Each query loads the whole hive afresh through LoadHive, and
 * each change is a closure that UpdateHive hands to HiveFile::Update, so it applies to the hive as
 * it is under the lock at that moment. Both wrappers record a refused file in Refused. Resolve
 * turns a path into key components relative to OpenPath; writes encode their data little-endian
 * before PutData stores them.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/Hivefile.h"
#include "platform/registry/Hivetext.h"
#include "platform/registry/Registryexception.h"

#include <QtEndian>

#include <bit>

namespace platform {

namespace {

[[noreturn]] void RaiseInvalidType(const QString& name) {
    throw ERegistryException(QStringLiteral("Ungültiger Datentyp für '%1'").arg(name));
}

[[noreturn]] void RaiseGetDataFailed(const QString& name) {
    throw ERegistryException(QStringLiteral("Konnte Daten für '%1' nicht holen").arg(name));
}

[[noreturn]] void RaiseSetDataFailed(const QString& name) {
    throw ERegistryException(QStringLiteral("Konnte Daten für '%1' nicht setzen").arg(name));
}

template <typename Number>
QByteArray LittleEndian(Number number) {
    // Example: qint32 1 gives 01 00 00 00; a quint64 gives eight bytes.
    QByteArray data(sizeof number, '\0');
    qToLittleEndian(number, data.data());
    return data;
}

}  // namespace

std::optional<Hive> TRegistry::LoadHive() const {
    HiveFile::Refusal refusal;
    auto hive = HiveFile::Load(&refusal);
    // Only a failure sets Refused; a later successful load leaves an earlier refusal in place.
    if (!hive) Refused = refusal;
    return hive;
}

HiveFile::UpdateResult TRegistry::UpdateHive(const std::function<bool(Hive&)>& change) {
    HiveFile::Refusal refusal;
    const auto result = HiveFile::Update(change, &refusal);
    if (result == HiveFile::UpdateResult::Unavailable) Refused = refusal;
    return result;
}

// With OpenPath {Software}: "A\B" gives {Software, A, B}; "\A\" gives {A}; "" gives the open key
// itself; "\" gives the root; "A\\B" gives nothing.
std::optional<QStringList> TRegistry::Resolve(const QString& path) const {
    if (!HiveText::Representable(path)) return std::nullopt;
    QStringList components = path.split(u'\\');
    const bool fromRoot = path.startsWith(u'\\') || !OpenPath;
    if (path.startsWith(u'\\')) components.removeFirst();
    if (path.endsWith(u'\\') && !components.isEmpty()) components.removeLast();
    if (path.isEmpty()) components.clear();
    if (components.contains(QString())) return std::nullopt;
    return fromRoot ? components : *OpenPath + components;
}

bool TRegistry::OpenKey(const QString& path, bool canCreate) {
    const auto resolved = Resolve(path);
    const auto hive = LoadHive();
    if (!resolved || !hive) return false;
    if (!hive->KeyExists(*resolved)) {
        if (!canCreate) return false;
        // The closure always reports a change; if another process created the key meanwhile, the
        // text is unchanged and the update still counts as Done.
        const auto result = UpdateHive([&](Hive& current) {
            current.CreateKey(*resolved);
            return true;
        });
        if (result != HiveFile::UpdateResult::Done) return false;
    }
    OpenPath = resolved;
    return true;
}

bool TRegistry::ValueExists(const QString& name) const {
    const auto hive = LoadHive();
    const HiveKey* key = hive && OpenPath ? hive->FindKey(*OpenPath) : nullptr;
    return key && key->FindValue(name);
}

qint32 TRegistry::ReadInteger(const QString& name) const {
    const auto hive = LoadHive();
    const HiveKey* key = hive && OpenPath ? hive->FindKey(*OpenPath) : nullptr;
    const RegistryValue* value = key ? key->FindValue(name) : nullptr;
    // As the registry does: data that do not fit four bytes cannot be fetched
    // at all; data that fit but are not a REG_DWORD have the wrong type.
    if (!value || value->Data.size() > 4) RaiseGetDataFailed(name);
    if (value->Type != RegistryType::REG_DWORD) RaiseInvalidType(name);
    return qFromLittleEndian<qint32>(value->Data.constData());
}

bool TRegistry::ReadBool(const QString& name) const {
    return ReadInteger(name) != 0;
}

void TRegistry::WriteInteger(const QString& name, qint32 value) {
    PutData(name, RegistryType::REG_DWORD, LittleEndian(value));
}

void TRegistry::WriteBool(const QString& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteString(const QString& name, const QString& text) {
    if (!HiveText::Representable(text)) RaiseSetDataFailed(name);
    PutData(name, RegistryType::REG_SZ, text.toUtf8().append('\0'));
}

void TRegistry::WriteFloat(const QString& name, double value) {
    // Stores the double's eight-byte bit pattern as REG_BINARY; ReadInteger refuses such data as
    // larger than four bytes.
    PutData(name, RegistryType::REG_BINARY, LittleEndian(std::bit_cast<quint64>(value)));
}

void TRegistry::PutData(const QString& name, RegistryType type, const QByteArray& data) {
    if (!OpenPath || !HiveText::Representable(name)) RaiseSetDataFailed(name);
    const auto result = UpdateHive([&](Hive& hive) {
        // A key deleted since it was opened cannot take values any more.
        if (!hive.KeyExists(*OpenPath)) return false;
        hive.CreateKey(*OpenPath);
        hive.FindKey(*OpenPath)->SetValue(RegistryValue{name, type, data});
        return true;
    });
    // Declined (key deleted meanwhile), Unavailable and WriteFailed all raise.
    if (result != HiveFile::UpdateResult::Done) RaiseSetDataFailed(name);
}

bool TRegistry::KeyExists(const QString& path) const {
    const auto resolved = Resolve(path);
    const auto hive = LoadHive();
    // False also when the path cannot be resolved or the hive file is refused.
    return resolved && hive && hive->KeyExists(*resolved);
}

bool TRegistry::DeleteKey(const QString& path) {
    if (!KeyExists(path)) return false;
    const auto resolved = Resolve(path);
    // OpenPath is unchanged since KeyExists, so this resolves to the same components.
    const auto result = UpdateHive([&](Hive& hive) { return hive.DeleteKey(*resolved); });
    // A deletion that could not be written is an error, never a silent success:
    // the caller would tell the user that the settings are gone.
    if (result == HiveFile::UpdateResult::WriteFailed || result == HiveFile::UpdateResult::Unavailable)
        throw ERegistryException(QStringLiteral("Konnte Schlüssel '%1' nicht löschen").arg(path));
    // Declined, when the key vanished after the check, returns false without raising.
    return result == HiveFile::UpdateResult::Done;
}

}  // namespace platform
