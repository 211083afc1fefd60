#include "veklib/DelayMs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace prx::veklib {

namespace {
constexpr int kLongestDelayMs = 65535;
}

void DelayMs(int ms) {
    ms = std::clamp(ms, 0, kLongestDelayMs);
    if (ms == 0) return;
    if (QCoreApplication::instance() == nullptr) {
        qWarning("DelayMs: no application object, nothing to wait on");
        return;
    }
    // A local loop ends exactly when its own timer fires; events of the whole program are
    // delivered meanwhile.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

} // namespace prx::veklib
