#pragma once
// The change documentation "Änderungsdokumentation": before parameters go to the bench the
// operator notes what was changed and on which string and element. For the same order the
// fields keep their last content, so a series of changes is documented quickly.

#include "orders/ChangeDocumentation.h"
#include "orders/OrderDialogs.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace prx::store::ui {

class TFoDoku : public QDialog {
    Q_OBJECT
public:
    explicit TFoDoku(QWidget* parent = nullptr);

    // Shows the dialog modally for order `order_key`; on true `answer` holds the trimmed
    // text and, where typed as whole numbers, string and element.
    bool AskChangeDocumentation(ChangeDocumentationAnswer& answer, int32_t order_key);

    QPlainTextEdit* MemoEdit() const { return memo_; }
    QLineEdit* StringEdit() const { return string_; }
    QLineEdit* ElementEdit() const { return element_; }
    QPushButton* OkButton() const { return ok_button_; }
    QPushButton* CancelButton() const { return cancel_button_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    ChangeDocumentation memory_;
    QPlainTextEdit* memo_ = nullptr;
    QLineEdit* string_ = nullptr;
    QLineEdit* element_ = nullptr;
    QPushButton* ok_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};

} // namespace prx::store::ui
