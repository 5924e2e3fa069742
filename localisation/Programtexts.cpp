#include "localisation/Programtexts.h"

#include <array>

namespace {

struct Entry {
    const char* key;
    const char* english;
    const char* german;  // UTF-8
};

constexpr std::array<Entry, 1> kEntries{{
    {"msgUndecided",
     "Some files and directories were kept: neither a file lease nor /proc can tell here whether they are in use.",
     "Einige Dateien und Verzeichnisse wurden behalten: Weder eine Datei-Lease noch /proc kann hier feststellen, ob sie in Verwendung sind."},
}};

}  // namespace

namespace ProgramTexts {

QString Lookup(const QString& key, int language) {
    if (language != 0 && language != 1) return key;
    for (const Entry& entry : kEntries) {
        if (key == QLatin1String(entry.key))
            return QString::fromUtf8(language == 0 ? entry.english : entry.german);
    }
    return key;
}

}  // namespace ProgramTexts
