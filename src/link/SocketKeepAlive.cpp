/*
 * Switches keepalive on through Qt on every platform; on Linux it also tunes the probe timing and
 * the timeout for unacknowledged data on the raw descriptor.
 */
#include "link/SocketKeepAlive.h"

#include <algorithm>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace prx::link {

void EnableKeepAlive(QTcpSocket& socket, int idle_ms, int give_up_ms) {
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    const qintptr fd = socket.socketDescriptor();
    // Without a descriptor, for example before the socket is connected, only the Qt option gets
    // set.
    if (fd < 0) return;
    const int idle_s = std::max(1, idle_ms / 1000);
    // Example: idle_ms 6000 gives a first probe after 6 s, then one every 2 s, up to three probes.
    // Any value under a second becomes 1 s.
    const int interval_s = std::max(1, idle_s / 3);
    const int probes = 3;
    const unsigned int user_timeout_ms = static_cast<unsigned int>(std::max(1000, give_up_ms));
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof idle_s);
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof interval_s);
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout_ms,
                 sizeof user_timeout_ms);
#else
    Q_UNUSED(idle_ms);
    Q_UNUSED(give_up_ms);
#endif
}

} // namespace prx::link
