#pragma once

#include <QString>

// Texts of the program's own on Linux (the temporary directory it cannot use,
// the command line, names that screen readers speak, the line a fatal failure
// leaves), beside the text catalogue and looked up the same way: English
// (language 0) and German (language 1); the key itself for any other language
// or a key without an entry.
namespace ProgramTexts {

QString Lookup(const QString& key, int language);

// 1 where the user's locale asks for German messages, else 0; for what is
// said before any settings are read (the command line, a failure at start).
int SystemLanguage();

}  // namespace ProgramTexts
