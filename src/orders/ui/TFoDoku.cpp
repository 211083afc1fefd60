/*
 * Builds the modal change-documentation dialog and hands its entries to the `ChangeDocumentation`
 * member, which turns them into the answer and remembers which order was last documented.
 * `AskChangeDocumentation` asks that member whether the fields start cleared or keep the last
 * entries, then runs the dialog. Only on OK does it pass memo, string and element on; on cancel
 * nothing is passed and the typed text stays in the fields.
 */
#include "orders/ui/TFoDoku.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace prx::store::ui {

TFoDoku::TFoDoku(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FoDoku"));
    setWindowTitle(QStringLiteral("Änderungsdokumentation"));

    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("EdDoku"));
    auto* memo_caption = new QLabel(QStringLiteral("Memo"), this);
    memo_caption->setBuddy(memo_);

    string_ = new QLineEdit(this);
    string_->setObjectName(QStringLiteral("EDStrang"));
    element_ = new QLineEdit(this);
    element_->setObjectName(QStringLiteral("EdElement"));
    auto* string_caption = new QLabel(QStringLiteral("Strang"), this);
    string_caption->setBuddy(string_);
    auto* element_caption = new QLabel(QStringLiteral("Element"), this);
    element_caption->setBuddy(element_);
    auto* concerns = new QHBoxLayout;
    concerns->addWidget(new QLabel(QStringLiteral("Betriftt "), this));
    concerns->addWidget(string_caption);
    concerns->addWidget(string_);
    concerns->addWidget(element_caption);
    concerns->addWidget(element_);

    ok_button_ = new QPushButton(QStringLiteral("OK"), this);
    ok_button_->setObjectName(QStringLiteral("BtnOK"));
    cancel_button_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_button_->setObjectName(QStringLiteral("BtnAbbrechen"));
    // Enter belongs to the memo (new lines); the operator confirms with the button.
    ok_button_->setAutoDefault(false);
    cancel_button_->setAutoDefault(false);
    connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_button_);
    buttons->addWidget(ok_button_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_caption);
    layout->addWidget(memo_, 1);
    layout->addLayout(concerns);
    layout->addLayout(buttons);
    resize(520, 320);
}

bool TFoDoku::AskChangeDocumentation(ChangeDocumentationAnswer& answer, int32_t order_key) {
    // The fields are cleared only when the memory says so for this order key; otherwise the
    // previous entries are shown again for editing.
    if (memory_.StartsEmpty(order_key)) {
        memo_->clear();
        string_->clear();
        element_->clear();
    }
    if (exec() != QDialog::Accepted) return false;
    // Only reached after OK; the memory trims the memo and leaves string or element in `answer` as
    // they were when their text is no whole number.
    memory_.Accept({memo_->toPlainText(), string_->text(), element_->text()}, order_key, answer);
    return true;
}

void TFoDoku::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Set after the base show, so typing goes straight into the memo each time the dialog opens.
    memo_->setFocus();
}

} // namespace prx::store::ui
