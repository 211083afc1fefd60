#include "veklib/DelayMs.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace prx::veklib {
namespace {

TEST(DelayMs, KeepsTimersRunningWhileItWaits) {
    int ticks = 0;
    QTimer poll; // like the station's poll timer
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] { ++ticks; });
    poll.start();
    bool handler_waited = false;
    // A handler that runs inside the wait may wait itself.
    QTimer::singleShot(10, [&] {
        DelayMs(20);
        handler_waited = true;
    });
    QElapsedTimer clock;
    clock.start();
    DelayMs(150);
    EXPECT_GE(clock.elapsed(), 149);
    EXPECT_GT(ticks, 1);
    EXPECT_TRUE(handler_waited);
}

TEST(DelayMs, ZeroReturnsWithoutRunningEvents) {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    DelayMs(0);
    DelayMs(-5);
    EXPECT_FALSE(ran);
    DelayMs(1);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace prx::veklib
