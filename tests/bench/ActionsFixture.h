#pragma once
// The operator's side of the station without its widgets: a temporary station folder with
// its settings file and an embedded database, and the station, its order session and the
// operator actions wired as the main window wires them, with scripted dialogs and panel.
// `Base` is the test's googletest base (a parameterised test passes its own).

#include "ActionScripts.h"
#include "StationHome.h"
#include "StationRecorders.h"
#include "TestOrders.h"
#include "bench/OperatorActions.h"
#include "bench/OrderSession.h"
#include "bench/Station.h"
#include "bench/StationSettings.h"
#include "store/StoreTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

namespace prx::test {

// Commands the poll cycle sends by itself.
inline bool IsPollCommand(const QString& command) {
    return command == "Z;" || command == "D;" || command == "E;" || command.startsWith(u'T');
}

// Points `settings` at a controller (the simulator) on `port` of the loopback address,
// polled every 200 ms.
inline void SetLoopbackController(bench::StationSettings& settings, quint16 port,
                                  int reply_timeout_ms = 2000) {
    settings.link.host = QStringLiteral("127.0.0.1");
    settings.link.port = QString::number(port);
    settings.link.status_period_ms = 200;
    settings.link.reply_timeout_ms = reply_timeout_ms;
}

template <class Base = testing::Test>
class ActionsFixture : public Base {
protected:
    void SetUp() override {
        home_.WriteIni(QStringLiteral("[PRX412]\r\nAnlagenname=PCT_\r\n"));
        ASSERT_TRUE(home_.Start());
        dm_ = store_.OpenModule();
        ASSERT_NE(dm_, nullptr);
        QDir().mkpath(CalibrationFolder());
    }

    // The station goes before the test's own members: its traffic sink may write into them.
    void TearDown() override {
        actions_.reset();
        session_.reset();
        station_.reset();
    }

    QString CalibrationFolder() const { return store_.Path(QStringLiteral("Daten")); }

    // The station with `settings` (its status file in the temporary folder), the order
    // session on the database and the actions, each told of the scripted window parts.
    void WireStation(bench::StationSettings settings, link::TrafficLog::LogSink traffic = {}) {
        settings.status_file_path = store_.Path(QStringLiteral("ZRN/status.txt"));
        station_ = std::make_unique<bench::Station>(std::move(settings), std::move(traffic));
        station_->SetOperatorMessages(&messages_);
        session_ = std::make_unique<bench::OrderSession>(*station_, *dm_, CalibrationFolder());
        session_->SetOrderPanel(&panel_);
        actions_ = std::make_unique<bench::OperatorActions>(*station_, *session_);
        actions_->SetDialogs(&dialogs_);
    }

    StationHome home_;
    store::test::TempStore store_;
    std::unique_ptr<store::TDM412> dm_;
    RecordingMessages messages_;
    ScriptedDialogs dialogs_;
    ScriptedPanel panel_;
    std::unique_ptr<bench::Station> station_;
    std::unique_ptr<bench::OrderSession> session_;
    std::unique_ptr<bench::OperatorActions> actions_;
};

} // namespace prx::test
