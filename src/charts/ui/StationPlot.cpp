#include "charts/ui/StationPlot.h"

#include <algorithm>
#include <array>

namespace prx::charts::ui {

namespace {
// A Shift + drag shorter than this is taken for a slip of the hand.
constexpr int kMinimumDrag = 4;
} // namespace

StationPlot::StationPlot(const QString& name, QWidget* parent) : QCustomPlot(parent) {
    setObjectName(name);
    setLocale(QLocale(QLocale::German, QLocale::Germany));
    // The station's charts show no legend; an item per series in the hidden legend would
    // still be measured at every layout pass (over a hundred texts per chart).
    setAutoAddPlottableToLegend(false);
    // The frame keeps the bottom axis; each value axis moves into a part of its own, which
    // fills the frame exactly (no inset margin) until the axis is given a share.
    QCPAxisRect* frame = axisRect();
    frame->removeAxis(frame->axis(QCPAxis::atLeft));
    frame->removeAxis(frame->axis(QCPAxis::atRight));
    frame->insetLayout()->setMargins(QMargins());
    left_ = AddPart(QCPAxis::atLeft);
    right_ = AddPart(QCPAxis::atRight);
    // The library's shortcuts name the value axes too.
    yAxis = left_;
    yAxis2 = right_;
    // As a fresh chart shows them: the right axis without grid and zero line until set up.
    right_->grid()->setVisible(false);
    right_->grid()->setZeroLinePen(Qt::NoPen);
    for (QCPAxis* axis : {xAxis, left_, right_}) {
        axis->setNumberFormat(QStringLiteral("f"));
        axis->setNumberPrecision(0);
    }
    // Panning moves the value axes only; the cycle range changes by zooming.
    setInteractions(QCP::iRangeDrag);
    for (QCPAxisRect* rect : axisRects()) {
        rect->setRangeDrag(Qt::Vertical);
        rect->setRangeDragAxes(QList<QCPAxis*>{}, QList<QCPAxis*>{left_, right_});
    }
    connect(this, &QCustomPlot::beforeReplot, this, [this] {
        if (own_margins_) SetFrameMargins(LabelMargins());
    });
    setSelectionRectMode(QCP::srmNone);
    setNoAntialiasingOnDrag(true);
    setContextMenuPolicy(Qt::CustomContextMenu);

    connect(selectionRect(), &QCPSelectionRect::accepted, this, &StationPlot::OnSelectionAccepted);
    connect(this, &QCustomPlot::axisClick, this,
            [this](QCPAxis* axis, QCPAxis::SelectablePart, QMouseEvent* event) {
                if (event->modifiers() & Qt::ShiftModifier) return;
                emit AxisClicked(this, axis, event->globalPosition().toPoint());
            });
    connect(this, &QCustomPlot::mouseDoubleClick, this,
            [this](QMouseEvent*) { emit EditorRequested(this); });
    connect(this, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent*) { emit BecameCurrent(this); });
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit MenuRequested(this, mapToGlobal(pos)); });
}

void StationPlot::mousePressEvent(QMouseEvent* event) {
    // The selection rectangle would take every left press; it is armed only with Shift.
    const bool zoom = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier);
    setSelectionRectMode(zoom ? QCP::srmCustom : QCP::srmNone);
    press_x_ = int(event->position().x());
    // A plain drag pans the quantity under the mouse, not the one in another part.
    const QList<QCPAxis*> pan = AxesAt(event->position().y());
    for (QCPAxisRect* rect : axisRects())
        rect->setRangeDragAxes(QList<QCPAxis*>{}, pan);
    QCustomPlot::mousePressEvent(event);
}

