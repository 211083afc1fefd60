/*
 * Builds the command texts a station sends, field by field, and reads the replies back for the
 * simulator tests. Each builder collects decimal fields into a list, and Join prefixes that list
 * with the command letter, separates the fields with commas and ends it with ';'. Fractional
 * quantities go out through X10 as rounded tenths. The per-position builders cover positions 1 to
 * 36, with zeros wherever a position is not given. ReplyFields and FieldInt pick fields out of a
 * reply, and Digest folds a whole reply stream into a short hash.
 */
#include "BenchCommands.h"

#include <QCryptographicHash>
#include <cmath>

namespace prx::sim_test {

namespace {

QByteArray N(qint64 value) {
    return QByteArray::number(value);
}
// Tenths, rounded to the nearest integer: 2.5 gives "25" and 0.5 gives "5".
QByteArray X10(double value) {
    return N(std::llround(value * 10));
}

// Join('P', {"7", "0"}) gives "P7,0;". An empty list gives only the letter and ';'.
QByteArray Join(char letter, const QList<QByteArray>& fields) {
    return QByteArray(1, letter) + fields.join(',') + ';';
}

// Appends 72 fields: the type of each of positions 1 to 36 (0 where none is given), then the
// temperature channel list.
void AppendLists(QList<QByteArray>& fields, const QMap<int, int>& types) {
    for (int p = 1; p <= 36; ++p)
        fields << N(types.value(p, 0));
    // Temperature channel: the position's own number for every occupied position.
    for (int p = 1; p <= 36; ++p)
        fields << N(types.contains(p) ? p : 0);
}

} // namespace

QByteArray ParameterCommand(const OrderText& o) {
    QList<QByteArray> f;
    f << N(o.key) << N(o.total_cycles) << N(o.cycles_so_far) << N(o.record_count);
    f << N(1) << X10(30); // cooling system, bypass
    for (int s = 0; s < 3; ++s)
        f << X10(o.coolant_c); // coolant temperatures
    for (int s = 0; s < 3; ++s)
        f << N(0); // heating off
    for (double a : o.load_current_a)
        f << X10(a);                                  // load currents
    f << N(o.measuring_current_ma) << N(10) << N(10); // measuring current, points
    for (double s : o.load_s)
        f << X10(s); // load durations
    for (double s : o.pause_s)
        f << X10(s);                                                           // pauses
    f << X10(0.5) << X10(2.5) << N(0) << N(10000) << N(-200);                  // 25-29
    f << N(o.limits_active ? 1 : 0);                                           // 30
    f << N(5) << X10(150) << N(20) << N(5) << X10(100);                        // 31-35
    f << N(o.vf_rise_limit_pct) << N(0) << N(o.rth_rise_limit_pct);            // 36-38
    f << X10(12) << X10(2) << X10(3) << X10(0.5) << X10(10) << X10(5) << N(0); // 39-45
    // A positive extra_fields appends that many "0" fields and a negative one removes that many
    // from the end. So -1 sends 44 fields and 1 sends 46.
    for (int i = 0; i < o.extra_fields; ++i)
        f << "0";
    for (int i = 0; i > o.extra_fields; --i)
        f.removeLast();
    return Join('P', f);
}

QByteArray GateCommand(int key, const QList<int>& positions) {
    QList<QByteArray> f;
    // The second field is the first listed position, or 0 for an empty list. With the 36 gate
    // fields and four fixed values this makes 42 fields.
    f << N(key) << N(positions.value(0, 0));
    for (int p = 1; p <= 36; ++p)
        f << N(positions.contains(p) ? 15000 : 0);
    f << N(18000) << N(12000) << N(100) << N(-8000);
    return Join('G', f);
}

QByteArray RunCommand(char letter, int key, int regulation_mode, const QMap<int, int>& types) {
    QList<QByteArray> f;
    f << N(key) << N(regulation_mode);
    AppendLists(f, types);
    return Join(letter, f);
}

QByteArray CalibrationCommand(int key, int start_c, int step_c, int end_c, double tau_s,
                              double cycle_s, const QMap<int, int>& types) {
    QList<QByteArray> f;
    // The cycle duration goes out in milliseconds (0.5 s becomes 500), tau in tenths.
    f << N(key) << N(start_c) << N(step_c) << N(end_c) << X10(tau_s)
      << N(std::llround(cycle_s * 1000)) << N(20) << N(2) << N(0);
    AppendLists(f, types);
    return Join('K', f);
}

QByteArray CurveCommandText(int key, int position, const QList<std::pair<double, double>>& points) {
    QList<QByteArray> f;
    // Each pair follows in tenths, so (25, 600) becomes "250,6000".
    f << N(key) << N(position) << N(points.size());
    for (const auto& [t, u] : points)
        f << X10(t) << X10(u);
    return Join('C', f);
}

QByteArray ReferenceCommand(int key, const QMap<int, std::array<double, 3>>& references) {
    QList<QByteArray> f;
    f << N(key);
    for (int p = 1; p <= 36; ++p) {
        const std::array<double, 3> r = references.value(p, {0, 0, 0});
        // Thermal resistances go out in millionths (0.6 becomes 600000), VF end in tenths.
        f << N(std::llround(r[0] * 1e6)) << N(std::llround(r[1] * 1e6)) << X10(r[2]);
    }
    return Join('L', f);
}

QList<QByteArray> ReplyFields(const QByteArray& reply) {
    // Strips the reply letter and the closing "#", so "P7#" yields ["7"]. A reply shorter than two
    // bytes yields no fields.
    if (reply.size() < 2) return {};
    return reply.mid(1, reply.size() - 2).split(',');
}

int FieldInt(const QByteArray& reply, int n) {
    // n counts from 1. A field past the end reads as an empty array and converts to 0.
    return ReplyFields(reply).value(n - 1).toInt();
}

std::string Digest(const QList<QByteArray>& replies) {
    // The replies are joined with newlines before hashing, so their order matters as well as their
    // content. Only the first 16 hex digits of the SHA-1 are kept.
    return QCryptographicHash::hash(replies.join('\n'), QCryptographicHash::Sha1)
        .toHex()
        .left(16)
        .toStdString();
}

} // namespace prx::sim_test
