// The mail sender against a real SMTP server (aiosmtpd in its own process on a free
// loopback port): what arrives, logins accepted and refused, a server that is down or
// never answers, the recipient rules, and the info log.

#include "bench/MailSender.h"
#include "SmtpServerProcess.h"
#include "bench/MailQueue.h"
#include "common/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace prx::bench {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::DeliveredMail;
using test::SmtpServerProcess;

const QString kFrom = QStringLiteral("pruefstand@werk.test");
const QString kPassword = QStringLiteral("Geheim-42");

class MailSenderTest : public testing::Test {
protected:
    void SetUp() override { Make(); }

    void Make() {
        sender_.reset();
        sender_ = std::make_unique<MailSender>(
            queue_, [this](const QString& category, const QString& text) {
                daily_log_.append(category + u';' + text);
            });
        QObject::connect(sender_.get(), &MailSender::InfoLineAdded,
                         [this](const QString& line) { all_lines_.append(line); });
    }

    notify::SmtpSettings Settings(const SmtpServerProcess& server) const {
        notify::SmtpSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = QString::number(server.Port());
        s.from = kFrom;
        s.to = QStringLiteral("a@x.test; b@x.test");
        return s;
    }

    // "Senden" and wait until the transfer ended.
    bool SendAndWait(seconds deadline = seconds(30)) {
        sender_->Send();
        return test::WaitFor([&] { return !sender_->IsTransferring(); }, deadline);
    }

    bool LogHas(const QString& part) const {
        for (const QString& line : sender_->InfoLog())
            if (line.contains(part)) return true;
        return false;
    }

    qsizetype LogIndex(const QString& line) const { return sender_->InfoLog().indexOf(line); }

    MailQueue queue_;
    std::unique_ptr<MailSender> sender_;
    QStringList all_lines_;
    QStringList daily_log_;
};

TEST_F(MailSenderTest, TwoNotificationsWithinAMinuteGiveOneMail) {
    SmtpServerProcess server;
    ASSERT_TRUE(server.Start());
    sender_->SetSettings(Settings(server));
    sender_->SetSendPeriod(milliseconds(200));
    sender_->StartSendTimer();
    queue_.Queue(QStringLiteral("Betriebsart geändert"), QStringLiteral("Betriebsart: Vorlauf"));
    queue_.Queue(QStringLiteral("Anlagenstatus geändert"),
                 QStringLiteral("Anlagenstatus: Störung"));

    ASSERT_TRUE(test::WaitFor([&] { return server.MailCount() == 1 && !sender_->IsTransferring(); },
                              seconds(30)));
    const std::vector<DeliveredMail> mails = server.Mails();
    ASSERT_EQ(mails.size(), 1u);
    const DeliveredMail& m = mails[0];
    EXPECT_EQ(m.envelope_from, kFrom);
    EXPECT_EQ(m.envelope_to, QStringList({QStringLiteral("a@x.test"), QStringLiteral("b@x.test")}));
    EXPECT_EQ(m.ehlo, QStringLiteral("pruefstand"));
    EXPECT_EQ(m.subject, QStringLiteral("Anlagenstatus geändert"));
    EXPECT_TRUE(
        m.RawHeader(QStringLiteral("Subject")).startsWith(QStringLiteral("=?ISO-8859-1?B?")));
    EXPECT_EQ(m.from_header, kFrom);
    // As typed: the page's ";" list, which only the envelope splits into addresses.
    EXPECT_EQ(m.RawHeader(QStringLiteral("To")), QStringLiteral("a@x.test; b@x.test"));
    EXPECT_TRUE(m.cc_header.isEmpty());
    EXPECT_TRUE(m.date_ok);
    EXPECT_TRUE(m.message_id.endsWith(QStringLiteral("@werk.test>"))) << m.message_id.toStdString();
    EXPECT_EQ(m.content_type, QStringLiteral("text/plain"));
    EXPECT_EQ(m.charset, QStringLiteral("iso-8859-1"));
    EXPECT_EQ(m.body, QStringLiteral("Betriebsart: Vorlauf\r\nAnlagenstatus: Störung\r\n"));
    EXPECT_TRUE(m.raw.contains("St\xf6rung")); // 8-bit ISO-8859-1 on the wire
    EXPECT_EQ(m.defects, 0);

    EXPECT_TRUE(queue_.IsEmpty());
    EXPECT_TRUE(queue_.Lines().isEmpty());
    // The three steps in order, then the end of the transfer.
    const qsizetype open = LogIndex(QStringLiteral("RequestDone Rq=1 Error=0"));
    const qsizetype mail = LogIndex(QStringLiteral("RequestDone Rq=2 Error=0"));
    const qsizetype quit = LogIndex(QStringLiteral("RequestDone Rq=3 Error=0"));
    const qsizetype done = LogIndex(QStringLiteral("send complete"));
    EXPECT_GE(open, 0);
    EXPECT_LT(open, mail);
    EXPECT_LT(mail, quit);
    EXPECT_LT(quit, done);
    EXPECT_TRUE(sender_->IsSendTimerActive());
}