QCPAxis* StationPlot::AddPart(QCPAxis::AxisType side) {
    auto* part = new QCPAxisRect(this, false);
    part->setLayer(QStringLiteral("background"));
    part->setMinimumSize(0, 0);
    part->setMinimumMargins(QMargins());
    part->setAutoMargins(QCP::msNone);
    part->setMargins(QMargins());
    axisRect()->insetLayout()->addElement(part, QRectF(0, 0, 1, 1));
    QCPAxis* axis = part->addAxis(side);
    axis->setLayer(QStringLiteral("axes"));
    axis->grid()->setLayer(QStringLiteral("grid"));
    return axis;
}

void StationPlot::SetAxisPart(QCPAxis* axis, double top, double bottom) {
    QCPLayoutInset* parts = axisRect()->insetLayout();
    for (int i = 0; i < parts->elementCount(); ++i)
        if (axis != nullptr && parts->elementAt(i) == axis->axisRect())
            parts->setInsetRect(i, QRectF(0, top, 1, bottom - top));
}

QList<QCPAxis*> StationPlot::AxesAt(double y) const {
    QList<QCPAxis*> under;
    for (QCPAxis* axis : {left_, right_}) {
        const QRect part = axis->axisRect()->rect();
        if (y >= part.top() && y <= part.bottom()) under.append(axis);
    }
    return under.isEmpty() ? QList<QCPAxis*>{left_, right_} : under;
}

QMargins StationPlot::LabelMargins() {
    setViewport(rect());
    QCPAxisRect* frame = axisRect();
    const std::array<QCPAxisRect*, 2> parts{left_->axisRect(), right_->axisRect()};
    frame->setAutoMargins(QCP::msAll);
    for (QCPAxisRect* part : parts)
        part->setAutoMargins(QCP::msAll);
    plotLayout()->update(QCPLayoutElement::upPreparation);
    plotLayout()->update(QCPLayoutElement::upMargins);
    QMargins need = frame->margins();
    for (QCPAxisRect* part : parts) {
        need.setLeft(std::max(need.left(), part->margins().left()));
        need.setRight(std::max(need.right(), part->margins().right()));
        // The part itself has no margins: its axes stand outside it, in the frame's.
        part->setAutoMargins(QCP::msNone);
        part->setMargins(QMargins());
    }
    return need;
}

void StationPlot::SetFrameMargins(const QMargins& margins) {
    QCPAxisRect* frame = axisRect();
    frame->setAutoMargins(QCP::msNone);
    frame->setMargins(margins);
    plotLayout()->update(QCPLayoutElement::upMargins);
    plotLayout()->update(QCPLayoutElement::upLayout);
}

void StationPlot::OnSelectionAccepted(const QRect&, QMouseEvent* event) {
    const int release_x = int(event->position().x());
    setSelectionRectMode(QCP::srmNone);
    if (std::abs(release_x - press_x_) < kMinimumDrag) return;
    if (release_x < press_x_)
        emit ZoomUndoRequested(this);
    else
        emit ZoomRequested(this, press_x_, release_x);
}

void StationPlot::SetTitleLine(const QString& text) {
    if (text.isEmpty()) {
        if (title_ != nullptr) {
            plotLayout()->remove(title_);
            plotLayout()->simplify();
            title_ = nullptr;
        }
        return;
    }
    if (title_ == nullptr) {
        plotLayout()->insertRow(0);
        title_ = new QCPTextElement(this, text, QFont(font().family(), 11, QFont::Bold));
        plotLayout()->addElement(0, 0, title_);
    } else {
        title_->setText(text);
    }
}

QString StationPlot::TitleLine() const {
    return title_ != nullptr ? title_->text() : QString();
}

void StationPlot::ShowBottomAxisText(bool on) {
    xAxis->setTickLabels(on);
    xAxis->setTicks(on);
    xAxis->setSubTicks(on);
    xAxis->setTickLengthIn(0);
    xAxis->setSubTickLengthIn(0);
    xAxis->setLabel(on ? bottom_title_ : QString());
    bottom_text_shown_ = on;
}

void StationPlot::SetBottomTitle(const QString& title) {
    bottom_title_ = title;
    if (bottom_text_shown_) xAxis->setLabel(title);
}

} // namespace prx::charts::ui
