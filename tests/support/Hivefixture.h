#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/registry/Hive.h"

#include <optional>

// Hive texts built by the tests.

// The program's key line.
inline const QByteArray ProgramKeyLine = "[HKEY_CURRENT_USER\\Software\\Vellimor]\n";
// The hive the program writes when its key holds no value: its parent key first.
inline const QByteArray EmptyProgramKey = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\n" + ProgramKeyLine;
// That hive with these value lines ("\"Name\"=dword:00000001", several joined by
// line ends) and a final line end, as the program writes it.
QByteArray WithValue(const QByteArray& lines);
// A hive as a person writes it: the first line and the program's key alone,
// then `values` as they stand.
QByteArray HiveWith(const QByteArray& values);

// Readers of the program's key in a hive, parsed from its text
// (HiveText::Read) or loaded from the settings file (HiveFile::Load).

// The names of the key's values in the order they were first written; empty
// when there is no such key.
QStringList ValueNames(const std::optional<platform::Hive>& hive);
// A value's data; empty when there is none.
QByteArray ValueData(const std::optional<platform::Hive>& hive, const QString& name);
// A value of type dword; nothing when it is missing or of another type.
std::optional<qint32> HiveInteger(const std::optional<platform::Hive>& hive, const QString& name);
// The same in a hive's text, which must parse.
std::optional<qint32> HiveInteger(const QByteArray& hive, const QString& name);

// A settings location of one test's own: XDG_CONFIG_HOME points into a fresh
// temporary directory while the fixture lives, and back afterwards.
class HiveFixture {
public:
    HiveFixture();
    ~HiveFixture();
    HiveFixture(const HiveFixture&) = delete;
    HiveFixture& operator=(const HiveFixture&) = delete;

    QString Root() const { return Directory.path(); }
    QString ConfigHome() const { return Root() + QStringLiteral("/config"); }
    QString VellimorDirectory() const { return ConfigHome() + QStringLiteral("/vellimor"); }
    QString HivePath() const { return VellimorDirectory() + QStringLiteral("/user.reg"); }

    // Writes the hive file as a person would, making its directory first.
    void WriteHive(const QByteArray& bytes) const;
    // The hive file's bytes; empty when there is none.
    QByteArray HiveBytes() const;

private:
    QTemporaryDir Directory;
    QByteArray PreviousConfigHome;
    bool HadConfigHome;
};
