#include "charts/ui/StationPlot.h"

namespace prx::charts::ui {

namespace {
// A Shift + drag shorter than this is taken for a slip of the hand.
constexpr int kMinimumDrag = 4;
} // namespace

StationPlot::StationPlot(const QString& name, QWidget* parent) : QCustomPlot(parent) {
    setObjectName(name);
    setLocale(QLocale(QLocale::German, QLocale::Germany));
    yAxis2->setVisible(true);
    yAxis2->setTickLabels(true);
    for (QCPAxis* axis : {xAxis, yAxis, yAxis2}) {
        axis->setNumberFormat(QStringLiteral("f"));
        axis->setNumberPrecision(0);
    }
    // Panning moves the value axes only; the cycle range changes by zooming.
    setInteractions(QCP::iRangeDrag);
    axisRect()->setRangeDrag(Qt::Vertical);
    axisRect()->setRangeDragAxes(QList<QCPAxis*>{}, QList<QCPAxis*>{yAxis, yAxis2});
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
    QCustomPlot::mousePressEvent(event);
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
