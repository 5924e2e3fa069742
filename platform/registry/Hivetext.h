#pragma once

#include "platform/registry/Hive.h"
#include "platform/registry/Hiveproblem.h"

#include <QByteArray>

#include <optional>

namespace platform {

// The hive as a person can read and edit it: the registry's own export format.
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Vellimor]
//   "AutoClear"=dword:00000001
//   "ConfirmedUser"="text with \\ and \" escaped"
//   "ConfirmedDate"=hex:00,00,00,00,00,00,f0,3f
//
// UTF-8, one empty line before each key, values in the order they were first
// written, "@" for a key's default value.
namespace HiveText {

// Where and why bytes are not a hive. Lines count from 1.
struct ReadError {
    qsizetype Line = 0;
    HiveProblem Problem = HiveProblem::NotUtf8;
};

// The hive in `bytes`, or nothing (and, when `error` is given, the first line
// that is wrong) when they are not this format. Besides what Write gives,
// what an editor or an export leaves is read: blank lines anywhere, comment
// lines starting with ";", blanks around a line, CR LF line ends, any final
// line end or none, one leading UTF-8 byte-order mark. Write does not give
// these back; the keys and values and their order it does.
std::optional<Hive> Read(const QByteArray& bytes, ReadError* error = nullptr);

QByteArray Write(const Hive& hive);

// Whether a key or value name, or a text, can be written in this format: it
// must not hold a line break or a zero character.
bool Representable(const QString& text);

}  // namespace HiveText

}  // namespace platform
