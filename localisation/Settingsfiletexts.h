#pragma once

#include "platform/registry/Hiveproblem.h"

#include <QString>

// The program's own texts about a settings file it cannot use, English
// (language 0) and German (language 1); apart from the text catalogue, whose
// keys stay as they are.
namespace SettingsFileTexts {

// Names the file (`path` as shown to the user), the line that is wrong (0:
// the file as a whole) and what is wrong, in one line of text. English for
// a language other than 0 and 1.
QString Refusal(const QString& path, qsizetype line, platform::HiveProblem problem, int language);

}  // namespace SettingsFileTexts
