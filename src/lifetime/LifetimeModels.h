#pragma once
// Published power-cycling lifetime models, as a yardstick for the lifetimes a test
// measures. Both give the cycles to failure Nf of a power module under a junction
// temperature swing ΔTj.
//
// LESIT (Held, Jacob, Nicoletti, Scacco, Poech 1997, from IGBT modules with aluminium
// bond wires on aluminium-oxide substrates):
//     Nf = A · ΔTj^α · exp(Ea / (kB · Tm)),  Tm mean junction temperature in K,
//     A = 302500 K^−α, α = −5.039, Ea = 9.891·10⁻²⁰ J (0.617 eV), kB = 1.380·10⁻²³ J/K.
//     Its data cover ΔTj 30..80 K at mean junction temperatures of 60..80 °C (as the model
//     is commonly cited).
//
// CIPS 2008 (Bayerer, Herrmann, Licht, Lutz, Feller 2008, Infineon standard modules):
//     Nf = K · ΔTj^β1 · exp(β2 / (Tj,min + 273)) · ton^β3 · I^β4 · V^β5 · D^β6,
//     K = 9.30·10¹⁴, β1 = −4.416, β2 = 1285, β3 = −0.463, β4 = −0.716, β5 = −0.761,
//     β6 = −0.5; ΔTj in K, Tj,min in °C, ton load time in s, I current per bond-wire
//     foot in A, V blocking voltage class / 100 (V), D bond-wire diameter in µm.
//     Its data cover ΔTj 45..150 K, Tj,min 20..120 °C, ton 1..15 s, I 3..23 A,
//     V 6..33, D 75..500 µm.

#include <QString>
#include <optional>

namespace prx::lifetime {

struct LesitConstants {
    double a = 302500;
    double alpha = -5.039;
    double ea_joule = 9.891e-20;
    double kb_joule_per_kelvin = 1.380e-23;
};

// `delta_tj` in K, `tm_celsius` the mean junction temperature in °C.
double LesitCycles(double delta_tj, double tm_celsius, const LesitConstants& c = {});

struct Cips2008Constants {
    double k = 9.30e14;
    double beta1 = -4.416;
    double beta2 = 1285;
    double beta3 = -0.463;
    double beta4 = -0.716;
    double beta5 = -0.761;
    double beta6 = -0.5;
};

// What CIPS 2008 needs; an input the test does not know stays empty.
struct Cips2008Inputs {
    std::optional<double> delta_tj;           // K
    std::optional<double> tj_min_celsius;     // °C
    std::optional<double> load_time_s;        // ton
    std::optional<double> current_per_wire_a; // I
    std::optional<double> voltage_class_v;    // blocking voltage, V (the model takes V/100)
    std::optional<double> wire_diameter_um;   // D
};

struct ModelPrediction {
    QString name;
    bool computable = false;
    double cycles = 0;
    QString parameters; // the constants and inputs, one readable line
    QString missing;    // inputs that are not known, when not computable
    // Inputs outside the range of the model's data, e.g. "ΔTj = 95,0 K (Daten 30–80 K)";
    // empty when all lie inside. The prediction then extrapolates.
    QString out_of_range;
    // What the operator must know of the inputs (e.g. a swing that is not the junction's);
    // empty when nothing.
    QString input_note;
};

double Cips2008Cycles(double delta_tj, double tj_min_celsius, double load_time_s,
                      double current_per_wire_a, double voltage_class_v, double wire_diameter_um,
                      const Cips2008Constants& c = {});

ModelPrediction PredictLesit(std::optional<double> delta_tj, std::optional<double> tm_celsius);
ModelPrediction PredictCips2008(const Cips2008Inputs& inputs);

} // namespace prx::lifetime
