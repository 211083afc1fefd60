#pragma once
// The common library's own settings: the twelve program folders (section PATH, each
// created if missing), the program's modes and formats (section PROGRAMM), the product
// texts, the system folder variables, the texts of two-valued states (section
// String_Constants) and, last, the switch to the localized boolean form.

#include "veklib/StartupResult.h"

#include <QSize>

namespace prx::veklib {

// Reads them all through the settings accessors. `work_area` is the size of the primary
// screen's work area (the default of Screen_Width_Max / Screen_Height_Max). Ends the
// program when a program folder cannot be created.
StartupResult LoadProgramSettings(QSize work_area = QSize(1920, 1080));

} // namespace prx::veklib
