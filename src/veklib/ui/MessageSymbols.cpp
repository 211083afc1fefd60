#include "veklib/ui/MessageSymbols.h"

#include <QPainter>

namespace prx::veklib::ui {

namespace {

constexpr double kRadius = 42.0;

// A white cross on a red disc: something went wrong.
void DrawError(QPainter& p, QPointF centre) {
    p.setPen(QPen(QColor(128, 0, 0), 2.0));
    p.setBrush(QColor(220, 0, 0));
    p.drawEllipse(centre, kRadius, kRadius);
    p.setPen(QPen(Qt::white, 10.0, Qt::SolidLine, Qt::RoundCap));
    const double arm = kRadius * 0.45;
    p.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    p.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
}

// A white "i" on a blue disc: a note for the operator. Drawn, not typed, so it looks the
// same whatever fonts the machine has.
void DrawInformation(QPainter& p, QPointF centre) {
    p.setPen(QPen(QColor(0, 0, 128), 2.0));
    p.setBrush(QColor(0, 80, 220));
    p.drawEllipse(centre, kRadius, kRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre + QPointF(0, -22), 6.0, 6.0);
    p.drawRoundedRect(QRectF(centre.x() - 5.5, centre.y() - 10, 11, 36), 3, 3);
}

} // namespace

QPixmap MessageSymbolPicture(MessageSymbol symbol) {
    QPixmap picture(kMessageSymbolSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kMessageSymbolSize.width() / 2.0, kMessageSymbolSize.height() / 2.0);
    if (symbol == MessageSymbol::Error)
        DrawError(painter, centre);
    else
        DrawInformation(painter, centre);
    return picture;
}

} // namespace prx::veklib::ui
