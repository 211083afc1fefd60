#pragma once
// The station's picture of the bench as the controller last reported it. The status reply
// writes it, the connection events reset parts of it, the display rules read it. The
// request flags and the busy flag that drive the poll cycle live with the link.

#include "link/StatusReply.h"

#include <QDateTime>
#include <QString>
#include <array>

namespace prx::bench {

// Plant status ("Anlagenstatus") and operating mode ("Betriebsart") codes.
enum PlantStatus { kStandby = 0, kInBetrieb = 1, kStoerung = 2, kHvTest = 3 };
enum OperatingMode { kInaktiv = 0, kKalibrierung = 1, kVorlauf = 2, kDauerversuch = 3 };

QString PlantStatusText(int code);   // "Standby", "in Betrieb", "Störung", "HV-Test"
QString OperatingModeText(int code); // "Inaktiv", "Kalibrierung", "Vorlauf", "Dauerversuch"
inline bool IsValidCode(int code) {
    return code >= 0 && code <= 3;
}

struct LiveBenchState {
    int controller_order_key = 0; // order key of the test the controller runs; 0 = none
    bool test_registered = false; // controller order key > 0
    int plant_status = kStandby;
    int operating_mode = kInaktiv;
    bool hv_mode = false; // plant status 3
    int error_number = 0; // the displayed error; 0 = none
    int error_sub_number = 0;
    QDateTime controller_time;
    QString clock_text = QStringLiteral("--:--"); // hours:minutes of the controller clock
    bool new_status = true; // repaint string and device displays at the next refresh
    int active_string = 0;
    int active_device = 0;
    bool smoke_detector_ok = false;
    bool smoke_alarm = false;
    int controller_cycle_count = 0;
    int controller_record_count = 0;
    QString can_status;
    double total_current = 0;     // A
    double bench_voltage = 0;     // V
    double water_temperature = 0; // °C, external
    std::array<link::StringLiveValues, link::kStrings> strings{};
    std::array<link::DeviceLiveValues, link::kDevicePositions> devices{};
    int power_supply_count = 0;    // reported by the controller
    bool gate_values_mark = false; // set when gate voltages were sent, cleared at log off
};

} // namespace prx::bench
