// A batch of devices worn out on the bench simulator at high speed, the station fetching
// every record into an embedded database: the end of life the station finds per position
// against the failure cycles the simulator drew, and the Weibull fit against the
// simulator's true β and η — live from the chart data and again from the reloaded order.
// One device is stopped early by the controller for another error: censored, not failed.

#include "ActionsFixture.h"
#include "SimProcess.h"
#include "common/TestSupport.h"
#include "lifetime/LifetimeAnalysis.h"
#include "store/TDM412.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace prx::bench {
namespace {

using std::chrono::seconds;

constexpr int kPositions = 12; // string 1, IGBTs
constexpr double kTrueBeta = 4;
constexpr double kTrueEta = 20000;

// The bench's record spacing and measurement noise: sparse exact records, and records
// dense enough for the running median with noise of 0,5 % of the value.
struct SimCase {
    const char* name;
    int record_every;
    double noise_pct;
};

void PrintTo(const SimCase& c, std::ostream* os) {
    *os << c.name;
}

struct DrawnLife {
    int32_t nf = 0;
    QString mode; // "VF" or "RTH"
};

// True when the simulator of this build wears its devices out at drawn lives.
bool SimulatorAges() {
    QProcess help;
    help.start(test::SimulatorPath(), {QStringLiteral("--help")});
    if (!help.waitForFinished(10000)) return false;
    return help.readAllStandardOutput().contains("--life-beta");
}

class LifetimeSim : public test::ActionsFixture<testing::TestWithParam<SimCase>> {
protected:
    void SetUp() override {
        if (!SimulatorAges())
            GTEST_SKIP() << "the simulator does not age its devices (no option --life-beta, "
                            "no control instruction 'life'); this test needs the simulator "
                            "with device ageing";
        ASSERT_TRUE(sim_.Start());
        ActionsFixture::SetUp();
    }

    // The drawn life of `position` from the simulator's control port; empty when the
    // simulator does not age its devices.
    std::optional<DrawnLife> Life(int position) {
        static const QRegularExpression kLine(
            QStringLiteral("^ok pos=(\\d+) nf=(\\d+) mode=(VF|RTH)$"));
        const QRegularExpressionMatch m =
            kLine.match(sim_.Control(QStringLiteral("life %1").arg(position)));
        if (!m.hasMatch() || m.captured(1).toInt() != position) return std::nullopt;
        return DrawnLife{m.captured(2).toInt(), m.captured(3)};
    }

    void MakeStation() {
        StationSettings settings;
        test::SetLoopbackController(settings, sim_.Port());
        settings.document_recording = false;
        WireStation(settings);
        // The order's limits are off: the operator confirms the unmonitored start.
        dialogs_.confirm_unmonitored = true;
    }

    // IGBTs at 150 A, 1 s load, 2 s pause on string 1; the order's limits are off, so the
    // end of life is judged by 5 % VF and 20 % Rth.
    int32_t MakeOrder() {
        model::TVersuchskopfDaten order;
        order.versuchsnr = QStringLiteral("LIFE-1");
        order.bauteilart = 2;
        order.regelung = u'A';
        order.grenzen_aktiv = false;
        order.gesamtzyklusanzahl = 10000000;
        order.laststrom = {150, 150, 150};
        order.lastdauer = {1, 1, 1};
        order.lastpause = {2, 2, 2};
        order.kuehltemperatur = {25, 25, 25};
        order.messstrom = 100;
        order.gatespannung = 15000;
        order.tempzuordnung = model::DefaultTemperatureChannels();
        for (int p = 1; p <= kPositions; ++p)
            order.belegung_aktuell[model::PositionIndex(p)] = true;
        EXPECT_TRUE(dm_->SaveOrderHeader(order, true));
        EXPECT_TRUE(prx::test::LoadOrderNow(*session_, order.auftragkey));
        return order.auftragkey;
    }

    bool WaitForMode(int mode, seconds timeout = seconds(30)) {
        return test::WaitFor([&] { return station_->Live().operating_mode == mode; }, timeout);
    }

