#include "settings/Tregistrywrapper.h"

#include "platform/registry/Registry.h"
#include "platform/registry/Registryexception.h"
#include "platform/Showmessage.h"
#include "settings/Refusalreport.h"

#include <optional>

using platform::ERegistryException;
using platform::HKEY_CURRENT_USER;
using platform::ShowMessage;
using platform::TRegistry;

namespace {

// The numbered code that begins every message of the store.
QString Coded(int code, const QString& text) {
    return QStringLiteral("[ERW%1] ").arg(code, 3, 10, QChar(u'0')) + text;
}

const QString KeyUnavailable = QStringLiteral("Cannot get registry information!");

// Shows what the operation met: first, once in a run, a settings file that
// could not be used, then the operation's own coded message, if any.
void Report(const TRegistry& registry, const std::optional<QString>& failure = std::nullopt) {
    if (registry.HiveRefusal()) RefusalReport::Report(*registry.HiveRefusal());
    if (failure) ShowMessage(*failure);
}

// The steps every value operation shares: open (creating) the key, run
// `step`, and turn each failure into a message with `openCode` (key
// unavailable) or the next code (the accessor raised). `result` keeps
// whatever `step` had set before a failure.
template <typename Result, typename Step>
Result ValueOperation(const QString& keyPath, int openCode, Step step) {
    Result result{};
    TRegistry registry;
    std::optional<QString> failure;
    try {
        registry.SetRootKey(HKEY_CURRENT_USER);
        if (registry.OpenKey(keyPath, true)) {
            step(registry, result);
        } else {
            failure = Coded(openCode, KeyUnavailable);
        }
    } catch (const ERegistryException& exception) {
        failure = Coded(openCode + 1, exception.Message());
    }
    Report(registry, failure);
    return result;
}

}  // namespace

TRegistryWrapper::TRegistryWrapper(QObject* ownerForm) : OwnerForm(ownerForm) {}

TRegistryWrapper::~TRegistryWrapper() = default;

void TRegistryWrapper::SetKeyPath(const QString& keyPath) {
    KeyPath = keyPath;
}

bool TRegistryWrapper::ReadBool(const QString& name) {
    return ValueOperation<bool>(KeyPath, 1, [&](TRegistry& registry, bool& result) {
        if (registry.ValueExists(name)) result = registry.ReadBool(name);
    });
}

bool TRegistryWrapper::WriteBool(const QString& name, bool value) {
    return ValueOperation<bool>(KeyPath, 3, [&](TRegistry& registry, bool& result) {
        registry.WriteBool(name, value);
        result = true;
    });
}

bool TRegistryWrapper::WriteString(const QString& name, const QString& text) {
    return ValueOperation<bool>(KeyPath, 5, [&](TRegistry& registry, bool& result) {
        registry.WriteString(name, text);
        result = true;
    });
}

bool TRegistryWrapper::WriteFloat(const QString& name, double value) {
    return ValueOperation<bool>(KeyPath, 7, [&](TRegistry& registry, bool& result) {
        registry.WriteFloat(name, value);
        result = true;
    });
}

bool TRegistryWrapper::KeyExists(const QString& keyPath) {
    bool result = false;
    TRegistry registry;
    std::optional<QString> failure;
    try {
        registry.SetRootKey(HKEY_CURRENT_USER);
        result = registry.KeyExists(keyPath);
    } catch (const ERegistryException& exception) {
        failure = Coded(9, exception.Message());
    }
    Report(registry, failure);
    return result;
}

bool TRegistryWrapper::DeleteKey(const QString& keyPath) {
    bool result = false;
    TRegistry registry;
    std::optional<QString> failure;
    try {
        registry.SetRootKey(HKEY_CURRENT_USER);
        // Whether the deletion itself succeeded is not looked at: the key is
        // gone for the caller's purposes either way.
        if (registry.KeyExists(keyPath)) registry.DeleteKey(keyPath);
        result = true;
    } catch (const ERegistryException& exception) {
        failure = Coded(10, exception.Message());
    }
    Report(registry, failure);
    return result;
}

qint32 TRegistryWrapper::ReadInteger(const QString& name) {
    return ValueOperation<qint32>(KeyPath, 11, [&](TRegistry& registry, qint32& result) {
        if (registry.ValueExists(name)) result = registry.ReadInteger(name);
    });
}

bool TRegistryWrapper::WriteInteger(const QString& name, qint32 value) {
    return ValueOperation<bool>(KeyPath, 13, [&](TRegistry& registry, bool& result) {
        registry.WriteInteger(name, value);
        result = true;
    });
}
