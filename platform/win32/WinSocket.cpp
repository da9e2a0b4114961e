#include "win32/WinSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool WinSocketWait(int socket, WinSocketEvent event, std::chrono::steady_clock::time_point until) {
  const short events = event == WinSocketEvent::kReadable ? POLLIN : POLLOUT;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    if (left < 0) return false;
    // A far deadline is waited for a minute at a time.
    pollfd entry{socket, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

int64_t WinSocketReceive(int socket, void* buffer, size_t size) {
  return ::recv(socket, buffer, size, 0);
}

int64_t WinSocketSend(int socket, const void* buffer, size_t size) {
  for (;;) {
    const ssize_t sent = ::send(socket, buffer, size, MSG_NOSIGNAL);
    if (sent >= 0 || errno != EINTR) return sent;
  }
}

bool WinSocketAddress(int socket, bool peer, std::string* ip, int* port) {
  sockaddr_in address{};
  socklen_t size = sizeof(address);
  sockaddr* raw = reinterpret_cast<sockaddr*>(&address);
  const int got = peer ? ::getpeername(socket, raw, &size) : ::getsockname(socket, raw, &size);
  if (got != 0 || address.sin_family != AF_INET) return false;
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text)) == nullptr) return false;
  *ip = text;
  *port = ntohs(address.sin_port);
  return true;
}

void WinSocketClose(int socket) {
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}
