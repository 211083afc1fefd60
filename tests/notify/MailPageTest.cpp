// The page "Mail-System" of the real main window on the offscreen platform, with its
// settings from the station's own settings file and a real SMTP server: "Senden",
// "Abbrechen", "Löschen", the transfer mark, the switch and its menu item, the info log.

#include "app/MailPage.h"
#include "../app/StationFixture.h"
#include "SmtpServerProcess.h"
#include "app/TFoMainErfassung.h"
#include "bench/Station.h"
#include "common/TestSupport.h"
#include "veklib/IniFile.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <optional>

namespace prx::app {
namespace {

using std::chrono::seconds;

const QString kFrom = QStringLiteral("pruefstand@werk.test");
const QString kPassword = QStringLiteral("Geheim-42");

QString MailIni(quint16 port, int authentication) {
    return QStringLiteral("[SMTP_System]\r\nHostName=127.0.0.1\r\nPort=%1\r\nFrom=%2\r\n"
                          "To=a@x.test\r\nCc=\r\nAuthentification=%3\r\nPasswort=%4\r\n"
                          // The test's server offers no encryption: a login in clear only
                          // because the setting says so.
                          "TLS_Modus=0\r\n")
        .arg(port)
        .arg(kFrom)
        .arg(authentication)
        .arg(kPassword);
}

class MailPageTest : public testing::Test {
protected:
    void Start(const QString& ini) {
        station_.emplace(&ini);
        ASSERT_TRUE(station_->Start());
        // The operator is on the mail page; the page follows the queue while it is seen.
        station_->Window().Pages()->setCurrentIndex(static_cast<int>(app::Page::Mail));
    }

