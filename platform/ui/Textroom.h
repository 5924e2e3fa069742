#pragma once

#include <QHash>
#include <QList>
#include <QRect>

class QWidget;

namespace platform {

// Room for the texts of a form laid out at fixed positions, whose sizes were
// made for a narrower font than ours: every label and button grows to the
// height its text needs (a wrapped label at its width), and what stands below
// it moves down as far as it must. The text wins over the design's pixel sizes.
class TextRoom {
public:
    // Remembers the design's positions of everything on the pages.
    explicit TextRoom(const QList<QWidget*>& pages);

    // Back to the design, then the room the current texts need; returns how
    // much taller the tallest page's content became (0 when all fits).
    int Make();

private:
    void Remember(QWidget* container);
    int Grow(QWidget* container);

    QList<QWidget*> Pages;
    QHash<QWidget*, QRect> Design;
};

}  // namespace platform
