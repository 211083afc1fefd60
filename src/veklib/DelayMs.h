#pragma once
// The timed wait of the station: waits the given time while the event loop keeps
// running, so controller replies, socket events and timers are handled meanwhile.
// Callers must tolerate that their own handlers run inside the wait.

namespace prx::veklib {

// Waits `ms` milliseconds (0 to 65535; 0 returns at once). Needs the application object.
void DelayMs(int ms);

} // namespace prx::veklib
