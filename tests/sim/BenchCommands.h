#pragma once
// Station commands written out field by field, as the station sends them, for driving the
// simulator in tests. Independent of the simulator's own parser on purpose.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <array>
#include <string>
#include <utility>

namespace prx::sim_test {

struct OrderText {
    int key = 7;
    int total_cycles = 0;
    int cycles_so_far = 0;
    int record_count = 0;
    std::array<double, 3> load_current_a{50, 50, 50};
    std::array<double, 3> load_s{1.0, 1.0, 1.0};
    std::array<double, 3> pause_s{2.0, 2.0, 2.0};
    double coolant_c = 25;
    int measuring_current_ma = 100;
    bool limits_active = false;
    int vf_rise_limit_pct = 5;
    int rth_rise_limit_pct = 20;
    int extra_fields = 0; // negative drops fields, positive appends "0" fields
};

// "P" with its 45 fields.
QByteArray ParameterCommand(const OrderText& order);
// "G" with its 42 fields: gate voltage 15000 mV on the given positions, 0 elsewhere.
QByteArray GateCommand(int key, const QList<int>& positions);
// "V" or "S" with key, regulation mode and the type and channel lists (position -> type).
QByteArray RunCommand(char letter, int key, int regulation_mode, const QMap<int, int>& types);
// "K": start, step, end in °C, tau in s, cycle duration in s.
QByteArray CalibrationCommand(int key, int start_c, int step_c, int end_c, double tau_s,
                              double cycle_s, const QMap<int, int>& types);
// "C" for one position: (temperature °C, voltage mV) pairs.
QByteArray CurveCommandText(int key, int position, const QList<std::pair<double, double>>& points);
// "L": per position (Rth A, Rth B, VF end); positions not given send 0,0,0.
QByteArray ReferenceCommand(int key, const QMap<int, std::array<double, 3>>& references);

// The payload fields of a reply: between the letter and "#", split at ",".
QList<QByteArray> ReplyFields(const QByteArray& reply);
int FieldInt(const QByteArray& reply, int n);
// A short fingerprint of a reply stream, so a change anywhere in it shows.
std::string Digest(const QList<QByteArray>& replies);

} // namespace prx::sim_test
