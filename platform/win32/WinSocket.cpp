/*
 * Wraps IPv4 TCP sockets and one local socket pair in plain calls that report through return
 * values. A server listens, takes connections one at a time from a listener that does not block,
 * and waits with a single-socket or many-socket poll against a steady-clock deadline. Receiving
 * and sending then move what they can at once and answer with a distinct code when they would have
 * to wait, which sends the caller back to polling. Nothing is kept between calls: a descriptor
 * belongs to the caller until it is closed.
 */
#include "win32/WinSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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
    // A deadline less than a millisecond past truncates to 0 and still gets one look, so passing
    // the present time asks what is ready already.
    if (left < 0) return false;
    // A far deadline is waited for a minute at a time.
    pollfd entry{socket, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60000)));
    // A hang-up or socket error also counts as ready, so the next receive or send is what reports
    // it.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

int WinSocketListen(const std::string& ip, int port, int* boundPort) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  // Only dotted numbers pass; a host name is refused before any socket is made.
  if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1) return -1;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener < 0) return -1;
  // Lets a restarted server bind its port while connections of the earlier run still linger in
  // TIME_WAIT.
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr* raw = reinterpret_cast<sockaddr*>(&address);
  socklen_t size = sizeof(address);
  // The last step reads the address back, because with port 0 the number is known only after the
  // bind.
  if (::bind(listener, raw, sizeof(address)) != 0 || ::listen(listener, SOMAXCONN) != 0 ||
      ::getsockname(listener, raw, &size) != 0) {
    ::close(listener);
    return -1;
  }
  *boundPort = ntohs(address.sin_port);
  return listener;
}

int WinSocketAccept(int listener, bool* outOfSockets) {
  *outOfSockets = false;
  for (;;) {
    // Linux does not pass the listener's non-blocking mode on to accepted sockets, so it is asked
    // for here.
    const int socket = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket >= 0) return socket;
    // A connection its peer dropped while it was queued is skipped, and the next one is tried.
    if (errno == EINTR || errno == ECONNABORTED) continue;
    *outOfSockets = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
    return -1;
  }
}

bool WinSocketPoll(std::vector<WinSocketPollEntry>* entries,
                   std::chrono::steady_clock::time_point until) {
  std::vector<pollfd> polled;
  polled.reserve(entries->size());
  for (const WinSocketPollEntry& entry : *entries) {
    const short events =
        static_cast<short>((entry.wantRead ? POLLIN : 0) | (entry.wantWrite ? POLLOUT : 0));
    // The order matches `entries`, since the results are copied back by index; poll passes over an
    // entry whose socket is negative.
    polled.push_back(pollfd{entry.socket, events, 0});
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now())
                        .count();
  const int ready =
      ::poll(polled.data(), polled.size(), static_cast<int>(std::clamp<long long>(left, 0, 60000)));
  if (ready < 0) return errno == EINTR;
  for (size_t i = 0; i < polled.size(); ++i) {
    WinSocketPollEntry& entry = (*entries)[i];
    entry.readable = (polled[i].revents & POLLIN) != 0;
    entry.writable = (polled[i].revents & POLLOUT) != 0;
    // poll reports these three unasked, so an entry that wants neither reading nor writing still
    // learns of a lost peer.
    entry.broken = (polled[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }
  return true;
}

bool WinSocketPair(int* first, int* second) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) return false;
  *first = pair[0];
  *second = pair[1];
  return true;
}

int64_t WinSocketReceive(int socket, void* buffer, size_t size) {
  for (;;) {
    const ssize_t got = ::recv(socket, buffer, size, 0);
    if (got >= 0) return got;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kWinSocketWouldBlock;
    if (errno != EINTR) return -1;
  }
}

int64_t WinSocketSend(int socket, const void* buffer, size_t size) {
  for (;;) {
    const ssize_t sent = ::send(socket, buffer, size, MSG_NOSIGNAL);
    if (sent >= 0) return sent;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kWinSocketWouldBlock;
    if (errno != EINTR) return -1;
  }
}

bool WinSocketAddress(int socket, bool peer, std::string* ip, int* port) {
  sockaddr_in address{};
  socklen_t size = sizeof(address);
  sockaddr* raw = reinterpret_cast<sockaddr*>(&address);
  const int got = peer ? ::getpeername(socket, raw, &size) : ::getsockname(socket, raw, &size);
  // The family check turns away the sockets of WinSocketPair, which are AF_UNIX.
  if (got != 0 || address.sin_family != AF_INET) return false;
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text)) == nullptr) return false;
  *ip = text;
  *port = ntohs(address.sin_port);
  return true;
}

void WinSocketEndSending(int socket) { ::shutdown(socket, SHUT_WR); }

void WinSocketClose(int socket) {
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}
