/*
 * Passes the core's operator errors and notes straight to the library's message functions.
 */
#include "app/WindowMessages.h"

#include "veklib/ui/TFoMsg.h"

namespace prx::app {

void WindowMessages::ShowError(const QString& text) {
    veklib::ui::ShowError(text);
}

void WindowMessages::ShowInfo(const QString& text) {
    veklib::ui::ShowInfo(text);
}

} // namespace prx::app
