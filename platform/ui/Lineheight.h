#pragma once

class QFont;

namespace platform {

// The height of a line of text in `font` that is enough for any script: a
// character the font lacks is drawn in a fallback font, whose ascent and
// descent may be larger (underscores and descenders below, marks above).
int LineHeightForEveryScript(const QFont& font);

}  // namespace platform
