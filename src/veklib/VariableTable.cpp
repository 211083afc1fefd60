/*
 * Keeps named values in a map ordered by name without regard to case, and expands "$" tokens in
 * texts from the entries whose names contain "PATH.". The process-wide table lives in Variables(),
 * and the free functions forward to it.
 */
#include "veklib/VariableTable.h"

namespace prx::veklib {

void VariableTable::SetVariable(const QString& name, const QVariant& value, bool flag, int tag) {
    const auto it = entries_.find(name);
    if (it != entries_.end()) {
        it->second.value = value;
        it->second.tag = tag;
        return;
    }
    entries_.emplace(name, TVarObject{value, flag, tag});
}

const TVarObject* VariableTable::Find(const QString& name) const {
    const auto it = entries_.find(name);
    return it != entries_.end() ? &it->second : nullptr;
}

void VariableTable::ForEach(
    const std::function<void(const QString& name, const TVarObject&)>& visit) const {
    for (const auto& [name, entry] : entries_)
        visit(name, entry);
}

QString VariableTable::Expand(const QString& text) const {
    static const QString kPathMark = QStringLiteral("PATH.");
    if (!text.contains(u'$')) return text;
    // The placeholder is matched without regard to case, but the rest of the text keeps
    // its letters: on this platform "/Data" and "/DATA" are different folders.
    QString result = text;
    for (const auto& [name, entry] : entries_) {
        const qsizetype mark = name.indexOf(kPathMark, 0, Qt::CaseInsensitive);
        // A name ending in "PATH." gives no token and is skipped; "START.PATH.APP" gives the token
        // "$APP".
        if (mark < 0 || mark + kPathMark.size() == name.size()) continue;
        const QString token = u'$' + name.sliced(mark + kPathMark.size());
        // Entries visited later also replace tokens that the values of earlier entries brought
        // into the text.
        result.replace(token, entry.value.toString(), Qt::CaseInsensitive);
        if (!result.contains(u'$')) break;
    }
    return result;
}

VariableTable& Variables() {
    // Created on first use and kept for the rest of the process.
    static VariableTable table;
    return table;
}

void SetVariable(const QString& name, const QVariant& value, bool flag, int tag) {
    Variables().SetVariable(name, value, flag, tag);
}

QString ExpandVariables(const QString& text) {
    return Variables().Expand(text);
}

} // namespace prx::veklib
