#include "zrsheets/GSheetServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

#include "win32/WinRandom.h"
#include "zrsheets/GHttpConnectionLoop.h"
#include "zrsheets/GSheetPage.h"

namespace {

// What a connection may cost (GHttpConnectionLoop): a request's head (its
// request line and headers together, and the number of header lines) and
// body; the time its first byte may take on a kept-alive connection, and
// the whole request from there; how long a slow reader may hold up an
// answer; the connections kept at once (one more evicts the one that has
// waited longest for a request). A browser's requests are well inside all of
// them.
GHttpConnectionLoop::Limits ConnectionLimits() {
  GHttpConnectionLoop::Limits limits;
  limits.request = {8192, 48, 4096};
  limits.idleTime = std::chrono::seconds(5);
  limits.requestTime = std::chrono::seconds(3);
  limits.writeTime = std::chrono::seconds(5);
  limits.requestsPerConnection = 100;
  limits.connections = 512;
  // Requests answered at once: each may wait for the main thread.
  limits.workers = 16;
  return limits;
}
// How long a request waits for the main thread (a dialog may be busy) before
// it is answered 503.
constexpr auto kUiWait = std::chrono::seconds(5);
constexpr char kTokenHeader[] = "X-Zr-Token";
constexpr char kJson[] = "application/json";

void Answer(httplib::Response& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.set_content(body.dump(), kJson);
}

// One framed request as the HTTP library reads it, and the answer it writes.
class GFramedRequest final : public httplib::Stream {
 public:
  explicit GFramedRequest(const std::string& request) : request_(request) {}

  std::string TakeAnswer() { return std::move(answer_); }

  bool is_readable() const override { return at_ < request_.size(); }
  bool is_writable() const override { return true; }
  // The request, then its end.
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, request_.size() - at_);
    request_.copy(ptr, n, at_);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    answer_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  // The peer is on this machine; its address serves nothing here.
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  int socket() const override { return -1; }

 private:
  const std::string& request_;
  size_t at_ = 0;
  std::string answer_;
};

}  // namespace

// The HTTP library's server as the answerer of whole requests: it routes and
// writes the answer, and never touches a connection (GHttpConnectionLoop
// does, which keeps silent and slow clients from holding its threads).
class GRequestServer final : public httplib::Server {
 public:
  std::string Answer(const std::string& request, bool last, bool* close) {
    GFramedRequest stream(request);
    bool closed = false;
    bool answered = false;
    try {
      answered = process_request(stream, last, closed, [](httplib::Request&) {});
    } catch (const std::exception&) {
      answered = false;
    }
    std::string answer = stream.TakeAnswer();
    *close = !answered || closed || last || answer.empty();
    return answer;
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
    : requests_(requests),
      token_(std::move(token)),
      server_(std::make_unique<GRequestServer>()),
      connections_(std::make_unique<GHttpConnectionLoop>(
          ConnectionLimits(), [this](const std::string& request, bool last, bool* close) {
            return server_->Answer(request, last, close);
          })) {
  httplib::Server& server = *server_;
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
  // What the HTTP library refuses by itself (404 for an unknown path) is
  // answered in the same form.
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
  // Whether the printer's settings were stored elsewhere since the open
  // sheet read them: the page asks while it waits for the person.
  server.Get("/changed", [this](const httplib::Request&, httplib::Response& response) {
    GSheetAnswer answer = requests_.Ask({{"action", "changed"}}, kUiWait);
    Answer(response, answer.status, answer.body);
  });
  server.Post("/action", [this](const httplib::Request& request, httplib::Response& response) {
    // The queue checks the action's fields; the state is asked for by GET.
    nlohmann::json action = nlohmann::json::parse(request.body, nullptr, false);
    const bool asksState = action.is_object() && action.contains("action") &&
                           (action["action"] == "state" || action["action"] == "changed");
    if (action.is_discarded() || asksState) {
      Answer(response, 400, {{"error", "the body is not an action"}});
      return;
    }
    GSheetAnswer answer = requests_.Ask(std::move(action), kUiWait);
    Answer(response, answer.status, answer.body);
  });
}

GSheetServer::~GSheetServer() { Stop(); }

int GSheetServer::Bind(int port) {
  port_ = connections_->Bind(port);
  return port_;
}

void GSheetServer::Start() { connections_->Start(); }

void GSheetServer::Stop() { connections_->Stop(); }
