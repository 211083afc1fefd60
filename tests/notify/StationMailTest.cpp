// The station with the bench simulator and a mail server that accepts the connection and
// never answers: polling goes on while the transfer hangs, and closing ends the transfer.

#include "../bench/SimProcess.h"
#include "SmtpServerProcess.h"
#include "bench/Station.h"
#include "common/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace prx::bench {
namespace {

using std::chrono::seconds;

TEST(StationMail, KeepsPollingWhileTheMailServerNeverAnswers) {
    test::SimProcess sim;
    ASSERT_TRUE(sim.Start());
    test::SmtpServerProcess mail_server(QStringLiteral("hang"));
    ASSERT_TRUE(mail_server.Start());
    QTemporaryDir dir;

    StationSettings settings;
    settings.link.host = QStringLiteral("127.0.0.1");
    settings.link.port = QString::number(sim.Port());
    settings.link.status_period_ms = 200;
    settings.status_file_path = dir.filePath(QStringLiteral("ZRN/ZRNSTAT_PCT_.txt"));
    int polls = 0;
    Station station(settings, [&](const QString& mark, const QString& text) {
        if (mark == QLatin1String("O") && text == QLatin1String("Z;")) ++polls;
    });
    notify::SmtpSettings smtp;
    smtp.host = QStringLiteral("127.0.0.1");
    smtp.port = QString::number(mail_server.Port());
    smtp.from = QStringLiteral("pruefstand@werk.test");
    smtp.to = QStringLiteral("a@x.test");
    station.Mailer().SetSettings(smtp);
    station.Start();
    ASSERT_TRUE(test::WaitFor([&] { return station.IsLinkUp() && polls > 0; }, seconds(20)));

    station.QueueNotification(QStringLiteral("Fehler an PRX412"),
                              QStringLiteral("Fehler beim Lesen"));
    station.Mailer().Send();
    ASSERT_TRUE(test::WaitFor([&] { return mail_server.Connections() == 1; }, seconds(20)));
    const int polls_at_hang = polls;
    ASSERT_TRUE(test::WaitFor([&] { return polls >= polls_at_hang + 10; }, seconds(30)));
    // Still the same transfer, still waiting for the server's greeting.
    EXPECT_TRUE(station.Mailer().IsTransferring());
    EXPECT_TRUE(station.IsLinkUp());

    // Closing ends the transfer; the notification was never accepted, so it is still there.
    station.BeginClosing();
    EXPECT_FALSE(station.Mailer().IsTransferring());
    EXPECT_EQ(station.Mail().Lines(), QStringList{QStringLiteral("Fehler beim Lesen")});
    station.CloseLink();
}

} // namespace
} // namespace prx::bench
