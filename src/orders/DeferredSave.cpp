#include "orders/DeferredSave.h"

namespace prx::store {

DeferredSave::DeferredSave(int delay_ms, QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the save must not come before the delay.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(delay_ms);
    connect(&timer_, &QTimer::timeout, this, &DeferredSave::OnTimeout);
}

void DeferredSave::Restart() {
    timer_.start();
    SetPending(true);
}

void DeferredSave::Stop() {
    timer_.stop();
    SetPending(false);
}

void DeferredSave::Flush() {
    if (!timer_.isActive()) return;
    OnTimeout();
}

void DeferredSave::SetPending(bool pending) {
    if (pending == pending_) return;
    pending_ = pending;
    emit PendingChanged(pending);
}

void DeferredSave::OnTimeout() {
    timer_.stop();
    emit SaveDue();
    SetPending(false);
}

} // namespace prx::store
