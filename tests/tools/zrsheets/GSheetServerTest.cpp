// The web view's HTTP side on its own: the server's threads, the queue to
// the main thread and a main thread of the test's that answers from it. Run
// under the thread checker too (zrthread_tests).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zrsheets/GSheetServer.h"

namespace {

// A raw connection to the server, for what a well-behaved client never sends.
class GRawConnection {
 public:
  explicit GRawConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~GRawConnection() { ::close(socket_); }
  bool Connected() const { return connected_; }
  // False once the server has closed its end.
  bool Send(const std::string& bytes) {
    return ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // What the server sends until it closes the connection (or 30 s pass).
  std::string ReceiveAll() {
    std::string answer;
    pollfd readable{socket_, POLLIN, 0};
    char bytes[4096];
    while (::poll(&readable, 1, 30000) > 0) {
      const ssize_t got = ::recv(socket_, bytes, sizeof(bytes), 0);
      if (got <= 0) break;
      answer.append(bytes, static_cast<size_t>(got));
    }
    return answer;
  }

 private:
  int socket_;
  bool connected_ = false;
};

// The status codes of the answers in `bytes`, in order.
std::vector<int> Statuses(const std::string& bytes) {
  std::vector<int> statuses;
  for (size_t at = bytes.find("HTTP/1.1 "); at != std::string::npos;
       at = bytes.find("HTTP/1.1 ", at + 1))
    statuses.push_back(std::atoi(bytes.c_str() + at + 9));
  return statuses;
}

// A main thread that answers each request with its action, after blocking
// for 7 s on a "help" (a stuck dialog); it keeps the actions it ran.
class GEchoSheets {
 public:
  explicit GEchoSheets(GSheetRequests& requests)
      : requests_(requests), thread_([this] { Serve(); }) {}
  ~GEchoSheets() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> Ran() {
    std::lock_guard<std::mutex> guard(mutex_);
    return ran_;
  }

 private:
  void Serve() {
    while (!stop_) {
      GSheetRequest request;
      if (!requests_.Next(&request, 50)) continue;
      const std::string name = request.action.value("action", "");
      if (name == "help") std::this_thread::sleep_for(std::chrono::seconds(7));
      {
        std::lock_guard<std::mutex> guard(mutex_);
        ran_.push_back(request.action.dump());
      }
      request.answer.set_value({200, {{"ran", request.action}}});
    }
  }

  GSheetRequests& requests_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> ran_;
  std::thread thread_;
};

class GSheetServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = server_.Bind(0);
    ASSERT_GT(port_, 0);
    server_.Start();
  }
  void TearDown() override {
    requests_.Close();
    server_.Stop();
  }
  httplib::Client Client() {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(30, 0);
    return client;
  }

  const std::string token_ = "0123456789abcdef0123456789abcdef";
  const httplib::Headers withToken_{{"X-Zr-Token", token_}};
  GSheetRequests requests_;
  GEchoSheets sheets_{requests_};
  GSheetServer server_{requests_, token_};
  int port_ = 0;
};

