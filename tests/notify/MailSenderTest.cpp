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

#include <algorithm>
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
    // The page's ";" list as an address list: a mail program shows both, "reply all"
    // reaches both.
    EXPECT_EQ(m.RawHeader(QStringLiteral("To")), QStringLiteral("a@x.test, b@x.test"));
    EXPECT_EQ(m.to_addresses,
              QStringList({QStringLiteral("a@x.test"), QStringLiteral("b@x.test")}));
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
    // This server offers no encryption: a login in clear only as TLS_Modus=0 allows it.
    s.tls_mode = 0;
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

struct RetryCase {
    const char* name;
    const char* mode;        // of the server
    const char* server_args; // extra arguments, separated by blanks
    const char* to;
    const char* cc;
    int authentication;
    int tls_mode;
    bool fold_order; // the queue is full and the plant status goes back and forth
    // After the first transfer:
    const char* log_part;
    bool refused_for_good;
    // In the end, one entry per delivered mail: its envelope recipients, blank-separated.
    std::vector<const char*> mails;
};

class MailRetryTest : public MailSenderTest, public testing::WithParamInterface<RetryCase> {};

// Refusals judged by the reply to their own step: what is retried, who gets the mail in
// the end, and what stops for good.
TEST_P(MailRetryTest, EachRefusalJudgedByItsStep) {
    const RetryCase& c = GetParam();
    QStringList args = QString::fromUtf8(c.server_args).split(u' ', Qt::SkipEmptyParts);
    args << QStringLiteral("--user") << kFrom << QStringLiteral("--password") << kPassword;
    SmtpServerProcess server(QString::fromUtf8(c.mode), args);
    ASSERT_TRUE(server.Start());
    notify::SmtpSettings s = Settings(server);
    s.to = QString::fromUtf8(c.to);
    s.cc = QString::fromUtf8(c.cc);
    s.authentication = c.authentication;
    s.password = kPassword;
    s.tls_mode = c.tls_mode;
    sender_->SetSettings(s);
    sender_->SetSendPeriod(milliseconds(200));
    const QString fault = QStringLiteral("Anlagenstatus: Störung");
    const QString running = QStringLiteral("Anlagenstatus: in Betrieb");
    if (c.fold_order) {
        for (int i = 0; i < MailQueue::kMaxLines - 3; ++i)
            queue_.Queue(QStringLiteral("Ereignis"), QStringLiteral("Zyklus %1").arg(i));
        for (const QString& line : {fault, running, fault, fault})
            queue_.Queue(QStringLiteral("Status"), line,
                         line == fault ? MailLineKind::Alarm : MailLineKind::Routine);
    } else {
        queue_.Queue(QStringLiteral("Fehler an PRX412"), QStringLiteral("Rauchalarm"),
                     MailLineKind::Alarm);
    }

    ASSERT_TRUE(SendAndWait());
    const QString log = sender_->InfoLog().join(u'\n');
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.log_part))) << log.toStdString();
    EXPECT_EQ(!sender_->Refusal().isEmpty(), c.refused_for_good) << log.toStdString();
    if (c.refused_for_good) {
        EXPECT_EQ(server.MailCount(), 0);
        EXPECT_FALSE(queue_.IsEmpty());
        return;
    }
    sender_->StartSendTimer();
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return server.MailCount() == static_cast<int>(c.mails.size()) && queue_.IsEmpty() &&
                   sender_->RetryCount() == 0 && !sender_->IsTransferring();
        },
        seconds(30)))
        << sender_->InfoLog().join(u'\n').toStdString();
    const std::vector<DeliveredMail> mails = server.Mails();
    for (size_t i = 0; i < c.mails.size(); ++i)
        EXPECT_EQ(mails[i].envelope_to.join(u' '), QString::fromUtf8(c.mails[i])) << i;
    // A mail sent again to a recipient that refused it for now is the same mail.
    if (mails.size() == 2) {
        EXPECT_EQ(mails[1].message_id, mails[0].message_id);
    }
    if (c.fold_order) {
        EXPECT_TRUE(
            mails[0].body.endsWith(fault + "\r\n" + running + "\r\n" + fault + " (2 mal)\r\n"))
            << mails[0].body.right(200).toStdString();
    } else {
        EXPECT_EQ(mails[0].body, QStringLiteral("Rauchalarm\r\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    MailSender, MailRetryTest,
    testing::Values(
        // "454 Temporary authentication failure": a refusal for now, tried again.
        RetryCase{"login_454",
                  "auth",
                  "--refuse-logins 1",
                  "a@x.test",
                  "",
                  1,
                  0,
                  false,
                  "454",
                  false,
                  {"a@x.test"}},
        // One Cc refused for good, then the connection drops: the drop decides, not the 550.
        RetryCase{"cc_550_then_drop",
                  "plain",
                  "--drop-data 1",
                  "a@x.test",
                  "abgewiesen@x.test",
                  0,
                  1,
                  false,
                  "550",
                  false,
                  {"a@x.test"}},
        // One recipient greylisted while the other takes the mail: it gets it later.
        RetryCase{"one_451_other_accepts",
                  "plain",
                  "",
                  "a@x.test; grau@x.test",
                  "",
                  0,
                  1,
                  false,
                  "grau@x.test vorläufig abgewiesen",
                  false,
                  {"a@x.test", "grau@x.test"}},
        // A login, no STARTTLS offered, TLS_Modus=1: the password never goes out in clear.
        RetryCase{"no_starttls_with_login",
                  "auth",
                  "",
                  "a@x.test",
                  "",
                  1,
                  1,
                  false,
                  "STARTTLS",
                  true,
                  {}},
        // The plant goes back and forth while the queue is full: the mail keeps the order.
        RetryCase{"fold_order",
                  "plain",
                  "",
                  "a@x.test",
                  "",
                  0,
                  1,
                  true,
                  "send complete",
                  false,
                  {"a@x.test"}}),
    [](const testing::TestParamInfo<RetryCase>& info) { return info.param.name; });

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
    EXPECT_EQ(m.cc_addresses, QStringList{QStringLiteral("c@x.test")});
    EXPECT_EQ(m.to_addresses, QStringList{QStringLiteral("a@x.test")});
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

// A recipient the server refuses for good (550): the sender stops retrying, logs the
// refusal once, keeps the queue and shows why; "Senden" tries again, changed settings let
// the timer try again, "Löschen" discards. A refusal for now (451) is retried as before.
TEST_F(MailSenderTest, APermanentRefusalStopsTheRetriesUntilTheOperatorActs) {
    SmtpServerProcess server;
    ASSERT_TRUE(server.Start());
    QStringList refusals;
    QObject::connect(sender_.get(), &MailSender::RefusalChanged,
                     [&](const QString& reason) { refusals << reason; });
    notify::SmtpSettings s = Settings(server);
    s.to = QStringLiteral("abgewiesen@x.test");
    sender_->SetSettings(s);
    sender_->SetSendPeriod(milliseconds(100));
    sender_->StartSendTimer();
    queue_.Queue(QStringLiteral("Fehler an PRX412"), QStringLiteral("Rauchalarm"),
                 MailLineKind::Alarm);

    ASSERT_TRUE(test::WaitFor([&] { return !sender_->Refusal().isEmpty(); }, seconds(30)))
        << sender_->InfoLog().join(u'\n').toStdString();
    EXPECT_TRUE(sender_->Refusal().contains(QStringLiteral("550")))
        << sender_->Refusal().toStdString();
    EXPECT_EQ(refusals, QStringList{sender_->Refusal()});
    // Many ticks later still one attempt, one line in the daily log, the queue kept.
    test::WaitFor([] { return false; }, milliseconds(1500));
    EXPECT_EQ(server.RecipientsAsked(), QStringList{QStringLiteral("abgewiesen@x.test")});
    ASSERT_EQ(daily_log_.size(), 1);
    EXPECT_TRUE(daily_log_[0].contains(QStringLiteral("kein weiterer Versuch")));
    EXPECT_EQ(queue_.Lines(), QStringList{QStringLiteral("Rauchalarm")});
    EXPECT_FALSE(sender_->IsTransferring());

    // "Senden": one more attempt, refused again.
    ASSERT_TRUE(SendAndWait());
    EXPECT_EQ(server.RecipientsAsked().size(), 2);
    EXPECT_FALSE(sender_->Refusal().isEmpty());
    EXPECT_EQ(daily_log_.size(), 2);

    // The operator corrects the recipient: the refusal ends, the timer delivers.
    s.to = QStringLiteral("a@x.test");
    sender_->SetSettings(s);
    EXPECT_TRUE(sender_->Refusal().isEmpty());
    ASSERT_TRUE(
        test::WaitFor([&] { return server.MailCount() == 1 && queue_.IsEmpty(); }, seconds(30)));
    EXPECT_EQ(server.Mails()[0].body, QStringLiteral("Rauchalarm\r\n"));

    // Refused again for good, then "Löschen": the queue is gone, the state too.
    s.to = QStringLiteral("abgewiesen@x.test");
    sender_->SetSettings(s);
    queue_.Queue(QStringLiteral("S"), QStringLiteral("L"));
    ASSERT_TRUE(test::WaitFor([&] { return !sender_->Refusal().isEmpty(); }, seconds(30)));
    sender_->DiscardQueue();
    EXPECT_TRUE(queue_.IsEmpty());
    EXPECT_TRUE(sender_->Refusal().isEmpty());
    EXPECT_EQ(refusals.last(), QString());
}

TEST_F(MailSenderTest, ARefusalForNowIsRetriedAtTheNextTick) {
    SmtpServerProcess server;
    ASSERT_TRUE(server.Start());
    notify::SmtpSettings s = Settings(server);
    s.to = QStringLiteral("spaeter@x.test");
    sender_->SetSettings(s);
    sender_->SetSendPeriod(milliseconds(100));
    sender_->StartSendTimer();
    queue_.Queue(QStringLiteral("S"), QStringLiteral("L"));
    ASSERT_TRUE(test::WaitFor([&] { return server.RecipientsAsked().size() >= 3; }, seconds(30)));
    EXPECT_TRUE(sender_->Refusal().isEmpty());
    EXPECT_FALSE(queue_.IsEmpty());
}

// The refusals that sending again cannot cure, and those it can.
TEST(SmtpFailureTest, PermanentAndTransientFailures) {
    const struct {
        int error;
        const char* refusal;
        bool permanent;
    } cases[] = {
        {55, "550 5.1.1 Empfaenger unbekannt", true}, // all recipients refused
        {55, "451 4.3.0 Bitte spaeter", false},
        {67, "535 5.7.8 Authentication credentials invalid", true},
        {67, "", true}, // no mechanism in common
        {67, "454 4.7.0 Temporary authentication failure", false},
        {7, "", false},  // server down
        {28, "", false}, // timed out
        {60, "", true},  // certificate not trusted
        {64, "", true},  // encryption required but not offered
        {56, "421 4.3.2 Service not available", false},
        {3, "", true}, // malformed host
    };
    for (const auto& c : cases)
        EXPECT_EQ(notify::IsPermanentFailure(c.error, QString::fromLatin1(c.refusal)), c.permanent)
            << c.error << " " << c.refusal;
}

// A relay of the plant's own: a self-signed certificate for the address 127.0.0.1, made
// for this test. Returns the certificate file (also the CA file) or empty.
QString MakeRelayCertificate(const QTemporaryDir& keys) {
    const QString cert = keys.filePath(QStringLiteral("relay.pem"));
    const QString key = keys.filePath(QStringLiteral("relay.key"));
    const int rc = QProcess::execute(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
         QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=Relay"),
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
         QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    return rc == 0 ? cert : QString();
}

struct TlsCase {
    const char* name;
    bool server_tls; // the relay offers STARTTLS (and insists on it)
    int mode;        // TLS_Modus
    bool ca_file;    // TLS_CAFile names the relay's certificate
    bool verify;     // TLS_Zertifikat_pruefen
    bool delivered;
    bool warned; // the warning about the unchecked certificate is logged
    bool refused_for_good;
};

class MailTlsTest : public MailSenderTest, public testing::WithParamInterface<TlsCase> {};

TEST_P(MailTlsTest, TlsAsTheSettingsSay) {
    const TlsCase& c = GetParam();
    QTemporaryDir keys;
    const QString cert = MakeRelayCertificate(keys);
    ASSERT_FALSE(cert.isEmpty());
    std::unique_ptr<SmtpServerProcess> server =
        c.server_tls ? std::make_unique<SmtpServerProcess>(
                           QStringLiteral("starttls"),
                           QStringList{QStringLiteral("--cert"), cert, QStringLiteral("--key"),
                                       keys.filePath(QStringLiteral("relay.key"))})
                     : std::make_unique<SmtpServerProcess>();
    ASSERT_TRUE(server->Start());
    notify::SmtpSettings s = Settings(*server);
    s.tls_mode = c.mode;
    if (c.ca_file) s.tls_ca_file = cert;
    s.tls_verify = c.verify;
    sender_->SetSettings(s);
    queue_.Queue(QStringLiteral("S"), QStringLiteral("L"));

    ASSERT_TRUE(SendAndWait());
    ASSERT_EQ(server->MailCount(), c.delivered ? 1 : 0)
        << c.name << "\n"
        << sender_->InfoLog().join(u'\n').toStdString();
    if (c.delivered) {
        EXPECT_EQ(server->Mails()[0].tls, c.server_tls) << c.name;
    }
    const auto warned = [&](const QStringList& lines) {
        return std::any_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.contains(QStringLiteral("nicht geprüft"));
        });
    };
    EXPECT_EQ(warned(daily_log_), c.warned) << c.name;
    EXPECT_EQ(warned(sender_->InfoLog()), c.warned) << c.name;
    EXPECT_EQ(!sender_->Refusal().isEmpty(), c.refused_for_good) << c.name;
    if (c.warned) {
        // At every transfer, not once.
        queue_.Queue(QStringLiteral("S"), QStringLiteral("L2"));
        ASSERT_TRUE(SendAndWait());
        EXPECT_EQ(std::count_if(daily_log_.begin(), daily_log_.end(),
                                [](const QString& l) { return l.contains("nicht geprüft"); }),
                  2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    MailSender, MailTlsTest,
    testing::Values(
        // The relay's own CA file: the certificate of an IP address checks out.
        TlsCase{"ca_file", true, 1, true, true, true, false, false},
        TlsCase{"ca_file_required", true, 2, true, true, true, false, false},
        // Without it the unknown certificate stops the mail, for good.
        TlsCase{"unknown_certificate", true, 1, false, true, false, false, true},
        // Checking switched off by the setting: sent, and a warning each time.
        TlsCase{"check_off", true, 1, false, false, true, true, false},
        // Required but the relay offers no STARTTLS: nothing goes out in clear.
        TlsCase{"required_not_offered", false, 2, false, true, false, false, true},
        TlsCase{"off", false, 0, false, true, true, false, false}),
    [](const testing::TestParamInfo<TlsCase>& info) { return info.param.name; });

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
