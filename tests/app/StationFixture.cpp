/*
 * Prepares a station in its own home and, once that home starts, creates the program; Stop tears
 * down in reverse order: window closed, program destroyed, library shut down.
 */
#include "StationFixture.h"

#include "app/TFoMainErfassung.h"
#include "veklib/LibraryStartup.h"
#include "veklib/LibraryValues.h"

namespace prx::app::test {

StationFixture::StationFixture(const QString* ini) {
    if (ini != nullptr) home_.WriteIni(*ini);
}

StationFixture::~StationFixture() {
    Stop();
}

bool StationFixture::Start() {
    if (!home_.Start()) return false;
    program_ = std::make_unique<StationProgram>();
    return program_->Create();
}

void StationFixture::Stop() {
    // Without a program nothing was created, so the library is not shut down; a second Stop, as
    // from the destructor, does nothing.
    if (!program_) return;
    if (program_->HasWindow()) program_->Window().close();
    program_.reset();
    veklib::LibraryShutdown();
}

} // namespace prx::app::test
