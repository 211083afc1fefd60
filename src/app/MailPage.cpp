/*
 * Builds the mail page and relays between its widgets, the mail queue and the mail sender. The
 * "E-Mail senden" box writes the queue's switch and mirrors the menu action. The buttons call
 * sender slots, and the sender's signals fill the info log, the transfer mark and the refusal
 * line. Every edit of a server field pushes a whole SmtpSettings to the sender, the password and
 * TLS values included. Subject and body are copied from the queue only while the page can be seen;
 * otherwise queue_stale_ defers the copy to setVisible.
 */
#include "app/MailPage.h"

#include "bench/MailQueue.h"
#include "bench/MailSender.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

namespace prx::app {

namespace {

// Puts a caption in column 0 and a new line edit in column 1 of the given row; the edit carries
// name as its object name.
QLineEdit* AddField(QGridLayout* grid, int row, const QString& caption, const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    grid->addWidget(new QLabel(caption), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

QPushButton* MakeButton(const QString& caption, const char* name) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

MailPage::MailPage(bench::MailQueue& queue, bench::MailSender& sender, QWidget* parent)
    : QWidget(parent), queue_(queue), sender_(sender) {
    auto* layout = new QGridLayout(this);

    auto* server = new QGroupBox(QStringLiteral("SMTP"));
    auto* server_grid = new QGridLayout(server);
    host_ = AddField(server_grid, 0, QStringLiteral("SMTP Host"), "HostEdit");
    port_ = AddField(server_grid, 1, QStringLiteral("Port"), "PortEdit");
    from_ = AddField(server_grid, 2, QStringLiteral("Von"), "FromEdit");
    to_ = AddField(server_grid, 3, QStringLiteral("An"), "ToEdit");
    cc_ = AddField(server_grid, 4, QStringLiteral("Cc"), "CcEdit");
    authentication_ = new QComboBox;
    authentication_->setObjectName(QStringLiteral("AuthComboBox"));
    authentication_->addItems(kSmtpAuthentications);
    server_grid->addWidget(new QLabel(QStringLiteral("Authentification")), 5, 0);
    server_grid->addWidget(authentication_, 5, 1);
    layout->addWidget(server, 0, 0);

    auto* message = new QGroupBox(QStringLiteral("Nachricht"));
    auto* message_grid = new QGridLayout(message);
    mail_switch_ = new QCheckBox(QStringLiteral("E-Mail senden"));
    mail_switch_->setObjectName(QStringLiteral("Mail_aktiv"));
    mail_switch_->setChecked(queue_.IsEnabled());
    message_grid->addWidget(mail_switch_, 0, 0);
    transfer_mark_ = new QRadioButton(QStringLiteral("Aktiv"));
    transfer_mark_->setObjectName(QStringLiteral("AktivBtn"));
    // Disabled so the operator cannot click it; only the sender's TransferMarkChanged and the
    // start state set it.
    transfer_mark_->setChecked(false);
    transfer_mark_->setEnabled(false);
    message_grid->addWidget(transfer_mark_, 0, 1);
    subject_ = AddField(message_grid, 1, QStringLiteral("Betreff"), "SubjectEdit");
    // Read-only: subject and body show what the queue holds and are overwritten by RefreshQueue.
    subject_->setReadOnly(true);
    message_grid->addWidget(new QLabel(QStringLiteral("Nachrichtentext")), 2, 0, 1, 2);
    body_ = new QPlainTextEdit;
    body_->setObjectName(QStringLiteral("MsgMemo"));
    body_->setReadOnly(true);
    message_grid->addWidget(body_, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* send = MakeButton(QStringLiteral("Senden"), "AllInOneButton");
    auto* abort = MakeButton(QStringLiteral("Abbrechen"), "AbortButton");
    buttons->addWidget(send);
    buttons->addWidget(abort);
    buttons->addStretch();
    message_grid->addLayout(buttons, 4, 0, 1, 2);
    // After a refusal the mail waits for the operator: the page says why and offers to
    // try again ("Senden") or to discard it.
    auto* refusal = new QHBoxLayout;
    refusal_label_ = new QLabel;
    refusal_label_->setObjectName(QStringLiteral("RefusalLabel"));
    refusal_label_->setWordWrap(true);
    refusal_label_->setStyleSheet(QStringLiteral("color: #b00000;"));
    discard_ = MakeButton(QStringLiteral("Löschen"), "DiscardButton");
    discard_->setToolTip(QStringLiteral("Wartende Meldungen verwerfen"));
    refusal->addWidget(refusal_label_, 1);
    refusal->addWidget(discard_, 0, Qt::AlignTop);
    message_grid->addLayout(refusal, 5, 0, 1, 2);
    layout->addWidget(message, 0, 1);

    auto* log_box = new QGroupBox(QStringLiteral("Nachrichten Log"));
    auto* log_grid = new QVBoxLayout(log_box);
    info_log_ = new QPlainTextEdit;
    info_log_->setObjectName(QStringLiteral("DisplayMemo"));
    info_log_->setReadOnly(true);
    log_grid->addWidget(info_log_);
    auto* clear = MakeButton(QStringLiteral("Löschen"), "ClearDisplayButton");
    log_grid->addWidget(clear, 0, Qt::AlignLeft);
    layout->addWidget(log_box, 1, 0, 1, 2);
    layout->setRowStretch(1, 1);

    menu_item_ = new QAction(QStringLiteral("Mailsystem aktiv"), this);
    menu_item_->setObjectName(QStringLiteral("Mailsystemaktiv"));
    menu_item_->setCheckable(true);
    menu_item_->setChecked(mail_switch_->isChecked());
    // Box and menu item switch each other; setChecked with the current state emits no toggled, so
    // the round trip stops after one pass.
    connect(mail_switch_, &QCheckBox::toggled, this, [this](bool on) {
        queue_.SetEnabled(on);
        menu_item_->setChecked(on);
    });
    connect(menu_item_, &QAction::toggled, mail_switch_, &QCheckBox::setChecked);

    using bench::MailSender;
    connect(send, &QPushButton::clicked, &sender_, &MailSender::Send);
    connect(abort, &QPushButton::clicked, &sender_, &MailSender::Abort);
    // Clearing goes through the sender; the page empties only when the sender answers with
    // InfoLogCleared.
    connect(clear, &QPushButton::clicked, &sender_, &MailSender::ClearInfoLog);
    connect(&sender_, &MailSender::InfoLineAdded, this, &MailPage::AddInfoLine);
    connect(&sender_, &MailSender::InfoLogCleared, this, &MailPage::ClearInfoLog);
    connect(&sender_, &MailSender::TransferMarkChanged, transfer_mark_, &QRadioButton::setChecked);
    connect(discard_, &QPushButton::clicked, &sender_, &MailSender::DiscardQueue);
    connect(&sender_, &MailSender::RefusalChanged, this, &MailPage::ShowRefusal);
    // Each keystroke in any server field sends the complete settings, so a transfer started by
    // "Senden" uses what is typed now.
    for (QLineEdit* edit : {host_, port_, from_, to_, cc_})
        connect(edit, &QLineEdit::textChanged, this, &MailPage::PushSettings);
    connect(authentication_, &QComboBox::currentIndexChanged, this, &MailPage::PushSettings);
    // The connected signals report only later changes, so the current transfer mark, refusal and
    // queue are read once here.
    transfer_mark_->setChecked(sender_.IsTransferring());
    ShowRefusal(sender_.Refusal());
    RefreshQueue();
}

void MailPage::ShowRefusal(const QString& reason) {
    // An empty reason means no refusal, and label and discard button are hidden; any other reason
    // is shown inside the fixed sentence.
    refusal_label_->setText(
        reason.isEmpty() ? QString()
                         : QStringLiteral("Der Server hat die Mail abgewiesen, es wird nicht mehr "
                                          "automatisch gesendet: %1")
                               .arg(reason));
    refusal_label_->setVisible(!reason.isEmpty());
    discard_->setVisible(!reason.isEmpty());
}

void MailPage::ShowSettings(const SmtpSettings& smtp) {
    host_->setText(smtp.host);
    port_->setText(smtp.port);
    from_->setText(smtp.from);
    to_->setText(smtp.to);
    cc_->setText(smtp.cc);
    authentication_->setCurrentIndex(smtp.authentication);
    password_ = smtp.password;
    tls_mode_ = smtp.tls_mode;
    tls_ca_file_ = smtp.tls_ca_file;
    tls_verify_ = smtp.tls_verify;
    // The setText calls above push while password_ and the TLS fields may still hold their
    // previous values; this last push sends the complete new settings.
    PushSettings();
}

void MailPage::PushSettings() {
    sender_.SetSettings(Settings());
}

SmtpSettings MailPage::Settings() const {
    SmtpSettings s;
    s.host = host_->text();
    s.port = port_->text();
    s.from = from_->text();
    s.to = to_->text();
    s.cc = cc_->text();
    // A combo box without a current item reports -1; that is sent as 0.
    s.authentication = authentication_->currentIndex() < 0 ? 0 : authentication_->currentIndex();
    s.password = password_;
    s.tls_mode = tls_mode_;
    s.tls_ca_file = tls_ca_file_;
    s.tls_verify = tls_verify_;
    return s;
}

void MailPage::ShowQueue() {
    // Marked first, so a page that is not shown now catches up in setVisible.
    queue_stale_ = true;
    // The page on top of its tab (the window itself may still be hidden).
    if (!isHidden()) RefreshQueue();
}

void MailPage::RefreshQueue() {
    queue_stale_ = false;
    subject_->setText(queue_.Subject());
    body_->setPlainText(queue_.BodyLines().join(u'\n'));
}

void MailPage::setVisible(bool visible) {
    QWidget::setVisible(visible);
    // Only when stale: switching to the tab again while the queue is unchanged rewrites nothing.
    if (visible && queue_stale_) RefreshQueue();
}

void MailPage::AddInfoLine(const QString& line) {
    QTextDocument* document = info_log_->document();
    // Drops the first block while the log holds kInfoLogLines or more. At 200 lines, one is
    // removed and the append brings the log back to 200. The isEmpty check ends the loop on an
    // empty document.
    while (!document->isEmpty() && document->blockCount() >= kInfoLogLines) {
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::Start);
        // Selecting from the start to the start of the next block takes the first line together
        // with its line break.
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    info_log_->appendPlainText(line);
}

void MailPage::ClearInfoLog() {
    info_log_->clear();
}

} // namespace prx::app
