#pragma once
// The common library's start-up, run once before the first window exists: it fixes the
// number formats, refuses a second station on this machine, finds the program folders,
// opens the settings file and reads the library's own settings. A failing step shows its
// message (OperatorDialogs) and returns StartupResult::End; main() then ends the process.

#include "veklib/StartupResult.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace prx::veklib {

struct StartupOptions {
    QString program_file;      // full path of the program file
    QStringList parameters;    // command-line parameters, without the program itself
    QString working_directory; // the current folder at start
    QString lock_folder;       // folder of the single-instance lock; empty: runtime folder
    QSize work_area = QSize(1920, 1080); // the primary screen's work area
};

// The options of the running program (application object required); the work area stays
// at its headless default for the window layer to fill in.
StartupOptions StartupOptionsFromApplication();

StartupResult LibraryStartup(const StartupOptions& options);

// Program end: writes and closes the log, releases the settings without writing (every
// change is already on disk), empties the variable table and gives up the instance lock.
void LibraryShutdown();

// LibraryShutdown, then every library value, format and flag back to its state before
// start-up, so that the next test starts a fresh station.
void ResetLibraryForTests();

} // namespace prx::veklib
