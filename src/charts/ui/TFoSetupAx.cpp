/*
 * A non-modal axis dialog: the constructor builds every control once, and ShowAxisSetup later
 * fills them from StationCharts::AxisValues for one axis of one plot. Two pairs, a value range and
 * a height portion, each link number fields to a range slider, and each pair has a guard flag so
 * the field and the slider do not answer each other's changes. All other controls, like the pairs,
 * only restart the DelayedApply timer. When it signals ApplyDue, OnApplyDue reads every field,
 * hands the result to StationCharts::ApplyAxisValues, runs the caller's callback and emits
 * Applied.
 */
#include "charts/ui/TFoSetupAx.h"

#include "charts/ui/ColorPicker.h"
#include "charts/ui/RangeSlider.h"
#include "charts/ui/StationCharts.h"
#include "charts/ui/StationPlot.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace prx::charts::ui {

namespace {

// German locale, so the decimal separator is a comma. With keyboard tracking off, valueChanged
// comes on Enter, focus loss or the arrows, not on every keystroke, so a typed number does not
// restart the apply for each digit.
QDoubleSpinBox* MakeNumber(const QString& name) {
    auto* field = new QDoubleSpinBox;
    field->setObjectName(name);
    field->setLocale(QLocale(QLocale::German, QLocale::Germany));
    field->setDecimals(2);
    field->setGroupSeparatorShown(true);
    field->setKeyboardTracking(false);
    return field;
}

QSpinBox* MakePercent(const QString& name, int minimum, int maximum) {
    auto* field = new QSpinBox;
    field->setObjectName(name);
    field->setRange(minimum, maximum);
    field->setKeyboardTracking(false);
    return field;
}

} // namespace

// The title and customize hints leave the window without a close box; the "zurück" button only
// hides it.
TFoSetupAx::TFoSetupAx(StationCharts& charts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), charts_(charts) {
    setObjectName(QStringLiteral("TFoSetupAx"));
    setModal(false);
    BuildControls();
    // One size for every axis, wide enough for the numbers of a time axis: the dialog is
    // placed beside the click by its width before it is filled.
    minimum_->setRange(-1e10, 1e10);
    maximum_->setRange(-1e10, 1e10);
    adjustSize();
    setFixedSize(size());
}

