/*
 * Collects the settings directory, the hive, its lock, the hive's temporary file and, when
 * $XDG_RUNTIME_DIR is absolute, the runtime directory, each copied byte for byte into a
 * std::string.
 */
#include "settings/Settingsfiles.h"

#include <QByteArray>

#include "platform/registry/Hivefile.h"

namespace HiveFile = platform::HiveFile;

// Paths as bytes: a settings directory's name need not be UTF-8.
std::vector<std::string> SettingsFiles() {
    const QByteArray hive = HiveFile::Location();
    const QByteArray directory = hive.left(hive.lastIndexOf('/'));
    std::vector<std::string> files;
    // hive + ".tmp" is the temporary file that lies beside the hive.
    for (const QByteArray& file : {directory, hive, HiveFile::LockLocation(), hive + ".tmp"})
        files.push_back(file.toStdString());
    // An unset variable gives an empty array, which fails startsWith like a relative path.
    if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); runtime.startsWith('/'))
        files.push_back(runtime.toStdString());
    return files;
}
