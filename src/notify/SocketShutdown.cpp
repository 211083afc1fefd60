/*
 * Wraps the socket calls shutdown (both directions) and close so that callers use one function
 * each on Windows and POSIX.
 */
#include "notify/SocketShutdown.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace prx::notify {

void ShutdownSocket(curl_socket_t socket) {
#ifdef _WIN32
    ::shutdown(socket, SD_BOTH);
#else
    ::shutdown(socket, SHUT_RDWR);
#endif
}

void CloseSocket(curl_socket_t socket) {
#ifdef _WIN32
    ::closesocket(socket);
#else
    ::close(socket);
#endif
}

} // namespace prx::notify
