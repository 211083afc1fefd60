#pragma once
// One cycle or event record as the controller delivers it and as it becomes one row of
// MESSDATEN. Field names follow the columns. A measurement record (position > 0) carries
// every value; an event record (position 0) only the first seven fields, and its values
// are neither stored nor meaningful.

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace prx::model {

// The event text column holds at most this many characters.
inline constexpr int kMaxEventTextLength = 80;

struct TMessdatensatz {
    int32_t auftragkey = 0; // order key at the controller, 0 = none
    QDateTime zeitpunkt;    // time of the record (local)
    int32_t zyklusnr = 0;   // cycle number
    int32_t bauteilnr = 0;  // device position 1..36, 0 = event only
    int32_t strang = 0;     // string 1..3, 0 = none
    int32_t ereignisnr = 0; // event number, 0 = none
    QString ereignistext;   // event text, at most kMaxEventTextLength characters
    char regelung = 'A';    // control-mode letter, kept for the caller
    double temp_max_a = 0;  // °C
    double temp_max_b = 0;
    double temp_maxkk = 0;
    double temp_min_a = 0;
    double temp_min_b = 0;
    double temp_minkk = 0;
    double vf_anfang = 0; // mV
    double vf_ende = 0;
    double vm_anfang = 0;
    double vm_ende = 0;
    double tvm_anfang = 0; // °C
    double tvm_ende = 0;
    double delta_tvm = 0;
    int16_t funktion = 0;   // function code
    double ig = 0;          // µA
    double vg = 0;          // mV
    double summenstrom = 0; // A
    double spannung = 0;    // V
    double rth_a = 0;
    double rth_b = 0;
    double durchfluss_bauteil = 0; // l/min
    double durchfluss_strang = 0;  // l/min
    double vorlauftemperatur = 0;  // °C
    double ruecklauftemperatur = 0;
    double wassertemperatur = 0;

    bool IsMeasurement() const { return bauteilnr > 0; }
    bool operator==(const TMessdatensatz&) const = default;
};

} // namespace prx::model
