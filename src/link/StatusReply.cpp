/*
 * Decodes a comma-separated status payload into a StatusReply, reading fields by one-based number.
 * The payload is split once into views, and each field is read either as an integer or as an
 * integer divided by a scale. Fields past the end read as empty, so a short payload yields zeros.
 * If either smoke character in field 12 is not a digit, decoding stops there, the later fields
 * keep their defaults, and complete is false.
 */
#include "link/StatusReply.h"

#include "veklib/TextToolkit.h"

#include <QList>

namespace prx::link {

namespace {

// The fields of one payload, split once; a field that does not exist is empty.
class Fields {
public:
    explicit Fields(QStringView payload) : fields_(payload.split(QLatin1Char(','))) {}

    QStringView Text(int n) const {
        return n >= 1 && n <= fields_.size() ? fields_[n - 1] : QStringView();
    }
    // Each field is already a comma-free view, so its first comma field is the whole number.
    int Int(int n) const { return veklib::CommaFieldInt(Text(n), 1); }
    double Scaled(int n, double divisor) const { return Int(n) / divisor; }

private:
    QList<QStringView> fields_;
};

// One character of the smoke detector field: "0" false, any other digit true, a missing
// character counts as "0". Empty result: the character is not a digit.
std::optional<bool> SmokeFlag(QStringView field, qsizetype index) {
    // An index past the end counts as '0', so an empty field gives false for both flags.
    if (index >= field.size()) return false;
    const QChar c = field[index];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    return c != QLatin1Char('0');
}

void DecodeDevice(const Fields& f, StatusReply& r) {
    using S = DeviceLiveValues;
    auto& values = r.device.values;
    for (int slot = S::kTempMaxA; slot <= S::kDeltaTvm; ++slot)
        values[slot] = f.Scaled(16 + slot, 10);
    values[S::kStateCode] = f.Int(29);
    values[S::kGateCurrent] = f.Scaled(30, 10);
    values[S::kGateVoltage] = f.Int(31);
    values[S::kRthA] = f.Scaled(32, 1000000);
    values[S::kRthB] = f.Scaled(33, 1000000);
    values[S::kCoolantFlow] = f.Scaled(34, 10);
}

void DecodeStrings(const Fields& f, StatusReply& r) {
    for (int s = 0; s < kStrings; ++s) {
        // Each string takes five fields: string 0 starts at field 39, and string 2 starts at 49
        // and ends at 53.
        const int first = 39 + 5 * s;
        StringLiveValues& v = r.strings[s];
        v.flow_temperature = f.Scaled(first, 10);
        v.return_temperature = f.Scaled(first + 1, 10);
        v.alarm_word = static_cast<uint16_t>(f.Int(first + 2));
        v.mode_char = f.Int(first + 3);
        v.coolant_flow = f.Scaled(first + 4, 10);
    }
}

} // namespace

StatusReply DecodeStatusReply(QStringView payload) {
    const Fields f(payload);
    StatusReply r;
    r.time_text = f.Text(1).toString();
    r.plant_status = f.Int(2);
    r.operating_mode = f.Int(3);
    r.controller_order_key = f.Int(5);
    r.calibration_waiting = f.Int(6) == 1;
    r.active_string = f.Int(7);
    r.active_device = f.Int(8);
    r.error_number = f.Int(9);
    r.error_sub_number = f.Int(10);
    r.can_status = f.Text(11).toString();

    const QStringView smoke = f.Text(12);
    r.smoke_detector_ok = SmokeFlag(smoke, 0);
    // Both tests check whether the optional holds a value, not whether it is true, so a detector
    // that reads '0' still lets decoding continue.
    if (r.smoke_detector_ok) r.smoke_alarm = SmokeFlag(smoke, 1);
    if (!r.smoke_detector_ok || !r.smoke_alarm) {
        r.complete = false;
        return r;
    }

    r.controller_cycle_count = f.Int(13);
    r.controller_record_count = f.Int(14);
    r.device_position = f.Int(15);
    DecodeDevice(f, r);
    r.gate_voltage = f.Int(35);
    r.total_current = f.Scaled(36, 10);
    r.bench_voltage = f.Scaled(37, 10);
    r.water_temperature = f.Scaled(38, 10);
    DecodeStrings(f, r);
    r.power_supply_count = f.Int(54);
    return r;
}

} // namespace prx::link
