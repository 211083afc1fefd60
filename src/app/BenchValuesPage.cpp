/*
 * Builds the "Prüfstandwerte" page as three string panels side by side, each with a grid of
 * captioned value boxes and a device area holding its share of the group displays. The constructor
 * creates every group display first and stores it by position. Only then does it build the panels,
 * because BuildStringPanel takes its displays from `groups_`. ApplyLiveValues takes a display
 * struct whose texts and colours are already worked out, and copies it onto these widgets. It
 * reads no other state.
 */
#include "app/BenchValuesPage.h"

#include "app/StringDeviceArea.h"
#include "app/WidgetColours.h"
#include "veklib/ui/TGroupanzeige4b.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace prx::app {

namespace {

// The components carry their historic names, with "s2" in lower case for two of them.
const char* const kFlowNames[] = {"Vorlauf_S1", "Vorlauf_s2", "Vorlauf_S3"};
// Indexed by `string - 1`, so with three entries each string number from 1 to 3 picks its own
// name.
const char* const kReturnNames[] = {"Ruecklauf_S1", "Ruecklauf_s2", "Ruecklauf_S3"};

// A value box of fixed size: a new value repaints the box and never lays the page out anew.
QLabel* AddValue(QGridLayout* grid, int row, int column, const QString& caption,
                 const QString& name, const QString& unit) {
    auto* value = new QLabel;
    value->setObjectName(name);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setFrameShape(QFrame::Panel);
    value->setFrameShadow(QFrame::Sunken);
    const QFontMetrics metrics(value->font());
    // The width fits the widest expected text "-000,0" plus 12 pixels for the sunken frame and
    // padding. The height is the font height plus 6. For an advance of 40 pixels the box is 52
    // wide, and any later text is drawn inside that size.
    value->setFixedSize(metrics.horizontalAdvance(QStringLiteral("-000,0")) + 12,
                        metrics.height() + 6);
    // Caption, value and unit fill three neighbouring columns from `column` on. A pair at column 0
    // takes columns 0 to 2, and a pair at column 4 takes 4 to 6.
    grid->addWidget(new QLabel(caption), row, column);
    grid->addWidget(value, row, column + 1);
    grid->addWidget(new QLabel(unit), row, column + 2);
    return value;
}

} // namespace

BenchValuesPage::BenchValuesPage(QWidget* parent) : QWidget(parent) {
    // Positions are 1-based, and each display is stored at index `position - 1`, the index
    // GroupDisplay reads back.
    for (int position = 1; position <= link::kDevicePositions; ++position) {
        auto* display = new veklib::ui::TGroupanzeige4b;
        display->setObjectName(QStringLiteral("t%1").arg(position));
        // The caption is padded to two digits, so position 5 shows "T 05" while its object name
        // stays "t5".
        display->SetCaption(QStringLiteral("T %1").arg(position, 2, 10, QLatin1Char('0')));
        display->SetAktiv(false);
        groups_[static_cast<size_t>(position - 1)] = display;
    }
    // The three strings side by side, each a third of the page.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    // Every panel gets stretch factor 1, so the three share the width equally.
    for (int s = 1; s <= link::kStrings; ++s)
        layout->addWidget(BuildStringPanel(s), 1);
}

