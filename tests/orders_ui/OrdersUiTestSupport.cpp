/*
 * Implements the modal-window helpers. ModalScript's QTimer keeps firing inside any nested modal
 * event loop, so its steps run while exec() blocks the test. Each poll hands the active modal
 * widget to the next unfinished step, and the step index advances only when a step returns true.
 * ClickLater, TypeInto and CaptionOf share no state.
 */
#include "OrdersUiTestSupport.h"

#include "veklib/ui/NumericEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace prx::store::ui::test {

namespace {

constexpr int kPollMs = 10;
constexpr int kGiveUpPolls = 1000; // ten seconds

} // namespace

ModalScript::ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    poll_timer_.setInterval(kPollMs);
    QObject::connect(&poll_timer_, &QTimer::timeout, [this] { Poll(); });
    poll_timer_.start();
}

ModalScript::~ModalScript() {
    poll_timer_.stop();
}

void ModalScript::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // The count starts when the script is built, not when a window appears. Past the limit every
    // poll closes whatever modal window is open, and with none open the script just idles.
    if (++polls_ > kGiveUpPolls) {
        if (modal == nullptr) return;
        timed_out_ = true;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        return;
    }
    if (modal == nullptr || !modal->isVisible() || Finished()) return;
    // A step returning false leaves next_ unchanged, so the same step is retried on the next poll.
    if (steps_[next_](modal)) ++next_;
}

void ClickLater(QWidget* button) {
    // With QPointer, the deferred click is skipped if the button is deleted before the zero-delay
    // timer fires. It is also skipped if the widget is no button.
    QPointer<QAbstractButton> target = qobject_cast<QAbstractButton*>(button);
    QTimer::singleShot(0, [target] {
        if (target) target->click();
    });
}

void TypeInto(QLineEdit* field, const QString& text) {
    field->selectAll();
    // keyClicks with an empty text types nothing, so Backspace deletes the selected content
    // instead.
    if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

QLabel* CaptionOf(const QWidget* widget) {
    const QWidget* window = widget->window();
    // Searches the whole window, not just the parent, and returns the first label whose buddy is
    // the widget.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() == widget) return label;
    }
    return nullptr;
}

} // namespace prx::store::ui::test
