/*
 * Checks that TrafficLog forwards every non-empty entry to its callback, with a category string
 * chosen by its TrafficMark. While switched on, it also keeps a listing of at most
 * kDebuglistingLines texts that drops the oldest line first. The last test pins the socket and
 * client names produced for each QAbstractSocket state.
 */
#include "link/TrafficLog.h"
#include "link/ControllerLink.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace prx::link {
namespace {

using Entry = std::pair<QString, QString>;

TEST(TrafficLogTest, EveryEntryReachesTheLogWithItsMark) {
    std::vector<Entry> entries;
    TrafficLog log([&](const QString& category, const QString& text) {
        entries.emplace_back(category, text);
    });
    log.Write(TrafficMark::Note, QStringLiteral("IPAdr 127.0.0.1"));
    log.Write(TrafficMark::Socket, QStringLiteral("TCP Connected"));
    log.Write(TrafficMark::In, QStringLiteral("Z1,2#"));
    log.Write(TrafficMark::Out, QStringLiteral("Z;"));
    log.Write(TrafficMark::Storage, QStringLiteral("Fehler beim Speichern von Zyklusdaten"));
    log.Write(TrafficMark::Out, QString()); // nothing for an empty text
    // Note maps to a blank, Socket to "S", In to "I", Out to "O", and Storage to an empty
    // category.
    const std::vector<Entry> expected = {{" ", "IPAdr 127.0.0.1"},
                                         {"S", "TCP Connected"},
                                         {"I", "Z1,2#"},
                                         {"O", "Z;"},
                                         {"", "Fehler beim Speichern von Zyklusdaten"}};
    EXPECT_EQ(entries, expected);
}

TEST(TrafficLogTest, ListingOnlyWhileSwitchedOnAndAtMostFiftyLines) {
    int log_entries = 0;
    TrafficLog log([&](const QString&, const QString&) { ++log_entries; });
    log.Write(TrafficMark::Out, QStringLiteral("before"));
    // Entries written before the listing is switched on reach the callback but not the listing.
    EXPECT_TRUE(log.Debuglisting().isEmpty());

    log.SetListingActive(true);
    for (int i = 1; i <= 50; ++i)
        log.Write(TrafficMark::Out, QStringLiteral("line %1").arg(i));
    EXPECT_EQ(log.Debuglisting().size(), 50);
    EXPECT_EQ(log.Debuglisting().first(), "line 1");

    log.Write(TrafficMark::In, QStringLiteral("line 51"));
    ASSERT_EQ(log.Debuglisting().size(), TrafficLog::kDebuglistingLines);
    EXPECT_EQ(log.Debuglisting().first(), "line 2");
    EXPECT_EQ(log.Debuglisting().last(), "line 51");

    log.SetListingActive(false);
    log.Write(TrafficMark::Out, QStringLiteral("after"));
    EXPECT_EQ(log.Debuglisting().last(), "line 51");
    // 53 is "before", fifty-one numbered lines and "after".
    EXPECT_EQ(log_entries, 53); // the log file gets every entry either way
}

// The state names are what the traffic log writes for every socket event.
TEST(TrafficLogTest, SocketAndClientStateNames) {
    using S = QAbstractSocket;
    // The two names differ for lookup, bound and listening states: the client side calls lookup
    // "Connecting" and treats bound and listening as "Closed".
    const struct {
        S::SocketState state;
        const char* socket;
        const char* client;
    } cases[] = {
        {S::UnconnectedState, "Closed", "Closed"},
        {S::HostLookupState, "Resolving", "Connecting"},
        {S::ConnectingState, "Connecting", "Connecting"},
        {S::ConnectedState, "Connected", "Connected"},
        {S::BoundState, "Resolved", "Closed"},
        {S::ListeningState, "Listening", "Closed"},
        {S::ClosingState, "Closed", "Closed"},
    };
    for (const auto& c : cases) {
        // The streamed name identifies which row failed.
        EXPECT_EQ(SocketStateName(c.state), c.socket) << c.socket;
        EXPECT_EQ(ClientStateName(c.state), c.client) << c.client;
    }
}

} // namespace
} // namespace prx::link
