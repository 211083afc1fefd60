#pragma once
// Small helpers the tests of every folder share: free loopback ports, waiting on the
// event loop for a condition, the paths of built programs.

#include <QString>
#include <chrono>
#include <functional>

namespace prx::test {

// A TCP port on 127.0.0.1 that was free a moment ago (bound and released).
quint16 FreeLoopbackPort();

// Runs the event loop until `condition` holds or `timeout` passes; returns the condition.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Path of the simulator executable of this build.
QString SimulatorPath();

// Path inside the build tree / the source tree.
QString BinaryPath(const QString& relative);
QString SourcePath(const QString& relative);

} // namespace prx::test
