// The web view's HTTP side: serves the page and its script, and turns the
// page's requests into actions for the sheets (GSheetRequests), on
// 127.0.0.1 only.
//
// Every request must carry the token (the page's address has it in its
// query, the page's own requests in the X-Zr-Token header; compared in
// constant time) and name this server in its Host header, so that neither
// another user of the machine nor a web site the browser visits (through a
// name that resolves to 127.0.0.1) can work the sheets. A refused request
// changes nothing: 403 without the right token, 421 for another host, 413
// for a body larger than 4 KiB, 400 for a body that is not a JSON action
// with the fields its kind needs.
//
// Before any of that, what a connection may cost is bounded: a request's
// head (request line and headers) holds at most 48 lines and 8 KiB (431),
// its body, whether sized or in chunks, 4 KiB (413, as soon as more is
// declared or sent), a request whose framing is malformed or ambiguous is
// refused (400 and others, GHttpRequestReader), and the whole request must
// arrive within 3 s of its first byte (408); the connection is closed after
// any of these. A request waits at most 5 s for the main thread (a dialog
// may be busy), then gets 503.
#pragma once

#include <memory>
#include <string>

#include "zrsheets/GSheetRequests.h"

class GHttpConnectionLoop;
class GRequestServer;

class GSheetServer {
 public:
  GSheetServer(GSheetRequests& requests, std::string token);
  ~GSheetServer();
  GSheetServer(const GSheetServer&) = delete;
  GSheetServer& operator=(const GSheetServer&) = delete;

  // Binds 127.0.0.1:`port` (0: a free port); the port, or -1.
  int Bind(int port);
  // Serves on threads of its own until Stop.
  void Start();
  void Stop();

 private:
  GSheetRequests& requests_;
  std::string token_;
  int port_ = -1;
  std::unique_ptr<GRequestServer> server_;
  std::unique_ptr<GHttpConnectionLoop> connections_;
};

// 32 hexadecimal digits from the system's random source; empty when it
// cannot be read.
std::string MakeToken();
// Equal strings, compared without stopping at the first difference.
bool SameToken(const std::string& given, const std::string& expected);
