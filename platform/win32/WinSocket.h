// The calls a server makes on TCP sockets: listening on a local address,
// accepting, waiting for many sockets at once, receiving, sending, asking
// their addresses and closing them; and a pair of connected local sockets,
// by which one thread wakes another that waits.
// Stand-in difference: Winsock's sockets are handles, its calls report
// through WSAGetLastError and its waits take a time-out; here a socket is a
// file descriptor and a wait takes a deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What Receive and Send answer on a socket that does not block when it has
// nothing to give or no room to take.
constexpr int64_t kWinSocketWouldBlock = -2;

// A socket listening on `ip` (IPv4, "127.0.0.1"), port `port` (0: a free
// one, put into `*boundPort`), whose accepted sockets do not block; -1 when
// it cannot be made.
int WinSocketListen(const std::string& ip, int port, int* boundPort);

// The next connection waiting on `listener`, a socket that does not block;
// -1 when none waits or it cannot be taken, with `*outOfSockets` set when
// the process or system has no socket left to take it with.
int WinSocketAccept(int listener, bool* outOfSockets);

// One socket of a wait for many: what is waited for, and what came.
struct WinSocketPollEntry {
  int socket = -1;
  bool wantRead = false;
  bool wantWrite = false;
  bool readable = false;
  bool writable = false;
  // The peer has gone or the socket failed: reading or writing says how.
  bool broken = false;
};

// Waits until one of `entries` is ready or `until` passes, and marks what
// is ready; false on an error. A wait a signal breaks ends with nothing ready.
bool WinSocketPoll(std::vector<WinSocketPollEntry>* entries,
                   std::chrono::steady_clock::time_point until);

// Two connected local sockets that do not block.
bool WinSocketPair(int* first, int* second);

enum class WinSocketEvent { kReadable, kWritable };

// Whether `socket` is ready for `event` before `until`; false at the
// deadline or on an error. A wait a signal breaks goes on.
bool WinSocketWait(int socket, WinSocketEvent event, std::chrono::steady_clock::time_point until);

// Receives up to `size` bytes into `buffer`: the count received, 0 when the
// peer has closed its end, -1 on an error, kWinSocketWouldBlock when a
// socket that does not block has nothing yet.
int64_t WinSocketReceive(int socket, void* buffer, size_t size);

// Sends from `buffer` what the socket takes now, at most `size` bytes: the
// count sent, -1 on an error, or kWinSocketWouldBlock when a socket that
// does not block has no room. A peer that has gone is an error, never a
// signal that ends the process; a send a signal breaks is made again.
int64_t WinSocketSend(int socket, const void* buffer, size_t size);

// The IPv4 address as text ("127.0.0.1") and the port of the socket's own
// end, or with `peer` of the other end. False, with both left as they were,
// when the socket has no IPv4 address.
bool WinSocketAddress(int socket, bool peer, std::string* ip, int* port);

// Ends the sending direction: the peer reads the end after what was sent,
// and may still send.
void WinSocketEndSending(int socket);

// Shuts both directions down, so that the peer sees the end at once, and
// closes the socket.
void WinSocketClose(int socket);
