#pragma once
// The two socket calls the mail transfer makes itself, in one place for every platform:
// ending a connection at once from another thread (a blocked read or the wait for the
// server's answer to Quit returns straight away) and closing it.

#include <curl/curl.h>

namespace prx::notify {

void ShutdownSocket(curl_socket_t socket);
void CloseSocket(curl_socket_t socket);

} // namespace prx::notify
