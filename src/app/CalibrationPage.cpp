/*
 * Builds the "Kalibrierdaten" page: five numeric fields for the next run, the SINGLE box, the
 * start and import buttons, and an empty layout where the chart goes. Each field starts from the
 * last run's value, and ReadNumericFieldSetup may replace that setup with stored settings. Edits
 * to the start or end temperature call CheckTemperatures, which ties the SINGLE box to
 * kSingleLimit. Values reads the fields back into a run struct.
 */
#include "app/CalibrationPage.h"

#include "veklib/NumericFieldSetup.h"
#include "veklib/ui/NumericEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace prx::app {

namespace {

using store::ui::NumericEdit;

// The field as built, with the value of the last run as its initial value; the plant's
// `Eingaben` keys then decide.
NumericEdit* AddField(QGridLayout* grid, int row, const QString& caption, const char* name,
                      double minimum, double maximum, double initial, int decimals,
                      const QString& format) {
    // The built-in setup collects the range, decimals and format given here, and
    // ReadNumericFieldSetup turns it into the field's actual setup.
    const store::NumericFieldSetup built_in = store::BuiltInSetup(
        QString::fromLatin1(name), minimum, maximum, initial, decimals, format, false);
    auto* field = new NumericEdit(store::ReadNumericFieldSetup(built_in));
    field->setObjectName(QString::fromLatin1(name));
    grid->addWidget(new QLabel(caption), row, 0);
    grid->addWidget(field, row, 1);
    return field;
}

} // namespace

CalibrationPage::CalibrationPage(const link::CalibrationRunValues& initial, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    auto* run = new QGroupBox(QStringLiteral("Kalibrierung"));
    auto* grid = new QGridLayout(run);
    const QString celsius = QStringLiteral(",0 °C");
    // Start and end range from 10 to 200 with no decimals, and the step from 1 to 50.
    start_ =
        AddField(grid, 0, QStringLiteral("Start"), "EDEKStart", 10, 200, initial.start, 0, celsius);
    step_ = AddField(grid, 1, QStringLiteral("Step"), "EDEKInc", 1, 50, initial.step, 0, celsius);
    end_ = AddField(grid, 2, QStringLiteral("Ende"), "EDEKEnde", 10, 200, initial.end, 0, celsius);
    // Tau and cycle take one decimal and range from 10 to 200.
    tau_ = AddField(grid, 3, QStringLiteral("tau"), "Ed_Tau", 10, 200, initial.tau_s, 1,
                    QStringLiteral(",0.0 s"));
    cycle_ = AddField(grid, 4, QStringLiteral("Zyklus"), "ED_LoadtimeEichen", 10, 200,
                      initial.cycle_s, 1, QStringLiteral(",0.0 s"));

    single_ = new QCheckBox(QStringLiteral("SINGLE verwenden"));
    single_->setObjectName(QStringLiteral("checksingle"));
    single_->setToolTip(QStringLiteral("SINGLE-Geräte können bis max. 150 °C verwendet werden"));
    single_->setChecked(initial.single);
    grid->addWidget(single_, 5, 0, 1, 2);

    start_button_ = new QPushButton(QStringLiteral("Start &Kalibrierung     "));
    start_button_->setObjectName(QStringLiteral("BtnKalibrierung"));
    // The start button is created disabled.
    start_button_->setEnabled(false);
    grid->addWidget(start_button_, 6, 0, 1, 2);
    import_button_ = new QPushButton(QStringLiteral("Import Kalibrierdaten (CSV)"));
    import_button_->setObjectName(QStringLiteral("BtnImportEichkurve"));
    grid->addWidget(import_button_, 7, 0, 1, 2);
    // The stretch on the empty row 8 keeps the fields and buttons packed at the top of the group
    // box.
    grid->setRowStretch(8, 1);
    layout->addWidget(run);

    chart_area_ = new QVBoxLayout;
    // Stretch 1 gives the chart area all the width the run group does not need.
    layout->addLayout(chart_area_, 1);

    // Only start and end are watched, because only those two are compared with the limit.
    connect(start_, &NumericEdit::ValueEdited, this, &CalibrationPage::CheckTemperatures);
    connect(end_, &NumericEdit::ValueEdited, this, &CalibrationPage::CheckTemperatures);
    // This runs once at construction, so a last run that started or ended above the limit opens
    // with the box already unticked and locked.
    CheckTemperatures();
}

link::CalibrationRunValues CalibrationPage::Values() const {
    link::CalibrationRunValues v;
    v.start = start_->Value();
    v.step = step_->Value();
    v.end = end_->Value();
    v.tau_s = tau_->Value();
    v.cycle_s = cycle_->Value();
    v.single = single_->isChecked();
    return v;
}

// Only the box is updated, since sending may have unticked it; the numeric fields keep what the
// operator entered.
void CalibrationPage::ShowSent(const link::CalibrationRunValues& sent) {
    single_->setChecked(sent.single);
}

void CalibrationPage::CheckTemperatures() {
    // The comparison is strict. An end of 150 leaves SINGLE available, while 151 unticks and
    // disables it.
    const bool too_hot = start_->Value() > kSingleLimit || end_->Value() > kSingleLimit;
    if (too_hot) single_->setChecked(false);
    single_->setEnabled(!too_hot);
}

} // namespace prx::app
