#pragma once
// The controller's status reply ("Z"), decoded field by field into plain values. Bytes in,
// struct out: no state is touched here, so the station applies the values in the order
// the bench expects and tests can feed any byte string.

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace prx::link {

inline constexpr int kDevicePositions = 36;
inline constexpr int kStrings = 3;
inline constexpr int kDeviceSlots = 19;

// Live values of one device position, slot by slot as the controller sends them.
struct DeviceLiveValues {
    enum Slot {
        kTempMaxA = 0,
        kTempMinA = 1,
        kTempMaxB = 2,
        kTempMinB = 3,
        kTempMaxKk = 4,
        kTempMinKk = 5,
        kVfStart = 6,
        kVfEnd = 7,
        kVmStart = 8,
        kVmEnd = 9,
        kTvmStart = 10,
        kTvmEnd = 11,
        kDeltaTvm = 12,
        kStateCode = 13, // 16-bit device state code
        kGateCurrent = 14,
        kGateVoltage = 15,
        kRthA = 16,
        kRthB = 17,
        kCoolantFlow = 18,
    };
    std::array<double, kDeviceSlots> values{};

    int StateCode() const { return static_cast<int>(values[kStateCode]); }
    bool operator==(const DeviceLiveValues&) const = default;
};

// Live values of one load string.
struct StringLiveValues {
    double flow_temperature = 0;   // °C
    double return_temperature = 0; // °C
    uint16_t alarm_word = 0;
    int mode_char = 0;       // character code of the string's mode letter; 0 = none
    double coolant_flow = 0; // l/min
    bool operator==(const StringLiveValues&) const = default;
};

struct StatusReply {
    QString time_text;                // 1: controller date-time text
    int plant_status = 0;             // 2
    int operating_mode = 0;           // 3
    int controller_order_key = 0;     // 5
    bool calibration_waiting = false; // 6: field equals 1
    int active_string = 0;            // 7
    int active_device = 0;            // 8
    int error_number = 0;             // 9
    int error_sub_number = 0;         // 10
    QString can_status;               // 11: CAN bus status text
    // 12: smoke detector. A missing character reads as "0"; a character that is not a digit
    // ends the decoding: what follows it stays unset and `complete` is false.
    std::optional<bool> smoke_detector_ok;
    std::optional<bool> smoke_alarm;
    bool complete = true;

    int controller_cycle_count = 0;                   // 13
    int controller_record_count = 0;                  // 14
    int device_position = 0;                          // 15: the position fields 16 to 35 belong to
    DeviceLiveValues device;                          // 16 to 34
    int gate_voltage = 0;                             // 35
    double total_current = 0;                         // 36, A
    double bench_voltage = 0;                         // 37, V
    double water_temperature = 0;                     // 38, °C
    std::array<StringLiveValues, kStrings> strings{}; // 39 to 53
    int power_supply_count = 0;                       // 54

    // Device position 1 to 36, so the device fields can be stored.
    bool HasValidDevicePosition() const {
        return device_position >= 1 && device_position <= kDevicePositions;
    }
};

inline constexpr int kStatusReplyFields = 54;

// Decodes the payload of a "Z" reply (the text after the letter, without "#"). Missing or
// malformed numbers read 0; nothing here fails.
StatusReply DecodeStatusReply(QStringView payload);

} // namespace prx::link
