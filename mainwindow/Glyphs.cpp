#include "mainwindow/Glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

// Drawn on a 16 x 16 grid and scaled, so every size shows the same spanner.
QPixmap DrawSpanner(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x5f, 0xbf));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);  // the corners stay transparent

    painter.setBrush(Qt::white);
    painter.translate(8, 8);
    painter.rotate(-45);
    painter.drawRoundedRect(QRectF(-1.2, -1.0, 2.4, 7.0), 1.0, 1.0);  // handle
    QPainterPath head;
    head.addEllipse(QPointF(0, -3.2), 3.2, 3.2);
    QPainterPath jaw;
    jaw.addRect(QRectF(-1.1, -7.0, 2.2, 3.6));  // the open mouth of the spanner
    painter.drawPath(head.subtracted(jaw));
    return pixmap;
}

// Drawn on a 16 x 16 grid like the spanner.
void DrawPadlock(QPainter& painter) {
    const QColor outline(0x4a, 0x2c, 0x00);
    const QColor amber(0xf2, 0xa9, 0x1e);
    QPainterPath shackle;
    shackle.moveTo(4.5, 8);
    shackle.lineTo(4.5, 5);
    shackle.arcTo(QRectF(4.5, 1.5, 7, 7), 180, -180);
    shackle.lineTo(11.5, 8);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(outline, 3.2, Qt::SolidLine, Qt::FlatCap));  // its dark edge
    painter.drawPath(shackle);
    painter.setPen(QPen(amber, 1.6, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(shackle);

    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(amber);
    painter.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);  // body
    painter.setPen(Qt::NoPen);
    painter.setBrush(outline);
    painter.drawEllipse(QPointF(8, 10.6), 1.4, 1.4);  // keyhole
    painter.drawRect(QRectF(7.4, 11, 1.2, 2.8));
}

// Paints a 16 x 16 drawing into whatever size is asked for, so that it is
// sharp at every size and device pixel ratio, not only at a few drawn ahead.
class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(void (*draw)(QPainter&)) : Draw(draw) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 16.0, rect.height() / 16.0);
        Draw(*painter);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new PaintedIconEngine(Draw); }

private:
    void (*Draw)(QPainter&);
};

}  // namespace

QIcon KeptMarkIcon() {
    return QIcon(new PaintedIconEngine(DrawPadlock));
}

QIcon ConfigureIcon() {
    // One drawing per device pixel ratio from 1 to 4, so that no screen shows it stretched.
    QIcon icon;
    for (int size : {16, 24, 32, 40, 48, 64}) icon.addPixmap(DrawSpanner(size));
    return icon;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 96, 128, 256, 512}) icon.addPixmap(DrawSpanner(size));
    return icon;
}