TEST_F(GSheetServerTest, ManyClientsAtOnceAreAllAnsweredInTurn) {
  std::vector<std::thread> clients;
  std::atomic<int> answered{0};
  for (int i = 0; i < 8; ++i) {
    clients.emplace_back([&, i] {
      httplib::Client client = Client();
      for (int j = 0; j < 10; ++j) {
        const std::string body = R"({"action":"click","page":)" + std::to_string(i) +
                                 R"(,"control":)" + std::to_string(j) + "}";
        auto result = client.Post("/action", withToken_, body, "application/json");
        if (result && result->status == 200 &&
            nlohmann::json::parse(result->body)["ran"]["control"] == j)
          ++answered;
      }
      // Refused before the queue: no token, a body of the wrong types.
      auto refused = client.Post("/action", R"({"action":"help"})", "application/json");
      if (refused && refused->status == 403) ++answered;
      auto wrong = client.Post("/action", withToken_, R"({"action":"click","page":"x"})",
                               "application/json");
      if (wrong && wrong->status == 400) ++answered;
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(answered, 8 * 12);
  EXPECT_EQ(sheets_.Ran().size(), 80u) << "the refused ones never reached the queue";
}

TEST_F(GSheetServerTest, AStuckMainThreadHoldsNoRequestAndRunsNoWithdrawnOne) {
  std::thread stuck([&] {
    httplib::Client client = Client();
    auto result = client.Post("/action", withToken_, R"({"action":"help"})", "application/json");
    EXPECT_TRUE(result && result->status == 503);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  httplib::Client client = Client();
  auto queued = client.Post("/action", withToken_, R"({"action":"click","page":0,"control":1})",
                            "application/json");
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->status, 503);
  EXPECT_NE(queued->body.find("nothing was done"), std::string::npos) << queued->body;
  stuck.join();
  // Once the main thread is back, the next request runs; the withdrawn one
  // never did.
  auto state = client.Get("/state", withToken_);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200);
  for (const std::string& ran : sheets_.Ran())
    EXPECT_EQ(ran.find("click"), std::string::npos) << ran;
}

// The page, its style and its script go out as the files under web/ hold
// them, the page with the session's token in its links.
TEST_F(GSheetServerTest, ServesThePageFilesAsTheyAre) {
  const auto read = [](const char* name) {
    std::ifstream file(std::string(ZR_SHEETS_WEB_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  std::string page = read("sheets.html");
  ASSERT_NE(page.find("@TOKEN@"), std::string::npos);
  for (size_t at = page.find("@TOKEN@"); at != std::string::npos; at = page.find("@TOKEN@", at))
    page.replace(at, 7, token_);
  const struct {
    const char* path;
    std::string body;
    const char* type;
  } files[] = {
      {"/", page, "text/html; charset=utf-8"},
      {"/sheets.css", read("sheets.css"), "text/css; charset=utf-8"},
      {"/sheets.js", read("sheets.js"), "text/javascript; charset=utf-8"},
  };
  httplib::Client client = Client();
  for (const auto& file : files) {
    ASSERT_FALSE(file.body.empty()) << file.path;
    auto result = client.Get(file.path, withToken_);
    ASSERT_TRUE(result) << file.path;
    EXPECT_EQ(result->status, 200) << file.path;
    EXPECT_EQ(result->get_header_value("Content-Type"), file.type) << file.path;
    EXPECT_TRUE(result->body == file.body) << file.path << " differs from its file";
  }
}

// Requests whose framing is refused get one answer and the connection
// closes: what follows them on the connection is never taken as a request.
TEST_F(GSheetServerTest, RequestsOfBadFramingGetOneAnswerAndTheConnectionCloses) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string token = "X-Zr-Token: " + token_ + "\r\n";
  const std::string state = "GET /state HTTP/1.1\r\n" + host + token + "\r\n";
  const std::string action = R"({"action":"click","page":0,"control":1})";
  const std::string post = "POST /action HTTP/1.1\r\n" + host + token;
  const struct {
    const char* edge;
    std::string request;
    int status;
  } cases[] = {
      {"two Host headers, the second foreign",
       "GET /state HTTP/1.1\r\n" + host + "Host: sheets.example\r\n" + token + "\r\n", 400},
      {"two different Content-Length headers",
       post + "Content-Length: " + std::to_string(action.size()) + "\r\nContent-Length: 2\r\n\r\n" +
           action,
       400},
      {"a NUL in a header value",
       "GET /state HTTP/1.1\r\n" + host + token + std::string("X-A: a\0b\r\n\r\n", 12), 400},
      {"a malformed chunk size",
       post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + action + "\r\n0\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    GRawConnection connection(port_);
    ASSERT_TRUE(connection.Connected());
    // A good request after it on the same connection is never answered.
    ASSERT_TRUE(connection.Send(c.request + state));
    EXPECT_EQ(Statuses(connection.ReceiveAll()), std::vector<int>{c.status}) << c.edge;
  }
  EXPECT_TRUE(sheets_.Ran().empty());
  // A good chunked request is taken like any other.
  GRawConnection connection(port_);
  char secondSize[16];
  std::snprintf(secondSize, sizeof(secondSize), "%zx", action.size() - 16);
  ASSERT_TRUE(connection.Send(post + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                              "10\r\n" + action.substr(0, 16) + "\r\n" + secondSize + "\r\n" +
                              action.substr(16) + "\r\n0\r\n\r\n"));
  const std::string answer = connection.ReceiveAll();
  EXPECT_EQ(Statuses(answer), std::vector<int>{200}) << answer;
  EXPECT_EQ(sheets_.Ran(), std::vector<std::string>{nlohmann::json::parse(action).dump()});
}

// A chunked body is refused (413) as soon as it passes 4 KiB, while its
// client is still sending: the server neither reads it whole nor keeps it.
TEST_F(GSheetServerTest, AnEndlessChunkedBodyIsRefusedWhileItIsStillComing) {
  GRawConnection connection(port_);
  ASSERT_TRUE(connection.Send("POST /action HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                              "\r\nX-Zr-Token: " + token_ +
                              "\r\nTransfer-Encoding: chunked\r\n\r\n"));
  const std::string chunk = "4000\r\n" + std::string(0x4000, ' ') + "\r\n";
  size_t sent = 0;
  while (sent < (256u << 20) && connection.Send(chunk)) sent += chunk.size();
  EXPECT_LT(sent, 256u << 20) << "the server closed the connection before 256 MiB were sent";
  const std::string answer = connection.ReceiveAll();
  EXPECT_EQ(Statuses(answer), std::vector<int>{413}) << answer.substr(0, 200);
}

// Connections without the token that never send a byte (more than the
// server keeps) or send their head a line at a time hold no worker: a
// request with the token is answered among them, every time.
TEST_F(GSheetServerTest, IdleAndSlowConnectionsHoldUpNoRequestWithTheToken) {
  std::vector<std::unique_ptr<GRawConnection>> idle;
  for (int i = 0; i < 1000; ++i) {
    idle.push_back(std::make_unique<GRawConnection>(port_));
    ASSERT_TRUE(idle.back()->Connected()) << i;
  }
  std::atomic<bool> done{false};
  std::vector<std::thread> slow;
  for (int i = 0; i < 16; ++i) {
    slow.emplace_back([&] {
      GRawConnection connection(port_);
      if (!connection.Send("GET /state HTTP/1.1\r\n")) return;
      while (!done && connection.Send("X-Slow: 1\r\n"))
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 5; ++i) {
    httplib::Client client = Client();
    // Served by a thread per connection, the request waited for the idle
    // connections to time out 16 at a time (minutes); the client's 30 s is
    // no timing bound, only an end.
    auto state = client.Get("/state", withToken_);
    ASSERT_TRUE(state) << "request " << i;
    EXPECT_EQ(state->status, 200) << "request " << i;
  }
  done = true;
  for (std::thread& client : slow) client.join();
}

// The queue is where an action's fields are checked, once: an action
// without them is answered 400 however it comes, and the main thread never
// takes it.
TEST(GSheetRequestsTest, AnActionWithoutItsFieldsIsAnsweredAtOnceAndNeverQueued) {
  GSheetRequests requests;
  for (const char* body : {R"({"action":"type","page":0,"control":10,"text":7})",
                           R"({"action":"spin","page":0,"control":11})", R"({"action":"format"})",
                           R"([{"action":"ok"}])"}) {
    std::future<GSheetAnswer> answer = requests.Submit(nlohmann::json::parse(body));
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready) << body;
    const GSheetAnswer refused = answer.get();
    EXPECT_EQ(refused.status, 400) << body;
    EXPECT_TRUE(refused.body.contains("error")) << body;
    EXPECT_EQ(requests.Ask(nlohmann::json::parse(body), std::chrono::seconds(5)).status, 400)
        << body;
  }
  GSheetRequest request;
  EXPECT_FALSE(requests.Next(&request, 0)) << "nothing was queued";
  requests.Submit(nlohmann::json::parse(R"({"action":"spin","page":0,"control":11,"delta":1})"));
  EXPECT_TRUE(requests.Next(&request, 0));
}

}  // namespace
