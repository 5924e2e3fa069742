#include "platform/ui/Textroom.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

QList<QWidget*> Parts(QWidget* container) {
    QList<QWidget*> parts = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    parts.removeIf([](const QWidget* part) { return part->isWindow(); });
    return parts;
}

// A plain panel that groups controls at fixed positions (not a control with
// inner parts of its own, such as a text box and its scroll bars).
bool IsPanel(const QWidget* part) {
    return part->metaObject() == &QWidget::staticMetaObject && part->layout() == nullptr;
}

// The height the text of a label or button needs, or 0 for anything else.
int NeededHeight(const QWidget* part) {
    if (const auto* label = qobject_cast<const QLabel*>(part)) {
        if (label->text().isEmpty()) return 0;
        return label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(part))
        return button->text().isEmpty() ? 0 : button->sizeHint().height();
    return 0;
}

int ContentBottom(const QList<QWidget*>& parts) {
    int bottom = 0;
    for (const QWidget* part : parts) bottom = std::max(bottom, part->geometry().bottom() + 1);
    return bottom;
}

}  // namespace

TextRoom::TextRoom(const QList<QWidget*>& pages) : Pages(pages) {
    for (QWidget* page : pages) Remember(page);
}

// The parts of the page and of its panels; the inner parts of a control (a
// text box's scroll bars) are its own to place.
void TextRoom::Remember(QWidget* container) {
    for (QWidget* part : Parts(container)) {
        Design.insert(part, part->geometry());
        if (IsPanel(part)) Remember(part);
    }
}

int TextRoom::Make() {
    for (auto design = Design.cbegin(); design != Design.cend(); ++design) design.key()->setGeometry(design.value());
    int grown = 0;
    for (QWidget* page : Pages) grown = std::max(grown, Grow(page));
    return grown;
}

// Top to bottom, so that a part that moved down is measured where it now
// stands. A part below moves only as far as it must so that the two overlap
// no more than the design had them overlap.
int TextRoom::Grow(QWidget* container) {
    QList<QWidget*> parts = Parts(container);
    parts.removeIf([this](QWidget* part) { return !Design.contains(part); });
    std::stable_sort(parts.begin(), parts.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    const int designBottom = ContentBottom(parts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QWidget* part = parts[i];
        const int more = IsPanel(part) ? Grow(part) : std::max(0, NeededHeight(part) - part->height());
        if (more > 0) part->resize(part->width(), part->height() + more);
        for (qsizetype j = i + 1; j < parts.size(); ++j) {
            QWidget* below = parts[j];
            if (below->y() <= part->y()) continue;  // beside it, not below
            const int designOverlap = std::max(0, Design[part].bottom() + 1 - Design[below].y());
            const int shift = part->geometry().bottom() + 1 - below->y() - designOverlap;
            if (shift > 0) below->move(below->x(), below->y() + shift);
        }
    }
    return std::max(0, ContentBottom(parts) - designBottom);
}

}  // namespace platform
