#include "localisation/Textentry.h"

#include <algorithm>

QString LookupText(std::span<const TextEntry> entries, const QString& key, int language) {
    if (language != 0 && language != 1) return key;
    // Keys are unique, so the first exact match is the only one.
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [&](const TextEntry& e) { return key == QLatin1String(e.Key); });
    if (entry == entries.end()) return key;
    return QString::fromUtf8(language == 0 ? entry->English : entry->German);
}
