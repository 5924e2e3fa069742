#include "localisation/Programtexts.h"

#include <algorithm>
#include <array>

namespace {

struct Entry {
    const char* key;
    const char* english;
    const char* german;  // UTF-8
};

// %1 stands for the directory, %2 for the system's reason.
constexpr std::array kEntries{
    Entry{"TempDirectoryRefused",
          "The temporary directory \"%1\" is the root directory, your home directory or one of its ancestors; "
          "Vellimor will not list or clear it.",
          "Das temporäre Verzeichnis „%1“ ist das Wurzelverzeichnis, Ihr Home-Verzeichnis oder eines seiner "
          "übergeordneten Verzeichnisse; Vellimor listet und leert es nicht."},
    Entry{"TempDirectoryUnusable",
          "The temporary directory \"%1\" cannot be opened (%2); nothing was listed or deleted.",
          "Das temporäre Verzeichnis „%1“ kann nicht geöffnet werden (%2); es wurde nichts aufgelistet oder "
          "gelöscht."},
};

}  // namespace

namespace ProgramTexts {

QString Lookup(const QString& key, int language) {
    const auto entry = std::find_if(kEntries.begin(), kEntries.end(),
                                    [&](const Entry& e) { return key == QLatin1String(e.key); });
    if (entry == kEntries.end() || (language != 0 && language != 1))
        return key;
    return QString::fromUtf8(language == 0 ? entry->english : entry->german);
}

}  // namespace ProgramTexts
