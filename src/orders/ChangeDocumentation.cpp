/*
 * Holds the change-documentation dialog's memory of the last documented order, and trims the order
 * history to the byte size of its column.
 */
#include "orders/ChangeDocumentation.h"

#include "veklib/Codepage.h"

#include <algorithm>

namespace prx::store {

namespace {

void TakeWholeNumber(const QString& text, int& target) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (ok) target = value;
}

// Counts bytes after converting to the Windows-1252 code page, which is the limit the column sets.
qsizetype StoredBytes(const QString& text) {
    return veklib::ToWin1252(text).size();
}

} // namespace

bool FitHistory(QString& history, int max_bytes) {
    if (StoredBytes(history) <= max_bytes) return false;
    qsizetype start = 0;
    // Whole lines from the front; the line break after a line goes with it.
    while (StoredBytes(QStringView(history).mid(start).toString()) > max_bytes) {
        const qsizetype next = history.indexOf(u'\n', start);
        if (next < 0) break;
        start = next + 1;
    }
    history.remove(0, start);
    // When one line is still too long, it drops as many leading characters as there are excess
    // bytes (at least one) and checks again. For example, 4010 bytes against 4000 removes 10.
    while (!history.isEmpty() && StoredBytes(history) > max_bytes)
        history.remove(0, std::max<qsizetype>(1, StoredBytes(history) - max_bytes));
    return true;
}

void ChangeDocumentation::Accept(const ChangeDocumentationFields& fields, int32_t order_key,
                                 ChangeDocumentationAnswer& answer) {
    answer.text = fields.memo.trimmed();
    if (!answer.text.isEmpty()) last_documented_key_ = order_key;
    // A field that is not a whole number leaves the answer's previous value in place.
    TakeWholeNumber(fields.string, answer.string);
    TakeWholeNumber(fields.element, answer.element);
}

} // namespace prx::store
