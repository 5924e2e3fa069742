#pragma once

#include <QString>

#include <span>

// One text in English and German, found by its key.
struct TextEntry {
    const char* Key;
    const char* English;
    const char* German;  // UTF-8
};

// The text for `key` in `language` (0 English, 1 German) from `entries`; the
// key itself for any other language or when no entry has exactly that key.
QString LookupText(std::span<const TextEntry> entries, const QString& key, int language);
