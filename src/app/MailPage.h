#pragma once
// The page "Mail-System": the master switch "E-Mail senden", the waiting notification
// (subject and body lines, as the station's mail queue holds them), the mail server
// settings that are written back when the station closes, and the transfer's info log.

#include "app/MainWindowSettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace prx::bench {
class MailQueue;
}

namespace prx::app {

class MailPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInfoLogLines = 200;

    // Shows and switches `queue`, which must outlive the page.
    explicit MailPage(bench::MailQueue& queue, QWidget* parent = nullptr);

    void ShowSettings(const SmtpSettings& smtp);
    SmtpSettings Settings() const;

    // The queue changed: subject and body follow it.
    void ShowQueue();
    // One line in the info log; the oldest lines go first beyond kInfoLogLines.
    void AddInfoLine(const QString& line);
    void ClearInfoLog();

    QCheckBox* MailSwitch() const { return mail_switch_; }
    QPlainTextEdit* InfoLog() const { return info_log_; }

private:
    bench::MailQueue& queue_;
    QCheckBox* mail_switch_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* cc_ = nullptr;
    QComboBox* authentication_ = nullptr;
    QRadioButton* transfer_mark_ = nullptr;
    QPlainTextEdit* info_log_ = nullptr;
};

} // namespace prx::app
