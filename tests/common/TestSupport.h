#pragma once
// Small helpers the tests of every folder share: free loopback ports, waiting on the
// event loop for a condition, the paths of built programs.

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace prx::test {

// A TCP port on 127.0.0.1 that was free a moment ago (bound and released).
quint16 FreeLoopbackPort();

// Runs the event loop until `condition` holds or `timeout` passes; returns the condition.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Asks `loader` (the order handling) to make order `key` current and runs the event loop
// until it has answered, as the station's window does while an order is read. True when
// it answered in time (whether or not the order was found).
template <typename Loader>
bool LoadOrderNow(Loader& loader, int key) {
    auto answered = std::make_shared<bool>(false);
    loader.LoadOrder(key, [answered](bool) { *answered = true; });
    return WaitFor([answered] { return *answered; });
}

// Gives this test program (and the processes it starts) a database lock folder of its own,
// unless the caller named one: the embedded engine's lock table is shared by every process
// that uses the same folder, so a station a test killed or stopped must not hold up the
// databases of other test programs running beside it.
void UseOwnDatabaseLockFolder(const char* program);

// Path of the simulator executable of this build.
QString SimulatorPath();

// Path inside the build tree / the source tree.
QString BinaryPath(const QString& relative);
QString SourcePath(const QString& relative);

// A text as the source file spells it (UTF-8): the station's German texts, umlauts included.
inline QString S(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace prx::test
