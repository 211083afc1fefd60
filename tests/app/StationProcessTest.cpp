// The station program as a real process, as a desktop session or a service manager runs
// it: its own working folder with a settings file, an embedded database, the bench
// simulator on a free loopback port. It is told to end by SIGTERM, by SIGINT or by its
// window closing; it must end in time with exit code 0 and leave a database that the
// engine's own validation finds sound and a spool with nothing in it.

#include "../bench/SimProcess.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

namespace prx::app {
namespace {

using std::chrono::seconds;

constexpr int kTimeoutMs = 5000; // the station's `Timeout`

QString GfixPath() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    if (!found.isEmpty()) return found;
    return QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/bin/gfix");
}

enum class EndBy { Sigterm, Sigint, WindowClose };

struct EndCase {
    const char* name;
    EndBy how;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class StationProcess : public testing::TestWithParam<EndCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir().mkpath(Station("Config")));
        ASSERT_TRUE(QDir().mkpath(Root("lock")));
        ASSERT_TRUE(sim_.Start());
        QFile ini(Station("Config/MERIDANT.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=%1\r\nTimeout=%2\r\n"
                                 "[Programm]\r\nShowMaximized=nein\r\n")
                      .arg(sim_.Port())
                      .arg(kTimeoutMs)
                      .toLatin1());
    }

    QString Root(const char* relative) const {
        return root_.filePath(QString::fromLatin1(relative));
    }
    QString Station(const char* relative) const {
        return root_.filePath(QStringLiteral("station/") + QString::fromLatin1(relative));
    }
    QString Database() const { return Station("Data/DB412PRX.FDB"); }

    QProcessEnvironment Environment(bool window_closes) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Its own engine lock folder and single-instance lock: other stations on this
        // machine are none of its business.
        env.insert(QStringLiteral("FIREBIRD_LOCK"), Root("lock"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_.path());
        if (window_closes) {
            // The demo run's way of closing the window after a while, as the operator does.
            env.insert(QStringLiteral("PRX_SCREENSHOT_DIR"), Root("shots"));
            env.insert(QStringLiteral("PRX_EXIT_AFTER_MS"), QStringLiteral("3000"));
        }
        return env;
    }

    QTemporaryDir root_;
    test::SimProcess sim_;
};

TEST_P(StationProcess, EndsInTimeWithASoundDatabase) {
    const EndCase c = GetParam();
    QProcess station;
    station.setWorkingDirectory(Station(""));
    station.setProcessEnvironment(Environment(c.how == EndBy::WindowClose));
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(test::BinaryPath(QStringLiteral("src/app/prx412")), {});
    ASSERT_TRUE(station.waitForStarted(10000));

    // Running: the database is open and the link polls the bench.
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return QFileInfo::exists(Database()) &&
                   sim_.Control(QStringLiteral("status")).contains(QStringLiteral("connected=1"));
        },
        seconds(60)))
        << station.readAll().toStdString();
    ASSERT_EQ(station.state(), QProcess::Running) << station.readAll().toStdString();

    if (c.how == EndBy::Sigterm) ::kill(static_cast<pid_t>(station.processId()), SIGTERM);
    if (c.how == EndBy::Sigint) ::kill(static_cast<pid_t>(station.processId()), SIGINT);
    // The window closes by itself a few seconds after the start.
    const int deadline_ms = kTimeoutMs + 3000 + (c.how == EndBy::WindowClose ? 30000 : 0);
    const bool ended = station.waitForFinished(deadline_ms);
    if (!ended) {
        station.kill();
        station.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "still running " << deadline_ms << " ms after being told to end";
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0) << station.readAll().toStdString();

    // Nothing waits in the spool, and the engine's own validation finds no fault.
    const QFileInfo spool(Database() + QStringLiteral(".spool"));
    EXPECT_TRUE(!spool.exists() || spool.size() == 0);
    QProcess gfix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD_LOCK"), Root("lock"));
    gfix.setProcessEnvironment(env);
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(GfixPath(), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                            QStringLiteral("SYSDBA"), Database()});
    ASSERT_TRUE(gfix.waitForFinished(60000));
    const QByteArray report = gfix.readAll();
    EXPECT_EQ(gfix.exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(report.trimmed().isEmpty()) << report.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ends, StationProcess,
                         testing::Values(EndCase{"Sigterm", EndBy::Sigterm},
                                         EndCase{"Sigint", EndBy::Sigint},
                                         EndCase{"WindowClose", EndBy::WindowClose}),
                         [](const testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace prx::app
