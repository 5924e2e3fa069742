#include "platform/ui/Lineheight.h"

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextLayout>

#include <cmath>

namespace platform {

namespace {

// Letters with marks above and below, an underscore, and a few of the scripts
// that the common fonts leave to a fallback font. Only scripts that Qt lays out
// without a font's shaping tables: for the others it warns where no font has them.
const char16_t* const Sample = u"Ågjpqy_ÄÖÜß Ŷ ţ ДЙ ΏΫ אבג ไทย 日本語 ᐃᓄᒃᑎᑐᑦ 𝔸𝕫";

}  // namespace

int LineHeightForEveryScript(const QFont& font) {
    static QHash<QString, int> known;  // laying the sample out takes a while; the window's thread only
    if (const auto found = known.constFind(font.key()); found != known.cend()) return *found;
    QTextLayout layout(QString::fromUtf16(Sample), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // The line's height is the largest ascent plus the largest descent among the fonts it uses.
    const int height = static_cast<int>(std::ceil(line.ascent() + line.descent()));
    known.insert(font.key(), height);
    return height;
}

}  // namespace platform
