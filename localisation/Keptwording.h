#pragma once

#include <QString>
#include <QStringList>

#include "filesystem/Keptfiles.h"

// Why a file stayed, in the user's language: "in use by firefox-esr (2314)".
// `holder` is the holding program's name where one is known; empty for
// KeptReason::None.
QString KeptReasonText(platform::KeptFile kept, const QString& holder, int language);

// What a clearing kept, one line per group of reasons in a fixed order, for a
// run that has no window to show it in: "3 files kept: in use by a running
// program". Empty when nothing was kept.
QStringList KeptSummaryLines(const KeptFiles& kept, int language);
