#pragma once

#include <QString>

// Texts of the program's own on Linux, beside the text catalogue and looked up
// the same way: English (language 0) and German (language 1); the key itself
// for any other language or a key without an entry.
namespace ProgramTexts {

QString Lookup(const QString& key, int language);

}  // namespace ProgramTexts
