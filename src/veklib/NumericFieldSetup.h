#pragma once
// How one numeric entry field is set up: its limits, initial value, decimals, unit, the
// display format and the hint that tells the operator the allowed range. Every plant
// tunes these in the settings section Eingaben under the field's component name
// (name + "_Max", "_Min", "_Default", "_NkStellen", "_Einheit"); the built-in values are
// the defaults and are written back to the file when a key is missing.

#include <QString>
#include <optional>

namespace prx::store {

inline constexpr const char* kInputSection = "Eingaben";

struct NumericFieldSetup {
    QString name;
    double minimum = 0;
    double maximum = 0;
    double value = 0;
    int decimals = 0;
    QString unit;           // as configured, e.g. "s" or "°C;"
    QString display_format; // e.g. ",0.0 s"
    QString hint;           // e.g. "0,5 s - 300,0 s"
    bool integer = false;

    // The unit as the operator sees it behind the number: a ";" in a display format
    // starts the format of negative numbers, so it and what follows are not shown.
    QString ShownUnit() const;
    // The value as the field shows it: decimals, station decimal separator, unit.
    QString DisplayText(double v) const;
};

// The built-in set-up of a field, before any setting applies.
NumericFieldSetup BuiltInSetup(const QString& name, double minimum, double maximum, double value,
                               int decimals, const QString& format, bool integer);

// Reads the field's Eingaben keys (writing missing ones with the built-in values) and
// rebuilds display format and hint from them.
NumericFieldSetup ReadNumericFieldSetup(const NumericFieldSetup& built_in);

// The text after the last blank of a display format (",0.0 s" gives "s").
QString UnitOfFormat(const QString& format);
// ",0" without decimals, else ",0." and one "0" per decimal; then a blank and the unit.
QString DisplayFormatFor(int decimals, const QString& unit);
// "<min> <unit> - <max> <unit>" with the given decimals.
QString RangeHint(double minimum, double maximum, int decimals, const QString& unit);

// What the operator typed into an optional number field (the bond wire data): an empty
// field means "not given", a number above 0 (either decimal separator, the unit may stay
// behind it) is taken; anything else is refused and the field keeps its value.
struct OptionalInput {
    bool accepted = false;
    std::optional<double> value;
};
OptionalInput ParseOptionalPositive(const QString& text, const QString& unit);

// A value put into a field stays within its limits; equal limits mean no limit.
double LimitToRange(double value, double minimum, double maximum);

} // namespace prx::store
