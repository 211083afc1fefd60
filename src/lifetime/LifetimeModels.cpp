/*
 * Evaluates the LESIT and CIPS 2008 formulas and wraps each result in a ModelPrediction. Each
 * Predict function first collects every absent or non-positive input by name; if there are any, it
 * returns an uncomputable prediction with cycles left at zero. Otherwise it computes the cycles,
 * appends the inputs to the parameter line and lists every input outside the model's data range.
 * The Cycles functions take plain doubles and check nothing, so callers pass positive swings,
 * times, currents, voltages and diameters.
 */
#include "lifetime/LifetimeModels.h"

#include "veklib/TextToolkit.h"

#include <QStringList>
#include <cmath>

namespace prx::lifetime {

namespace {

QString Num(double value, int decimals) {
    return veklib::FixedText(value, decimals);
}

// "ΔTj = 95,0 K (Daten 30–80 K)" when `value` lies outside [low, high].
void CheckRange(QStringList& out, const QString& name, double value, double low, double high,
                const QString& unit, int decimals) {
    // Bounds are inclusive; NaN fails both comparisons and so is listed as outside.
    if (value >= low && value <= high) return;
    // The range limits print without decimals, the value with the decimals the caller gives.
    out << QStringLiteral("%1 = %2 %3 (Daten %4–%5 %3)")
               .arg(name, Num(value, decimals), unit, Num(low, 0), Num(high, 0));
}

} // namespace

double LesitCycles(double delta_tj, double tm_celsius, const LesitConstants& c) {
    // E.g. ΔTj 60 K and Tm 70 °C (343.15 K): exponent term about 1.18·10^9, ΔTj term about
    // 1.10·10^−9, giving roughly 3.9·10^5 cycles.
    const double tm_kelvin = tm_celsius + 273.15;
    return c.a * std::pow(delta_tj, c.alpha) *
           std::exp(c.ea_joule / (c.kb_joule_per_kelvin * tm_kelvin));
}

double Cips2008Cycles(double delta_tj, double tj_min_celsius, double load_time_s,
                      double current_per_wire_a, double voltage_class_v, double wire_diameter_um,
                      const Cips2008Constants& c) {
    // Tj,min is shifted by 273 as the formula is written, and the voltage enters divided by 100,
    // e.g. 1200 V as 12.
    return c.k * std::pow(delta_tj, c.beta1) * std::exp(c.beta2 / (tj_min_celsius + 273)) *
           std::pow(load_time_s, c.beta3) * std::pow(current_per_wire_a, c.beta4) *
           std::pow(voltage_class_v / 100.0, c.beta5) * std::pow(wire_diameter_um, c.beta6);
}

ModelPrediction PredictLesit(std::optional<double> delta_tj, std::optional<double> tm_celsius) {
    ModelPrediction p;
    p.name = QStringLiteral("LESIT");
    const LesitConstants c;
    // This text restates the LesitConstants defaults; changing a constant means changing it here
    // too.
    p.parameters = QStringLiteral("A = 302500, α = −5,039, Ea = 9,891e−20 J, kB = 1,380e−23 J/K");
    QStringList missing;
    // The `!(x > 0)` form also rejects NaN and zero, where the negative exponent would give
    // infinite cycles; Tm only needs to be present.
    if (!delta_tj || !(*delta_tj > 0)) missing << QStringLiteral("ΔTj");
    if (!tm_celsius) missing << QStringLiteral("Tm");
    // Missing names are joined, e.g. "ΔTj, Tm".
    if (!missing.isEmpty()) {
        p.missing = missing.join(QStringLiteral(", "));
        return p;
    }
    p.computable = true;
    p.cycles = LesitCycles(*delta_tj, *tm_celsius, c);
    p.parameters +=
        QStringLiteral("; ΔTj = %1 K, Tm = %2 °C").arg(Num(*delta_tj, 1), Num(*tm_celsius, 1));
    QStringList outside;
    CheckRange(outside, QStringLiteral("ΔTj"), *delta_tj, 30, 80, QStringLiteral("K"), 1);
    // E.g. Tm 85 °C adds "Tm = 85,0 °C (Daten 60–80 °C)".
    CheckRange(outside, QStringLiteral("Tm"), *tm_celsius, 60, 80, QStringLiteral("°C"), 1);
    p.out_of_range = outside.join(QStringLiteral(", "));
    return p;
}

ModelPrediction PredictCips2008(const Cips2008Inputs& in) {
    ModelPrediction p;
    p.name = QStringLiteral("CIPS 2008");
    p.parameters = QStringLiteral("K = 9,30e14, β1 = −4,416, β2 = 1285, β3 = −0,463, "
                                  "β4 = −0,716, β5 = −0,761, β6 = −0,5");
    QStringList missing;
    // Every input is checked, so all gaps are named at once; Tj min only needs to be present and
    // may be zero or negative.
    if (!in.delta_tj || !(*in.delta_tj > 0)) missing << QStringLiteral("ΔTj");
    if (!in.tj_min_celsius) missing << QStringLiteral("Tj min");
    if (!in.load_time_s || !(*in.load_time_s > 0)) missing << QStringLiteral("ton");
    if (!in.current_per_wire_a || !(*in.current_per_wire_a > 0))
        missing << QStringLiteral("Strom je Bonddraht");
    if (!in.voltage_class_v || !(*in.voltage_class_v > 0))
        missing << QStringLiteral("Spannungsklasse");
    if (!in.wire_diameter_um || !(*in.wire_diameter_um > 0))
        missing << QStringLiteral("Bonddrahtdurchmesser");
    if (!missing.isEmpty()) {
        p.missing = missing.join(QStringLiteral(", "));
        return p;
    }
    p.computable = true;
    p.cycles = Cips2008Cycles(*in.delta_tj, *in.tj_min_celsius, *in.load_time_s,
                              *in.current_per_wire_a, *in.voltage_class_v, *in.wire_diameter_um);
    p.parameters += QStringLiteral("; ΔTj = %1 K, Tj min = %2 °C, ton = %3 s, I = %4 A, "
                                   "V = %5 V, D = %6 µm")
                        .arg(Num(*in.delta_tj, 1), Num(*in.tj_min_celsius, 1),
                             Num(*in.load_time_s, 1), Num(*in.current_per_wire_a, 1),
                             Num(*in.voltage_class_v, 0), Num(*in.wire_diameter_um, 0));
    QStringList outside;
    CheckRange(outside, QStringLiteral("ΔTj"), *in.delta_tj, 45, 150, QStringLiteral("K"), 1);
    CheckRange(outside, QStringLiteral("Tj min"), *in.tj_min_celsius, 20, 120, QStringLiteral("°C"),
               1);
    CheckRange(outside, QStringLiteral("ton"), *in.load_time_s, 1, 15, QStringLiteral("s"), 1);
    CheckRange(outside, QStringLiteral("I"), *in.current_per_wire_a, 3, 23, QStringLiteral("A"), 1);
    // The voltage is checked in volts, 600 to 3300, which is 6 to 33 in the model's V/100 units.
    CheckRange(outside, QStringLiteral("V"), *in.voltage_class_v, 600, 3300, QStringLiteral("V"),
               0);
    CheckRange(outside, QStringLiteral("D"), *in.wire_diameter_um, 75, 500, QStringLiteral("µm"),
               0);
    p.out_of_range = outside.join(QStringLiteral(", "));
    return p;
}

} // namespace prx::lifetime