    template <typename T>
    T* Find(const char* name) {
        T* widget = station_->Window().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    bench::Station& Core() { return station_->Window().Core(); }
    QString InfoLog() { return Find<QPlainTextEdit>("DisplayMemo")->toPlainText(); }

    std::optional<test::StationFixture> station_;
};

TEST_F(MailPageTest, SendenDeliversTheQueueWithTheLoginFromTheSettings) {
    prx::test::SmtpServerProcess server(
        QStringLiteral("auth"),
        {QStringLiteral("--user"), kFrom, QStringLiteral("--password"), kPassword});
    ASSERT_TRUE(server.Start());
    Start(MailIni(server.Port(), 1));

    Core().QueueNotification(QStringLiteral("Fehler an PRX412"), QStringLiteral("Wasseralarm"));
    EXPECT_EQ(Find<QLineEdit>("SubjectEdit")->text(), QStringLiteral("Fehler an PRX412"));
    EXPECT_EQ(Find<QPlainTextEdit>("MsgMemo")->toPlainText(), QStringLiteral("Wasseralarm"));

    auto* mark = Find<QRadioButton>("AktivBtn");
    EXPECT_FALSE(mark->isChecked());
    Find<QPushButton>("AllInOneButton")->click();
    EXPECT_TRUE(mark->isChecked());
    ASSERT_TRUE(prx::test::WaitFor([&] { return server.MailCount() == 1 && !mark->isChecked(); },
                                   seconds(30)));
    EXPECT_EQ(server.Mails()[0].login, kFrom);
    EXPECT_EQ(server.Mails()[0].body, QStringLiteral("Wasseralarm\r\n"));
    // Sent: the fields empty, the log tells the steps; the password shows nowhere.
    EXPECT_TRUE(Find<QLineEdit>("SubjectEdit")->text().isEmpty());
    EXPECT_TRUE(Find<QPlainTextEdit>("MsgMemo")->toPlainText().isEmpty());
    EXPECT_TRUE(InfoLog().contains(QStringLiteral("RequestDone Rq=3 Error=0\nsend complete")))
        << InfoLog().toStdString();
    EXPECT_FALSE(InfoLog().contains(kPassword));

    Find<QPushButton>("ClearDisplayButton")->click();
    EXPECT_TRUE(InfoLog().isEmpty());
    EXPECT_TRUE(Core().Mailer().InfoLog().isEmpty());

    // The password is no field of the page: closing writes the fields back and leaves it.
    station_->Window().close();
    const std::optional<veklib::IniFile> file =
        veklib::IniFile::LoadFile(station_->Home().IniPath());
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->Value(QStringLiteral("SMTP_System"), QStringLiteral("Passwort")), kPassword);
}

TEST_F(MailPageTest, AbbrechenClearsTheMarkAndKeepsTheQueue) {
    prx::test::SmtpServerProcess server(QStringLiteral("hang"));
    ASSERT_TRUE(server.Start());
    Start(MailIni(server.Port(), 0));
    Core().QueueNotification(QStringLiteral("Ereignis an PRX412"),
                             QStringLiteral("Versuch beendet"));

    Find<QPushButton>("AllInOneButton")->click();
    ASSERT_TRUE(prx::test::WaitFor([&] { return server.Connections() == 1; }, seconds(20)));
    auto* mark = Find<QRadioButton>("AktivBtn");
    EXPECT_TRUE(mark->isChecked());
    Find<QPushButton>("AbortButton")->click();
    EXPECT_FALSE(mark->isChecked());
    EXPECT_EQ(Find<QPlainTextEdit>("MsgMemo")->toPlainText(), QStringLiteral("Versuch beendet"));
    EXPECT_TRUE(InfoLog().contains(QStringLiteral("Übertragung abgebrochen")));
}

// A recipient the server refuses for good: the page shows the state and offers "Löschen",
// which discards the waiting mail; the state goes with it.
TEST_F(MailPageTest, ARefusalIsShownAndLoeschenDiscardsTheMail) {
    prx::test::SmtpServerProcess server;
    ASSERT_TRUE(server.Start());
    QString ini = MailIni(server.Port(), 0);
    ini.replace(QStringLiteral("To=a@x.test"), QStringLiteral("To=abgewiesen@x.test"));
    Start(ini);
    auto* label = Find<QLabel>("RefusalLabel");
    auto* discard = Find<QPushButton>("DiscardButton");
    ASSERT_TRUE(label != nullptr && discard != nullptr);
    EXPECT_TRUE(label->isHidden());
    EXPECT_TRUE(discard->isHidden());
    Core().QueueNotification(QStringLiteral("Fehler an PRX412"), QStringLiteral("Rauchalarm"));

    Find<QPushButton>("AllInOneButton")->click();
    ASSERT_TRUE(prx::test::WaitFor([&] { return !label->isHidden(); }, seconds(30)));
    EXPECT_TRUE(label->text().contains(QStringLiteral("550"))) << label->text().toStdString();
    EXPECT_FALSE(discard->isHidden());
    EXPECT_EQ(discard->text(), QStringLiteral("Löschen"));
    EXPECT_EQ(Find<QPlainTextEdit>("MsgMemo")->toPlainText(), QStringLiteral("Rauchalarm"));

    discard->click();
    EXPECT_TRUE(Core().Mail().IsEmpty());
    EXPECT_TRUE(Find<QPlainTextEdit>("MsgMemo")->toPlainText().isEmpty());
    EXPECT_TRUE(Find<QLineEdit>("SubjectEdit")->text().isEmpty());
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(server.MailCount(), 0);
}

TEST_F(MailPageTest, MenuItemMirrorsTheMasterSwitch) {
    Start(QStringLiteral("[Errors_and_Events]\r\nMail_aktiv=nein\r\n"));
    auto* box = Find<QCheckBox>("Mail_aktiv");
    QAction* item = station_->Window().Mail()->MenuItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Mailsystem aktiv"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(item->isChecked());

    Core().QueueNotification(QStringLiteral("S"), QStringLiteral("ausgeschaltet"));
    EXPECT_TRUE(Core().Mail().IsEmpty());
    // Choosing the item toggles the box, and the box sets the item's mark.
    item->trigger();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(item->isChecked());
    Core().QueueNotification(QStringLiteral("S"), QStringLiteral("eingeschaltet"));
    EXPECT_EQ(Core().Mail().Lines(), QStringList{QStringLiteral("eingeschaltet")});
    box->click();
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(box->isChecked());
}

TEST_F(MailPageTest, InfoLogShowsTheNewestLines) {
    Start(QString());
    MailPage* page = station_->Window().Mail();
    const int total = MailPage::kInfoLogLines + 50;
    for (int i = 1; i <= total; ++i)
        page->AddInfoLine(QStringLiteral("Zeile %1").arg(i));
    const QStringList lines = InfoLog().split(u'\n');
    ASSERT_EQ(lines.size(), MailPage::kInfoLogLines);
    EXPECT_EQ(lines.first(), QStringLiteral("Zeile 51"));
    EXPECT_EQ(lines.last(), QStringLiteral("Zeile %1").arg(total));
}

} // namespace
} // namespace prx::app
