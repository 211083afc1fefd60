#pragma once
// The outcome of a start-up step: go on, or end the program after the operator has seen
// the message. The start-up never ends the process itself; main() does, so that every
// failure path can be checked by a test.

#include <QString>

namespace prx::veklib {

struct StartupResult {
    bool proceed = true;
    QString message; // what the operator was shown when the program has to end

    static StartupResult Continue() { return {}; }
    static StartupResult End(const QString& message) { return {false, message}; }
};

} // namespace prx::veklib
