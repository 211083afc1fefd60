/*
 * Encodes the controller's replies as one letter, integer fields separated by commas, and a
 * closing '#'. FieldWriter collects the fields. StatusReply, RecordReply and CalibrationReply push
 * their values into it in a fixed order that the station reads by position, so inserting or moving
 * a field shifts every field after it. Physical values pass through Scaled, and times come from a
 * bench clock kept as UTC arithmetic.
 */
#include "sim/ReplyEncoder.h"

#include <QList>
#include <QTimeZone>
#include <cmath>

namespace prx::sim {

namespace {

class FieldWriter {
public:
    void Int(qint64 value) { Text(QByteArray::number(value)); }
    void Value(double value, double scale) { Int(Scaled(value, scale)); }
    // Puts a comma before every field but the first, so an empty text still takes its own place
    // between commas.
    void Text(const QByteArray& text) {
        if (count_ > 0) payload_ += ',';
        payload_ += text;
        ++count_;
    }
    const QByteArray& Payload() const { return payload_; }

private:
    QByteArray payload_;
    int count_ = 0;
};

// The thirteen temperature and voltage values, each times 10, in the order that status and record
// replies share.
void WriteDeviceSlots(FieldWriter& out, const DeviceValues& d) {
    for (double v :
         {d.temp_max_a, d.temp_min_a, d.temp_max_b, d.temp_min_b, d.temp_max_kk, d.temp_min_kk,
          d.vf_start, d.vf_end, d.vm_start, d.vm_end, d.tvm_start, d.tvm_end, d.delta_tvm}) {
        out.Value(v, 10);
    }
}

} // namespace

qint64 Scaled(double value, double scale) {
    const double scaled = value * scale;
    // A NaN or infinite value goes out as 0 instead of reaching llround. For example, an Rth of
    // 0.4123 K/W at scale 1e6 gives 412300.
    if (!std::isfinite(scaled)) return 0;
    return std::llround(scaled);
}

// The bench clock is a plain local wall time without zone; it is kept as UTC arithmetic so
// that daylight-saving changes of the host never bend it.
QDateTime BenchDateTime(qint64 time_ms) {
    return QDateTime::fromMSecsSinceEpoch(time_ms, QTimeZone::utc());
}

qint64 BenchTimeMs(const QDateTime& local_time) {
    // Takes only the date and time fields and reattaches them to UTC, so it inverts BenchDateTime:
    // the date-time of BenchDateTime(t) gives back t.
    return QDateTime(local_time.date(), local_time.time(), QTimeZone::utc()).toMSecsSinceEpoch();
}

QByteArray ControllerTimeText(qint64 time_ms) {
    return BenchDateTime(time_ms).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
}

QByteArray FrameReply(char letter, const QByteArray& payload) {
    return QByteArray(1, letter) + payload + '#';
}

QByteArray UnknownReply(char letter) {
    return FrameReply(letter, "?");
}

QByteArray ErrorReply(char letter, int error_number) {
    return FrameReply(letter, "E" + QByteArray::number(error_number));
}

QByteArray StatusReply(const StatusSnapshot& s) {
    FieldWriter out;
    out.Text(ControllerTimeText(s.clock_ms));
    out.Int(s.plant_status);
    out.Int(s.mode);
    // A field written as 0 in every status reply, which keeps the fields after it in place.
    out.Int(0);
    out.Int(s.order_key);
    out.Int(s.calibration_waiting ? 1 : 0);
    out.Int(s.active_string);
    out.Int(s.active_device);
    out.Int(s.error_number);
    out.Int(s.error_sub);
    out.Text(s.can_status);
    // Two flags share one field as two digits, smoke_ok first: OK with no alarm gives "10".
    out.Text(QByteArray(s.smoke_ok ? "1" : "0") + (s.smoke_alarm ? "1" : "0"));
    out.Int(s.cycle_count);
    out.Int(s.record_count);
    out.Int(s.device_position);
    WriteDeviceSlots(out, s.device);
    out.Int(s.device.state_code);
    out.Value(s.device.gate_current_ua, 10);
    out.Value(s.device.gate_voltage_mv, 1);
    out.Value(s.device.rth_a, 1e6);
    out.Value(s.device.rth_b, 1e6);
    out.Value(s.device.flow_lpm, 10);
    out.Int(s.gate_setting);
    out.Value(s.total_current_a, 10);
    out.Value(s.voltage_v, 10);
    out.Value(s.water_temp, 10);
    for (const StringValues& string : s.strings) {
        out.Value(string.flow_temp, 10);
        out.Value(string.return_temp, 10);
        out.Int(string.alarm_word);
        // The mode character travels as its unsigned character code.
        out.Int(static_cast<unsigned char>(string.mode_char));
        out.Value(string.flow_lpm, 10);
    }
    out.Int(s.power_supplies);
    return FrameReply('Z', out.Payload());
}

QByteArray RecordReply(const BenchRecord& r) {
    FieldWriter out;
    out.Int(r.order_key);
    out.Text(ControllerTimeText(r.time_ms));
    out.Int(r.record_number);
    out.Int(r.cycle);
    out.Int(r.event);
    // An event record reports position 0 here and ends after seven fields. The 27 measurement
    // fields follow only for a measurement at a position above 0.
    out.Int(r.has_measurement ? r.position : 0);
    out.Int(r.string);
    if (r.has_measurement && r.position > 0) {
        const DeviceValues& d = r.device;
        WriteDeviceSlots(out, d);
        out.Int(r.alarm_word);
        out.Value(d.gate_current_ua, 10);
        out.Value(d.gate_voltage_mv, 1);
        out.Value(d.rth_a, 1e6);
        out.Value(d.rth_b, 1e6);
        out.Int(d.state_code);
        out.Int(r.gate_setting);
        out.Value(d.flow_lpm, 10);
        out.Value(r.string_flow_lpm, 10);
        out.Value(r.total_current_a, 10);
        out.Value(r.voltage_v, 10);
        out.Value(r.flow_temp, 10);
        out.Value(r.return_temp, 10);
        out.Value(r.water_temp, 10);
    }
    return FrameReply('D', out.Payload());
}

QByteArray CalibrationReply(const CalibrationSet& set) {
    FieldWriter out;
    for (int k = 0; k < kPositions; ++k) {
        // Position 19 is index 18, whose temperature field is field 37 of the payload.
        if (k == kRunEndPosition - 1 && set.last && set.voltage[k] == 0) {
            // The station reads the end-of-run mark from field 37, which is also this
            // position's temperature field; with no point here (voltage 0) it carries the
            // mark without adding a point.
            out.Int(1);
            out.Int(0);
            continue;
        }
        out.Value(set.temperature[k], 10);
        out.Value(set.voltage[k], 10);
    }
    // Field 73 carries the end-of-run mark in every set: 1 on the last, 0 otherwise.
    out.Int(set.last ? 1 : 0);
    return FrameReply('E', out.Payload());
}

} // namespace prx::sim
