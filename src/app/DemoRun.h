#pragma once
// The demo run photographs the station once it shows what it is for (drifting curves,
// worn-out devices, forecasts, a fit), not after a fixed time, and says what each shows.

#include <QString>

namespace prx::app {

class TFoMainErfassung;

struct DemoState {
    int records = 0;            // records of the order on display, as the station counts them
    int controller_records = 0; // records the controller has numbered
    int curves = 0;             // positions with cycle data
    int fewest_points = 0;      // points of the shortest curve of a running position
    int last_cycle = 0;
    int failed = 0;
    int running = 0;
    int forecasts = 0; // running positions with a forecast
    bool weibull_fit = false;
    int weibull_failures = 0;
    double beta = 0;
    double eta = 0;
    bool caught_up = false; // the station holds every record the controller numbered
};

// Brings the lifetime page's analysis up to date, then reads the state off the window.
DemoState ReadDemoState(TFoMainErfassung& window);

// Running curves of at least `min_points` points, three worn-out devices, a forecast, a fit.
bool ShowsTheStory(const DemoState& state, int min_points = 100);

// What the page at `page_index` shows of the test (empty: nothing of it).
QString DescribePage(TFoMainErfassung& window, int page_index, const DemoState& state);
// The run's summary line.
QString DescribeDemo(const DemoState& state, double seconds);

} // namespace prx::app