void TFoSetupAx::BuildControls() {
    minimum_ = MakeNumber(QStringLiteral("EdNull"));
    maximum_ = MakeNumber(QStringLiteral("EdHigh"));
    increment_ = MakeNumber(QStringLiteral("EDInc"));
    // An increment of zero is allowed; no negative increment can be entered.
    increment_->setRange(0, 1e12);
    value_slider_ = new RangeSlider;
    value_slider_->setObjectName(QStringLiteral("EDSkalenwerte"));
    automatic_ = new QCheckBox(QStringLiteral("automatisch"));
    automatic_->setObjectName(QStringLiteral("Checkauto"));
    format_ = new QLineEdit;
    format_->setObjectName(QStringLiteral("EdForm"));
    title_ = new QLineEdit;
    title_->setObjectName(QStringLiteral("EdTitle"));
    colour_ = new ColorPicker;
    colour_->setObjectName(QStringLiteral("EDColor"));
    // The top of the portion is kept to 0–10 percent and the bottom to 90–100 percent of the chart
    // height.
    start_ = MakePercent(QStringLiteral("EDPosO"), 0, 10);
    end_ = MakePercent(QStringLiteral("EDPosU"), 90, 100);
    position_slider_ = new RangeSlider;
    position_slider_->setObjectName(QStringLiteral("EDSkalenPos"));
    position_slider_->SetRange(0, 100);
    change_timer_ = new DelayedApply(this);
    change_timer_->setObjectName(QStringLiteral("changeTimer"));

    auto* values = new QGroupBox(QStringLiteral("Skalenwert"));
    auto* value_grid = new QGridLayout(values);
    value_grid->addWidget(new QLabel(QStringLiteral("Oben")), 0, 0);
    value_grid->addWidget(maximum_, 0, 1);
    value_grid->addWidget(new QLabel(QStringLiteral("Unten")), 2, 0);
    value_grid->addWidget(minimum_, 2, 1);
    value_grid->addWidget(value_slider_, 0, 2, 3, 1);
    // The stretching middle row puts the lower field at the bottom, beside the lower end of the
    // slider that spans all three rows.
    value_grid->setRowStretch(1, 1);

    auto* positions = new QGroupBox(QStringLiteral("Skalenposition"));
    auto* position_grid = new QGridLayout(positions);
    position_grid->addWidget(new QLabel(QStringLiteral("Oben")), 0, 0);
    position_grid->addWidget(start_, 0, 1);
    position_grid->addWidget(new QLabel(QStringLiteral("Unten")), 2, 0);
    position_grid->addWidget(end_, 2, 1);
    position_grid->addWidget(position_slider_, 0, 2, 3, 1);
    position_grid->setRowStretch(1, 1);

    auto* form = new QGridLayout;
    int row = 0;
    auto add = [&](const QString& caption, QWidget* field) {
        form->addWidget(new QLabel(caption), row, 0);
        form->addWidget(field, row++, 1);
    };
    add(QStringLiteral("Ticks"), increment_);
    form->addWidget(automatic_, row++, 1);
    add(QStringLiteral("Format"), format_);
    add(QStringLiteral("Titel"), title_);
    add(QStringLiteral("Farbe"), colour_);

    auto* back = new QPushButton(QStringLiteral("   zurück"));
    back->setObjectName(QStringLiteral("BitBtn2"));
    // Hiding does not undo anything; OnApplyDue returns early while the dialog is hidden.
    connect(back, &QPushButton::clicked, this, &QWidget::hide);

    auto* sliders = new QHBoxLayout;
    sliders->addWidget(values);
    sliders->addWidget(positions);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sliders, 1);
    layout->addLayout(form);
    layout->addWidget(back);

    connect(value_slider_, &RangeSlider::HandlesChanged, this, &TFoSetupAx::OnValueSliderMoved);
    connect(minimum_, &QDoubleSpinBox::valueChanged, this, &TFoSetupAx::OnValueFieldChanged);
    connect(maximum_, &QDoubleSpinBox::valueChanged, this, &TFoSetupAx::OnValueFieldChanged);
    connect(position_slider_, &RangeSlider::HandlesChanged, this,
            &TFoSetupAx::OnPositionSliderMoved);
    connect(start_, &QSpinBox::valueChanged, this, &TFoSetupAx::OnPositionFieldChanged);
    connect(end_, &QSpinBox::valueChanged, this, &TFoSetupAx::OnPositionFieldChanged);
    // Controls without a partner only restart the delayed apply; a new change within the delay
    // pushes the apply back.
    auto restart = [this] { change_timer_->Restart(); };
    connect(automatic_, &QCheckBox::toggled, this, restart);
    connect(format_, &QLineEdit::textChanged, this, restart);
    connect(title_, &QLineEdit::textChanged, this, restart);
    connect(colour_, &ColorPicker::ColorChanged, this, restart);
    connect(increment_, &QDoubleSpinBox::valueChanged, this, restart);
    connect(change_timer_, &DelayedApply::ApplyDue, this, &TFoSetupAx::OnApplyDue);
}

StationPlot* TFoSetupAx::Plot() const {
    return plot_;
}

// ---- filling ----

void TFoSetupAx::ShowAxisSetup(std::function<void()> changed, StationPlot* plot, QCPAxis* axis,
                               int left, int top) {
    // A null plot or axis leaves the dialog as it was, still showing any earlier axis.
    if (plot == nullptr || axis == nullptr) return;
    change_timer_->Opened();
    // Both guards stay set while Fill runs, so the pair handlers ignore the values Fill writes.
    value_guard_ = true;
    position_guard_ = true;
    plot_ = plot;
    axis_ = axis;
    changed_ = std::move(changed);

    AxisSettings values = charts_.AxisValues(plot, axis);
    // An axis without an increment of its own shows, and keeps, the chart's.
    values.ticks = IncrementShown(values.ticks, charts_.KeepComputedIncrement(plot, axis));
    Fill(values);
    setWindowTitle(ShownAxisTitle(values.title));
    value_guard_ = false;
    position_guard_ = false;

    move(left, top);
    show();
    raise();
}

