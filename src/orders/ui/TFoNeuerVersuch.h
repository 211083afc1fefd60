#pragma once
// The new-order dialog "Neuen Versuch erstellen". It opens on a copy of the order on
// display, so a new test inherits operator, type, every parameter and the positions, and
// starts with an empty test number and history. OK closes it only with a test number that
// does not exist yet (in any letter case) and at least one occupied position.

#include "model/TVersuchskopfDaten.h"
#include "orders/OrderSettings.h"
#include "orders/ui/OrderForm.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;

namespace prx::store::ui {

class TFoNeuerVersuch : public QDialog {
    Q_OBJECT
public:
    // Reads the field set-up (section Eingaben) and the order settings.
    explicit TFoNeuerVersuch(QDate program_start = QDate::currentDate(), QWidget* parent = nullptr);
    TFoNeuerVersuch(const FieldSetups& setups, const OrderSettings& settings, QDate program_start,
                    QWidget* parent = nullptr);

    // Shows the dialog modally, filled from `header`. On true `header` holds the new order
    // (not yet stored).
    bool ExecuteNewOrder(model::TVersuchskopfDaten& header, const QStringList& existing_numbers);

    OrderForm* Form() const { return form_; }
    QLineEdit* TestNumberEdit() const { return test_number_; }
    QPushButton* OkButton() const { return ok_button_; }
    QPushButton* CancelButton() const { return cancel_button_; }

    // The close check: the stop box and false when the dialog must stay open.
    bool FormCloseQuery();

public slots:
    void accept() override;

private:
    void ApplyDialogRules();
    void OnEdited(OrderForm::EditSource source);

    OrderSettings settings_;
    QDate program_start_;
    OrderForm* form_ = nullptr;
    QLineEdit* test_number_ = nullptr;
    QPushButton* ok_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QStringList existing_numbers_;
};

} // namespace prx::store::ui
