#pragma once
// What the window tests share: answering a modal dialog from inside its own modal loop,
// and reading back the log lines the windows wrote.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace prx::veklib::ui::test {

// Waits for the next modal window and runs `action` on it inside its modal loop. A modal
// window that is still open five seconds after it appeared is rejected, so a broken
// dialog fails its test instead of hanging it.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> action);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    bool Acted() const { return acted_; }
    bool TimedOut() const { return timed_out_; }

private:
    void Poll();

    std::function<void(QWidget*)> action_;
    QTimer poll_timer_;
    QPointer<QWidget> seen_;
    int polls_since_seen_ = 0;
    bool acted_ = false;
    bool timed_out_ = false;
};

// Sends a key click to the widget that has the keyboard focus in `window`.
void PressKey(QWidget* window, int key);

// Writes the queued log entries and returns them as "<category padded to 10>;<text>"
// (the time stamp cut off), without the file's own LOG lines.
QStringList LogEntries();

} // namespace prx::veklib::ui::test
