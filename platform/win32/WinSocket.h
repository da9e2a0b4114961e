// The calls a server makes on a connected TCP socket that its HTTP library
// accepted and hands over by number: waiting for it, receiving, sending,
// asking its addresses and closing it.
// Stand-in difference: Winsock's sockets are handles, its calls report
// through WSAGetLastError and its waits take a time-out; here a socket is a
// file descriptor and a wait takes a deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

enum class WinSocketEvent { kReadable, kWritable };

// Whether `socket` is ready for `event` before `until`; false at the
// deadline or on an error. A wait a signal breaks goes on.
bool WinSocketWait(int socket, WinSocketEvent event, std::chrono::steady_clock::time_point until);

// Receives up to `size` bytes into `buffer`: the count received, 0 when the
// peer has closed its end, -1 on an error.
int64_t WinSocketReceive(int socket, void* buffer, size_t size);

// Sends from `buffer` what the socket takes now, at most `size` bytes: the
// count sent, or -1 on an error. A peer that has gone is an error, never a
// signal that ends the process; a send a signal breaks is made again.
int64_t WinSocketSend(int socket, const void* buffer, size_t size);

// The IPv4 address as text ("127.0.0.1") and the port of the socket's own
// end, or with `peer` of the other end. False, with both left as they were,
// when the socket has no IPv4 address.
bool WinSocketAddress(int socket, bool peer, std::string* ip, int* port);

// Shuts both directions down, so that the peer sees the end at once, and
// closes the socket.
void WinSocketClose(int socket);
