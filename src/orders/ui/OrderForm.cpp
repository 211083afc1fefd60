/*
 * Builds the widget shared by the parameter panel and the new-order dialog, and moves PanelValues
 * in and out of its controls. The constructor creates every numeric field before the boxes that
 * place them, so the Build functions can look up fields and captions by OrderField. SetValues
 * fills the controls and keeps the whole PanelValues in shown_. Values reads the controls back
 * over that copy, so values without a control pass through unchanged. Operator changes are
 * reported through Edited and FieldLeft. RuleInput and ApplyState carry the form's side of the
 * order rules: RuleInput gathers the values, limits and focus, and ApplyState shows the corrected
 * state.
 */
#include "orders/ui/OrderForm.h"

#include "orders/ui/PositionGrid.h"
#include "veklib/ui/DeviceTypePictures.h"
#include "veklib/ui/NumericEdit.h"
#include "veklib/ui/OptionalNumberEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace prx::store::ui {

namespace {

using model::kStringCount;

// Length of the text columns of an order row; a longer text would be cut when stored.
constexpr int kTextColumnLength = 40;

// Day.month.year; SetValues shows only the date part of the revision time.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Eighteen entries: "1" to "6", "11" to "16" and "21" to "26". Entry i stands for master_bt i + 1.
QStringList MasterDeviceItems() {
    QStringList items;
    for (int base : {0, 10, 20})
        for (int device = 1; device <= 6; ++device)
            items << QString::number(base + device);
    return items;
}

QLabel* CaptionFor(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    // The buddy ties the label to its control, so a shortcut in the caption moves the focus to the
    // control.
    label->setBuddy(buddy);
    return label;
}

void SetIndex(QComboBox* list, int index) {
    if (list == nullptr) return;
    // Any index outside the list, such as -1 for no choice, clears the selection. A null list,
    // such as the chip temperature list in the dialog, is ignored.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

FieldSetups BuiltInFieldSetups(OrderFormKind kind) {
    FieldSetups setups;
    // One setup per field, stored at the field's index so that fields_ and setups_ line up.
    for (const OrderFieldInfo& info : OrderFields())
        setups[static_cast<size_t>(FieldIndex(info.field))] = BuiltInSetup(info.field, kind);
    return setups;
}

FieldSetups ReadFieldSetups(OrderFormKind kind) {
    // The built-in setups are made first so that ReadNumericFieldSetup gets each field's built-in
    // setup to start from.
    FieldSetups setups = BuiltInFieldSetups(kind);
    for (NumericFieldSetup& setup : setups)
        setup = ReadNumericFieldSetup(setup);
    return setups;
}

OrderForm::OrderForm(OrderFormKind kind, const FieldSetups& setups, QWidget* parent)
    : QWidget(parent), kind_(kind), setups_(setups) {
    // Fields come first because the Build functions below fetch them and their captions through
    // Field and Caption.
    for (const OrderFieldInfo& info : OrderFields())
        fields_[static_cast<size_t>(FieldIndex(info.field))] = MakeField(info.field);

    // The two window kinds give the history memo different object names.
    const char* history_name = kind == OrderFormKind::Panel ? "EdKommentar" : "EDKommentar";
    history_ = new QPlainTextEdit(this);
    history_->setObjectName(QLatin1String(history_name));
    // Watched so that eventFilter can report a changed memo when the operator leaves it.
    history_->installEventFilter(this);

    // One menu serves all the grids; OnGridRightClicked records which grid it was opened on.
    grid_menu_ = new QMenu(this);
    grid_menu_->setObjectName(QStringLiteral("BTEditPopup"));
    const std::pair<const char*, GridCommand> commands[] = {
        {"Alle ein", GridCommand::AllOn},
        {"Alle aus", GridCommand::AllOff},
        {"1 Prüfling/KK", GridCommand::OnePerHeatSink},
        {"Alle wie erster", GridCommand::AllLikeFirst},
        {"Temp Default", GridCommand::DefaultChannels},
    };
    for (const auto& [text, command] : commands) {
        QAction* action = grid_menu_->addAction(QString::fromUtf8(text));
        // The lambda captures a plain copy of the command rather than the structured binding.
        const GridCommand c = command;
        connect(action, &QAction::triggered, this, [this, c] { RunGridCommand(c); });
    }

    auto* columns = new QHBoxLayout;
    auto* first = new QVBoxLayout;
    first->addWidget(BuildTestBox());
    first->addStretch();
    auto* second = new QVBoxLayout;
    second->addWidget(BuildStringBox());
    second->addWidget(BuildHeatingBox());
    second->addWidget(BuildGateBox());
    second->addStretch();
    auto* third = new QVBoxLayout;
    third->addWidget(BuildLimitsBox());
    third->addWidget(BuildFlowBox());
    third->addWidget(BuildLifetimeModelBox());
    third->addStretch();
    columns->addLayout(first);
    columns->addLayout(second);
    columns->addLayout(third);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(columns);
    // The grids get stretch factor 1, so they take any extra height below the three columns.
    layout->addWidget(BuildGridBox(), 1);

    // Starts shown_ from what the fresh controls hold, so Values called before any SetValues
    // returns the built-in state.
    shown_ = Values();
}

NumericEdit* OrderForm::MakeField(OrderField field) {
    auto* edit = new NumericEdit(setups_[static_cast<size_t>(FieldIndex(field))], this);
    const int index = FieldIndex(field);
    // index is the field's position in the field table, the number listeners receive with Edited
    // and FieldLeft.
    connect(edit, &NumericEdit::ValueEdited, this,
            [this, index] { emit Edited(EditSource::Field, index); });
    connect(edit, &NumericEdit::Left, this, [this, index] { emit FieldLeft(index); });
    // The three fields of a per-string value share the caption of their row.
    const QString caption = FieldCaption(field, kind_);
    // A field whose predecessor in the table has the same caption gets no label. A run of
    // per-string fields therefore makes one label, held by the first field of the run, which is
    // why BuildStringBox asks for the caption of string 1.
    const bool row_follower = index > 0 && FieldCaption(FieldAt(index - 1), kind_) == caption;
    if (!caption.isEmpty() && !row_follower)
        captions_[static_cast<size_t>(index)] = CaptionFor(caption, edit);
    return edit;
}

QComboBox* OrderForm::MakeList(const char* name, const QStringList& items, EditSource source) {
    auto* list = new QComboBox(this);
    list->setObjectName(QLatin1String(name));
    list->addItems(items);
    // activated fires only for a choice the user makes, so SetValues and ApplyState can set the
    // index without emitting Edited.
    connect(list, &QComboBox::activated, this, [this, source] { emit Edited(source, -1); });
    return list;
}

QCheckBox* OrderForm::MakeBox(const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(QLatin1String(name));
    // clicked is not emitted by setChecked, so only the operator's clicks count as edits.
    connect(box, &QCheckBox::clicked, this, [this] { emit Edited(EditSource::Other, -1); });
    return box;
}

QLineEdit* OrderForm::MakeText(const char* name, int max_length, bool read_only) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    // 0 leaves Qt's default length limit in place.
    if (max_length > 0) edit->setMaxLength(max_length);
    edit->setReadOnly(read_only);
    // Read-only boxes only show values and report nothing.
    if (!read_only) {
        // Qt reports the end of an edit only when the text changed.
        connect(edit, &QLineEdit::editingFinished, this,
                [this] { emit Edited(EditSource::Other, -1); });
    }
    return edit;
}

QWidget* OrderForm::BuildTestBox() {
    auto* box = new QGroupBox(QStringLiteral("Versuch"), this);
    auto* form = new QFormLayout(box);
    device_type_ = MakeText("EDTyp", kTextColumnLength, false);
    operator_ = MakeText("EdBediener", kTextColumnLength, false);
    revision_date_ = MakeText("Eddatum", 0, true);
    cycles_so_far_ = MakeText("EdAKtZyklusZahl", 0, true);
    record_count_ = MakeText("EdAnzahldatensaetze", 0, true);
    form->addRow(CaptionFor(QStringLiteral("Typ"), device_type_), device_type_);
    form->addRow(CaptionFor(QStringLiteral("erstellt durch"), operator_), operator_);
    form->addRow(CaptionFor(QStringLiteral("Änderungsstand"), revision_date_), revision_date_);
    form->addRow(CaptionFor(QStringLiteral("Zyklen bisher"), cycles_so_far_), cycles_so_far_);
    form->addRow(CaptionFor(QStringLiteral("Datensätze"), record_count_), record_count_);
    if (kind_ == OrderFormKind::Panel) {
        finished_ = new QCheckBox(QStringLiteral("abgeschlossen"), this);
        finished_->setObjectName(QStringLiteral("EdVersuchbeendet"));
        // Shown, never changed here: the bench finishes a test.
        finished_->setAttribute(Qt::WA_TransparentForMouseEvents);
        finished_->setFocusPolicy(Qt::NoFocus);
        form->addRow(QString(), finished_);
    }

    device_kind_ = MakeList(
        "EdBauteilart", {QStringLiteral("Diode"), QStringLiteral("IGBT"), QStringLiteral("Mosfet")},
        EditSource::DeviceKind);
    // The icons follow the device kind codes: kind 1 goes on item 0.
    for (int kind = 1; kind <= 3; ++kind)
        device_kind_->setItemIcon(kind - 1, QIcon(veklib::ui::DeviceTypePicture(kind)));
    // Built from the default mode names; SetModeNames replaces them with the configured ones.
    mode_ = MakeList("EdRegelung", ModeListEntries(OrderSettings().mode_names), EditSource::Mode);
    master_ = MakeList("EdMasterbauteil", MasterDeviceItems(), EditSource::Other);
    cooling_ =
        MakeList("EdKuehlsystem",
                 {QStringLiteral("aus"), QStringLiteral("immer "), QStringLiteral("antizyklisch")},
                 EditSource::Other);
    form->addRow(CaptionFor(QStringLiteral("Bauteilart"), device_kind_), device_kind_);
    form->addRow(CaptionFor(QStringLiteral("Regelung"), mode_), mode_);
    form->addRow(CaptionFor(QStringLiteral("Masterbauteil"), master_), master_);
    form->addRow(CaptionFor(QStringLiteral("Kühlung"), cooling_), cooling_);
    // Only the panel creates the chip temperature list; SetIndex and Values skip it where it is
    // null.
    if (kind_ == OrderFormKind::Panel) {
        chip_temperature_ =
            MakeList("EdChiptemp", {QStringLiteral("tVm"), QStringLiteral("tDiode"), QString()},
                     EditSource::Other);
        form->addRow(CaptionFor(QStringLiteral("Chiptemperatur"), chip_temperature_),
                     chip_temperature_);
    }
    form->addRow(Caption(OrderField::Gesamtzykluszahl), Field(OrderField::Gesamtzykluszahl));
    return box;
}

QWidget* OrderForm::BuildStringBox() {
    auto* box = new QGroupBox(QStringLiteral("Strang"), this);
    auto* grid = new QGridLayout(box);
    for (int s = 1; s <= kStringCount; ++s)
        grid->addWidget(new QLabel(QStringLiteral("Strang ") + QString::number(s)), 0, s,
                        Qt::AlignCenter);
    int row = 1;
    // Each function maps a string number to its field. This gives one grid row per quantity, with
    // the caption in column 0 and the strings in columns 1 to kStringCount.
    for (OrderField (*field_of)(int) :
         {&LastdauerField, &LastpauseField, &LaststromField, &KuehltempField}) {
        grid->addWidget(Caption(field_of(1)), row, 0);
        for (int s = 1; s <= kStringCount; ++s)
            grid->addWidget(Field(field_of(s)), row, s);
        ++row;
    }
    return box;
}

QWidget* OrderForm::BuildHeatingBox() {
    auto* box = new QGroupBox(QStringLiteral("Zuheizen"), this);
    auto* grid = new QGridLayout(box);
    heating_on_ = MakeBox("EDzuheizen", QStringLiteral("aktiv"));
    grid->addWidget(heating_on_, 0, 0);
    for (int s = 1; s <= kStringCount; ++s)
        grid->addWidget(new QLabel(QString::number(s)), 0, s, Qt::AlignCenter);
    grid->addWidget(Caption(ZuheizenField(1)), 1, 0);
    for (int s = 1; s <= kStringCount; ++s)
        grid->addWidget(Field(ZuheizenField(s)), 1, s);
    return box;
}

QWidget* OrderForm::BuildGateBox() {
    auto* box = new QGroupBox(QStringLiteral("Gate und Messung"), this);
    auto* form = new QFormLayout(box);
    for (OrderField f :
         {OrderField::GatespannungMaster, OrderField::GatespannungOff, OrderField::GatespannungMax,
          OrderField::GatespannungMin, OrderField::GatespannungStep, OrderField::EpsilonDtVM,
          OrderField::MesspunktMAnfang, OrderField::MesspunktLAnfang, OrderField::Messstrom})
        form->addRow(Caption(f), Field(f));
    return box;
}

QWidget* OrderForm::BuildLimitsBox() {
    auto* box = new QGroupBox(QStringLiteral("Versuchsunterbrechung bei"), this);
    auto* form = new QFormLayout(box);
    limits_active_ = MakeBox("EDuseGrenzen", QStringLiteral("aktiv"));
    form->addRow(QString(), limits_active_);
    for (OrderField f :
         {OrderField::OtDeltaI, OrderField::OtTc, OrderField::OtVfProz, OrderField::OtIGate,
          OrderField::OtVGate, OrderField::UtVGate, OrderField::OtRthProz})
        form->addRow(Caption(f), Field(f));
    delta_tvm_check_ = MakeBox("EdDeltatVM_Kontrolle", QStringLiteral("Delta tVM max"));
    // The check box stands in the caption column beside DeltatVMOt.
    form->addRow(delta_tvm_check_, Field(OrderField::DeltatVMOt));
    return box;
}

QWidget* OrderForm::BuildFlowBox() {
    auto* box = new QGroupBox(QStringLiteral("Durchflussüberwachung"), this);
    auto* grid = new QGridLayout(box);
    flow_check_ = MakeBox("EdDurchflusskontrolleaktiv", QStringLiteral("Durchfluss"));
    // The check box spans all four columns; the four flow fields sit below it as min/max pairs in
    // two rows.
    grid->addWidget(flow_check_, 0, 0, 1, 4);
    grid->addWidget(Caption(OrderField::DurchflussMin), 1, 0);
    grid->addWidget(Field(OrderField::DurchflussMin), 1, 1);
    grid->addWidget(Caption(OrderField::DurchflussMax), 1, 2);
    grid->addWidget(Field(OrderField::DurchflussMax), 1, 3);
    grid->addWidget(Caption(OrderField::DurchflussBtMin), 2, 0);
    grid->addWidget(Field(OrderField::DurchflussBtMin), 2, 1);
    grid->addWidget(Caption(OrderField::DurchflussBtMax), 2, 2);
    grid->addWidget(Field(OrderField::DurchflussBtMax), 2, 3);
    return box;
}

QWidget* OrderForm::BuildLifetimeModelBox() {
    auto* box = new QGroupBox(QStringLiteral("Lebensdauermodell CIPS 2008"), this);
    auto* form = new QFormLayout(box);
    // Each optional number reports its edits like any other control and gets a caption row of its
    // own.
    const auto make = [this, form](const char* name, const QString& caption, int decimals,
                                   const QString& unit) {
        auto* edit = new OptionalNumberEdit(QLatin1String(name), decimals, unit, this);
        connect(edit, &OptionalNumberEdit::ValueEdited, this,
                [this] { emit Edited(EditSource::Other, -1); });
        form->addRow(CaptionFor(caption, edit), edit);
        return edit;
    };
    wire_current_ =
        make("EdStromJeBonddraht", QStringLiteral("Strom je Bonddraht"), 1, QStringLiteral("A"));
    voltage_class_ =
        make("EdSpannungsklasse", QStringLiteral("Spannungsklasse"), 0, QStringLiteral("V"));
    wire_diameter_ = make("EdBonddrahtdurchmesser", QStringLiteral("Bonddrahtdurchmesser"), 0,
                          QStringLiteral("µm"));
    return box;
}

QWidget* OrderForm::BuildGridBox() {
    auto* box = new QGroupBox(QStringLiteral("Belegung"), this);
    auto* row = new QHBoxLayout(box);
    for (int s = 1; s <= kStringCount; ++s) {
        auto* grid = new PositionGrid(s, box);
        connect(grid, &PositionGrid::RightClicked, this, &OrderForm::OnGridRightClicked);
        connect(grid, &PositionGrid::Edited, this, [this] { emit Edited(EditSource::Other, -1); });
        // String s is kept at grids_[s - 1].
        grids_[static_cast<size_t>(s - 1)] = grid;
        row->addWidget(grid);
    }
    return box;
}

void OrderForm::SetModeNames(const std::array<QString, kModeCount>& names) {
    // clear drops the selection, so the index is saved first and restored on the new entries.
    const int index = mode_->currentIndex();
    mode_->clear();
    mode_->addItems(ModeListEntries(names));
    mode_->setCurrentIndex(index);
}

void OrderForm::SetValues(const PanelValues& values) {
    // The full copy keeps what no control shows, such as the test number, the finished flag, the
    // counters and the order's mode letter, so that Values can hand them back.
    shown_ = values;
    for (int i = 0; i < kOrderFieldCount; ++i)
        fields_[static_cast<size_t>(i)]->SetValue(values.numbers[static_cast<size_t>(i)]);
    // Kind codes count from 1 and list items from 0, so code 0 becomes -1, an empty selection.
    SetIndex(device_kind_, values.device_kind - 1);
    SetIndex(mode_, values.mode_index);
    // A mode the list does not offer (E, F) is shown by its letter.
    mode_->setPlaceholderText(values.mode_index < 0 ? QString(values.order_mode_letter)
                                                    : QString());
    SetIndex(cooling_, values.cooling_index);
    SetIndex(chip_temperature_, values.chip_temperature_index);
    SetIndex(master_, values.master_index);
    limits_active_->setChecked(values.limits_active);
    delta_tvm_check_->setChecked(values.delta_tvm_check);
    flow_check_->setChecked(values.flow_check);
    heating_on_->setChecked(values.heating_on);
    if (finished_ != nullptr) finished_->setChecked(values.finished);
    device_type_->setText(values.device_type);
    operator_->setText(values.operator_name);
    revision_date_->setText(values.revision_date.date().toString(kDateFormat));
    cycles_so_far_->setText(QString::number(values.cycles_so_far));
    record_count_->setText(QString::number(values.record_count));
    history_->setPlainText(values.history);
    // Marks the freshly loaded text as unchanged, so eventFilter reports only the operator's own
    // changes.
    history_->document()->setModified(false);
    wire_current_->SetValue(values.bond_wires.strom_je_draht);
    voltage_class_->SetValue(values.bond_wires.spannungsklasse);
    wire_diameter_->SetValue(values.bond_wires.drahtdurchmesser);
    ShowPositions(values);
    ClearGridEdits();
}

void OrderForm::ShowRecordProgress(const PanelValues& values, int position) {
    // Only the progress values are taken into shown_, so the operator's edits to other controls
    // survive a new record.
    shown_.finished = values.finished;
    shown_.cycles_so_far = values.cycles_so_far;
    shown_.record_count = values.record_count;
    if (finished_ != nullptr) finished_->setChecked(values.finished);
    cycles_so_far_->setText(QString::number(values.cycles_so_far));
    record_count_->setText(QString::number(values.record_count));
    // Once a cycle has run, the creator and the device kind can no longer be changed.
    SetCreatorLocked(values.cycles_so_far > 0);
    if (position < 1 || position > model::kPositionCount) return;
    // Positions are counted across the strings: with twelve positions per string, position 14 lies
    // in grid 2.
    PositionGrid* grid = Grid((position - 1) / model::kPositionsPerString + 1);
    const int row = position - grid->Offset();
    // A cell that GateCellInUse reports is not overwritten; the other cells show the voltage
    // recorded for the position.
    if (!grid->GateCellInUse(row)) grid->ShowGateVoltage(row, values.Row(position).gate_voltage);
}

void OrderForm::ClearGridEdits() {
    for (PositionGrid* grid : grids_)
        grid->ClearGateEdits();
}

void OrderForm::ShowPositions(const PanelValues& values) {
    for (PositionGrid* grid : grids_)
        grid->ShowRows(values);
}

PanelValues OrderForm::Values() const {
    PanelValues v = shown_;
    for (int i = 0; i < kOrderFieldCount; ++i)
        v.numbers[static_cast<size_t>(i)] = fields_[static_cast<size_t>(i)]->Value();
    // List item 0 is kind 1; no selection gives 0.
    v.device_kind = device_kind_->currentIndex() >= 0 ? device_kind_->currentIndex() + 1 : 0;
    // May be -1 when the order's mode is not in the list; PanelToOrder then keeps the record's
    // letter.
    v.mode_index = mode_->currentIndex();
    v.cooling_index = cooling_->currentIndex();
    if (chip_temperature_ != nullptr) v.chip_temperature_index = chip_temperature_->currentIndex();
    v.master_index = master_->currentIndex();
    v.limits_active = limits_active_->isChecked();
    v.delta_tvm_check = delta_tvm_check_->isChecked();
    v.flow_check = flow_check_->isChecked();
    v.heating_on = heating_on_->isChecked();
    v.device_type = device_type_->text();
    v.operator_name = operator_->text();
    // The history keeps the CR LF line ends its documentation lines are written with.
    v.history = history_->toPlainText();
    // Line ends are first made plain so that existing CR LF pairs are not doubled: "a\r\nb\nc"
    // becomes "a\r\nb\r\nc".
    v.history.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    v.history.replace(u'\n', QStringLiteral("\r\n"));
    // Each grid reads its rows into v.
    for (PositionGrid* grid : grids_)
        grid->ReadRows(v);
    v.bond_wires.strom_je_draht = wire_current_->Value();
    v.bond_wires.spannungsklasse = voltage_class_->Value();
    v.bond_wires.drahtdurchmesser = wire_diameter_->Value();
    return v;
}

PanelRuleInput OrderForm::RuleInput(const OrderSettings& settings) const {
    PanelRuleInput input;
    input.kind = kind_;
    input.values = Values();
    for (int i = 0; i < kOrderFieldCount; ++i) {
        const NumericEdit* field = fields_[static_cast<size_t>(i)];
        // The limits each field has now, which ApplyPanelRules can replace through
        // PanelState::ranges.
        input.ranges[static_cast<size_t>(i)] = {field->Minimum(), field->Maximum()};
    }
    input.focused = FocusedField();
    input.settings = settings;
    return input;
}

void OrderForm::ApplyState(const PanelState& state) {
    for (int i = 0; i < kOrderFieldCount; ++i) {
        const OrderField f = FieldAt(i);
        NumericEdit* field = fields_[static_cast<size_t>(i)];
        // A field keeps its limits unless the rules set new ones.
        if (const std::optional<FieldRange>& range = state.Range(f))
            field->SetRange(range->minimum, range->maximum);
        // An empty hint leaves the previous hint in place.
        if (!state.Hint(f).isEmpty()) field->SetHint(state.Hint(f));
        field->SetValue(state.values[f]);
        field->setEnabled(state.Enabled(f));
    }
    master_->setEnabled(state.master_enabled);
    mode_->setEnabled(state.mode_enabled);
    // The mode is set only when the rules' mode differs from the list's, so an unchanged choice is
    // left untouched.
    if (mode_->currentIndex() != state.values.mode_index) SetIndex(mode_, state.values.mode_index);
    for (PositionGrid* grid : grids_) {
        grid->SetGateColumnEditable(state.gate_column_editable);
        // Gate voltages are shown again in every grid because the rules' values may differ from
        // those shown.
        grid->ShowGateVoltages(state.values);
    }
}

void OrderForm::SetCreatorLocked(bool locked) {
    operator_->setReadOnly(locked);
    // The operator name stays readable but cannot be changed, while the kind list is closed
    // altogether.
    device_kind_->setEnabled(!locked);
}

std::optional<OrderField> OrderForm::FocusedField() const {
    const QWidget* focus = QApplication::focusWidget();
    for (int i = 0; i < kOrderFieldCount; ++i) {
        // Only focus on one of the numeric edits themselves counts; focus anywhere else gives no
        // field.
        if (fields_[static_cast<size_t>(i)] == focus) return FieldAt(i);
    }
    return std::nullopt;
}

void OrderForm::OnGridRightClicked(PositionGrid* grid, const QPoint& global_position) {
    // Remembers the grid so the menu's command acts on the grid that was clicked.
    menu_grid_ = grid;
    grid_menu_->popup(global_position);
}

void OrderForm::RunGridCommand(GridCommand command) {
    if (menu_grid_ == nullptr) return;
    // A fresh PanelValues receives only this grid's rows. The command changes the rows of the
    // grid's string, and these are then shown back in the same grid.
    PanelValues values;
    menu_grid_->ReadRows(values);
    ApplyGridCommand(command, menu_grid_->String(), values);
    menu_grid_->ShowRows(values);
    // The whole grid command counts as one edit of the form.
    emit Edited(EditSource::Other, -1);
}

bool OrderForm::eventFilter(QObject* watched, QEvent* event) {
    // The history memo counts as edited once the operator leaves it with changes.
    if (watched == history_ && event->type() == QEvent::FocusOut &&
        history_->document()->isModified()) {
        // Cleared first so that a later focus-out without new typing reports nothing.
        history_->document()->setModified(false);
        emit Edited(EditSource::Other, -1);
    }
    // Every event still goes on to the normal handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace prx::store::ui
