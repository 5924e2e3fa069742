#pragma once

#include <QString>

#include <cstdint>

// What a list row tells about its file beyond its shortened text, one line
// each: the full path, the size where known (-1 where not) and why the file
// was kept where it was (`keptReason` empty otherwise). The row's
// accessible description.
QString FileDescription(const QString& path, std::int64_t size, const QString& keptReason, int language);

// The same lines as a tooltip: rich text, so that no path is taken for markup,
// and no line is wrapped.
QString FileToolTip(const QString& description);

// A size as people read it in `language`: "1.2 MB" in English, "1,2 MB" in
// German, counted in units of 1024 as the summary line counts megabytes.
QString ReadableSize(std::int64_t size, int language);
