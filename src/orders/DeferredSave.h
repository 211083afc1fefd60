#pragma once
// Writes an edited order once the operator has stopped editing: every edit restarts one
// single-shot timer, and only when it runs out is the order saved. A burst of edits thus
// costs one database write, made a fixed time after the last edit.

#include <QObject>
#include <QTimer>

namespace prx::store {

inline constexpr int kOrderSaveDelayMs = 5000;

class DeferredSave : public QObject {
    Q_OBJECT
public:
    explicit DeferredSave(int delay_ms = kOrderSaveDelayMs, QObject* parent = nullptr);

    // An edit: (re)starts the wait.
    void Restart();
    // Stops the wait without saving (a new edit follows at once).
    void Stop();
    // Saves now if a save is waiting (before another order replaces the edited one).
    void Flush();

    bool Pending() const { return timer_.isActive(); }
    int DelayMs() const { return timer_.interval(); }
    void SetDelayMs(int delay_ms) { timer_.setInterval(delay_ms); }

signals:
    // The edited order is to be written now.
    void SaveDue();
    // A save started or stopped waiting (the order choice stays closed meanwhile).
    void PendingChanged(bool pending);

private:
    void SetPending(bool pending);
    void OnTimeout();

    QTimer timer_;
    bool pending_ = false;
};

} // namespace prx::store
