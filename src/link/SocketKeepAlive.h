#pragma once
// The one platform call of the controller link: keepalive probes and a bound on
// unacknowledged data for the connection to the controller, so a peer that vanished without
// closing (a pulled cable, a controller that lost power) ends the connection in seconds
// instead of the system's default of many minutes.

#include <QTcpSocket>

namespace prx::link {

// Switches keepalive on for the connected `socket`: first probe after `idle_ms` without
// traffic, and the connection is given up when sent data stay unacknowledged for
// `give_up_ms` (where the platform offers that).
void EnableKeepAlive(QTcpSocket& socket, int idle_ms, int give_up_ms);

} // namespace prx::link
