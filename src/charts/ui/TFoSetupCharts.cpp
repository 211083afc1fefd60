/*
 * A settings dialog that ticks strings and devices, picks their colours, chooses the curves of
 * each trend chart and sets the wall, panel and margins of the chart areas. ShowChartSetup copies
 * the caller's settings, fills the controls, shows the dialog and runs a nested event loop until
 * the dialog is hidden. While it runs, each edit marks changed_ and queues one zero-delay preview,
 * which writes the controls straight into the caller's settings and calls the preview callback.
 * After "OK" the settings stay as edited; on any other close the kept copy is copied back. Hiding
 * the dialog, or destroying it, quits the nested loop.
 */
#include "charts/ui/TFoSetupCharts.h"

#include "charts/ChartSetupRules.h"
#include "charts/ui/ColorPicker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace prx::charts::ui {

namespace {

// Pads with zeros to two digits: 7 gives "07", and 123 stays "123".
QString Two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Each item can be checked and starts unchecked; there is no horizontal scroll bar.
QListWidget* MakeCheckList(const QString& name, const QStringList& items) {
    auto* list = new QListWidget;
    list->setObjectName(name);
    for (const QString& text : items) {
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

// The items run down in columns of `rows`, so 36 devices read 01-12, 13-24, 25-36.
void ArrangeInColumns(QListWidget* list, int rows) {
    list->setFlow(QListView::TopToBottom);
    list->setWrapping(true);
    list->setResizeMode(QListView::Adjust);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row is at least 16 pixels high, even when the list gives a smaller hint.
    const int row_height = std::max(16, list->sizeHintForRow(0));
    // For example, 12 rows of 18 pixels with a frame width of 1 give 12 × 18 + 2 + 4 = 222 pixels,
    // so exactly `rows` items fit in each column.
    list->setFixedHeight(rows * row_height + 2 * list->frameWidth() + 4);
}

// `row` must be within the list's item count, since the item is used without a check.
bool Ticked(const QListWidget* list, int row) {
    return list->item(row)->checkState() == Qt::Checked;
}

void SetTicked(QListWidget* list, int row, bool on) {
    list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

ColorPicker* MakePicker(const QString& name) {
    auto* picker = new ColorPicker;
    picker->setObjectName(name);
    return picker;
}

QSpinBox* MakeMargin(const QString& name) {
    auto* spin = new QSpinBox;
    spin->setObjectName(name);
    spin->setRange(0, 20);
    return spin;
}

} // namespace

TFoSetupCharts::TFoSetupCharts(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TFoSetupCharts"));
    setWindowTitle(QStringLiteral("Auswahl Grafiken und Prüflinge"));
    setModal(false);
    BuildControls();
}

TFoSetupCharts::~TFoSetupCharts() {
    // Quitting here lets the loop in a running ShowChartSetup return even when the dialog is
    // destroyed.
    if (loop_ != nullptr) loop_->quit();
}

void TFoSetupCharts::BuildControls() {
    auto* top = new QHBoxLayout;

    // Strings and devices.
    auto* choice = new QGroupBox(QStringLiteral("Stränge / Prüflinge"));
    auto* choice_layout = new QVBoxLayout(choice);
    strings_ = MakeCheckList(QStringLiteral("Strangauswahl"), {"S1", "S2", "S3"});
    // The three strings lie side by side in one row, so the list gets the height of a single row.
    strings_->setFlow(QListView::LeftToRight);
    strings_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strings_->setFixedHeight(std::max(16, strings_->sizeHintForRow(0)) +
                             2 * strings_->frameWidth() + 6);
    QStringList numbers;
    for (int p = 1; p <= model::kPositionCount; ++p)
        numbers << Two(p);
    devices_ = MakeCheckList(QStringLiteral("BTAuswahl"), numbers);
    // Devices run down in columns of kPositionsPerString, one column for each string.
    ArrangeInColumns(devices_, model::kPositionsPerString);
    all_ = new QCheckBox(QStringLiteral("Alle"));
    all_->setObjectName(QStringLiteral("BTAll"));
    choice_layout->addWidget(strings_);
    choice_layout->addWidget(all_);
    choice_layout->addWidget(devices_);
    choice_layout->addStretch(1);
    top->addWidget(choice);

    // Colours of strings, devices and the two plant curves.
    auto* colours = new QGroupBox(QStringLiteral("Farben"));
    auto* colour_grid = new QGridLayout(colours);
    for (int s = 1; s <= model::kStringCount; ++s) {
        ColorPicker* picker = MakePicker(QStringLiteral("EdCol_S%1").arg(s));
        string_colours_[model::StringIndex(s)] = picker;
        // String pickers fill row 0, each label in an even column and its picker in the next odd
        // one.
        colour_grid->addWidget(new QLabel(QStringLiteral("S%1").arg(s)), 0, 2 * (s - 1));
        colour_grid->addWidget(picker, 0, 2 * (s - 1) + 1);
    }
    for (int p = 1; p <= model::kPositionCount; ++p) {
        ColorPicker* picker = MakePicker(QStringLiteral("EdCol_") + Two(p));
        device_colours_[model::PositionIndex(p)] = picker;
        // If kPositionsPerString were 12, p = 13 would go to column 1 and row 2; row 0 is left for
        // the strings.
        const int column = (p - 1) / model::kPositionsPerString;
        const int row = 1 + (p - 1) % model::kPositionsPerString;
        colour_grid->addWidget(new QLabel(QString::number(p)), row, 2 * column);
        colour_grid->addWidget(picker, row, 2 * column + 1);
    }
    current_colour_ = MakePicker(QStringLiteral("EdCol_ISUm"));
    water_temp_colour_ = MakePicker(QStringLiteral("EdCol_Tempex"));
    // The current and external temperature pickers sit in the first row below the device rows.
    const int plant_row = 1 + model::kPositionsPerString;
    colour_grid->addWidget(new QLabel(QStringLiteral("Strom")), plant_row, 0);
    colour_grid->addWidget(current_colour_, plant_row, 1);
    colour_grid->addWidget(new QLabel(QStringLiteral("Temp extern")), plant_row, 2);
    colour_grid->addWidget(water_temp_colour_, plant_row, 3);
    top->addWidget(colours);

    // The chart lists.
    auto* charts = new QGroupBox(QStringLiteral("Grafiken"));
    auto* charts_layout = new QVBoxLayout(charts);
    for (int c = 1; c <= kTrendCharts; ++c) {
        QStringList texts;
        for (const ChartListItem& item : ChartListItems(c))
            texts << QString::fromUtf16(item.text);
        QListWidget* list = MakeCheckList(QStringLiteral("Chart%1").arg(c), texts);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Each list is made exactly high enough for all its items, with no scroll bar.
        list->setFixedHeight(int(texts.size()) * std::max(16, list->sizeHintForRow(0)) +
                             2 * list->frameWidth() + 2);
        chart_lists_[size_t(c - 1)] = list;
        charts_layout->addWidget(list);
        // Clearing the selection leaves only the check mark visible after a click.
        connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem*) {
            list->clearSelection();
            Changed();
        });
    }
    charts_layout->addStretch(1);
    top->addWidget(charts);

    // The chart areas.
    auto* areas = new QHBoxLayout;
    auto area_group = [&](const QString& title, ColorPicker* wall, ColorPicker* panel,
                          std::array<QSpinBox*, 4>* margins, const char* margin_prefix) {
        auto* box = new QGroupBox(title);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Chart")), 0, 0);
        grid->addWidget(wall, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Rahmen")), 1, 0);
        grid->addWidget(panel, 1, 1);
        // A null margins array (used for calibration) leaves out the margin row.
        if (margins != nullptr) {
            grid->addWidget(new QLabel(QStringLiteral("Ränder")), 2, 0);
            auto* row = new QHBoxLayout;
            const char* sides[] = {"Left", "Top", "Right", "Bottom"};
            for (size_t i = 0; i < 4; ++i) {
                (*margins)[i] = MakeMargin(QLatin1String(margin_prefix) + QLatin1String(sides[i]));
                row->addWidget((*margins)[i]);
            }
            grid->addLayout(row, 2, 1);
        }
        areas->addWidget(box);
    };
    pre_run_wall_ = MakePicker(QStringLiteral("EDCol_V"));
    pre_run_panel_ = MakePicker(QStringLiteral("EDCol_VB"));
    trend_wall_ = MakePicker(QStringLiteral("EDCol_W"));
    trend_panel_ = MakePicker(QStringLiteral("EDCol_WB"));
    calibration_wall_ = MakePicker(QStringLiteral("EDCol_E"));
    calibration_panel_ = MakePicker(QStringLiteral("EDCOL_EB"));
    area_group(QStringLiteral("Vorlauf"), pre_run_wall_, pre_run_panel_, &pre_run_margins_, "EDV");
    area_group(QStringLiteral("Werteverlauf"), trend_wall_, trend_panel_, &trend_margins_, "EDS");
    area_group(QStringLiteral("Eichkurven"), calibration_wall_, calibration_panel_, nullptr, "");

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("BitBtn2"));
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"));
    cancel->setObjectName(QStringLiteral("BitBtn1"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, [this] { CloseWith(Result::Ok); });
    connect(cancel, &QPushButton::clicked, this, [this] { CloseWith(Result::Cancel); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(areas);
    layout->addLayout(buttons);

    connect(strings_, &QListWidget::itemChanged, this, &TFoSetupCharts::OnStringItemChanged);
    connect(devices_, &QListWidget::itemChanged, this, &TFoSetupCharts::OnDeviceItemChanged);
    connect(all_, &QCheckBox::toggled, this, &TFoSetupCharts::OnAllToggled);
    // This runs only after the top layout was set on the dialog; only then are all pickers and
    // margin spins its children, so findChildren finds every one.
    for (ColorPicker* picker : findChildren<ColorPicker*>())
        connect(picker, &ColorPicker::ColorChanged, this, &TFoSetupCharts::Changed);
    for (QSpinBox* spin : findChildren<QSpinBox*>())
        connect(spin, &QSpinBox::valueChanged, this, &TFoSetupCharts::Changed);
}

// ---- values ↔ controls ----

void TFoSetupCharts::FillControls(const ChartSettings& v) {
    // The blockers keep Fill's ticks from running the string, device and "Alle" rules; colour
    // pickers are not blocked, and ShowChartSetup clears changed_ after filling.
    const QSignalBlocker b1(strings_), b2(devices_), b3(all_);
    const veklib::IniRect* rects[] = {&v.pre_run_margins, &v.trend_margins};
    const std::array<QSpinBox*, 4>* spins[] = {&pre_run_margins_, &trend_margins_};
    for (size_t r = 0; r < 2; ++r) {
        const int sides[] = {rects[r]->left, rects[r]->top, rects[r]->right, rects[r]->bottom};
        for (size_t i = 0; i < 4; ++i) {
            const QSignalBlocker quiet((*spins[r])[i]);
            (*spins[r])[i]->setValue(sides[i]);
        }
    }
    for (int c = 1; c <= kTrendCharts; ++c) {
        QListWidget* list = chart_lists_[size_t(c - 1)];
        const QSignalBlocker quiet(list);
        // ChartListTicks gives the ticks that the settings call for in chart c's list, item by
        // item.
        const std::vector<bool> ticks = ChartListTicks(v, c);
        for (size_t i = 0; i < ticks.size(); ++i)
            SetTicked(list, int(i), ticks[i]);
    }
    for (int p = 1; p <= model::kPositionCount; ++p)
        SetTicked(devices_, p - 1, v.show_device[model::PositionIndex(p)]);
    for (int s = 1; s <= model::kStringCount; ++s)
        SetTicked(strings_, s - 1, v.show_string[model::StringIndex(s)]);
    for (int p = 1; p <= model::kPositionCount; ++p)
        device_colours_[model::PositionIndex(p)]->SetColor(
            v.device_colors[model::PositionIndex(p)]);
    for (int s = 1; s <= model::kStringCount; ++s)
        string_colours_[model::StringIndex(s)]->SetColor(v.string_colors[model::StringIndex(s)]);
    current_colour_->SetColor(v.total_current_color);
    water_temp_colour_->SetColor(v.water_temperature_color);
    pre_run_wall_->SetColor(v.pre_run_wall);
    pre_run_panel_->SetColor(v.pre_run_panel);
    trend_wall_->SetColor(v.trend_wall);
    trend_panel_->SetColor(v.trend_panel);
    calibration_wall_->SetColor(v.calibration_wall);
    calibration_panel_->SetColor(v.calibration_panel);
}

void TFoSetupCharts::TakeControls(ChartSettings& v) {
    auto rect = [](const std::array<QSpinBox*, 4>& s) {
        // The spin order left, top, right, bottom matches the order of IniRect's fields used here.
        return veklib::IniRect{s[0]->value(), s[1]->value(), s[2]->value(), s[3]->value()};
    };
    v.pre_run_margins = rect(pre_run_margins_);
    v.trend_margins = rect(trend_margins_);
    for (int c = 1; c <= kTrendCharts; ++c) {
        QListWidget* list = chart_lists_[size_t(c - 1)];
        std::vector<bool> ticks(size_t(list->count()));
        for (int i = 0; i < list->count(); ++i)
            ticks[size_t(i)] = Ticked(list, i);
        // TakeChartListTicks may change ticks[0]; writing it back with signals blocked keeps the
        // list from starting another preview.
        TakeChartListTicks(ticks, c, v);
        // A chart without a curve left is unticked on screen as well.
        const QSignalBlocker quiet(list);
        SetTicked(list, 0, ticks[0]);
    }
    for (int p = 1; p <= model::kPositionCount; ++p)
        v.show_device[model::PositionIndex(p)] = Ticked(devices_, p - 1);
    for (int s = 1; s <= model::kStringCount; ++s)
        v.show_string[model::StringIndex(s)] = Ticked(strings_, s - 1);
    for (int p = 1; p <= model::kPositionCount; ++p)
        v.device_colors[model::PositionIndex(p)] =
            device_colours_[model::PositionIndex(p)]->Color();
    v.calibration_wall = calibration_wall_->Color();
    v.calibration_panel = calibration_panel_->Color();
    v.pre_run_wall = pre_run_wall_->Color();
    v.pre_run_panel = pre_run_panel_->Color();
    v.trend_wall = trend_wall_->Color();
    v.trend_panel = trend_panel_->Color();
    for (int s = 1; s <= model::kStringCount; ++s)
        v.string_colors[model::StringIndex(s)] = string_colours_[model::StringIndex(s)]->Color();
    v.total_current_color = current_colour_->Color();
    v.water_temperature_color = water_temp_colour_->Color();
}

// ---- the operator's edits ----

void TFoSetupCharts::OnStringItemChanged(QListWidgetItem* item) {
    // List rows start at 0 and string numbers at 1.
    const int string = strings_->row(item) + 1;
    model::PerPosition<bool> ticks{};
    for (int p = 1; p <= model::kPositionCount; ++p)
        ticks[model::PositionIndex(p)] = Ticked(devices_, p - 1);
    // StringTickChanged changes the device ticks from the string's new state; writing them back
    // blocked keeps OnDeviceItemChanged from running on each one.
    StringTickChanged(ticks, string, item->checkState() == Qt::Checked);
    {
        const QSignalBlocker quiet(devices_);
        for (int p = 1; p <= model::kPositionCount; ++p)
            SetTicked(devices_, p - 1, ticks[model::PositionIndex(p)]);
    }
    strings_->clearSelection();
    Changed();
}

void TFoSetupCharts::OnDeviceItemChanged(QListWidgetItem*) {
    model::PerPosition<bool> ticks{};
    for (int p = 1; p <= model::kPositionCount; ++p)
        ticks[model::PositionIndex(p)] = Ticked(devices_, p - 1);
    model::PerString<bool> strings{};
    for (int s = 1; s <= model::kStringCount; ++s)
        strings[model::StringIndex(s)] = Ticked(strings_, s - 1);
    // DeviceTickChanged works out the string ticks again from the device ticks; they are written
    // back blocked for the same reason.
    DeviceTickChanged(ticks, strings);
    {
        const QSignalBlocker quiet(strings_);
        for (int s = 1; s <= model::kStringCount; ++s)
            SetTicked(strings_, s - 1, strings[model::StringIndex(s)]);
    }
    devices_->clearSelection();
    Changed();
}

void TFoSetupCharts::OnAllToggled(bool on) {
    {
        // "Alle" sets every string and device directly, without the per-item rules, and then asks
        // for only one preview.
        const QSignalBlocker b1(strings_), b2(devices_);
        for (int s = 0; s < strings_->count(); ++s)
            SetTicked(strings_, s, on);
        for (int p = 0; p < devices_->count(); ++p)
            SetTicked(devices_, p, on);
    }
    Changed();
}

// Edits come in bursts ("Alle" ticks 39 items); the charts are redrawn once for each,
// as soon as the event loop is free again.
void TFoSetupCharts::Changed() {
    // changed_ is set even when no setup is running, and preview_queued_ makes a burst of edits
    // lead to just one queued RunPreview.
    changed_ = true;
    if (preview_queued_ || !Running()) return;
    preview_queued_ = true;
    QTimer::singleShot(0, this, &TFoSetupCharts::RunPreview);
}

void TFoSetupCharts::RunPreview() {
    preview_queued_ = false;
    // A preview that was queued before the dialog closed or stopped running does nothing.
    if (!changed_ || !Running() || !isVisible()) return;
    // The controls are written straight into the caller's settings; on Cancel, ShowChartSetup
    // copies the kept copy back afterwards.
    TakeControls(*values_);
    changed_ = false;
    if (preview_) preview_();
}

// ---- showing and closing ----

void TFoSetupCharts::ShowChartSetup(const std::function<void()>& preview, ChartSettings& values) {
    if (Running()) {
        // Asked again while open: the open dialog goes on.
        raise();
        activateWindow();
        return;
    }
    // The copy taken before any edit is what Cancel or a window-system close puts back.
    ChartSettings kept = values;
    values_ = &values;
    preview_ = preview;
    FillControls(values);
    changed_ = false;
    // Cancel is the default, so every close other than "OK" counts as cancelling.
    result_ = Result::Cancel;
    has_been_active_ = false;
    show();
    raise();
    activateWindow();

    QEventLoop loop;
    loop_ = &loop;
    // The loop runs only when showing succeeded; loop_ lets hideEvent and the destructor quit it.
    if (isVisible()) loop.exec();
    loop_ = nullptr;

    // An edit not yet handed back when "OK" came is kept too.
    if (result_ == Result::Ok && changed_) TakeControls(values);
    if (result_ != Result::Ok) CopySetupValues(kept, values);
    changed_ = false;
    // Clearing these makes a preview queued too late do nothing, since Running is then false.
    values_ = nullptr;
    preview_ = nullptr;
}

void TFoSetupCharts::CloseWith(Result result) {
    // Closing is ignored unless a setup is running and the dialog is shown; hide() then quits the
    // loop through hideEvent.
    if (!Running() || !isVisible()) return;
    result_ = result;
    hide();
}

// The default button and Escape go through CloseWith, so the result is set the same way as with
// the buttons.
void TFoSetupCharts::accept() {
    CloseWith(Result::Ok);
}

void TFoSetupCharts::reject() {
    CloseWith(Result::Cancel);
}

void TFoSetupCharts::closeEvent(QCloseEvent* event) {
    // Without a close box this comes only from the window system: taken as "Abbrechen".
    if (Running()) result_ = Result::Cancel;
    QDialog::closeEvent(event);
}

void TFoSetupCharts::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each opening starts with no list item selected.
    ClearSelections();
}

void TFoSetupCharts::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (loop_ != nullptr) loop_->quit();
}

bool TFoSetupCharts::event(QEvent* event) {
    // Records that the window has been active at least once during this setup.
    if (event->type() == QEvent::WindowActivate && Running()) has_been_active_ = true;
    return QDialog::event(event);
}

void TFoSetupCharts::ClearSelections() {
    strings_->clearSelection();
    devices_->clearSelection();
    for (QListWidget* list : chart_lists_)
        list->clearSelection();
}

} // namespace prx::charts::ui
