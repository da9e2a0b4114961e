#include "zrsheets/GSheetServer.h"

#include <httplib.h>
#include <sys/random.h>

#include <thread>

#include "zrsheets/GSheetPage.h"

namespace {

constexpr size_t kBodyLimit = 4096;
constexpr char kTokenHeader[] = "X-Zr-Token";
constexpr char kJson[] = "application/json";

void Answer(httplib::Response& response, int status, const nlohmann::json& body) {
  response.status = status;
  response.set_content(body.dump(), kJson);
}

}  // namespace

std::string MakeToken() {
  unsigned char bytes[16] = {};
  size_t got = 0;
  while (got < sizeof(bytes)) {
    const ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
    if (n <= 0) return {};
    got += static_cast<size_t>(n);
  }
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
    : requests_(requests), token_(std::move(token)), server_(std::make_unique<httplib::Server>()) {
  httplib::Server& server = *server_;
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
  server.Get("/", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; script-src 'self'; style-src 'self'; "
                        "connect-src 'self'; img-src 'self'; base-uri 'none'; "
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
    GSheetAnswer answer = requests_.Submit({{"action", "state"}}).get();
    Answer(response, answer.status, answer.body);
  });
  server.Post("/action", [this](const httplib::Request& request, httplib::Response& response) {
    nlohmann::json action = nlohmann::json::parse(request.body, nullptr, false);
    if (action.is_discarded() || !action.is_object() || !action.contains("action") ||
        !action["action"].is_string() || action["action"] == "state") {
      Answer(response, 400, {{"error", "the body is not an action"}});
      return;
    }
    GSheetAnswer answer = requests_.Submit(std::move(action)).get();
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
