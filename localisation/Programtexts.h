#pragma once

#include <QString>

// Texts of the program's own beyond the text catalogue, English (language 0)
// and German (language 1), looked up like the catalogue's.
namespace ProgramTexts {

// The text for `key` in `language`; the key itself when the language is
// neither 0 nor 1 or when no entry has exactly that key.
QString Lookup(const QString& key, int language);

}  // namespace ProgramTexts
