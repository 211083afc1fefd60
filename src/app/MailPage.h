#pragma once
// The page "Mail-System": the master switch "E-Mail senden" with its menu mirror
// "Mailsystem aktiv", the waiting notification (subject and body lines, as the station's
// mail queue holds them), the mail server settings that are written back when the station
// closes, the transfer mark "Aktiv", "Senden", "Abbrechen" and the transfer's info log.
// What the operator types reaches the mail sender at once; the next transfer uses it.

#include "app/MainWindowSettings.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace prx::bench {
class MailQueue;
class MailSender;
} // namespace prx::bench

namespace prx::app {

class MailPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInfoLogLines = 200;

    // Shows and switches `queue` and drives `sender`; both must outlive the page.
    MailPage(bench::MailQueue& queue, bench::MailSender& sender, QWidget* parent = nullptr);

    void ShowSettings(const SmtpSettings& smtp);
    SmtpSettings Settings() const;

    // The queue changed: subject and body follow it while the page can be seen, and when
    // it is shown.
    void ShowQueue();
    // One line in the info log; the oldest lines go first beyond kInfoLogLines.
    void AddInfoLine(const QString& line);
    void ClearInfoLog();

    QCheckBox* MailSwitch() const { return mail_switch_; }
    // "Mailsystem aktiv" for the window's menu: checked as the box is, toggles the box.
    QAction* MenuItem() const { return menu_item_; }
    QPlainTextEdit* InfoLog() const { return info_log_; }
    // The refusal state: why sending stopped; hidden while the timer retries.
    QLabel* RefusalLabel() const { return refusal_label_; }
    // "Löschen" beside the refusal: discards the waiting mail.
    QPushButton* DiscardButton() const { return discard_; }

    // The tab that shows the page brings it up to date.
    void setVisible(bool visible) override;

private:
    // A catch-up of event records queues a mail line per record while the operator watches
    // another page; rewriting the whole text for each would cost more than storing the
    // record.
    void RefreshQueue();
    void PushSettings();
    void ShowRefusal(const QString& reason);

    bench::MailQueue& queue_;
    bench::MailSender& sender_;
    // From the settings file; no field shows them, they go back unchanged.
    QString password_;
    int tls_mode_ = static_cast<int>(notify::SmtpTls::IfOffered);
    QString tls_ca_file_;
    bool tls_verify_ = true;
    QCheckBox* mail_switch_ = nullptr;
    QAction* menu_item_ = nullptr;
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
    QLabel* refusal_label_ = nullptr;
    QPushButton* discard_ = nullptr;
    bool queue_stale_ = true;
};

} // namespace prx::app
