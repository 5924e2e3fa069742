/*
 * Writes text as UTF-8 to the standard streams and flushes at once.
 */
#include "platform/Standarderror.h"

#include <cstdio>

namespace platform {

void WriteLineToStandardError(const QString& text) {
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, line.size(), stderr);
    std::fflush(stderr);
}

bool WriteToStandardOutput(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const bool written = std::fwrite(bytes.constData(), 1, bytes.size(), stdout) == std::size_t(bytes.size());
    // A closed pipe or a full disk may show only at the flush, so the flush's result counts too.
    return std::fflush(stdout) == 0 && written && !std::ferror(stdout);
}

}  // namespace platform
