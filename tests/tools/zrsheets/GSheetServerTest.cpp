// The web view's HTTP side on its own: the server's threads, the queue to
// the main thread and a main thread of the test's that answers from it. Run
// under the thread checker too (zrthread_tests).
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zrsheets/GSheetServer.h"

namespace {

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

}  // namespace
