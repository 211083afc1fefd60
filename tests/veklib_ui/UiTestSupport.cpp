/*
 * Drives modal dialogs from a timer that polls for the active modal widget, so a test can run code
 * inside a modal loop that would otherwise block it. It also reads back log lines with their time
 * stamp cut off. ModalDriver acts only on the first visible modal window it finds. Later polls
 * count how long that same window stays open and close it when the count runs out.
 */
#include "UiTestSupport.h"

#include "veklib/Log.h"
#include "veklib/StationFolder.h"
#include "veklib/TVekLogFile.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

namespace prx::veklib::ui::test {

namespace {

constexpr int kPollMs = 10;
constexpr int kGiveUpPolls = 500;          // five seconds
constexpr qsizetype kTimeStampLength = 13; // "hh:mm:ss:zzz;"

} // namespace

ModalDriver::ModalDriver(std::function<void(QWidget*)> action) : action_(std::move(action)) {
    poll_timer_.setInterval(kPollMs);
    // The timer is served by the event loop, so it also fires inside a dialog's own modal loop.
    // The lambda captures this, which is why copying is deleted and the destructor stops the
    // timer.
    QObject::connect(&poll_timer_, &QTimer::timeout, [this] { Poll(); });
    poll_timer_.start();
}

ModalDriver::~ModalDriver() {
    poll_timer_.stop();
}

void ModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // While no modal window is shown, nothing happens and no poll counts toward the limit.
    if (modal == nullptr || !modal->isVisible()) return;
    if (!acted_) {
        acted_ = true;
        seen_ = modal;
        action_(modal);
        return;
    }
    // Any other modal window, such as one the action opened, is neither acted on nor timed. seen_
    // is a QPointer, so once the first window is destroyed it is null and this returns.
    if (modal != seen_) return;
    // Counts only polls that find the same window still up; the 500th gives up, about five seconds
    // after the action.
    if (++polls_since_seen_ < kGiveUpPolls) return;
    timed_out_ = true;
    // A QDialog is rejected so that its modal loop returns; any other widget is just closed.
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->done(QDialog::Rejected);
    else
        modal->close();
}

void PressKey(QWidget* window, int key) {
    // Falls back to the window itself when nothing inside it has focus.
    QWidget* target = window->focusWidget() != nullptr ? window->focusWidget() : window;
    QTest::keyClick(target, static_cast<Qt::Key>(key));
}

QStringList LogEntries() {
    FlushLog();
    QStringList entries;
    if (LogFile() == nullptr) return entries;
    for (const QString& line : veklib::test::ReadLines(LogFile()->FileName())) {
        // For example, "12:00:00:000;DLG       ;x" becomes "DLG       ;x".
        const QString entry = line.mid(kTimeStampLength);
        if (!entry.startsWith(QStringLiteral("LOG       ;"))) entries.append(entry);
    }
    return entries;
}

} // namespace prx::veklib::ui::test
