#include "zrsheets/GSheetServer.h"

#include <httplib.h>

#include <chrono>
#include <thread>

#include "win32/WinRandom.h"
#include "win32/WinSocket.h"
#include "zrsheets/GHttpRequestReader.h"
#include "zrsheets/GSheetPage.h"

namespace {

constexpr size_t kBodyLimit = 4096;
// What a request may send before anything of it is checked: its request line
// and headers together, the number of header lines, and the time from its
// first byte to its last (body included). A browser's request is well inside
// all three; a client past one is answered 431 or 408 and dropped.
constexpr size_t kHeadLimit = 8192;
constexpr size_t kHeaderLineLimit = 48;
constexpr auto kRequestTime = std::chrono::seconds(3);
// How long a kept-alive connection may stay silent before its next request,
// and how long a slow reader may hold up an answer.
constexpr auto kIdleTime = std::chrono::seconds(5);
constexpr auto kWriteTime = std::chrono::seconds(5);
// How long a request waits for the main thread (a dialog may be busy) before
// it is answered 503.
constexpr auto kUiWait = std::chrono::seconds(5);
// Connections served at once; more wait to be accepted.
constexpr size_t kServerThreads = 16;
constexpr char kTokenHeader[] = "X-Zr-Token";
constexpr char kJson[] = "application/json";

void Answer(httplib::Response& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.set_content(body.dump(), kJson);
}

using Clock = std::chrono::steady_clock;

// One accepted connection as the HTTP library reads it: each request is
// framed here first (GHttpRequestReader), within the limits above, and
// handed on whole from a buffer; the library never reads the socket.
class GBoundedConnection final : public httplib::Stream {
 public:
  enum class Read { kComplete, kClosed, kRefused };

  explicit GBoundedConnection(int socket)
      : socket_(socket), reader_({kHeadLimit, kHeaderLineLimit, kBodyLimit}) {}

  // Reads the next request. Waits up to kIdleTime for its first byte
  // (kClosed when none comes, the peer closes or `running` turns false),
  // then up to kRequestTime for the whole request; a request refused or too
  // slow is answered here (kRefused) and the connection is to be closed.
  Read ReadRequest(const std::function<bool()>& running) {
    buffer_.clear();
    at_ = 0;
    const Clock::time_point idleEnd = Clock::now() + kIdleTime;
    Clock::time_point deadline = Clock::time_point::max();
    if (reader_.Started()) deadline = Clock::now() + kRequestTime;
    GHttpRequestReader::Progress progress = reader_.Take(nullptr, 0);
    while (progress == GHttpRequestReader::Progress::kNeedMore) {
      if (reader_.TakeContinue()) Send("HTTP/1.1 100 Continue\r\n\r\n");
      const bool first = !reader_.Started();
      const Clock::time_point until = first ? idleEnd : deadline;
      if (Clock::now() >= until) {
        if (first) return Read::kClosed;
        Answer(408, "the request did not arrive within 3 s");
        return Read::kRefused;
      }
      if (!running()) return Read::kClosed;
      // Short waits, so that a stopping server is noticed.
      const auto slice =
          std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(200));
      if (!WinSocketWait(socket_, WinSocketEvent::kReadable, Clock::now() + slice)) continue;
      char bytes[2048];
      const int64_t got = WinSocketReceive(socket_, bytes, sizeof(bytes));
      if (got <= 0) return Read::kClosed;
      if (first) deadline = Clock::now() + kRequestTime;
      progress = reader_.Take(bytes, static_cast<size_t>(got));
    }
    if (progress == GHttpRequestReader::Progress::kRefused) {
      Answer(reader_.Status(), reader_.Reason());
      return Read::kRefused;
    }
    buffer_ = reader_.TakeRequest();
    return Read::kComplete;
  }

  bool is_readable() const override { return at_ < buffer_.size(); }
  bool is_writable() const override {
    return WinSocketWait(socket_, WinSocketEvent::kWritable, Clock::now() + kWriteTime);
  }

  // The framed request, then its end.
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, buffer_.size() - at_);
    buffer_.copy(ptr, n, at_);
    at_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    size_t done = 0;
    while (done < size) {
      if (!is_writable()) return -1;
      const int64_t put = WinSocketSend(socket_, ptr + done, size - done);
      if (put <= 0) return -1;
      done += static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(done);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    WinSocketAddress(socket_, true, &ip, &port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    WinSocketAddress(socket_, false, &ip, &port);
  }
  int socket() const override { return socket_; }

 private:
  void Send(const std::string& bytes) { write(bytes.data(), bytes.size()); }

  // Answers a request refused before it was read whole.
  void Answer(int status, const std::string& reason) {
    const std::string body = nlohmann::json{{"error", reason}}.dump();
    Send("HTTP/1.1 " + std::to_string(status) + " " + HttpReasonPhrase(status) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body);
  }

  int socket_;
  GHttpRequestReader reader_;
  // The request framed last, as the library reads it.
  std::string buffer_;
  size_t at_ = 0;
};

}  // namespace