    test::SimProcess sim_{
        {QStringLiteral("--speed"), QStringLiteral("20000"), QStringLiteral("--record-every"),
         QString::number(GetParam().record_every), QStringLiteral("--noise"),
         QString::number(GetParam().noise_pct), QStringLiteral("--life-beta"),
         QString::number(kTrueBeta), QStringLiteral("--life-eta"), QString::number(kTrueEta),
         QStringLiteral("--life-seed"), QStringLiteral("21")}};
};

// Each Nf within the tolerance the rule states (half a median window of records) of the
// simulator's, and at least within one record spacing plus the bench's run past Nf to its
// stop, where the records are too sparse for the window. The position the controller
// stopped for another error is censored at its stop, not worn out.
void ExpectLivesMatch(const lifetime::LifetimeSummary& s, const std::map<int, DrawnLife>& drawn,
                      int record_every, int stopped_position) {
    ASSERT_EQ(s.positions.size(), static_cast<size_t>(kPositions));
    const auto stopped = static_cast<size_t>(stopped_position - 1);
    EXPECT_EQ(s.positions[stopped].state, lifetime::LifeState::Stopped);
    EXPECT_EQ(lifetime::StateText(s.positions[stopped]), QStringLiteral("gestoppt (Fehler 113)"));
    EXPECT_FALSE(s.units[stopped].failed);
    EXPECT_DOUBLE_EQ(s.units[stopped].time, s.positions[stopped].last_cycle);
    EXPECT_EQ(s.stopped, 1);
    const int tolerance = lifetime::NfToleranceRecords(s.rule) * record_every;
    for (const lifetime::PositionLife& life : s.positions) {
        SCOPED_TRACE(life.position);
        if (life.position == stopped_position) continue;
        const DrawnLife& truth = drawn.at(life.position);
        ASSERT_TRUE(life.failed);
        const double stop_run = truth.nf * 0.04 + record_every;
        EXPECT_LE(std::abs(life.nf - truth.nf), std::min<double>(tolerance, stop_run))
            << life.nf << " vs " << truth.nf;
        using lifetime::LifeCriterion;
        if (truth.mode == QLatin1String("VF"))
            EXPECT_TRUE(life.criterion == LifeCriterion::VfStop ||
                        life.criterion == LifeCriterion::VfRise ||
                        life.criterion == LifeCriterion::VfAndRthRise)
                << lifetime::CriterionText(life.criterion).toStdString();
        else
            EXPECT_TRUE(life.criterion == LifeCriterion::RthStop ||
                        life.criterion == LifeCriterion::RthRise)
                << lifetime::CriterionText(life.criterion).toStdString();
    }
    // The true parameters lie within the fit's 90 % bounds.
    ASSERT_TRUE(s.fit.valid) << s.fit.reason.toStdString();
    EXPECT_EQ(s.fit.failures, kPositions - 1);
    EXPECT_EQ(s.fit.suspensions, 1);
    EXPECT_LE(s.fit.beta_bounds.lower, kTrueBeta);
    EXPECT_GE(s.fit.beta_bounds.upper, kTrueBeta);
    EXPECT_LE(s.fit.eta_bounds.lower, kTrueEta);
    EXPECT_GE(s.fit.eta_bounds.upper, kTrueEta);
}

TEST_P(LifetimeSim, StationFindsTheDrawnLivesAndTheirWeibullParameters) {
    std::map<int, DrawnLife> drawn;
    for (int p = 1; p <= kPositions; ++p) {
        const std::optional<DrawnLife> life = Life(p);
        if (!life)
            GTEST_SKIP() << "the simulator does not age its devices (no control instruction "
                            "'life'); this test needs the simulator with device ageing";
        drawn[p] = *life;
    }

    MakeStation();
    const int32_t key = MakeOrder();
    station_->Start();
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->Live().controller_time.isValid(); }, seconds(10)));
    actions_->TransferParameters();
    ASSERT_TRUE(test::WaitFor([&] { return station_->LastDisplay().buttons.start_calibration; },
                              seconds(20)));
    actions_->StartCalibration({30, 10, 50, 0.1, 0.1, true});
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->CurrentOrder().eichdaten_vorhanden; }, seconds(30)))
        << messages_.errors.join('|').toStdString();
    ASSERT_TRUE(WaitForMode(kInaktiv));
    ASSERT_TRUE(
        test::WaitFor([&] { return station_->LastDisplay().buttons.start_prerun; }, seconds(20)));
    actions_->StartPreRun();
    ASSERT_TRUE(WaitForMode(kVorlauf));
    ASSERT_TRUE(test::WaitFor([&] { return station_->LastDisplay().buttons.start_recording; },
                              seconds(20)));
    actions_->StartRecording();
    ASSERT_TRUE(WaitForMode(kDauerversuch))
        << messages_.errors.join('|').toStdString() << sim_.Control("status").toStdString();
    // The longest-lived device is stopped early by the controller for another error (ΔI).
    int stopped = 1;
    for (const auto& [position, life] : drawn)
        if (life.nf > drawn.at(stopped).nf) stopped = position;
    ASSERT_TRUE(sim_.Control(QStringLiteral("stop %1 113").arg(stopped)).startsWith("ok"));

    // The run ends by itself when the last device has failed; then every record the bench
    // holds is fetched.
    ASSERT_TRUE(WaitForMode(kInaktiv, seconds(60))) << sim_.Control("status").toStdString();
    // The station fetches one record per poll; a dense test takes its time.
    ASSERT_TRUE(test::WaitFor(
        [&] {
            return station_->CurrentOrder().anzahldatensaetze ==
                       station_->Live().controller_record_count &&
                   station_->Live().controller_record_count > 0;
        },
        seconds(180)))
        << station_->CurrentOrder().anzahldatensaetze << " of "
        << station_->Live().controller_record_count;

    const lifetime::LifetimeSummary live =
        lifetime::AnalyseLifetime(station_->Charts(), station_->CurrentOrder());
    {
        SCOPED_TRACE("live");
        ExpectLivesMatch(live, drawn, GetParam().record_every, stopped);
    }
    RecordProperty("records", station_->CurrentOrder().anzahldatensaetze);
    RecordProperty("fit",
                   lifetime::FitTexts(live.fit).mid(0, 2).join(QStringLiteral("; ")).toStdString());

    // The same evaluation from the order as the database gives it back, once the store
    // worker has written every record.
    ASSERT_TRUE(store::test::WaitUntilStored(*dm_));
    model::TChartDaten stored;
    ASSERT_TRUE(dm_->LoadChartData(key, stored));
    const lifetime::LifetimeSummary reloaded =
        lifetime::AnalyseLifetime(stored, station_->CurrentOrder());
    {
        SCOPED_TRACE("reloaded");
        ExpectLivesMatch(reloaded, drawn, GetParam().record_every, stopped);
    }
    for (size_t i = 0; i < live.positions.size() && i < reloaded.positions.size(); ++i)
        EXPECT_EQ(live.positions[i].nf, reloaded.positions[i].nf) << i;
    EXPECT_TRUE(messages_.errors.isEmpty()) << messages_.errors.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Records, LifetimeSim,
                         testing::Values(SimCase{"SparseExact", 2500, 0},
                                         SimCase{"DenseWithNoise", 800, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace prx::bench
