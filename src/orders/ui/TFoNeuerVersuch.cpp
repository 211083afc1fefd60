/*
 * Runs the new-order dialog: a test number field above an `OrderForm`, with the form's history
 * memo moved beside it. `ExecuteNewOrder` fills the form from a reset copy of the given header,
 * applies the dialog's panel rules and runs the dialog modally. On OK it writes the form's values
 * and the test number back into the header. OK and Enter go through `accept`, which closes only
 * when `FormCloseQuery` finds no refusal from `CheckNewOrder`. Edits of device kind or mode make
 * the rules run again, so the panel state follows the current choice.
 */
#include "orders/ui/TFoNeuerVersuch.h"

#include "orders/OrderRules.h"
#include "orders/PanelValues.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace prx::store::ui {

namespace {

constexpr int kTestNumberLength = 40; // VERSUCHSNR; a longer number would be cut when stored

} // namespace

// Reads the field set-ups for the dialog form and the order settings, then builds through the
// other constructor.
TFoNeuerVersuch::TFoNeuerVersuch(QDate program_start, QWidget* parent)
    : TFoNeuerVersuch(ReadFieldSetups(OrderFormKind::Dialog), ReadOrderSettings(), program_start,
                      parent) {}

TFoNeuerVersuch::TFoNeuerVersuch(const FieldSetups& setups, const OrderSettings& settings,
                                 QDate program_start, QWidget* parent)
    : QDialog(parent), settings_(settings), program_start_(program_start) {
    setObjectName(QStringLiteral("FoNeuerVersuch"));
    setWindowTitle(QStringLiteral("Neuen Versuch erstellen"));
    form_ = new OrderForm(OrderFormKind::Dialog, setups, this);

    test_number_ = new QLineEdit(this);
    test_number_->setObjectName(QStringLiteral("EdVersuchsnr"));
    test_number_->setMaxLength(kTestNumberLength);
    auto* head = new QFormLayout;
    auto* caption = new QLabel(QStringLiteral("Versuchsnr."), this);
    caption->setBuddy(test_number_);
    head->addRow(caption, test_number_);

    auto* history_box = new QVBoxLayout;
    QPlainTextEdit* memo = form_->HistoryMemo();
    auto* history_caption = new QLabel(QStringLiteral("Historie"), this);
    history_caption->setBuddy(memo);
    // Reparented to the dialog so the memo can be placed in the dialog's own layout beside the
    // form.
    memo->setParent(this);
    history_box->addWidget(history_caption);
    history_box->addWidget(memo);

    ok_button_ = new QPushButton(QStringLiteral("OK"), this);
    ok_button_->setObjectName(QStringLiteral("BtnOK"));
    // Enter in the test number field triggers OK, which still has to pass the close check.
    ok_button_->setDefault(true);
    cancel_button_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_button_->setObjectName(QStringLiteral("BtnAbbrechen"));
    connect(ok_button_, &QPushButton::clicked, this, &TFoNeuerVersuch::accept);
    connect(cancel_button_, &QPushButton::clicked, this, &TFoNeuerVersuch::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_button_);
    buttons->addWidget(ok_button_);

    auto* body = new QHBoxLayout;
    body->addWidget(form_, 1);
    body->addLayout(history_box);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(form_, &OrderForm::Edited, this,
            [this](OrderForm::EditSource source, int) { OnEdited(source); });
}

bool TFoNeuerVersuch::ExecuteNewOrder(model::TVersuchskopfDaten& header,
                                      const QStringList& existing_numbers) {
    // Kept for `FormCloseQuery`, which checks the typed number against these.
    existing_numbers_ = existing_numbers;
    form_->SetModeNames(settings_.mode_names);
    model::ResetOrderHeader(header, false, program_start_);
    PanelValues values = OrderToPanel(header);
    // The copy keeps the header's parameters and positions; history and the counts of cycles and
    // records start at zero for the new test.
    values.history.clear();
    values.cycles_so_far = 0;
    values.record_count = 0;
    form_->SetValues(values);
    test_number_->clear();
    ApplyDialogRules();
    test_number_->setFocus();
    if (exec() != QDialog::Accepted) return false;
    // The rules run once more before reading, so the values written to the header come from the
    // panel state the rules set for the final inputs.
    ApplyDialogRules();
    PanelValues result = form_->Values();
    result.test_number = test_number_->text();
    PanelToOrder(result, OrderFormKind::Dialog, header);
    return true;
}

bool TFoNeuerVersuch::FormCloseQuery() {
    const std::optional<QString> refusal =
        CheckNewOrder(test_number_->text(), form_->Values().AnyOccupied(), existing_numbers_);
    if (!refusal) return true;
    // The message's two lines are joined by a carriage return; the box breaks at "\n".
    QString text = *refusal;
    text.replace(u'\r', u'\n');
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kNewOrderCheckTitle), text,
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("StopBox"));
    box.exec();
    return false;
}

void TFoNeuerVersuch::accept() {
    // Both the OK button and Enter arrive here; a refusal leaves the dialog open with the
    // operator's entries.
    if (!FormCloseQuery()) return;
    QDialog::accept();
}

void TFoNeuerVersuch::ApplyDialogRules() {
    PanelRuleInput input = form_->RuleInput(settings_);
    input.kind = OrderFormKind::Dialog;
    form_->ApplyState(store::ApplyPanelRules(input));
}

void TFoNeuerVersuch::OnEdited(OrderForm::EditSource source) {
    if (source == OrderForm::EditSource::DeviceKind) {
        PanelValues values = form_->Values();
        // A change of device kind may force a mode; setting the list to it keeps the combo box in
        // line with the forced value before the rules run.
        ForceModeForDeviceKind(values);
        form_->ModeList()->setCurrentIndex(values.mode_index);
    }
    if (source == OrderForm::EditSource::DeviceKind || source == OrderForm::EditSource::Mode)
        ApplyDialogRules();
}

} // namespace prx::store::ui
