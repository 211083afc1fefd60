#pragma once
// The order header: the in-memory copy of one AUFTRAEGE row with its per-position arrays,
// plus the calibration curves of the test (kept in a file beside the database, never in
// it). Field names follow the database columns so the mapping reads at a glance.
//
// Positions 1..36 and strings 1..3 are stored at index position − 1 and string − 1; use
// PositionIndex()/StringIndex() instead of writing the − 1 at every call.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace prx::model {

inline constexpr int kPositionCount = 36;
inline constexpr int kStringCount = 3;
inline constexpr int kPositionsPerString = 12;
inline constexpr int kMaxCalibrationPoints = 50;

template <typename T>
using PerPosition = std::array<T, kPositionCount>;
template <typename T>
using PerString = std::array<T, kStringCount>;

constexpr bool IsPosition(int position) {
    return position >= 1 && position <= kPositionCount;
}
constexpr bool IsString(int string) {
    return string >= 1 && string <= kStringCount;
}
constexpr size_t PositionIndex(int position) {
    return static_cast<size_t>(position - 1);
}
constexpr size_t StringIndex(int string) {
    return static_cast<size_t>(string - 1);
}
// String 1 holds positions 1-12, string 2 13-24, string 3 25-36.
constexpr int StringOfPosition(int position) {
    return (position - 1) / kPositionsPerString + 1;
}

// Calibration curve of one position: measuring voltage over temperature. The insert
// rules (ordering by voltage, at most 50 points) belong to the calibration code.
struct TEichkurve {
    int32_t count = 0;                                        // valid points, 0..50
    std::array<double, kMaxCalibrationPoints> temperatures{}; // °C
    std::array<double, kMaxCalibrationPoints> voltages{};     // mV
};

// What the lifetime model CIPS 2008 needs to know of the devices beyond what the bench
// runs them with. The test engineer gives these when the module's data sheet is at hand;
// an empty value is "not given". The bench never sees them: they live in a table of their
// own beside the order row, so the order row stays as every program reading it knows it.
struct TBonddrahtDaten {
    std::optional<double> strom_je_draht;   // current per bond wire, A
    std::optional<double> spannungsklasse;  // blocking voltage class, V (1200 for a 1200-V module)
    std::optional<double> drahtdurchmesser; // bond wire diameter, µm

    bool Empty() const { return !strom_je_draht && !spannungsklasse && !drahtdurchmesser; }
    bool operator==(const TBonddrahtDaten&) const = default;
};

struct TVersuchskopfDaten {
    int32_t auftragkey = 0;                   // order key, 0 = none
    QString versuchsnr;                       // test number
    QString bauteiltyp;                       // device type text
    QString bediener;                         // operator who created the order
    QDateTime aenderungsstand;                // revision date
    bool abgeschlossen = false;               // finished flag (VERSUCHSSTATUS > 0)
    QString datenpfad;                        // data path text, kept as read
    QString kommentar;                        // history (change documentation lines)
    int32_t gesamtzyklusanzahl = 0;           // total cycles of the test
    QDateTime versuchsstart;                  // time of the first stored record
    int32_t anzahlzyklenbisher = 0;           // cycles so far
    int32_t anzahldatensaetze = 0;            // stored data records
    int32_t bauteilart = 0;                   // 1 diode, 2 IGBT, 3 MOSFET
    PerPosition<bool> belegung{};             // occupancy when the order was created
    PerPosition<bool> belegung_aktuell{};     // current occupancy
    PerPosition<uint8_t> tempzuordnung{};     // temperature channel of each position
    int32_t tempdioden_verwenden = 0;         // chip temperature source 0 tVm, 1 tDiode, 2 none
    int32_t wasserkuehlung = 0;               // cooling 0 off, 1 always, 2 anticyclic
    PerString<int32_t> kuehltemperatur{};     // coolant temperature, whole °C
    PerString<double> lastdauer{};            // load time, s
    PerString<double> lastpause{};            // pause time, s
    PerString<double> laststrom{};            // load current, A
    bool zuheizen = false;                    // additional heating on
    PerString<int32_t> zuheizen_leistung{};   // heating power, whole % (ZUHEIZEN_01_06 ...)
    double messstrom = 0;                     // measuring current, mA
    int32_t messpunkt_manfang = 0;            // measuring point M, µs
    int32_t messpunkt_lanfang = 0;            // measuring point L, ms
    int32_t gatespannung = 0;                 // master gate voltage, mV
    int32_t gatespannung_max = 0;             // highest gate voltage for modes B/C, mV
    int32_t gatespannung_min = 0;             // lowest gate voltage for modes B/C, mV
    int32_t gatespannung_off = 0;             // gate off voltage, mV
    int32_t gatespannungregelgroesse = 0;     // gate voltage step for modes B/C, mV
    QChar regelung = u'A';                    // control-mode letter
    double delta_tvm_epsilon = 0;             // °C
    int32_t master_bt = 0;                    // master device selection 1..18
    PerPosition<int32_t> gatespannungen_bt{}; // gate voltage of each position, mV
    bool grenzen_aktiv = false;               // test interruption limits active
    double delta_i_ot = 0;                    // %
    double tc_ot = 0;                         // °C
    double vgate_ot = 0;                      // mV
    double vgate_ut = 0;                      // mV
    double igate_ot = 0;                      // µA
    double vfanstieg_proz_ot = 0;             // %
    bool delta_tvm_kontrolle = false;
    double delta_tvm_ot = 0;        // °C
    double rth_anstieg_proz_ot = 0; // %
    bool durchflusskontrolle = false;
    double durchfluss_ot = 0;             // string flow maximum, l/min
    double durchfluss_ut = 0;             // string flow minimum, l/min
    double durchfluss_ot_teil = 0;        // device flow maximum, l/min
    double durchfluss_ut_teil = 0;        // device flow minimum, l/min
    PerPosition<TEichkurve> eichkurven{}; // calibration curve of each position
    bool eichdaten_vorhanden = false;     // calibration data present
    TBonddrahtDaten bonddraht;            // for CIPS 2008; kept beside the order row
};

// Clears a header for a new or missing order. Key, counters, flags, test number, history
// and calibration data are cleared, both dates become `program_start` (midnight). With
// `full` the positions go too: no gate voltages, nothing occupied, channel i for position
// i. Everything else keeps its value, so a new order inherits the previous parameters.
void ResetOrderHeader(TVersuchskopfDaten& header, bool full, QDate program_start);

// Temperature channel i for position i: the wiring of a bench nobody has re-plugged.
PerPosition<uint8_t> DefaultTemperatureChannels();

// The regulation letter as every part of the station compares it: upper case, whatever
// case a database row or an edited settings file holds.
QChar RegulationLetter(QChar letter);
// Modes "B" and "C" regulate the gate voltage of each position.
bool RegulatesGateVoltage(QChar letter);
// Mode "D" sets no gate voltage per position.
bool HasNoGateVoltages(QChar letter);

} // namespace prx::model