void TFoSetupAx::Fill(const AxisSettings& v) {
    const FieldLimits limits = ValueFieldLimits(v.low, v.high);
    minimum_->setRange(limits.minimum, limits.maximum);
    // The upper field's top limit is at least 1e12, even when ValueFieldLimits gives less.
    maximum_->setRange(limits.minimum, std::max(limits.maximum, 1e12));
    minimum_->setValue(v.low);
    maximum_->setValue(v.high);
    format_->setText(v.format);
    title_->setText(ShownAxisTitle(v.title));
    colour_->SetColor(v.color);
    start_->setValue(SliderValue(v.start));
    end_->setValue(SliderValue(v.end));
    // The sliders are set after their fields so they follow the values just filled in.
    ShowPositionSlider(PositionSliderFor(v.start, v.end));
    ShowValueSlider(ValueSliderFor(v.low, v.high));
    increment_->setValue(v.ticks);
    automatic_->setChecked(v.automatic);
}

void TFoSetupAx::ShowValueSlider(const SliderState& s) {
    value_slider_->SetRange(s.minimum, s.maximum);
    value_slider_->SetHandles(s.lower, s.upper);
    // The page step is a twentieth of the slider range, at least 1: a range of 0–100 gives 5, and
    // 0–10 gives 10/20 = 0 in integer division, so 1.
    value_slider_->SetPageStep(std::max(1, (s.maximum - s.minimum) / 20));
}

void TFoSetupAx::ShowPositionSlider(const SliderState& s) {
    position_slider_->SetRange(s.minimum, s.maximum);
    position_slider_->SetHandles(s.lower, s.upper);
}

// ---- the operator's edits ----

void TFoSetupAx::OnValueSliderMoved() {
    if (value_guard_) return;
    value_guard_ = true;
    // Moving the value slider is a manual range, so automatic scaling is switched off.
    automatic_->setChecked(false);
    // The guard is still set here, so these setValue calls do not re-enter OnValueFieldChanged.
    minimum_->setValue(value_slider_->Lower());
    maximum_->setValue(value_slider_->Upper());
    change_timer_->Restart();
    value_guard_ = false;
}

void TFoSetupAx::OnValueFieldChanged() {
    if (value_guard_) return;
    value_guard_ = true;
    automatic_->setChecked(false);
    const SliderState now{value_slider_->Minimum(), value_slider_->Maximum(),
                          value_slider_->Lower(), value_slider_->Upper()};
    // ValueSliderFollows works from the slider's present range and handles, so the slider can
    // follow the typed values.
    ShowValueSlider(ValueSliderFollows(now, minimum_->value(), maximum_->value()));
    change_timer_->Restart();
    value_guard_ = false;
}

void TFoSetupAx::OnPositionSliderMoved() {
    if (position_guard_) return;
    position_guard_ = true;
    const AxisPortion portion =
        PortionFromSlider(position_slider_->Lower(), position_slider_->Upper());
    end_->setValue(SliderValue(portion.end));
    start_->setValue(SliderValue(portion.start));
    change_timer_->Restart();
    position_guard_ = false;
}

void TFoSetupAx::OnPositionFieldChanged() {
    if (position_guard_) return;
    position_guard_ = true;
    ShowPositionSlider(PositionSliderFor(start_->value(), end_->value()));
    change_timer_->Restart();
    position_guard_ = false;
}

// ---- applying ----

void TFoSetupAx::OnApplyDue() {
    // A hidden dialog, a deleted plot (plot_ is a QPointer) or a missing axis applies nothing.
    if (!isVisible() || plot_ == nullptr || axis_ == nullptr) return;
    AxisSettings v;
    v.low = minimum_->value();
    v.high = maximum_->value();
    v.format = format_->text();
    // The title field shows the title through ShownAxisTitle; StripOneBracketPair is applied
    // before the title is stored.
    v.title = StripOneBracketPair(title_->text());
    v.ticks = increment_->value();
    v.automatic = automatic_->isChecked();
    v.start = start_->value();
    v.end = end_->value();
    v.color = colour_->Color();
    // The order is fixed: the axis is updated first, then the caller's callback, then the Applied
    // signal.
    charts_.ApplyAxisValues(plot_, axis_, v);
    if (changed_) changed_();
    emit Applied();
}

} // namespace prx::charts::ui