TEST_F(MailSenderTest, PendingMailIsSentByTheTimerAfterTheSwitchWentOff) {
    SmtpServerProcess server;
    ASSERT_TRUE(server.Start());
    sender_->SetSettings(Settings(server));
    sender_->SetSendPeriod(milliseconds(200));
    queue_.Queue(QStringLiteral("Ereignis an PRX412"), QStringLiteral("Versuch gestartet"));
    queue_.SetEnabled(false);
    queue_.Queue(QStringLiteral("Fehler an PRX412"), QStringLiteral("Fehler beim Lesen"));
    sender_->StartSendTimer();
    ASSERT_TRUE(
        test::WaitFor([&] { return server.MailCount() == 1 && queue_.IsEmpty(); }, seconds(30)));
    EXPECT_EQ(server.Mails()[0].subject, QStringLiteral("Ereignis an PRX412"));
    EXPECT_EQ(server.Mails()[0].body, QStringLiteral("Versuch gestartet\r\n"));
}

struct AuthCase {
    const char* name;
    int authentication; // index into the list
    const char* password;
    bool delivered;
    const char* log_part; // expected in the info log
};

class MailAuthTest : public MailSenderTest, public testing::WithParamInterface<AuthCase> {};

TEST_P(MailAuthTest, LoginAsSelected) {
    const AuthCase& c = GetParam();
    SmtpServerProcess server(QStringLiteral("auth"), {QStringLiteral("--user"), kFrom,
                                                      QStringLiteral("--password"), kPassword});
    ASSERT_TRUE(server.Start());
    notify::SmtpSettings s = Settings(server);
    s.authentication = c.authentication;
    s.password = QString::fromUtf8(c.password);
    sender_->SetSettings(s);
    queue_.Queue(QStringLiteral("Fehler an PRX412"), QStringLiteral("Fehler beim Lesen"));

    ASSERT_TRUE(SendAndWait());
    EXPECT_EQ(server.MailCount(), c.delivered ? 1 : 0) << c.name;
    EXPECT_TRUE(LogHas(QString::fromUtf8(c.log_part)))
        << c.name << "\n"
        << sender_->InfoLog().join(u'\n').toStdString();
    if (c.delivered) {
        EXPECT_EQ(server.Mails().at(0).login, kFrom) << c.name;
        EXPECT_TRUE(queue_.IsEmpty()) << c.name;
    } else {
        // Refused: logged with the reason, nothing lost.
        EXPECT_EQ(queue_.Lines(), QStringList{QStringLiteral("Fehler beim Lesen")}) << c.name;
        EXPECT_TRUE(LogHas(QStringLiteral("Senden fehlgeschlagen"))) << c.name;
        ASSERT_EQ(daily_log_.size(), 1) << c.name;
        EXPECT_TRUE(daily_log_[0].startsWith(QStringLiteral("Mail;Senden fehlgeschlagen")));
    }
    // The password shows nowhere, neither plain nor in the forms a login sends it.
    const QString everything = all_lines_.join(u'\n') + daily_log_.join(u'\n');
    const QByteArray pw = QByteArray(c.password);
    if (!pw.isEmpty()) {
        for (const QByteArray& secret :
             {pw, pw.toBase64(), (QByteArray(1, '\0') + kFrom.toLatin1() + '\0' + pw).toBase64()})
            EXPECT_FALSE(everything.contains(QString::fromLatin1(secret))) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    MailSender, MailAuthTest,
    testing::Values(
        AuthCase{"plain", 1, "Geheim-42", true, "RequestDone Rq=1 Error=0"},
        AuthCase{"login", 2, "Geheim-42", true, "> *****"},
        AuthCase{"plain_wrong_password", 1, "falsch", false, "535"},
        AuthCase{"login_wrong_password", 2, "falsch", false, "RequestDone Rq=1 Error=67"},
        AuthCase{"none_but_server_wants_login", 0, "", false, "530"},
        AuthCase{"cram_md5_not_offered", 3, "Geheim-42", false, "RequestDone Rq=1 Error=67"}),
    [](const testing::TestParamInfo<AuthCase>& info) { return info.param.name; });

TEST_F(MailSenderTest, ServerDownAtFirstTickAndUpAtTheNextLosesNothing) {
    SmtpServerProcess server;
    sender_->SetSettings(Settings(server));
    sender_->SetSendPeriod(milliseconds(300));
    sender_->StartSendTimer();
    queue_.Queue(QStringLiteral("Ereignis an PRX412"), QStringLiteral("Versuch gestartet"));

    ASSERT_TRUE(test::WaitFor([&] { return LogHas(QStringLiteral("Senden fehlgeschlagen")); },
                              seconds(30)));
    // Queued while the server is down: joins the same mail.
    queue_.Queue(QStringLiteral("Fehler an PRX412"), QStringLiteral("Fehler beim Lesen"));
    EXPECT_EQ(server.MailCount(), 0);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(
        test::WaitFor([&] { return queue_.IsEmpty() && !sender_->IsTransferring(); }, seconds(30)));
    ASSERT_EQ(server.MailCount(), 1);
    EXPECT_EQ(server.Mails()[0].body, QStringLiteral("Versuch gestartet\r\nFehler beim Lesen\r\n"));
    EXPECT_EQ(server.Mails()[0].subject, QStringLiteral("Fehler an PRX412"));

    // The next notification goes alone: nothing of the first mail is sent twice.
    queue_.Queue(QStringLiteral("Ereignis an PRX412"), QStringLiteral("Versuch beendet"));
    ASSERT_TRUE(
        test::WaitFor([&] { return server.MailCount() == 2 && queue_.IsEmpty(); }, seconds(30)));
    EXPECT_EQ(server.Mails()[1].body, QStringLiteral("Versuch beendet\r\n"));
}

TEST_F(MailSenderTest, EmptyRecipientIsSkippedAndVonWithoutAtSignsOnWithoutName) {
    SmtpServerProcess server;
    ASSERT_TRUE(server.Start());
    notify::SmtpSettings s = Settings(server);
    s.from = QStringLiteral("pruefstand");
    s.to = QStringLiteral("a@x.test;");
    s.cc = QStringLiteral(" c@x.test ");
    sender_->SetSettings(s);
    queue_.Queue(QStringLiteral("Fehler an PRX412"), QStringLiteral("Fehler beim Lesen"));

    ASSERT_TRUE(SendAndWait());
    ASSERT_EQ(server.MailCount(), 1);
    const DeliveredMail m = server.Mails()[0];
    // "a@x.test;" + ";" + "c@x.test": the empty piece in between is left out.
    EXPECT_EQ(m.envelope_to, QStringList({QStringLiteral("a@x.test"), QStringLiteral("c@x.test")}));
    EXPECT_TRUE(LogHas(QStringLiteral("Leerer Empfänger übersprungen")));
    EXPECT_EQ(m.envelope_from, QStringLiteral("pruefstand"));
    EXPECT_NE(m.ehlo, QStringLiteral("pruefstand"));
    EXPECT_EQ(m.cc_header, QStringLiteral("c@x.test"));
    EXPECT_TRUE(queue_.IsEmpty());
}

TEST_F(MailSenderTest, NoRecipientOrNoPortKeepsTheQueue) {
    SmtpServerProcess server;
    ASSERT_TRUE(server.Start());
    struct Case {
        const char* to;
        const char* port; // nullptr: the server's
        const char* log_part;
    };
    const Case cases[] = {
        {"", nullptr, "Kein Empfänger angegeben"},
        {" ; ", nullptr, "Kein Empfänger angegeben"},
        {"a@x.test", "pop3", "Ungültiger Port \"pop3\""},
    };
    for (const Case& c : cases) {
        notify::SmtpSettings s = Settings(server);
        s.to = QString::fromUtf8(c.to);
        if (c.port != nullptr) s.port = QString::fromUtf8(c.port);
        sender_->SetSettings(s);
        queue_.Queue(QStringLiteral("S"), QStringLiteral("L"));
        ASSERT_TRUE(SendAndWait());
        EXPECT_TRUE(LogHas(QString::fromUtf8(c.log_part))) << c.to;
        EXPECT_FALSE(queue_.IsEmpty()) << c.to;
    }
    EXPECT_EQ(server.MailCount(), 0);
}

TEST_F(MailSenderTest, HangingServerSendDuringTransferAbortAndTimeout) {
    SmtpServerProcess server(QStringLiteral("hang"));
    ASSERT_TRUE(server.Start());
    sender_->SetSettings(Settings(server));
    queue_.Queue(QStringLiteral("S"), QStringLiteral("L"));

    sender_->Send();
    ASSERT_TRUE(sender_->IsTransferring());
    ASSERT_TRUE(test::WaitFor([&] { return server.Connections() == 1; }, seconds(20)));
    // "Senden" while a transfer runs does nothing.
    const QStringList log_before = sender_->InfoLog();
    sender_->Send();
    EXPECT_TRUE(sender_->IsTransferring());
    EXPECT_EQ(sender_->InfoLog(), log_before);

    // "Abbrechen": the mark goes at once, the queue stays.
    sender_->Abort();
    EXPECT_FALSE(sender_->IsTransferring());
    EXPECT_TRUE(LogHas(QStringLiteral("Übertragung abgebrochen")));
    EXPECT_EQ(queue_.Lines(), QStringList{QStringLiteral("L")});

    // A transfer that never completes is given up after its timeout, and logged.
    sender_->SetTransferTimeout(milliseconds(1500));
    ASSERT_TRUE(SendAndWait());
    EXPECT_TRUE(LogHas(QStringLiteral("Zeitüberschreitung nach 1.5 s")))
        << sender_->InfoLog().join(u'\n').toStdString();
    EXPECT_TRUE(LogHas(QStringLiteral("RequestDone Rq=1 Error=28")));
    EXPECT_EQ(queue_.Lines(), QStringList{QStringLiteral("L")});
    // Two transfers, two connections: the "Senden" in between opened none.
    EXPECT_EQ(server.Connections(), 2);
}

TEST_F(MailSenderTest, StartTlsIsUsedWhenOfferedAndTheCertificateIsChecked) {
    QTemporaryDir keys;
    const QString cert = keys.filePath(QStringLiteral("cert.pem"));
    const QString key = keys.filePath(QStringLiteral("key.pem"));
    // A self-signed certificate no trust store knows.
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert}),
              0);
    SmtpServerProcess server(QStringLiteral("starttls"),
                             {QStringLiteral("--cert"), cert, QStringLiteral("--key"), key});
    ASSERT_TRUE(server.Start());
    sender_->SetSettings(Settings(server));
    queue_.Queue(QStringLiteral("S"), QStringLiteral("L"));

    ASSERT_TRUE(SendAndWait());
    EXPECT_TRUE(LogHas(QStringLiteral("> STARTTLS")));
    // The unknown certificate stops the transfer before anything is sent in clear.
    EXPECT_EQ(server.MailCount(), 0);
    EXPECT_FALSE(LogHas(QStringLiteral("> MAIL FROM")));
    EXPECT_TRUE(LogHas(QStringLiteral("Senden fehlgeschlagen")));
    EXPECT_FALSE(queue_.IsEmpty());
}

TEST_F(MailSenderTest, InfoLogKeepsTheNewestLines) {
    SmtpServerProcess down; // never started: every transfer fails at once
    sender_->SetSettings(Settings(down));
    while (all_lines_.size() < MailSender::kInfoLogLines + 60)
        ASSERT_TRUE(SendAndWait());
    EXPECT_EQ(sender_->InfoLog().size(), MailSender::kInfoLogLines);
    EXPECT_EQ(sender_->InfoLog(), all_lines_.mid(all_lines_.size() - MailSender::kInfoLogLines));
    sender_->ClearInfoLog();
    EXPECT_TRUE(sender_->InfoLog().isEmpty());
}

} // namespace
} // namespace prx::bench
