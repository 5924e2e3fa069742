#pragma once

#include <QIcon>
#include <QPixmap>

// The configure button's 16 x 16 glyph, a white spanner on a blue square,
// drawn afresh for each device pixel ratio.
QIcon ConfigureIcon();

// The program's icon: the same picture, drawn at every size.
QIcon ProgramIcon();

// The mark of a file that a clearing kept: a small padlock, amber with a dark
// outline, so that it shows on light and dark lists alike.
QIcon KeptMarkIcon();
