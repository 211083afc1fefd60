#pragma once
// What the order window tests share: driving modal windows from inside their own modal
// loops, typing into a numeric field like an operator, and finding a field's caption.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;

namespace prx::store::ui {
class NumericEdit;
}

namespace prx::store::ui::test {

// Runs one step after the other on the modal window shown at the time, each inside that
// window's modal loop. A step returns true when it has done its part (false: try again
// on the next poll). A modal window still open ten seconds after the script began is
// closed, so a broken dialog fails its test instead of hanging it.
class ModalScript {
public:
    using Step = std::function<bool(QWidget* modal)>;

    explicit ModalScript(std::vector<Step> steps);
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    bool Finished() const { return next_ >= steps_.size(); }
    bool TimedOut() const { return timed_out_; }

private:
    void Poll();

    std::vector<Step> steps_;
    size_t next_ = 0;
    QTimer poll_timer_;
    int polls_ = 0;
    bool timed_out_ = false;
};

// Clicks the button after the current step returned (a click that opens another modal
// window must not run inside the step).
void ClickLater(QWidget* button);

// Types `text` over the field's content and presses Enter, as an operator does (an
// empty text clears the field).
void TypeInto(QLineEdit* field, const QString& text);

// The label that names `widget` (its buddy), or nullptr.
QLabel* CaptionOf(const QWidget* widget);

} // namespace prx::store::ui::test