// The HTTP library's server with its connections read through
// GBoundedConnection: its own reader takes any number of header lines at
// any pace, which let a client that never sends the token hold a thread or
// grow the process without end.
class GBoundedServer final : public httplib::Server {
 private:
  bool process_and_close_socket(int socket) override {
    {
      GBoundedConnection connection(socket);
      bool closed = false;
      for (size_t left = keep_alive_max_count_; left > 0 && !closed; --left) {
        if (connection.ReadRequest([this] { return is_running(); }) !=
            GBoundedConnection::Read::kComplete)
          break;
        if (!process_request(connection, left == 1, closed, [](httplib::Request&) {})) break;
      }
    }
    WinSocketClose(socket);
    return true;
  }
};

std::string MakeToken() {
  unsigned char bytes[16] = {};
  if (!WinGenRandom(bytes, sizeof(bytes))) return {};
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bytes) {
    token.push_back(kHex[byte >> 4]);
    token.push_back(kHex[byte & 0xF]);
  }
  return token;
}

bool SameToken(const std::string& given, const std::string& expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return difference == 0;
}

GSheetServer::GSheetServer(GSheetRequests& requests, std::string token)
    : requests_(requests), token_(std::move(token)), server_(std::make_unique<GBoundedServer>()) {
  httplib::Server& server = *server_;
  server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  server.set_payload_max_length(kBodyLimit);
  server.set_keep_alive_max_count(100);
  server.set_default_headers({{"Cache-Control", "no-store"},
                              {"X-Content-Type-Options", "nosniff"},
                              {"X-Frame-Options", "DENY"},
                              {"Referrer-Policy", "no-referrer"}});
  // Every request passes the host and token checks before its handler.
  server.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        const std::string host = request.get_header_value("Host");
        const std::string port = std::to_string(port_);
        if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
          Answer(response, 421, {{"error", "this server answers for 127.0.0.1:" + port + " only"}});
          return httplib::Server::HandlerResponse::Handled;
        }
        const std::string origin = request.get_header_value("Origin");
        if (!origin.empty() && origin != "http://" + host) {
          Answer(response, 403, {{"error", "requests from another origin are refused"}});
          return httplib::Server::HandlerResponse::Handled;
        }
        const std::string given = request.has_header(kTokenHeader)
                                      ? request.get_header_value(kTokenHeader)
                                      : request.get_param_value("t");
        if (!SameToken(given, token_)) {
          Answer(response, 403, {{"error", "the request lacks the token of this session"}});
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  // What the server refuses by itself (413 for a large body, 404 for an
  // unknown path) is answered in the same form.
  server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.body.empty())
      Answer(response, response.status,
             {{"error", "refused (status " + std::to_string(response.status) + ")"}});
  });
  // Owner-drawn items' pixels come inside the state as data: images.
  server.Get("/", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'self'; style-src 'self'; "
                        "connect-src 'self'; img-src 'self' data:; base-uri 'none'; "
                        "form-action 'none'; frame-ancestors 'none'");
    std::string html = SheetPageHtml();
    for (size_t at = html.find("@TOKEN@"); at != std::string::npos; at = html.find("@TOKEN@", at))
      html.replace(at, 7, token_);
    response.set_content(html, "text/html; charset=utf-8");
  });
  server.Get("/sheets.js", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(SheetPageScript(), "text/javascript; charset=utf-8");
  });
  server.Get("/sheets.css", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(SheetPageStyle(), "text/css; charset=utf-8");
  });
  server.Get("/state", [this](const httplib::Request&, httplib::Response& response) {
    GSheetAnswer answer = requests_.Ask({{"action", "state"}}, kUiWait);
    Answer(response, answer.status, answer.body);
  });
  server.Post("/action", [this](const httplib::Request& request, httplib::Response& response) {
    nlohmann::json action = nlohmann::json::parse(request.body, nullptr, false);
    std::string error = "the body is not an action";
    if (action.is_discarded() || !IsWellFormedAction(action, &error) ||
        action["action"] == "state") {
      Answer(response, 400, {{"error", error}});
      return;
    }
    GSheetAnswer answer = requests_.Ask(std::move(action), kUiWait);
    Answer(response, answer.status, answer.body);
  });
}

GSheetServer::~GSheetServer() { Stop(); }

int GSheetServer::Bind(int port) {
  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  return port_;
}

void GSheetServer::Start() {
  thread_ = std::make_unique<std::thread>([this] { server_->listen_after_bind(); });
}

void GSheetServer::Stop() {
  if (thread_ == nullptr) return;
  server_->stop();
  thread_->join();
  thread_.reset();
}
