#pragma once

#include <QIcon>
#include <QPixmap>

// The 16 × 11 pictures on the language buttons, drawn by the program itself;
// `ratio` is the device pixel ratio they are drawn for.
QPixmap UnitedKingdomFlag(qreal ratio = 1.0);
QPixmap GermanyFlag(qreal ratio = 1.0);

// The same flags drawn for device pixel ratios 1 to 4, as the buttons take them.
QIcon UnitedKingdomFlagIcon();
QIcon GermanyFlagIcon();
