#include "settings/Settingsfiles.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Hivefile.h"

std::vector<std::string> SettingsFiles() {
    const QString hive = HiveFile::Location();
    std::vector<std::string> files;
    for (const QString& file : {QFileInfo(hive).path(), hive, HiveFile::LockLocation(), hive + QStringLiteral(".tmp")})
        files.push_back(QFile::encodeName(file).toStdString());
    if (const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR"); runtime.startsWith('/'))
        files.push_back(runtime.toStdString());
    return files;
}
