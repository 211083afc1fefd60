// The calibration reply's payload: the points that go into the curves must be numbers.

#include "FuzzCheck.h"
#include "charts/CalibrationReply.h"

using namespace prx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const charts::MeasuredPoints points =
        charts::DecodeCalibrationReply(fuzz::WireText(data, size));
    for (const charts::MeasuredPair& pair : points.pairs) {
        fuzz::CheckFinite(pair.temperature, "calibration temperature");
        fuzz::CheckFinite(pair.voltage, "calibration voltage");
    }
    return 0;
}
