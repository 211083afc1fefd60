#pragma once

#include <functional>
// Makes another order the current one when the controller reports a test the station
// does not show: reads its header, calibration data and chart data. Implemented by the
// order handling; it hands the loaded header to `Station::SetCurrentOrder`. The read runs
// beside the window: `done` hears whether the order is current when it has ended (at once
// when nothing had to be read).

namespace prx::bench {

class OrderLoader {
public:
    virtual ~OrderLoader() = default;
    using Loaded = std::function<void(bool current)>;
    virtual void LoadOrder(int order_key, Loaded done = {}) = 0;
};

} // namespace prx::bench
