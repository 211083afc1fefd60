// How many traffic log lines an outage of the controller costs: the first attempts in
// full, then one summary a minute, so an unattended weekend without a controller cannot
// fill the disk.

#include "link/OutageLog.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace prx::link {
namespace {

// Lines one failed attempt writes when logged in full: the socket's state changes, the
// client's, and the failure.
constexpr int kLinesPerAttempt = 5;
constexpr qint64 kTickMs = 100;

struct OutageCase {
    const char* name;
    qint64 outage_ms;
    int expected_lines;
    int expected_summaries;
};

class OutageLines : public testing::TestWithParam<OutageCase> {};

TEST_P(OutageLines, FirstAttemptsInFullThenOneLineAMinute) {
    const OutageCase c = GetParam();
    OutageLog log;
    int lines = 0;
    QStringList summaries;
    for (qint64 now = 0; now < c.outage_ms; now += kTickMs) {
        if (const auto summary = log.SummaryDue(now, QStringLiteral("127.0.0.1:1209"))) {
            summaries << *summary;
            ++lines;
        }
        log.AttemptStarted(now);
        if (log.Detailed()) lines += kLinesPerAttempt;
    }
    EXPECT_EQ(lines, c.expected_lines);
    ASSERT_EQ(summaries.size(), c.expected_summaries);
    if (!summaries.isEmpty()) { // one attempt every tick from the start of the outage
        EXPECT_EQ(summaries.first(),
                  QStringLiteral("127.0.0.1:1209 keine Verbindung, 610 Versuche"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outages, OutageLines,
    testing::Values(OutageCase{"HalfASecond", 500, 5 * kLinesPerAttempt, 0},
                    OutageCase{"OneSecond", 1000, 10 * kLinesPerAttempt, 0},
                    OutageCase{"OneMinute", 60 * 1000, 10 * kLinesPerAttempt, 0},
                    OutageCase{"TwoMinutes", 120 * 1000, 10 * kLinesPerAttempt + 1, 1},
                    OutageCase{"OneDay", 24 * 3600 * 1000, 10 * kLinesPerAttempt + 1439, 1439}),
    [](const testing::TestParamInfo<OutageCase>& info) { return std::string(info.param.name); });

TEST(OutageLog, AConnectionEndsTheOutageAndTheNextOneIsLoggedInFullAgain) {
    OutageLog log;
    for (int i = 0; i < 50; ++i)
        log.AttemptStarted(i * kTickMs);
    EXPECT_FALSE(log.Detailed());
    log.Connected();
    EXPECT_EQ(log.Attempts(), 0);
    log.AttemptStarted(10 * 60 * 1000);
    EXPECT_TRUE(log.Detailed());
    EXPECT_FALSE(log.SummaryDue(20 * 60 * 1000, QStringLiteral("x")).has_value());
}

} // namespace
} // namespace prx::link
