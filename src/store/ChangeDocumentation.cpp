/*
 * Turns the dialog's entries into an answer: the trimmed memo always, string and element only when
 * whole numbers, so " 4 " gives 4 while "4a" leaves the old value.
 */
#include "store/ChangeDocumentation.h"

namespace prx::store {

namespace {

void TakeWholeNumber(const QString& text, int& target) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok) target = value;
}

} // namespace

void ChangeDocumentation::Accept(const ChangeDocumentationFields& fields, int32_t order_key,
                                 ChangeDocumentationAnswer& answer) {
    answer.text = fields.memo.trimmed();
    // The key is remembered only when some text was documented.
    if (!answer.text.isEmpty()) last_documented_key_ = order_key;
    TakeWholeNumber(fields.string, answer.string);
    TakeWholeNumber(fields.element, answer.element);
}

} // namespace prx::store
