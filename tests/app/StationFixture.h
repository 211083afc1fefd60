#pragma once
// A station installed in a temporary folder (its own settings file, an embedded database
// in its data folder), started through the real start-up order.

#include "../bench/StationHome.h"
#include "app/StationProgram.h"

#include <QString>
#include <memory>

namespace prx::app::test {

class StationFixture {
public:
    // `ini` is the settings file's content; nothing writes no file at all.
    explicit StationFixture(const QString* ini);
    ~StationFixture();

    // Library start-up and the program's creation; false when either refused.
    bool Start();
    StationProgram& Program() { return *program_; }
    TFoMainErfassung& Window() { return program_->Window(); }
    prx::test::StationHome& Home() { return home_; }
    // Closes the window (the shutdown order) and ends the program.
    void Stop();

private:
    prx::test::StationHome home_;
    std::unique_ptr<StationProgram> program_;
};

} // namespace prx::app::test
