#pragma once
// Makes another order the current one when the controller reports a test the station
// does not show: reads its header, calibration data and chart data. Implemented by the
// order handling; it hands the loaded header to `Station::SetCurrentOrder`.

namespace prx::bench {

class OrderLoader {
public:
    virtual ~OrderLoader() = default;
    virtual void LoadOrder(int order_key) = 0;
};

} // namespace prx::bench