QFrame* BenchValuesPage::BuildStringPanel(int string) {
    // `string` is 1-based here as well; its widgets go to `strings_[string - 1]`.
    StringWidgets& w = strings_[static_cast<size_t>(string - 1)];
    w.panel = new QFrame;
    w.panel->setObjectName(QStringLiteral("Panel_Strang%1").arg(string));
    w.panel->setFrameShape(QFrame::StyledPanel);
    // This is only the starting colour; each ApplyLiveValues replaces it with the refresh's
    // `panel_colour`.
    SetBackground(*w.panel, bench::kButtonFace);
    auto* column = new QVBoxLayout(w.panel);
    column->setContentsMargins(2, 2, 2, 2);

    auto* title_row = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Strang %1").arg(string));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title_row->addWidget(title);
    title_row->addStretch(1);
    const QString index = QString::number(string);
    w.alarm = new QLabel;
    w.alarm->setObjectName(QStringLiteral("Alarm_S") + index);
    SetColours(*w.alarm, bench::kRed, bench::kWhite);
    // The alarm label stays hidden until a refresh sets `alarm_visible`.
    w.alarm->hide();
    title_row->addWidget(w.alarm);
    column->addLayout(title_row);

    auto* values = new QGridLayout;
    values->setHorizontalSpacing(4);
    const QString celsius = QStringLiteral("°C");
    w.flow_temperature = AddValue(values, 0, 0, QStringLiteral("Vorlauf"),
                                  QString::fromLatin1(kFlowNames[string - 1]), celsius);
    w.return_temperature = AddValue(values, 0, 4, QStringLiteral("Rücklauf"),
                                    QString::fromLatin1(kReturnNames[string - 1]), celsius);
    w.coolant_flow = AddValue(values, 1, 0, QStringLiteral("Durchfluss"),
                              QStringLiteral("Durchfluss_S") + index, QStringLiteral("l/min"));
    w.mode =
        AddValue(values, 1, 4, QStringLiteral("Betriebsart"), QStringLiteral("BA_S") + index, {});
    values->setColumnMinimumWidth(3, 8); // between the two pairs
    // The stretch in column 7, after the last unit, pushes both pairs to the left edge.
    values->setColumnStretch(7, 1);
    column->addLayout(values);

    // Each string takes a consecutive block of `groups_`. With twelve devices per string, string 2
    // takes indices 12 to 23, which are displays t13 to t24.
    StringDeviceArea::Displays displays{};
    for (int i = 0; i < kDevicesPerString; ++i)
        displays[static_cast<size_t>(i)] =
            groups_[static_cast<size_t>((string - 1) * kDevicesPerString + i)];
    auto* devices = new StringDeviceArea(displays);
    devices->setObjectName(QStringLiteral("ScrollStrang%1").arg(string));
    column->addWidget(devices, 1);
    return w.panel;
}

// The loops run over the sizes of `strings_` and `groups_`, so `values.strings` and
// `values.devices` must hold at least that many entries.
void BenchValuesPage::ApplyLiveValues(const bench::LiveValuesDisplay& values) {
    for (size_t s = 0; s < strings_.size(); ++s) {
        const bench::StringDisplay& d = values.strings[s];
        StringWidgets& w = strings_[s];
        SetBackground(*w.panel, d.panel_colour);
        w.flow_temperature->setText(d.flow_temperature);
        w.return_temperature->setText(d.return_temperature);
        w.coolant_flow->setText(d.coolant_flow);
        w.mode->setText(d.mode_text);
        w.alarm->setText(d.alarm_text);
        w.alarm->setVisible(d.alarm_visible);
    }
    // Each device's arguments are copied field by field into the library's own value struct, which
    // is then handed to its display.
    for (size_t p = 0; p < groups_.size(); ++p) {
        const bench::GroupDisplayArgs& a = values.devices[p];
        veklib::ui::GroupValues v;
        v.blinking = a.blinking;
        v.endurance = a.endurance;
        v.tmin_a = a.tmin_a;
        v.tmax_a = a.tmax_a;
        v.tmin_b = a.tmin_b;
        v.tmax_b = a.tmax_b;
        v.tmax_kk = a.tmax_kk;
        v.vf_start = a.vf_start;
        v.vf_end = a.vf_end;
        v.vm_start = a.vm_start;
        v.vm_end = a.vm_end;
        v.tvm_start = a.tvm_start;
        v.tvm_end = a.tvm_end;
        v.gate_current = a.gate_current;
        v.gate_voltage = a.gate_voltage;
        v.coolant_flow = a.coolant_flow;
        v.state_code = a.state_code;
        v.picture_index = a.picture_index;
        v.vm_mode = a.vm_mode;
        groups_[p]->setvalues(v);
    }
}

} // namespace prx::app
