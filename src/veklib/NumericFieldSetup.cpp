/*
 * Builds the set-up of a numeric entry field. BuiltInSetup fills in the built-in limits, decimals
 * and unit. ReadNumericFieldSetup lays the Eingaben settings keys over a copy of that set-up. Both
 * end in Rebuild, which derives display_format and hint from the other fields, so those two always
 * match them. Integer fields take only limits and default from the settings and show no decimals
 * and no unit. The free helpers parse operator input and keep values within limits.
 */
#include "veklib/NumericFieldSetup.h"

#include "veklib/Settings.h"
#include "veklib/TextToolkit.h"

#include <algorithm>
#include <cmath>

namespace prx::store {

namespace {

// More decimals than this show noise of the binary number, not precision.
constexpr int kMaxDecimals = 6;

// Swaps a non-finite reading (infinity or NaN) for the fallback, so limits and default stay
// ordinary numbers.
double FiniteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// Must run after every change to limits, decimals, unit or the integer flag, or the format and
// hint show stale values.
void Rebuild(NumericFieldSetup& setup) {
    if (setup.integer) {
        setup.display_format = QStringLiteral(",0");
        setup.hint = RangeHint(setup.minimum, setup.maximum, 0, QString());
        return;
    }
    // The format keeps the whole configured unit, including a ";" section, while the hint takes
    // only the shown part: one decimal with unit "°C;" gives format ",0.0 °C;" and a hint ending
    // in "°C".
    setup.display_format = DisplayFormatFor(setup.decimals, setup.unit);
    setup.hint = RangeHint(setup.minimum, setup.maximum, setup.decimals, setup.ShownUnit());
}

} // namespace

QString NumericFieldSetup::ShownUnit() const {
    // No ";" keeps the whole unit; either way surrounding blanks are trimmed.
    const qsizetype section_end = unit.indexOf(u';');
    return (section_end < 0 ? unit : unit.left(section_end)).trimmed();
}

QString NumericFieldSetup::DisplayText(double v) const {
    // Integer fields ignore decimals and unit; an empty shown unit leaves no trailing blank.
    const QString number = veklib::FixedText(v, integer ? 0 : decimals);
    const QString shown = integer ? QString() : ShownUnit();
    return shown.isEmpty() ? number : number + u' ' + shown;
}

NumericFieldSetup BuiltInSetup(const QString& name, double minimum, double maximum, double value,
                               int decimals, const QString& format, bool integer) {
    NumericFieldSetup setup;
    setup.name = name;
    setup.minimum = minimum;
    setup.maximum = maximum;
    setup.value = value;
    // An integer field gets 0 decimals and no unit, whatever the format says.
    setup.decimals = integer ? 0 : decimals;
    setup.unit = integer ? QString() : UnitOfFormat(format);
    setup.integer = integer;
    Rebuild(setup);
    return setup;
}

NumericFieldSetup ReadNumericFieldSetup(const NumericFieldSetup& built_in) {
    const QString section = QLatin1String(kInputSection);
    const QString& name = built_in.name;
    NumericFieldSetup setup = built_in;
    if (built_in.integer) {
        // Integer limits are read as integers, the built-in values rounded to the nearest one, so
        // a built-in maximum of 2.5 becomes the default 3.
        setup.maximum = veklib::ReadIniInteger(section, name + QStringLiteral("_Max"),
                                               static_cast<int>(std::lround(built_in.maximum)));
        setup.minimum = veklib::ReadIniInteger(section, name + QStringLiteral("_Min"),
                                               static_cast<int>(std::lround(built_in.minimum)));
        // The default is read as a float even for integer fields and is not rounded here.
        setup.value = FiniteOr(
            veklib::ReadIniFloat(section, name + QStringLiteral("_Default"), built_in.value),
            built_in.value);
    } else {
        setup.maximum =
            FiniteOr(veklib::ReadIniFloat(section, name + QStringLiteral("_Max"), built_in.maximum),
                     built_in.maximum);
        setup.minimum =
            FiniteOr(veklib::ReadIniFloat(section, name + QStringLiteral("_Min"), built_in.minimum),
                     built_in.minimum);
        setup.value = FiniteOr(
            veklib::ReadIniFloat(section, name + QStringLiteral("_Default"), built_in.value),
            built_in.value);
        // A configured 9 becomes 6 and -1 becomes 0.
        setup.decimals = std::clamp(
            veklib::ReadIniInteger(section, name + QStringLiteral("_NkStellen"), built_in.decimals),
            0, kMaxDecimals);
        setup.unit =
            veklib::ReadIniString(section, name + QStringLiteral("_Einheit"), built_in.unit)
                .trimmed();
    }
    // Limits typed the wrong way round still describe a range; keep it usable.
    if (setup.minimum > setup.maximum) std::swap(setup.minimum, setup.maximum);
    // Runs after the swap so the hint shows the range in order; the value itself is not limited to
    // it here.
    Rebuild(setup);
    return setup;
}

// A format without a blank has no unit; "a b c" gives "c".
QString UnitOfFormat(const QString& format) {
    const qsizetype blank = format.lastIndexOf(u' ');
    return blank < 0 ? QString() : format.mid(blank + 1);
}

// An empty unit still leaves a trailing blank: 2 decimals and no unit give ",0.00 ".
QString DisplayFormatFor(int decimals, const QString& unit) {
    QString format = QStringLiteral(",0");
    if (decimals > 0) format += u'.' + QString(decimals, u'0');
    return format + u' ' + unit.trimmed();
}

QString RangeHint(double minimum, double maximum, int decimals, const QString& unit) {
    const QString suffix = unit.isEmpty() ? QString() : u' ' + unit;
    return veklib::FixedText(minimum, decimals) + suffix + QStringLiteral(" - ") +
           veklib::FixedText(maximum, decimals) + suffix;
}

// Trace with unit "mm": " 2,5 mm" becomes "2,5", then "2.5", accepted as 2.5; "0", "-1" and "abc"
// are refused. The unit is stripped once, only at the end, and case matters.
OptionalInput ParseOptionalPositive(const QString& text, const QString& unit) {
    QString number = text.trimmed();
    if (!unit.isEmpty() && number.endsWith(unit)) number.chop(unit.size());
    number = number.trimmed();
    if (number.isEmpty()) return {true, std::nullopt};
    // A comma is always the decimal point here, so "1,234" reads as 1.234.
    number.replace(u',', u'.');
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value) || !(value > 0)) return {};
    return {true, value};
}

// NaN becomes the lower limit. Reversed limits are swapped first because std::clamp needs them in
// order: value 12 with limits 10 and 2 gives 10. Equal limits return the value unchanged.
double LimitToRange(double value, double minimum, double maximum) {
    // A value that is no number (a damaged row) would pass every comparison unchanged.
    if (std::isnan(value)) value = std::min(minimum, maximum);
    if (minimum == maximum) return value;
    if (minimum > maximum) std::swap(minimum, maximum);
    return std::clamp(value, minimum, maximum);
}

} // namespace prx::store
