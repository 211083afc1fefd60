// The status reply's payload: every value the station shows must be a number.

#include "FuzzCheck.h"
#include "link/StatusReply.h"

using namespace prx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const link::StatusReply r = link::DecodeStatusReply(fuzz::WireText(data, size));
    for (const double v : r.device.values)
        fuzz::CheckFinite(v, "device value");
    for (const link::StringLiveValues& s : r.strings) {
        fuzz::CheckFinite(s.flow_temperature, "flow temperature");
        fuzz::CheckFinite(s.return_temperature, "return temperature");
        fuzz::CheckFinite(s.coolant_flow, "string coolant flow");
    }
    fuzz::CheckFinite(r.total_current, "total current");
    fuzz::CheckFinite(r.bench_voltage, "bench voltage");
    fuzz::CheckFinite(r.water_temperature, "water temperature");
    // A position outside 1..36 must not pass as one: its values would land in another slot.
    if (r.HasValidDevicePosition())
        fuzz::Check(r.device_position >= 1 && r.device_position <= link::kDevicePositions,
                    "device position");
    return 0;
}
