#include "veklib/ui/DeviceTypePictures.h"

#include <QPainter>
#include <QPainterPath>

namespace prx::veklib::ui {

namespace {

constexpr int kDiode = 1;
constexpr int kIgbt = 2;
constexpr int kMosfet = 3;

// Anode left, cathode right: the lead, the triangle pointing to the bar, the bar.
void DrawDiode(QPainter& p) {
    p.drawLine(QPointF(0.5, 8), QPointF(15.5, 8));
    QPainterPath triangle;
    triangle.moveTo(4.5, 3.5);
    triangle.lineTo(10.5, 8);
    triangle.lineTo(4.5, 12.5);
    triangle.closeSubpath();
    p.fillPath(triangle, p.pen().color());
    p.drawLine(QPointF(11, 3), QPointF(11, 13));
}

// Gate lead and plate, the channel bar, collector up, emitter down with its arrow.
void DrawIgbt(QPainter& p) {
    p.drawLine(QPointF(0.5, 10), QPointF(4, 10));
    p.drawLine(QPointF(4, 4), QPointF(4, 12));
    p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
    p.drawLine(QPointF(6.5, 5.5), QPointF(12.5, 1.5));
    p.drawLine(QPointF(6.5, 10.5), QPointF(12.5, 14.5));
    QPainterPath arrow;
    arrow.moveTo(13, 15);
    arrow.lineTo(9, 14.5);
    arrow.lineTo(11.5, 11.5);
    arrow.closeSubpath();
    p.fillPath(arrow, p.pen().color());
}

// Gate lead and plate, the broken channel of three segments, drain and source, the
// arrow into the channel.
void DrawMosfet(QPainter& p) {
    p.drawLine(QPointF(0.5, 12), QPointF(4, 12));
    p.drawLine(QPointF(4, 3.5), QPointF(4, 12.5));
    p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 5.5));
    p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 9.5));
    p.drawLine(QPointF(6.5, 10.5), QPointF(6.5, 13.5));
    p.drawLine(QPointF(6.5, 4), QPointF(12.5, 4));
    p.drawLine(QPointF(12.5, 4), QPointF(12.5, 0.5));
    p.drawLine(QPointF(6.5, 12), QPointF(12.5, 12));
    p.drawLine(QPointF(12.5, 12), QPointF(12.5, 15.5));
    p.drawLine(QPointF(6.5, 8), QPointF(12.5, 8));
    p.drawLine(QPointF(12.5, 8), QPointF(12.5, 12));
    QPainterPath arrow;
    arrow.moveTo(7, 8);
    arrow.lineTo(10, 6);
    arrow.lineTo(10, 10);
    arrow.closeSubpath();
    p.fillPath(arrow, p.pen().color());
}

} // namespace

QPixmap DeviceTypePicture(int picture_index) {
    if (picture_index < kDiode || picture_index > kMosfet) return QPixmap();
    QPixmap picture(kDeviceTypePictureSize, kDeviceTypePictureSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 128), 1.2));
    switch (picture_index) {
    case kDiode:
        DrawDiode(painter);
        break;
    case kIgbt:
        DrawIgbt(painter);
        break;
    default:
        DrawMosfet(painter);
        break;
    }
    return picture;
}

} // namespace prx::veklib::ui
