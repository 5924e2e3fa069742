#pragma once

#include <QString>

namespace platform {

// Writes the text and a line end to standard error at once, in UTF-8.
void WriteLineToStandardError(const QString& text);

// The same to standard output; false when it could not be written (a full
// disk, a closed pipe).
bool WriteToStandardOutput(const QString& text);

}  // namespace platform
