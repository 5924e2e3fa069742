#pragma once

#include "platform/registry/Hivefile.h"

#include <functional>

// Tells the user which settings file the store cannot use, where and why,
// the first time in a run that the store meets it.
namespace RefusalReport {

// Where the current interface language comes from (the main window's
// `Language`); English while none is set.
void SetLanguageSource(std::function<qint32()> source);

// Shows the message that names the file, its line and the problem, in the
// current language; nothing when this refusal (the same file, line and
// problem) was shown before in this run.
void Report(const platform::HiveFile::Refusal& refusal);

}  // namespace RefusalReport
