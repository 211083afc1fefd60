#pragma once
// Named values that path settings can refer to: "$APPPATH/Data" in the settings file
// means the program folder followed by "/Data". Every settings read enters its result
// under "SECTION.Key", the start-up enters the program folders, and the names of the
// form "...PATH.<rest>" become the tokens "$<REST>" of ExpandVariables.

#include <QString>
#include <QVariant>
#include <functional>
#include <map>

namespace prx::veklib {

// One entry: its value (text, integer, real or boolean), a flag set for every entry the
// library creates, and a small tag of the caller.
struct TVarObject {
    QVariant value;
    bool flag = false;
    int tag = 0;
};

class VariableTable {
public:
    // Inserts a new entry, or gives an existing one (same name ignoring case) the new
    // value and tag; it keeps its flag and the spelling of its first name.
    void SetVariable(const QString& name, const QVariant& value, bool flag, int tag);
    const TVarObject* Find(const QString& name) const;
    // Entries in ascending order of names, compared without regard to case.
    void ForEach(const std::function<void(const QString& name, const TVarObject&)>& visit) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() { entries_.clear(); }

    // Replaces the tokens "$" + <rest> of every "...PATH.<rest>" variable, in ascending
    // order of names, until no "$" is left; tokens are found without regard to case.
    QString Expand(const QString& text) const;

private:
    struct CaseInsensitiveLess {
        bool operator()(const QString& a, const QString& b) const {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };
    std::map<QString, TVarObject, CaseInsensitiveLess> entries_;
};

// The process-wide table the settings accessors and the start-up fill.
VariableTable& Variables();
void SetVariable(const QString& name, const QVariant& value, bool flag = true, int tag = 0);
QString ExpandVariables(const QString& text);

} // namespace prx::veklib
