// zrsheets at the HTTP level: what a request must carry, and that a refused
// request changes nothing; and zrprint's installed-printer options.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "rw/RWWString.h"
#include "tests/support/OtherLockHolder.h"
#include "tests/support/TestPrograms.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"
#include "tests/uiext/PfmBuilder.h"
#include "win32/WinDib.h"
#include "win32/WinFindFile.h"
#include "win32/WinGdi.h"
#include "winui/WinOpenFileName.h"

namespace {

// Sends `pieces` over a connection of its own, `pause` apart, until the
// server answers or closes; what the server sent back.
std::string SendRaw(int port, const std::vector<std::string>& pieces,
                    std::chrono::milliseconds pause = std::chrono::milliseconds(0)) {
  const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(connection);
    return {};
  }
  for (const std::string& piece : pieces) {
    if (::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
    pollfd answered{connection, POLLIN, 0};
    if (pause.count() > 0 && ::poll(&answered, 1, static_cast<int>(pause.count())) > 0) break;
  }
  std::string answer;
  pollfd readable{connection, POLLIN, 0};
  char bytes[4096];
  while (::poll(&readable, 1, 30000) > 0) {
    const ssize_t got = ::recv(connection, bytes, sizeof(bytes), 0);
    if (got <= 0) break;
    answer.append(bytes, static_cast<size_t>(got));
  }
  ::close(connection);
  return answer;
}

// The status line's code of a raw answer; 0 when there is none.
int StatusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

class ZrSheetsHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(environment_.StartSheets(true)) << environment_.SheetsErrors();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", environment_.Port());
    client_->set_read_timeout(30, 0);
  }

  httplib::Headers WithToken(httplib::Headers headers = {}) {
    headers.emplace("X-Zr-Token", environment_.Token());
    return headers;
  }

  // The status of POST /action with `body`, and the answer's JSON.
  int Act(const std::string& body, nlohmann::json* answer = nullptr,
          const httplib::Headers& headers = {}) {
    auto result =
        client_->Post("/action", headers.empty() ? WithToken() : headers, body, "application/json");
    if (!result) return -1;
    if (answer != nullptr) *answer = nlohmann::json::parse(result->body, nullptr, false);
    return result->status;
  }

  nlohmann::json State() {
    auto result = client_->Get("/state", WithToken());
    return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
  }

  SheetsWebEnvironment environment_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ZrSheetsHttpTest, RefusedRequestsGetAnErrorAndChangeNothing) {
  nlohmann::json opened;
  ASSERT_EQ(Act(R"({"action":"open","sheet":"document"})", &opened), 200) << opened.dump();
  ASSERT_EQ(opened["sheet"]["kind"], "document");
  const nlohmann::json before = State();
  ASSERT_EQ(before, opened);

  const std::string spin = R"({"action":"spin","page":0,"control":11,"delta":1})";
  std::string wrongToken = environment_.Token();
  wrongToken[0] = wrongToken[0] == 'a' ? 'b' : 'a';
  const std::string host = "127.0.0.1:" + std::to_string(environment_.Port());
  const struct {
    const char* name;
    std::string body;
    httplib::Headers headers;
    int status;
  } cases[] = {
      {"no token", spin, {{"X-Other", "1"}}, 403},
      {"a token differing in one digit", spin, {{"X-Zr-Token", wrongToken}}, 403},
      {"a shorter token", spin, {{"X-Zr-Token", environment_.Token().substr(1)}}, 403},
      {"another host", spin, WithToken({{"Host", "sheets.example:80"}}), 421},
      {"another port", spin, WithToken({{"Host", "127.0.0.1:1"}}), 421},
      {"another origin", spin, WithToken({{"Origin", "http://sheets.example"}}), 403},
      {"a body over 4 KiB",
       R"({"action":"spin","page":0,"control":11,"delta":1,"pad":")" + std::string(5000, 'x') +
           R"("})",
       WithToken(), 413},
      {"not JSON", "spin", WithToken(), 400},
      {"no action", R"({"page":0})", WithToken(), 400},
      {"an unknown control", R"({"action":"click","page":0,"control":99})", WithToken(), 404},
      {"an unknown page", R"({"action":"click","page":3,"control":13})", WithToken(), 404},
      {"a control id out of range", R"({"action":"click","page":0,"control":65549})", WithToken(),
       404},
      {"an unknown action", R"({"action":"format","page":0,"control":13})", WithToken(), 400},
      {"a second sheet", R"({"action":"open","sheet":"device"})", WithToken(), 409},
      {"a spin of two steps", R"({"action":"spin","page":0,"control":11,"delta":2})", WithToken(),
       409},
      // Bodies that parse as JSON but not into the action's fields and types.
      {"a number for the sheet", R"({"action":"open","sheet":5})", WithToken(), 400},
      {"no sheet to open", R"({"action":"open"})", WithToken(), 400},
      {"an action that is a number", R"({"action":5})", WithToken(), 400},
      {"an array", R"([{"action":"ok"}])", WithToken(), 400},
      {"a page as text", R"({"action":"click","page":"0","control":13})", WithToken(), 400},
      {"a negative page", R"({"action":"page","page":-1})", WithToken(), 400},
      {"a control as a fraction", R"({"action":"click","page":0,"control":13.5})", WithToken(),
       400},
      {"no control", R"({"action":"click","page":0})", WithToken(), 400},
      {"a number to type", R"({"action":"type","page":0,"control":10,"text":7})", WithToken(), 400},
      {"an index as text", R"({"action":"select","page":0,"control":10,"index":"1"})", WithToken(),
       400},
      {"a spin without a delta", R"({"action":"spin","page":0,"control":11})", WithToken(), 400},
      {"a delta of null", R"({"action":"spin","page":0,"control":11,"delta":null})", WithToken(),
       400},
  };
  for (const auto& c : cases) {
    nlohmann::json answer;
    EXPECT_EQ(Act(c.body, &answer, c.headers), c.status) << c.name;
    EXPECT_TRUE(answer.contains("error")) << c.name << ": " << answer.dump();
  }
  EXPECT_EQ(State(), before) << "nothing changed";

  // The page itself and its script need the token too; with it they are served.
  EXPECT_EQ(client_->Get("/")->status, 403);
  EXPECT_EQ(client_->Get("/sheets.js")->status, 403);
  auto page = client_->Get("/?t=" + environment_.Token());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("sheets.js?t=" + environment_.Token()), std::string::npos);
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"),
            std::string::npos);

  nlohmann::json closed;
  ASSERT_EQ(Act(R"({"action":"cancel"})", &closed), 200);
  EXPECT_TRUE(closed["sheet"].is_null());
  EXPECT_FALSE(std::filesystem::exists(environment_.DevModeFile())) << "cancelled: nothing saved";
  EXPECT_EQ(Act(spin), 409) << "no sheet is open";
  EXPECT_EQ(Act(R"({"action":"open","sheet":5})"), 400) << "no sheet is open";
  EXPECT_EQ(Act(R"({"action":"open","sheet":["device"]})"), 400) << "no sheet is open";
  EXPECT_EQ(State()["printer"], "Office") << "the server is up";
  EXPECT_EQ(environment_.StopSheets(), 0);
  EXPECT_EQ(environment_.SheetsErrors(), "");
}

TEST_F(ZrSheetsHttpTest, HeadersAreBoundedBeforeTheTokenIsChecked) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(environment_.Port()) + "\r\n";
  const auto headLines = [](size_t count) {
    std::string lines;
    for (size_t i = 0; i < count; ++i) lines += "X-Filler-" + std::to_string(i) + ": 1\r\n";
    return lines;
  };
  const struct {
    const char* name;
    std::string head;
    int status;
  } cases[] = {
      {"20,000 headers", "GET /state HTTP/1.1\r\n" + headLines(20000) + "\r\n", 431},
      {"one header of 20 KiB",
       "GET /state HTTP/1.1\r\nX-Big: " + std::string(20480, 'x') + "\r\n\r\n", 431},
      {"49 header lines", "GET /state HTTP/1.1\r\n" + host + headLines(48) + "\r\n", 431},
      {"48 header lines with the token",
       "GET /state HTTP/1.1\r\n" + host + "X-Zr-Token: " + environment_.Token() + "\r\n" +
           headLines(45) + "Connection: close\r\n\r\n",
       200},
  };
  for (const auto& c : cases) {
    const std::string answer = SendRaw(environment_.Port(), {c.head});
    EXPECT_EQ(StatusOf(answer), c.status) << c.name << ": " << answer.substr(0, 200);
  }
  EXPECT_EQ(State()["printer"], "Office") << "the server is up";
}

TEST_F(ZrSheetsHttpTest, SlowClientsAreDroppedAndTheOthersAnswered) {
  // Eight connections that send one header line a second, never the token.
  std::vector<std::string> trickle{"GET /state HTTP/1.1\r\n"};
  for (int i = 0; i < 30; ++i) trickle.push_back("X-Slow-" + std::to_string(i) + ": 1\r\n");
  std::vector<std::future<std::string>> slow;
  for (int i = 0; i < 8; ++i)
    slow.push_back(std::async(std::launch::async, [&] {
      return SendRaw(environment_.Port(), trickle, std::chrono::milliseconds(1000));
    }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto normal = client_->Get("/state", WithToken());
  ASSERT_TRUE(normal);
  EXPECT_EQ(normal->status, 200);
  for (auto& answer : slow) EXPECT_EQ(StatusOf(answer.get()), 408);
  EXPECT_EQ(State()["printer"], "Office");
}

TEST_F(ZrSheetsHttpTest, AFailingDialogClosesItsSheetAndAStuckOneHoldsNoRequest) {
  // The test extension's document page throws from Help.
  ASSERT_EQ(Act(R"({"action":"open","sheet":"document"})"), 200);
  nlohmann::json failed;
  EXPECT_EQ(Act(R"({"action":"help"})", &failed), 500);
  EXPECT_NE(failed.value("error", "").find("the test page's help failed"), std::string::npos)
      << failed.dump();
  EXPECT_TRUE(State()["sheet"].is_null()) << "the failed sheet was closed";
  // It went down the usual way: the same sheet opens again and works.
  nlohmann::json reopened;
  ASSERT_EQ(Act(R"({"action":"open","sheet":"document"})", &reopened), 200);
  EXPECT_EQ(reopened["sheet"]["kind"], "document");
  EXPECT_EQ(Act(R"({"action":"spin","page":0,"control":11,"delta":1})"), 200);
  ASSERT_EQ(Act(R"({"action":"cancel"})"), 200);

  // The device page's Help blocks for 8 s: its request and the one queued
  // behind it get 503 after 5 s, and the queued one never runs.
  ASSERT_EQ(Act(R"({"action":"open","sheet":"device"})"), 200);
  auto stuck = std::async(std::launch::async, [&] {
    httplib::Client other("127.0.0.1", environment_.Port());
    other.set_read_timeout(30, 0);
    auto result = other.Post("/action", WithToken(), R"({"action":"help"})", "application/json");
    return result ? result->status : -1;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  nlohmann::json queued;
  EXPECT_EQ(Act(R"({"action":"click","page":0,"control":20})", &queued), 503) << queued.dump();
  EXPECT_NE(queued.value("error", "").find("nothing was done"), std::string::npos);
  EXPECT_EQ(stuck.get(), 503);
  // Once the dialog returns the sheet serves again, its check box unticked.
  nlohmann::json state;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    state = State();
  } while (!state["sheet"].is_object() && std::chrono::steady_clock::now() < deadline);
  ASSERT_EQ(state["sheet"]["kind"], "device") << state.dump();
  EXPECT_EQ(state["sheet"]["pages"][0]["controls"][0]["checked"], false);
  ASSERT_EQ(Act(R"({"action":"cancel"})"), 200);
  EXPECT_EQ(environment_.StopSheets(), 0);
  EXPECT_EQ(environment_.SheetsErrors(), "");
}

TEST_F(ZrSheetsHttpTest, TwoSessionsOnOnePrinterNeverUndoEachOther) {
  ASSERT_TRUE(environment_.StartOtherSheets()) << environment_.SheetsErrors();
  httplib::Client other("127.0.0.1", environment_.OtherPort());
  other.set_read_timeout(30, 0);
  const httplib::Headers otherToken{{"X-Zr-Token", environment_.OtherToken()}};
  const auto otherAct = [&](const std::string& body, nlohmann::json* answer = nullptr) {
    auto result = other.Post("/action", otherToken, body, "application/json");
    if (!result) return -1;
    if (answer != nullptr) *answer = nlohmann::json::parse(result->body, nullptr, false);
    return result->status;
  };
  const auto trayTicked = [](const nlohmann::json& state) {
    return state["sheet"]["pages"][0]["controls"][0]["checked"] == true;
  };
  const std::string openDevice = R"({"action":"open","sheet":"device"})";
  const std::string tickTray = R"({"action":"click","page":0,"control":20})";

  // Both show Tray 3 not installed; this one installs it.
  nlohmann::json mine, theirs;
  ASSERT_EQ(Act(openDevice, &mine), 200);
  ASSERT_EQ(otherAct(openDevice, &theirs), 200);
  ASSERT_FALSE(trayTicked(mine));
  ASSERT_FALSE(trayTicked(theirs));
  ASSERT_EQ(Act(tickTray), 200);
  ASSERT_EQ(Act(R"({"action":"apply"})"), 200);

  // The other's Apply and OK over its stale view are refused, and its sheet
  // shows the stored settings again.
  for (const char* press : {R"({"action":"apply"})", R"({"action":"ok"})"}) {
    nlohmann::json refused;
    EXPECT_EQ(otherAct(press, &refused), 409) << press << ": " << refused.dump();
    EXPECT_EQ(refused.value("error", ""),
              "the printer's settings changed since this sheet was opened");
    EXPECT_EQ(refused["sheet"]["kind"], "device") << press;
    EXPECT_TRUE(trayTicked(refused)) << press << ": reloaded";
    if (std::string(press).find("apply") != std::string::npos) {
      // Changed again here, so the reloaded view is stale in turn.
      ASSERT_EQ(Act(tickTray), 200);
      ASSERT_EQ(Act(R"({"action":"apply"})"), 200);
      ASSERT_EQ(Act(tickTray), 200);
      ASSERT_EQ(Act(R"({"action":"apply"})"), 200);
    }
  }
  // On the fresh view its own change goes through, and this one's next
  // Apply is refused in turn.
  ASSERT_EQ(otherAct(R"({"action":"apply"})"), 200);
  ASSERT_EQ(otherAct(tickTray), 200);
  ASSERT_EQ(otherAct(R"({"action":"ok"})"), 200);
  nlohmann::json refused;
  EXPECT_EQ(Act(R"({"action":"apply"})", &refused), 409) << refused.dump();
  EXPECT_FALSE(trayTicked(refused)) << "the other removed Tray 3";
  ASSERT_EQ(Act(R"({"action":"cancel"})"), 200);
  EXPECT_EQ(environment_.StopSheets(), 0);
  EXPECT_EQ(environment_.SheetsErrors(), "");
}

// The printer installed again by zrprint while its device sheet is open,
// under any spelling of its name that the spooler takes for it: the
// install makes its settings anew, so the sheet's view is stale and its
// Apply and OK are refused as after another sheet's Apply, showing the
// settings installed, rather than writing the old view over them.
TEST_F(ZrSheetsHttpTest, AnInstallWhileTheDeviceSheetIsOpenIsNotWrittenOver) {
  const auto trayTicked = [](const nlohmann::json& state) {
    return state["sheet"]["pages"][0]["controls"][0]["checked"] == true;
  };
  const std::string tickTray = R"({"action":"click","page":0,"control":20})";
  const std::filesystem::path errors = environment_.Work() / "install.err";
  const auto install = [&](const char* spelling) {
    return std::vector<std::string>{
        "zrprint",   "-q",
        "--printer", spelling,
        "--model",   std::string(ZR_UITEST_MODEL_DIR) + "/office-uitest.zrm",
        "-o",        (environment_.Work() / "job.pjl").string()};
  };
  nlohmann::json state;
  ASSERT_EQ(Act(R"({"action":"open","sheet":"device"})", &state), 200);
  ASSERT_FALSE(trayTicked(state));
  const std::pair<const char*, const char*> presses[] = {{R"({"action":"apply"})", "office"},
                                                         {R"({"action":"ok"})", "OFFICE"}};
  for (const auto& [press, spelling] : presses) {
    SCOPED_TRACE(press);
    ASSERT_EQ(Act(tickTray, &state), 200);
    ASSERT_TRUE(trayTicked(state));
    ASSERT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, install(spelling), errors), 0)
        << ReadWholeFile(errors);
    nlohmann::json refused;
    EXPECT_EQ(Act(press, &refused), 409) << refused.dump();
    EXPECT_EQ(refused.value("error", ""),
              "the printer's settings changed since this sheet was opened");
    EXPECT_EQ(refused["sheet"]["kind"], "device");
    EXPECT_FALSE(trayTicked(refused)) << "it shows the settings the install made";
  }
  ASSERT_EQ(Act(R"({"action":"cancel"})"), 200);
  EXPECT_EQ(environment_.StopSheets(), 0);
  EXPECT_EQ(environment_.SheetsErrors(), "");
}

// The printer's settings lock cannot be taken (its file made a folder): the
// device sheet's Apply and OK are refused naming the lock file, store
// nothing and leave the sheet open with the choice made.
TEST_F(ZrSheetsHttpTest, ApplyAndOkWithoutThePrintersLockStoreNothing) {
  const std::filesystem::path root = std::getenv("ZR_SETTINGS_ROOT");
  const std::filesystem::path lock = root / "printers" / "office.lock";
  const std::filesystem::path hive = root / "registry" / "HKLM.hive";
  nlohmann::json state;
  ASSERT_EQ(Act(R"({"action":"open","sheet":"device"})", &state), 200);
  ASSERT_EQ(Act(R"({"action":"click","page":0,"control":20})", &state), 200);
  const nlohmann::json ticked = state["sheet"]["pages"][0]["controls"][0]["checked"];
  const std::string stored = ReadWholeFile(hive);
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  for (const char* press : {R"({"action":"apply"})", R"({"action":"ok"})"}) {
    SCOPED_TRACE(press);
    nlohmann::json refused;
    EXPECT_EQ(Act(press, &refused), 409) << refused.dump();
    EXPECT_EQ(refused.value("error", ""),
              "the printer's settings cannot be stored: the lock file '" + lock.string() +
                  "' cannot be taken (it is a directory)");
    EXPECT_EQ(State()["sheet"]["pages"][0]["controls"][0]["checked"], ticked)
        << "the sheet stays open with the choice made";
    EXPECT_TRUE(ReadWholeFile(hive) == stored) << "nothing was stored";
  }
  std::filesystem::remove(lock);
  ASSERT_EQ(Act(R"({"action":"ok"})"), 200);
  EXPECT_FALSE(ReadWholeFile(hive) == stored) << "with the lock back the choice is stored";
  EXPECT_EQ(environment_.StopSheets(), 0);
  EXPECT_EQ(environment_.SheetsErrors(), "");
}

// A change of the device sheet that cannot be stored as it should: its
// count cannot be kept (a folder in its place), or another process
// keeps the printer's lock (answered within the sheets' answer time,
// naming the holder). Apply and OK are refused naming the file, store
// nothing and leave the sheet open with the choice made.
TEST_F(ZrSheetsHttpTest, ApplyAndOkThatCannotBeCountedOrLockedStoreNothing) {
  const std::filesystem::path root = std::getenv("ZR_SETTINGS_ROOT");
  const std::filesystem::path count = root / "printers" / "office.generation";
  const std::filesystem::path lock = root / "printers" / "office.lock";
  const std::filesystem::path hive = root / "registry" / "HKLM.hive";
  nlohmann::json state;
  ASSERT_EQ(Act(R"({"action":"open","sheet":"device"})", &state), 200);
  ASSERT_EQ(Act(R"({"action":"click","page":0,"control":20})", &state), 200);
  const nlohmann::json ticked = state["sheet"]["pages"][0]["controls"][0]["checked"];
  const std::string stored = ReadWholeFile(hive);
  const std::string generation = ReadWholeFile(count);
  std::filesystem::remove(count);
  std::filesystem::create_directory(count);
  for (const char* press : {R"({"action":"apply"})", R"({"action":"ok"})"}) {
    SCOPED_TRACE(press);
    nlohmann::json refused;
    EXPECT_EQ(Act(press, &refused), 409) << refused.dump();
    EXPECT_EQ(refused.value("error", ""),
              "the printer's settings cannot be stored: the change count of the printer "
              "'Office' cannot be read: the settings file '" +
                  count.string() + "' is refused: it is a folder, not a regular file");
    EXPECT_EQ(State()["sheet"]["pages"][0]["controls"][0]["checked"], ticked);
    EXPECT_TRUE(ReadWholeFile(hive) == stored) << "nothing was stored";
  }
  std::filesystem::remove(count);
  std::ofstream(count) << generation;
  {
    const GOtherLockHolder other(lock);
    ASSERT_TRUE(other.Held());
    const auto start = std::chrono::steady_clock::now();
    nlohmann::json refused;
    EXPECT_EQ(Act(R"({"action":"apply"})", &refused), 409) << refused.dump();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const std::string error = refused.value("error", "");
    EXPECT_EQ(
        error.rfind("the printer's settings cannot be stored: the lock file '" + lock.string() +
                        "' cannot be taken (process " + std::to_string(other.Pid()) + " (",
                    0),
        0u)
        << error;
    EXPECT_TRUE(error.ends_with(" held it for longer than the 3 s a request may wait)")) << error;
    EXPECT_TRUE(ReadWholeFile(hive) == stored) << "nothing was stored";
  }
  ASSERT_EQ(Act(R"({"action":"ok"})"), 200);
  EXPECT_FALSE(ReadWholeFile(hive) == stored) << "with the count and the lock back it is stored";
  EXPECT_EQ(environment_.StopSheets(), 0);
}

TEST_F(ZrSheetsHttpTest, ApplyAndOkSaveTheDocumentRecordThatZrPrintTakes) {
  nlohmann::json opened;
  ASSERT_EQ(Act(R"({"action":"open","sheet":"document"})", &opened), 200);
  // The owner-drawn item comes with its pixels.
  for (const nlohmann::json& control : opened["sheet"]["pages"][0]["controls"]) {
    if (control["id"] == 14) {
      EXPECT_EQ(control.value("pixels", "").rfind("data:image/bmp;base64,Qk", 0), 0u)
          << "a BMP file's \"BM\"";
    }
  }
  ASSERT_EQ(Act(R"({"action":"type","page":0,"control":10,"text":"7"})"), 200);
  nlohmann::json applied;
  ASSERT_EQ(Act(R"({"action":"apply"})", &applied), 200);
  EXPECT_EQ(applied["sheet"]["kind"], "document") << "Apply keeps the sheet open";
  const std::string record = ReadWholeFile(environment_.DevModeFile());
  ASSERT_EQ(record.size(), 1172u);
  EXPECT_EQ(static_cast<uint8_t>(record[86]), 7) << "dmCopies";
  ASSERT_EQ(Act(R"({"action":"type","page":0,"control":10,"text":"5"})"), 200);
  ASSERT_EQ(Act(R"({"action":"ok"})"), 200);
  EXPECT_EQ(static_cast<uint8_t>(ReadWholeFile(environment_.DevModeFile())[86]), 5);
  ASSERT_EQ(environment_.StopSheets(), 0);

  // The next session starts from the saved record.
  ASSERT_TRUE(environment_.StartSheets(false)) << environment_.SheetsErrors();
  client_ = std::make_unique<httplib::Client>("127.0.0.1", environment_.Port());
  ASSERT_EQ(Act(R"({"action":"open","sheet":"document"})", &opened), 200);
  EXPECT_EQ(opened["sheet"]["pages"][0]["controls"][0]["text"], "5");
  ASSERT_EQ(environment_.StopSheets(), 0);

  const std::filesystem::path errors = environment_.Work() / "zrprint.err";
  const std::string job = (environment_.Work() / "job.pjl").string();
  EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL,
                                      {"zrprint", "-q", "--printer", "Office", "--devmode",
                                       environment_.DevModeFile().string(), "-o", job},
                                      errors),
            0)
      << ReadWholeFile(errors);
}

// Posts one action (a JSON text) through `client` to the sheets program
// `environment` started and puts the parsed answer into `answer`: the
// status, or -1 when nothing answered.
int PostAction(httplib::Client& client, const SheetsWebEnvironment& environment,
               const std::string& body, nlohmann::json* answer) {
  auto result =
      client.Post("/action", {{"X-Zr-Token", environment.Token()}}, body, "application/json");
  if (!result) return -1;
  *answer = nlohmann::json::parse(result->body, nullptr, false);
  return result->status;
}

// Posts an action whose work may outlast the sheets' 5 s wait (a large
// install on a slow machine): while the answer says a dialog is busy, asks
// for the state until the sheets answer again, and puts that into `answer`.
int PostLongAction(httplib::Client& client, const SheetsWebEnvironment& environment,
                   const std::string& body, nlohmann::json* answer) {
  int status = PostAction(client, environment, body, answer);
  const auto busy = [&] {
    return status == 503 && answer->is_object() &&
           answer->value("error", "").find("a dialog is busy") != std::string::npos;
  };
  for (int wait = 0; wait < 24 && busy(); ++wait) {
    auto result = client.Get("/state", {{"X-Zr-Token", environment.Token()}});
    if (!result) return -1;
    *answer = nlohmann::json::parse(result->body, nullptr, false);
    status = result->status;
  }
  return status;
}

// The control `id` of the state's page `page` or, with `dialog`, of its open
// dialog; null when there is none.
nlohmann::json ControlOf(const nlohmann::json& state, int id, bool dialog = false, size_t at = 0) {
  const nlohmann::json& sheet = state["sheet"];
  if (!sheet.is_object()) return nullptr;
  const nlohmann::json& windows = dialog ? sheet["dialogs"] : sheet["pages"];
  if (at >= windows.size()) return nullptr;
  for (const nlohmann::json& control : windows[at]["controls"])
    if (control["id"] == id) return control;
  return nullptr;
}

// The registry's files under the root (lock files aside, which are empty by
// design), which hold the printer's data and default DEVMODE, by their path.
std::map<std::string, std::string> StoredSettings() {
  const std::filesystem::path root = std::filesystem::path(std::getenv("ZR_SETTINGS_ROOT"));
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "registry")) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == ".lock" || entry.path().extension() == ".lock")
      continue;
    files[entry.path().lexically_relative(root).string()] = ReadWholeFile(entry.path());
  }
  return files;
}

// A printer of a shipped model on a root whose disk is full: OK and Apply
// on either sheet say that nothing could be stored, the sheet stays open with
// the choice made, and the stored settings stay as they were; with room
// again the same choice is stored.
TEST(ZrSheetsFullDiskTest, OkAndApplyThatCannotStoreSaySoAndKeepTheSheetOpen) {
  constexpr int kTrayPaper = 12006;
  SheetsWebEnvironment environment;
  ASSERT_TRUE(environment.StartSheets(true, std::string(ZR_MODEL_BUILD_DIR) + "/office-mono.zrm"))
      << environment.SheetsErrors();
  ASSERT_EQ(environment.StopSheets(), 0);
  const std::map<std::string, std::string> stored = StoredSettings();

  // No settings file fits in 512 bytes; the line with the address does.
  ASSERT_TRUE(environment.StartSheets(false, "", 512)) << environment.SheetsErrors();
  httplib::Client client("127.0.0.1", environment.Port());
  client.set_read_timeout(30, 0);
  const auto act = [&](const std::string& body, nlohmann::json* answer) {
    return PostAction(client, environment, body, answer);
  };
  nlohmann::json state;
  ASSERT_EQ(act(R"({"action":"open","sheet":"device"})", &state), 200) << state.dump();
  const nlohmann::json paper = ControlOf(state, kTrayPaper);
  ASSERT_TRUE(paper.is_object() && paper["items"].size() > 1) << state.dump();
  const int chosen = (paper["selection"].get<int>() + 1) % static_cast<int>(paper["items"].size());
  ASSERT_EQ(
      act(R"({"action":"select","page":0,"control":12006,"index":)" + std::to_string(chosen) + "}",
          &state),
      200);
  for (const char* press : {R"({"action":"apply"})", R"({"action":"ok"})"}) {
    SCOPED_TRACE(press);
    ASSERT_EQ(act(press, &state), 200) << state.dump();
    const nlohmann::json& box = state["sheet"]["box"];
    ASSERT_TRUE(box.is_object()) << "a notice: " << state.dump();
    EXPECT_NE(box["text"].get<std::string>().find("could not be stored: the disk is full"),
              std::string::npos)
        << box.dump();
    ASSERT_EQ(act(R"({"action":"answer","button":1})", &state), 200);
    EXPECT_EQ(state["sheet"]["kind"], "device") << "the sheet stays open";
    EXPECT_EQ(ControlOf(state, kTrayPaper)["selection"], chosen) << "with the choice made";
    EXPECT_TRUE(StoredSettings() == stored) << "the stored settings are as they were";
  }
  ASSERT_EQ(act(R"({"action":"cancel"})", &state), 200);

  // The document sheet's record cannot be written either.
  ASSERT_EQ(act(R"({"action":"open","sheet":"document"})", &state), 200) << state.dump();
  for (const char* press : {R"({"action":"apply"})", R"({"action":"ok"})"}) {
    SCOPED_TRACE(press);
    EXPECT_EQ(act(press, &state), 507) << state.dump();
    EXPECT_NE(state.value("error", "").find("could not be stored"), std::string::npos)
        << state.dump();
    EXPECT_NE(state.value("error", "").find("the disk is full"), std::string::npos) << state.dump();
    EXPECT_EQ(state["sheet"]["kind"], "document") << "the sheet stays open";
  }
  ASSERT_EQ(act(R"({"action":"cancel"})", &state), 200);
  EXPECT_FALSE(std::filesystem::exists(environment.DevModeFile()));
  EXPECT_TRUE(StoredSettings() == stored) << "the stored settings are as they were";
  ASSERT_EQ(environment.StopSheets(), 0);

  ASSERT_TRUE(environment.StartSheets(false)) << environment.SheetsErrors();
  httplib::Client roomy("127.0.0.1", environment.Port());
  roomy.set_read_timeout(30, 0);
  const httplib::Headers token{{"X-Zr-Token", environment.Token()}};
  for (const std::string& body :
       {std::string(R"({"action":"open","sheet":"device"})"),
        R"({"action":"select","page":0,"control":12006,"index":)" + std::to_string(chosen) + "}",
        std::string(R"({"action":"ok"})")}) {
    auto result = roomy.Post("/action", token, body, "application/json");
    ASSERT_TRUE(result) << body;
    ASSERT_EQ(result->status, 200) << body << ": " << result->body;
  }
  EXPECT_TRUE(StoredSettings() != stored) << "with room the choice is stored";
  EXPECT_EQ(environment.StopSheets(), 0);
}

// The printer's settings damaged while its device sheet is open: OK and
// Apply say that the stored settings are damaged (not that the disk is
// full), the sheet stays open with the choice made, and the damaged file is
// left as it is.
TEST(ZrSheetsDamagedSettingsTest, SettingsDamagedUnderAnOpenSheetAreToldAsSuch) {
  constexpr int kTrayPaper = 12006;
  SheetsWebEnvironment environment;
  ASSERT_TRUE(environment.StartSheets(true, std::string(ZR_MODEL_BUILD_DIR) + "/office-mono.zrm"))
      << environment.SheetsErrors();
  httplib::Client client("127.0.0.1", environment.Port());
  client.set_read_timeout(30, 0);
  const auto act = [&](const std::string& body, nlohmann::json* answer) {
    return PostAction(client, environment, body, answer);
  };
  nlohmann::json state;
  ASSERT_EQ(act(R"({"action":"open","sheet":"device"})", &state), 200) << state.dump();
  const nlohmann::json paper = ControlOf(state, kTrayPaper);
  ASSERT_TRUE(paper.is_object() && paper["items"].size() > 1) << state.dump();
  const int chosen = (paper["selection"].get<int>() + 1) % static_cast<int>(paper["items"].size());
  ASSERT_EQ(
      act(R"({"action":"select","page":0,"control":12006,"index":)" + std::to_string(chosen) + "}",
          &state),
      200);
  // One byte of the printers' hive changed in place.
  const std::filesystem::path hive =
      std::filesystem::path(std::getenv("ZR_SETTINGS_ROOT")) / "registry" / "HKLM.hive";
  std::string damaged = ReadWholeFile(hive);
  ASSERT_GT(damaged.size(), 64u);
  damaged[damaged.size() / 2] ^= 0x10;
  std::ofstream(hive, std::ios::binary | std::ios::trunc) << damaged;

  for (const char* press : {R"({"action":"apply"})", R"({"action":"ok"})"}) {
    SCOPED_TRACE(press);
    ASSERT_EQ(act(press, &state), 200) << state.dump();
    const nlohmann::json& box = state["sheet"]["box"];
    ASSERT_TRUE(box.is_object()) << "a notice: " << state.dump();
    EXPECT_NE(box["text"].get<std::string>().find(
                  "could not be stored: the settings stored before are damaged"),
              std::string::npos)
        << box.dump();
    EXPECT_EQ(box["text"].get<std::string>().find("make room"), std::string::npos) << box.dump();
    act(R"({"action":"answer","button":1})", &state);
    EXPECT_EQ(state["sheet"]["kind"], "device") << "the sheet stays open";
    EXPECT_EQ(ControlOf(state, kTrayPaper)["selection"], chosen) << "with the choice made";
    EXPECT_TRUE(ReadWholeFile(hive) == damaged) << "the damaged file is left as it is";
    if (std::string(press).find("apply") != std::string::npos) {
      EXPECT_EQ(state["message"].get<std::string>().rfind(
                    "the printer's settings were not applied: The printer's settings could not "
                    "be stored: the settings stored before are damaged",
                    0),
                0u)
          << state.dump();
    }
  }
  // A hive that cannot be read at all (a FIFO in its place): the notice has
  // no reason of its own to give, and the answer gives the settings' own.
  std::filesystem::remove(hive);
  ASSERT_EQ(::mkfifo(hive.c_str(), 0644), 0);
  ASSERT_EQ(act(R"({"action":"apply"})", &state), 200) << state.dump();
  ASSERT_TRUE(state["sheet"]["box"].is_object()) << "a notice: " << state.dump();
  act(R"({"action":"answer","button":1})", &state);
  const std::string message = state["message"].get<std::string>();
  EXPECT_EQ(message.rfind("the printer's settings were not applied: ", 0), 0u) << state.dump();
  EXPECT_NE(message.find("(the settings file '" + hive.string() +
                         "' is refused: it is a FIFO, not a regular file)"),
            std::string::npos)
      << state.dump();
  ASSERT_EQ(act(R"({"action":"cancel"})", &state), 200);
  EXPECT_EQ(environment.StopSheets(), 0);
}

// The notice that the printer's settings could not be stored closes on its
// OK every time, answered with the sheet as it now is, which takes input
// again; and the document sheet's refusal is not shown again once that sheet
// is cancelled. zrsheets's allocator hands freed blocks out again at once,
// as a release build's does: an answer kept for a request that has gone
// cannot then reach the request that took its place.
TEST(ZrSheetsFullDiskTest, TheNotStoredNoticeClosesOnItsOkEveryTime) {
  constexpr int kTrayPaper = 12006;
  SheetsWebEnvironment environment;
  ASSERT_TRUE(environment.StartSheets(true, std::string(ZR_MODEL_BUILD_DIR) + "/office-mono.zrm"))
      << environment.SheetsErrors();
  ASSERT_EQ(environment.StopSheets(), 0);
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string reuse =
      (sanitizer != nullptr && *sanitizer != '\0' ? std::string(sanitizer) + ":" : std::string()) +
      "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  ScopedEnvironmentVariable allocator("ASAN_OPTIONS", reuse.c_str());
  ASSERT_TRUE(environment.StartSheets(false, "", 512)) << environment.SheetsErrors();
  httplib::Client client("127.0.0.1", environment.Port());
  client.set_read_timeout(30, 0);
  const auto act = [&](const std::string& body, nlohmann::json* answer) {
    return PostAction(client, environment, body, answer);
  };
  // What a failure shows of an answer: the box, the message, an error.
  const auto brief = [](const nlohmann::json& answer) {
    return nlohmann::json{
        {"box", answer.contains("sheet") && answer["sheet"].is_object() ? answer["sheet"]["box"]
                                                                        : nlohmann::json()},
        {"message", answer.value("message", "")},
        {"error", answer.value("error", "")}}
        .dump();
  };
  nlohmann::json state;
  ASSERT_EQ(act(R"({"action":"open","sheet":"device"})", &state), 200) << brief(state);
  const int items = static_cast<int>(ControlOf(state, kTrayPaper)["items"].size());
  ASSERT_GT(items, 1);
  for (int round = 0; round < 12; ++round) {
    for (const char* press : {R"({"action":"apply"})", R"({"action":"ok"})"}) {
      SCOPED_TRACE(std::string(press) + ", round " + std::to_string(round + 1));
      // Another paper each time, so that there is something to store.
      const int chosen = (ControlOf(state, kTrayPaper)["selection"].get<int>() + 1) % items;
      ASSERT_EQ(act(R"({"action":"select","page":0,"control":12006,"index":)" +
                        std::to_string(chosen) + "}",
                    &state),
                200)
          << "the sheet takes input: " << brief(state);
      ASSERT_EQ(act(press, &state), 200) << brief(state);
      ASSERT_TRUE(state["sheet"]["box"].is_object()) << brief(state);
      ASSERT_EQ(act(R"({"action":"answer","button":1})", &state), 200) << brief(state);
      ASSERT_TRUE(state["sheet"]["box"].is_null()) << "the notice closed: " << brief(state);
      EXPECT_EQ(state["sheet"]["kind"], "device");
      EXPECT_EQ(ControlOf(state, kTrayPaper)["selection"], chosen);
    }
  }
  ASSERT_EQ(act(R"({"action":"cancel"})", &state), 200);

  ASSERT_EQ(act(R"({"action":"open","sheet":"document"})", &state), 200) << brief(state);
  ASSERT_EQ(act(R"({"action":"ok"})", &state), 507) << brief(state);
  ASSERT_EQ(act(R"({"action":"cancel"})", &state), 200) << brief(state);
  EXPECT_TRUE(state["sheet"].is_null());
  EXPECT_EQ(state["message"], "the document sheet was cancelled") << "no refusal of the OK before";
  EXPECT_EQ(environment.StopSheets(), 0);
}

// A cartridge of a thousand fonts installed as a font DIMM on a disk with
// room for the printer's settings but not for the DIMM's description file:
// a message box over the sheet and the installation report say that the
// disk is full, the report lists no font as installed, no description file
// stays, and the Apply that follows does not say that all was applied.
TEST(ZrSheetsFullDiskTest, AFontDimmThatDoesNotFitSaysSoAndApplyDoesNotSayApplied) {
  namespace fs = std::filesystem;
  SheetsWebEnvironment environment;
  ASSERT_TRUE(environment.StartSheets(true, std::string(ZR_MODEL_BUILD_DIR) + "/office-mono.zrm"))
      << environment.SheetsErrors();
  ASSERT_EQ(environment.StopSheets(), 0);
  std::vector<pfmbuild::Bytes> fonts;
  for (int i = 0; i < 1000; ++i) {
    pfmbuild::PfmSpec spec;
    spec.face = "Many Face " + std::to_string(1000 + i);
    spec.xlSelection = "!19U!" + spec.face + "!";
    fonts.push_back(pfmbuild::BuildPfm(spec));
  }
  const pfmbuild::Bytes cartridge = pfmbuild::BuildPcm("Many", fonts);
  std::ofstream(environment.Files() / "many.pcm", std::ios::binary)
      .write(reinterpret_cast<const char*>(cartridge.data()),
             static_cast<std::streamsize>(cartridge.size()));
  // Room for the printer's settings as they grow, not for the description
  // file (some 60 bytes a font).
  const uintmax_t hive =
      fs::file_size(fs::path(std::getenv("ZR_SETTINGS_ROOT")) / "registry" / "HKLM.hive");
  const int64_t limit = static_cast<int64_t>(hive) + 16384;
  ASSERT_LT(limit, 50000) << "the description file must not fit";
  ASSERT_TRUE(environment.StartSheets(false, "", limit)) << environment.SheetsErrors();
  httplib::Client client("127.0.0.1", environment.Port());
  client.set_read_timeout(60, 0);
  nlohmann::json state;
  const auto act = [&](const nlohmann::json& body) {
    return PostAction(client, environment, body.dump(), &state);
  };
  const auto dialogs = [&] { return state["sheet"]["dialogs"].size(); };
  ASSERT_EQ(act({{"action", "open"}, {"sheet", "device"}}), 200) << state.dump();
  size_t page = 0;
  while (page < state["sheet"]["pages"].size() && ControlOf(state, 7049, false, page).is_null())
    ++page;
  ASSERT_LT(page, state["sheet"]["pages"].size()) << "the options button";
  ASSERT_EQ(act({{"action", "page"}, {"page", page}}), 200);
  // More Options; ticking font storage opens the manager; New; Browse.
  ASSERT_EQ(act({{"action", "click"}, {"page", page}, {"control", 7049}}), 200) << state.dump();
  ASSERT_EQ(dialogs(), 1u) << state.dump();
  ASSERT_EQ(act({{"action", "click"}, {"dialog", 0}, {"control", 7047}}), 200) << state.dump();
  ASSERT_EQ(dialogs(), 2u) << state.dump();
  ASSERT_EQ(act({{"action", "click"}, {"dialog", 1}, {"control", 7110}}), 200) << state.dump();
  ASSERT_EQ(dialogs(), 3u) << state.dump();
  ASSERT_EQ(act({{"action", "click"}, {"dialog", 2}, {"control", 7201}}), 200) << state.dump();
  ASSERT_EQ(dialogs(), 4u) << state.dump();
  ASSERT_EQ(ControlOf(state, kUiOpenFileList, true, 3)["items"], nlohmann::json{"many.pcm"});
  ASSERT_EQ(act({{"action", "select"}, {"dialog", 3}, {"control", kUiOpenFileList}, {"index", 0}}),
            200);
  // A cartridge picked installs at once: the box over the sheet says why
  // nothing was installed.
  ASSERT_EQ(PostLongAction(
                client, environment,
                nlohmann::json{{"action", "click"}, {"dialog", 3}, {"control", 1}}.dump(), &state),
            200)
      << state.dump();
  const nlohmann::json& box = state["sheet"]["box"];
  ASSERT_TRUE(box.is_object()) << state.dump();
  EXPECT_NE(box["text"].get<std::string>().find("The disk is full"), std::string::npos)
      << box.dump();
  ASSERT_EQ(act({{"action", "answer"}, {"button", 1}}), 200) << state.dump();
  // The report: nothing installed, and why.
  ASSERT_EQ(dialogs(), 4u) << state.dump();
  EXPECT_EQ(state["sheet"]["dialogs"][3]["title"], "Font Installation Report");
  EXPECT_EQ(ControlOf(state, 7303, true, 3)["items"],
            nlohmann::json{"Many: the disk is full; no font was installed"});
  EXPECT_EQ(ControlOf(state, 7309, true, 3)["items"], nlohmann::json::array())
      << "no font is listed as installed";
  ASSERT_EQ(act({{"action", "click"}, {"dialog", 3}, {"control", 1}}), 200) << state.dump();
  // The manager lists no DIMM; it and the options are closed, then Apply.
  ASSERT_EQ(dialogs(), 2u) << state.dump();
  EXPECT_EQ(ControlOf(state, 7105, true, 1)["items"], nlohmann::json::array());
  ASSERT_EQ(act({{"action", "click"}, {"dialog", 1}, {"control", 2}}), 200) << state.dump();
  ASSERT_EQ(act({{"action", "click"}, {"dialog", 0}, {"control", 1}}), 200) << state.dump();
  ASSERT_EQ(act({{"action", "apply"}}), 200) << state.dump();
  const std::string message = state["message"].get<std::string>();
  EXPECT_EQ(message.find("the printer's settings were applied"), std::string::npos) << message;
  EXPECT_NE(message.find("The disk is full"), std::string::npos) << message;
  ASSERT_EQ(act({{"action", "cancel"}}), 200);
  EXPECT_EQ(environment.StopSheets(), 0);
  for (const fs::directory_entry& entry : fs::directory_iterator(std::getenv("ZR_DRIVER_DIR")))
    EXPECT_NE(entry.path().extension(), ".kqd") << entry.path();
}

// A font DIMM installed through the sheet belongs to the printer once the
// sheet's settings are stored: the sheet's Cancel, or a sheet program ended
// before OK, leaves no description file, and the next device sheet finds no
// DIMM; after OK the DIMM stays.
TEST(ZrSheetsFontDimmTest, OnlyAStoredSheetKeepsTheDimmItInstalled) {
  namespace fs = std::filesystem;
  SheetsWebEnvironment environment;
  ASSERT_TRUE(environment.StartSheets(true, std::string(ZR_MODEL_BUILD_DIR) + "/office-mono.zrm"))
      << environment.SheetsErrors();
  pfmbuild::PfmSpec spec;
  spec.face = "Small Face";
  spec.xlSelection = "!19U!Small Face!";
  const pfmbuild::Bytes cartridge = pfmbuild::BuildPcm("Small", {pfmbuild::BuildPfm(spec)});
  std::ofstream(environment.Files() / "small.pcm", std::ios::binary)
      .write(reinterpret_cast<const char*>(cartridge.data()),
             static_cast<std::streamsize>(cartridge.size()));
  const auto descriptions = [] {
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(std::getenv("ZR_DRIVER_DIR")))
      count += entry.path().extension() == ".kqd" ? 1 : 0;
    return count;
  };
  std::unique_ptr<httplib::Client> client;
  nlohmann::json state;
  const auto act = [&](const nlohmann::json& body) {
    return PostAction(*client, environment, body.dump(), &state);
  };
  const auto connect = [&] {
    client = std::make_unique<httplib::Client>("127.0.0.1", environment.Port());
    client->set_read_timeout(30, 0);
  };
  // Opens the device sheet and installs the cartridge through the options'
  // font storage, closing the manager and the options with OK.
  const auto install = [&]() -> testing::AssertionResult {
    if (act({{"action", "open"}, {"sheet", "device"}}) != 200)
      return testing::AssertionFailure() << state.dump();
    size_t page = 0;
    while (page < state["sheet"]["pages"].size() && ControlOf(state, 7049, false, page).is_null())
      ++page;
    const std::vector<nlohmann::json> steps = {
        {{"action", "page"}, {"page", page}},
        {{"action", "click"}, {"page", page}, {"control", 7049}},
        {{"action", "click"}, {"dialog", 0}, {"control", 7047}},
        {{"action", "click"}, {"dialog", 1}, {"control", 7110}},
        {{"action", "click"}, {"dialog", 2}, {"control", 7201}},
        {{"action", "select"}, {"dialog", 3}, {"control", kUiOpenFileList}, {"index", 0}},
        {{"action", "click"}, {"dialog", 3}, {"control", 1}},
        {{"action", "click"}, {"dialog", 3}, {"control", 1}},  // the report's OK
        {{"action", "click"}, {"dialog", 1}, {"control", 1}},
        {{"action", "click"}, {"dialog", 0}, {"control", 1}},
    };
    for (const nlohmann::json& step : steps) {
      if (act(step) != 200) return testing::AssertionFailure() << step.dump() << state.dump();
    }
    if (!state["sheet"]["dialogs"].empty()) return testing::AssertionFailure() << state.dump();
    return testing::AssertionSuccess();
  };
  // The next device sheet: how many description files are left.
  const auto reopen = [&] {
    EXPECT_EQ(act({{"action", "open"}, {"sheet", "device"}}), 200) << state.dump();
    EXPECT_EQ(act({{"action", "cancel"}}), 200) << state.dump();
    return descriptions();
  };

  connect();
  ASSERT_TRUE(install());
  EXPECT_EQ(descriptions(), 1u);
  ASSERT_EQ(act({{"action", "cancel"}}), 200);
  EXPECT_EQ(descriptions(), 0u) << "the sheet's Cancel removes the file at once";
  EXPECT_EQ(reopen(), 0u) << "the sheet's Cancel";

  ASSERT_TRUE(install());
  environment.StopSheets();  // ended with the sheet open
  EXPECT_EQ(descriptions(), 0u) << "the sheet program's end removes the file";
  ASSERT_TRUE(environment.StartSheets(false)) << environment.SheetsErrors();
  connect();
  EXPECT_EQ(reopen(), 0u) << "a sheet program ended before OK";

  ASSERT_TRUE(install());
  ASSERT_EQ(act({{"action", "ok"}}), 200) << state.dump();
  EXPECT_EQ(reopen(), 1u) << "the sheet's OK";
  EXPECT_EQ(environment.StopSheets(), 0);
}

// The test page's dialog and message box, worked over the sheet: the request
// that opens one is answered once it shows, the one that closes it once the
// page has done what it does then; meanwhile only the top layer takes input.
TEST_F(ZrSheetsHttpTest, DialogsAndMessageBoxesAreWorkedOverTheSheet) {
  nlohmann::json state;
  ASSERT_EQ(Act(R"({"action":"open","sheet":"document"})", &state), 200);
  ASSERT_EQ(Act(R"({"action":"spin","page":0,"control":11,"delta":1})", &state), 200);
  ASSERT_EQ(ControlOf(state, 10)["text"], "2");

  // The message box: No keeps the copies, Yes sets them to 1.
  ASSERT_EQ(Act(R"({"action":"click","page":0,"control":15})", &state), 200);
  EXPECT_EQ(state["sheet"]["box"], (nlohmann::json{{"text", "Set the copies back to 1?"},
                                                   {"caption", "Layout"},
                                                   {"buttons", {6, 7}}}));
  const struct {
    const char* name;
    const char* body;
  } refusedUnderTheBox[] = {
      {"a click on the page", R"({"action":"click","page":0,"control":13})"},
      {"the sheet's OK", R"({"action":"ok"})"},
      {"a button the box lacks", R"({"action":"answer","button":1})"},
  };
  for (const auto& c : refusedUnderTheBox) EXPECT_EQ(Act(c.body), 409) << c.name;
  ASSERT_EQ(Act(R"({"action":"answer","button":7})", &state), 200);
  EXPECT_TRUE(state["sheet"]["box"].is_null());
  EXPECT_EQ(ControlOf(state, 10)["text"], "2");
  ASSERT_EQ(Act(R"({"action":"click","page":0,"control":15})"), 200);
  ASSERT_EQ(Act(R"({"action":"answer","button":6})", &state), 200);
  EXPECT_EQ(ControlOf(state, 10)["text"], "1") << "answered once the page set the copies";
  EXPECT_EQ(Act(R"({"action":"answer","button":6})"), 409) << "no box is open";

  // The dialog: OK hands its number to the page, Escape (cancel) does not.
  ASSERT_EQ(Act(R"({"action":"click","page":0,"control":18})", &state), 200);
  ASSERT_EQ(state["sheet"]["dialogs"].size(), 1u);
  EXPECT_EQ(state["sheet"]["dialogs"][0]["title"], "Copies");
  EXPECT_EQ(ControlOf(state, 31, true)["text"], "1");
  const struct {
    const char* name;
    const char* body;
    int status;
  } refusedUnderTheDialog[] = {
      {"a click on the page", R"({"action":"click","page":0,"control":13})", 409},
      {"a click at a point of the page", R"({"action":"clickat","page":0,"x":4,"y":4})", 409},
      {"another page", R"({"action":"page","page":0})", 409},
      {"the sheet's Apply", R"({"action":"apply"})", 409},
      {"a dialog not open", R"({"action":"click","dialog":1,"control":1})", 404},
      {"a page and a dialog", R"({"action":"click","page":0,"dialog":0,"control":1})", 400},
  };
  for (const auto& c : refusedUnderTheDialog) EXPECT_EQ(Act(c.body), c.status) << c.name;
  ASSERT_EQ(Act(R"({"action":"type","dialog":0,"control":31,"text":"42"})"), 200);
  ASSERT_EQ(Act(R"({"action":"click","dialog":0,"control":1})", &state), 200);
  EXPECT_TRUE(state["sheet"]["dialogs"].empty());
  EXPECT_EQ(ControlOf(state, 10)["text"], "42") << "answered once the page took the number";
  ASSERT_EQ(Act(R"({"action":"click","page":0,"control":18})"), 200);
  ASSERT_EQ(Act(R"({"action":"type","dialog":0,"control":31,"text":"7"})"), 200);
  ASSERT_EQ(Act(R"({"action":"cancel"})", &state), 200);
  ASSERT_EQ(state["sheet"]["kind"], "document") << "Escape closed the dialog, not the sheet";
  EXPECT_TRUE(state["sheet"]["dialogs"].empty());
  EXPECT_EQ(ControlOf(state, 10)["text"], "42");
  ASSERT_EQ(Act(R"({"action":"cancel"})"), 200);
  EXPECT_EQ(environment_.StopSheets(), 0);
  EXPECT_EQ(environment_.SheetsErrors(), "");
}

// The driver's Open dialog over the device sheet: one folder of --files at a
// time, without hidden files or ways out, several files picked by clicks.
TEST_F(ZrSheetsHttpTest, TheOpenDialogStaysInsideItsFolder) {
  namespace fs = std::filesystem;
  const fs::path files = environment_.Files();
  fs::create_directories(files / "sub");
  for (const char* name :
       {"ARIAL.PFM", "times.pfm", "notes.txt", ".dot.pfm", "hidden.pfm", "sub/Book.PFM"})
    std::ofstream(files / name) << name;
  std::ofstream(environment_.Work() / "secret.pfm") << "outside";
  fs::create_symlink(environment_.Work() / "secret.pfm", files / "link-out.pfm");
  const std::u16string hidden = RWUtf8ToUtf16((files / "hidden.pfm").string());
  ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));

  nlohmann::json state;
  ASSERT_EQ(Act(R"({"action":"open","sheet":"device"})"), 200);
  ASSERT_EQ(Act(R"({"action":"click","page":0,"control":25})", &state), 200);
  ASSERT_EQ(state["sheet"]["dialogs"].size(), 1u) << state.dump();
  EXPECT_EQ(state["sheet"]["dialogs"][0]["title"], "Add fonts");
  EXPECT_EQ(ControlOf(state, kUiOpenFileFolderText, true)["text"], "files");
  nlohmann::json list = ControlOf(state, kUiOpenFileList, true);
  EXPECT_EQ(list["items"], (nlohmann::json{"sub\\", "ARIAL.PFM", "times.pfm"}))
      << "no dot file, no hidden file, no link leading out, the filter applied";
  EXPECT_EQ(list["multiple"], true);
  EXPECT_EQ(ControlOf(state, kUiOpenFileUp, true)["enabled"], false) << "at the top";

  // Names above the folder or beside the listing are refused in the dialog.
  for (const char* name : {"../secret.pfm", "..", "/etc/passwd", "link-out.pfm", "hidden.pfm"}) {
    const nlohmann::json typed{
        {"action", "type"}, {"dialog", 0}, {"control", kUiOpenFileName}, {"text", name}};
    ASSERT_EQ(Act(typed.dump()), 200) << name;
    ASSERT_EQ(Act(R"({"action":"click","dialog":0,"control":1})", &state), 200) << name;
    ASSERT_EQ(state["sheet"]["dialogs"].size(), 1u) << name << ": the dialog stays";
    EXPECT_EQ(ControlOf(state, kUiOpenFileStatusText, true)["text"],
              std::string("'") + name + "' is not a file in this folder.");
    EXPECT_EQ(ControlOf(state, kUiOpenFileFolderText, true)["text"], "files") << name;
  }

  // Into the folder below and back, then two files picked.
  ASSERT_EQ(Act(R"({"action":"select","dialog":0,"control":1120,"index":0,"keys":[]})"), 200);
  ASSERT_EQ(Act(R"({"action":"click","dialog":0,"control":1})", &state), 200);
  EXPECT_EQ(ControlOf(state, kUiOpenFileFolderText, true)["text"], "files\\sub");
  EXPECT_EQ(ControlOf(state, kUiOpenFileList, true)["items"], nlohmann::json{"Book.PFM"});
  ASSERT_EQ(Act(R"({"action":"click","dialog":0,"control":1025})"), 200);
  ASSERT_EQ(Act(R"({"action":"select","dialog":0,"control":1120,"index":1})"), 200);
  EXPECT_EQ(Act(R"({"action":"select","dialog":0,"control":1120,"index":2,"keys":["alt"]})"), 409);
  ASSERT_EQ(
      Act(R"({"action":"select","dialog":0,"control":1120,"index":2,"keys":["control"]})", &state),
      200);
  EXPECT_EQ(ControlOf(state, kUiOpenFileList, true)["selected"], (nlohmann::json{1, 2}));
  EXPECT_EQ(ControlOf(state, kUiOpenFileName, true)["text"], "\"ARIAL.PFM\" \"times.pfm\"");
  ASSERT_EQ(Act(R"({"action":"click","dialog":0,"control":1})", &state), 200);
  EXPECT_TRUE(state["sheet"]["dialogs"].empty());
  EXPECT_EQ(ControlOf(state, 26)["text"], fs::canonical(files).string() + "|ARIAL.PFM|times.pfm");

  // Cancel answers nothing.
  ASSERT_EQ(Act(R"({"action":"click","page":0,"control":25})"), 200);
  ASSERT_EQ(Act(R"({"action":"click","dialog":0,"control":2})", &state), 200);
  EXPECT_EQ(ControlOf(state, 26)["text"], "cancelled");
  ASSERT_EQ(Act(R"({"action":"cancel"})"), 200);
  EXPECT_EQ(environment_.StopSheets(), 0);
  EXPECT_EQ(environment_.SheetsErrors(), "");
}

// Leaving an edit, clicks at a point, pictures and owner-drawn items by
// their pixels, an editable combo box.
TEST_F(ZrSheetsHttpTest, PointsFocusAndPixelsOfThePage) {
  nlohmann::json state;
  ASSERT_EQ(Act(R"({"action":"open","sheet":"document"})", &state), 200);
  const WinDibImage picture = DecodeBmpUrl(ControlOf(state, 19).value("pixels", ""));
  ASSERT_EQ(picture.width, 12);
  ASSERT_EQ(picture.height, 8);
  EXPECT_EQ(picture.pixels[0], RGB(255, 0, 0)) << "the left half red";
  EXPECT_EQ(picture.pixels[11], RGB(0, 0, 255)) << "the right half blue";
  const std::string portrait = ControlOf(state, 14).value("pixels", "");

  ASSERT_EQ(Act(R"({"action":"type","page":0,"control":10,"text":"5000"})", &state), 200);
  EXPECT_EQ(ControlOf(state, 10)["text"], "5000") << "kept while typing";
  ASSERT_EQ(Act(R"({"action":"leave","page":0,"control":10})", &state), 200);
  EXPECT_EQ(ControlOf(state, 10)["text"], "999") << "the page clamps it as the focus leaves";

  ASSERT_EQ(Act(R"({"action":"clickat","page":0,"x":13,"y":27})", &state), 200);
  EXPECT_EQ(ControlOf(state, 17)["text"], "13,27");
  EXPECT_EQ(Act(R"({"action":"clickat","page":0,"x":400,"y":27})"), 404) << "past the page";
  // The owner-drawn button's pixels, and a press at a point of the page
  // inside it: the button hears the click with the pointer at that point.
  const WinDibImage button = DecodeBmpUrl(ControlOf(state, 22).value("pixels", ""));
  ASSERT_EQ(button.width, 50);
  ASSERT_EQ(button.height, 60);
  EXPECT_EQ(button.pixels[0], RGB(255, 0, 0));
  EXPECT_EQ(button.pixels[49], RGB(0, 0, 255));
  EXPECT_EQ(ControlOf(state, 22)["clickable"], true);
  ASSERT_EQ(Act(R"({"action":"click","page":0,"control":22,"x":150,"y":20})", &state), 200);
  EXPECT_EQ(ControlOf(state, 17)["text"], "22 at 10,10") << "the button's own pixels";
  EXPECT_EQ(Act(R"({"action":"click","page":0,"control":22,"x":139,"y":20})"), 404)
      << "just left of the button";
  EXPECT_EQ(Act(R"({"action":"click","page":0,"control":22,"x":150})"), 400) << "half a point";
  ASSERT_EQ(Act(R"({"action":"move","page":0,"x":30,"y":30})", &state), 200);
  EXPECT_EQ(state["sheet"]["cursor"], (nlohmann::json{{"system", "default"}}));

  ASSERT_EQ(Act(R"({"action":"click","page":0,"control":13})", &state), 200);
  const std::string landscape = ControlOf(state, 14).value("pixels", "");
  const WinDibImage drawn = DecodeBmpUrl(landscape);
  ASSERT_EQ(drawn.width, 180);
  EXPECT_NE(landscape, portrait) << "drawn again with its L";
  EXPECT_NE(std::count(drawn.pixels.begin(), drawn.pixels.end(), RGB(0, 0, 0)), 0)
      << "the letter in black";

  EXPECT_EQ(ControlOf(state, 16)["editable"], true);
  ASSERT_EQ(Act(R"({"action":"type","page":0,"control":16,"text":"seven"})", &state), 200);
  EXPECT_EQ(ControlOf(state, 16)["text"], "seven");
  ASSERT_EQ(Act(R"({"action":"cancel"})"), 200);
  EXPECT_EQ(environment_.StopSheets(), 0);
  EXPECT_EQ(environment_.SheetsErrors(), "");
}

// The copies' scroll bar: its codes reach the page, which moves the thumb;
// keys go to the control they are pressed on, or where the dialog sends them.
TEST_F(ZrSheetsHttpTest, ScrollBarsAndKeysReachThePage) {
  nlohmann::json state;
  ASSERT_EQ(Act(R"({"action":"open","sheet":"document"})", &state), 200);
  const nlohmann::json bar = ControlOf(state, 21);
  EXPECT_EQ(bar["kind"], "scrollbar");
  EXPECT_EQ(bar["low"], 1);
  EXPECT_EQ(bar["high"], 999);
  EXPECT_EQ(bar["position"], 1);
  EXPECT_EQ(bar["vertical"], false);

  const struct {
    const char* name;
    const char* body;
    const char* copies;  // the edit's text, the thumb's position too
  } steps[] = {
      {"a line right", R"({"action":"scroll","page":0,"control":21,"code":1})", "2"},
      {"the thumb dragged", R"({"action":"scroll","page":0,"control":21,"code":5,"position":500})",
       "500"},
      {"the end of the scroll", R"({"action":"scroll","page":0,"control":21,"code":8})", "500"},
      {"the right arrow key on the bar", R"({"action":"key","page":0,"control":21,"key":39})",
       "501"},
      {"Page Down on the bar", R"({"action":"key","page":0,"control":21,"key":34})", "511"},
      {"the thumb past the end",
       R"({"action":"scroll","page":0,"control":21,"code":4,"position":5000})", "999"},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(Act(step.body, &state), 200) << step.name;
    EXPECT_EQ(ControlOf(state, 10)["text"], step.copies) << step.name;
    EXPECT_EQ(std::to_string(ControlOf(state, 21)["position"].get<int>()), step.copies)
        << step.name;
  }
  EXPECT_EQ(state["sheet"]["pages"][0]["focus"], 21) << "the bar has a tab stop";

  // The down arrow on Portrait: the dialog moves on to Landscape and clicks it.
  ASSERT_EQ(Act(R"({"action":"key","page":0,"control":12,"key":40})", &state), 200);
  EXPECT_EQ(ControlOf(state, 13)["checked"], true);
  EXPECT_EQ(ControlOf(state, 12)["checked"], false);
  EXPECT_EQ(state["sheet"]["pages"][0]["focus"], 13);
  EXPECT_EQ(ControlOf(state, 14)["drawing"][0]["text"], "L") << "the page heard the click";

  const struct {
    const char* name;
    const char* body;
    int status;
  } refused[] = {
      {"no scroll code", R"({"action":"scroll","page":0,"control":21})", 400},
      {"a negative code", R"({"action":"scroll","page":0,"control":21,"code":-1})", 400},
      {"a position as text", R"({"action":"scroll","page":0,"control":21,"code":5,"position":"7"})",
       400},
      {"a code past the end of a scroll", R"({"action":"scroll","page":0,"control":21,"code":9})",
       409},
      {"a scroll on an edit", R"({"action":"scroll","page":0,"control":10,"code":1})", 409},
      {"no key", R"({"action":"key","page":0,"control":21})", 400},
      {"key 0", R"({"action":"key","page":0,"control":21,"key":0})", 409},
      {"a key past 254", R"({"action":"key","page":0,"control":21,"key":300})", 409},
  };
  const nlohmann::json before = State();
  for (const auto& c : refused) {
    nlohmann::json answer;
    EXPECT_EQ(Act(c.body, &answer), c.status) << c.name;
    EXPECT_TRUE(answer.contains("error")) << c.name << ": " << answer.dump();
  }
  EXPECT_EQ(State(), before) << "nothing changed";
  ASSERT_EQ(Act(R"({"action":"cancel"})"), 200);
  EXPECT_EQ(environment_.StopSheets(), 0);
  EXPECT_EQ(environment_.SheetsErrors(), "");
}

TEST_F(ZrSheetsHttpTest, ZrPrintRefusesWhatIsNotThePrintersRecord) {
  // A record the driver made, changed in the ways below.
  ASSERT_EQ(Act(R"({"action":"open","sheet":"document"})"), 200);
  ASSERT_EQ(Act(R"({"action":"ok"})"), 200);
  ASSERT_EQ(environment_.StopSheets(), 0);
  const std::string good = ReadWholeFile(environment_.DevModeFile());
  ASSERT_EQ(good.size(), 1172u);
  std::string otherFormat = good;
  otherFormat[264] = 49;  // the packed settings' format version
  std::string damaged = good;
  for (size_t i = 280; i < 300; ++i)
    damaged[i] = static_cast<char>(~damaged[i]);  // packed settings
  std::string overlong = good;
  overlong[266] = static_cast<char>(0xFF);  // used length beyond the capacity
  overlong[267] = 0x7F;
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> extra;
    int exitCode;
    const char* message;
  } cases[] = {
      {"a short file", good.substr(0, 220), {}, 3, "is not this driver's DEVMODE record"},
      {"zeros", std::string(1172, '\0'), {}, 3, "is not this driver's DEVMODE record"},
      {"another settings format", otherFormat, {}, 3, "is not this driver's DEVMODE record"},
      {"an overlong used length", overlong, {}, 3, "is not this driver's DEVMODE record"},
      {"damaged packed settings", damaged, {}, 3, "holds settings that cannot be restored"},
      {"a longer file", good + "x", {}, 3, "is not this driver's DEVMODE record"},
      {"a job option with the printer",
       good,
       {"--copies", "2"},
       2,
       "'--copies' cannot be combined with --printer"},
  };
  const std::filesystem::path file = environment_.Work() / "given.devmode";
  const std::filesystem::path errors = environment_.Work() / "zrprint.err";
  for (const auto& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    std::vector<std::string> arguments{"zrprint",
                                       "--printer",
                                       "Office",
                                       "--devmode",
                                       file.string(),
                                       "-o",
                                       (environment_.Work() / "x.pjl").string()};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, arguments, errors), c.exitCode) << c.name;
    const std::string text = ReadWholeFile(errors);
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.name << ": one line";
    EXPECT_FALSE(std::filesystem::exists(environment_.Work() / "x.pjl")) << c.name;
  }
  EXPECT_EQ(RunProgramCapturingErrors(
                ZR_PRINT_TOOL,
                {"zrprint", "--printer", "Nobody", "-o", (environment_.Work() / "x.pjl").string()},
                errors),
            3);
  EXPECT_NE(ReadWholeFile(errors).find("no printer 'Nobody' is installed"), std::string::npos)
      << ReadWholeFile(errors);
}

// zrsheets for the printer "Office" of a shipped model, worked over HTTP as
// its page works it, and zrprint printing with what it saved.
class ShippedModelSheets : public ::testing::Test {
 protected:
  // A fresh settings root, its printer not yet installed.
  // (The old one goes first: it puts back the environment it found.)
  void Fresh() {
    client_.reset();
    environment_.reset();
    environment_ = std::make_unique<SheetsWebEnvironment>();
  }
  static std::string ModelFile(const std::string& model) {
    return std::string(ZR_MODEL_BUILD_DIR) + "/" + model + ".zrm";
  }
  // Starts zrsheets, installing the printer with `model` unless it is empty.
  testing::AssertionResult Start(const std::string& model) {
    if (!environment_->StartSheets(!model.empty(), model.empty() ? "" : ModelFile(model)))
      return testing::AssertionFailure() << environment_->SheetsErrors();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", environment_->Port());
    client_->set_read_timeout(30, 0);
    return testing::AssertionSuccess();
  }
  testing::AssertionResult Stop() {
    const int code = environment_->StopSheets();
    if (code != 0 || !environment_->SheetsErrors().empty())
      return testing::AssertionFailure()
             << "zrsheets ended with " << code << ": " << environment_->SheetsErrors();
    return testing::AssertionSuccess();
  }

  // Runs the action; its status is 200 and state_ is the sheets' state after
  // it. On a loaded machine the sheets may not finish a request within their
  // 5 s (503): one that had not started is sent again once they answer; an
  // opened sheet counts as the open that was asked for.
  testing::AssertionResult Act(const nlohmann::json& action) {
    const httplib::Headers token{{"X-Zr-Token", environment_->Token()}};
    const auto post = [&] {
      return client_->Post("/action", token, action.dump(), "application/json");
    };
    auto result = post();
    for (int attempt = 1; attempt < 12 && result && result->status == 503; ++attempt) {
      auto now = client_->Get("/state", token);
      for (int wait = 1; wait < 24 && now && now->status == 503; ++wait)
        now = client_->Get("/state", token);
      if (!now || now->status != 200) break;
      state_ = nlohmann::json::parse(now->body, nullptr, false);
      if (action["action"] == "open" && state_["sheet"].is_object() &&
          state_["sheet"]["kind"] == action["sheet"])
        return testing::AssertionSuccess();
      result = post();
    }
    if (!result) return testing::AssertionFailure() << "no answer to " << action.dump();
    state_ = nlohmann::json::parse(result->body, nullptr, false);
    if (result->status != 200)
      return testing::AssertionFailure()
             << result->status << " for " << action.dump() << ": " << result->body;
    return testing::AssertionSuccess();
  }
  // The control `id` on page `page` of the sheet, or on its dialog `dialog`.
  nlohmann::json Control(int id, int page, int dialog = -1) {
    const nlohmann::json& sheet = state_["sheet"];
    if (!sheet.is_object()) return nullptr;
    const nlohmann::json& windows = dialog >= 0 ? sheet["dialogs"] : sheet["pages"];
    const size_t at = static_cast<size_t>(dialog >= 0 ? dialog : page);
    if (at >= windows.size()) return nullptr;
    for (const nlohmann::json& control : windows[at]["controls"])
      if (control["id"] == id) return control;
    return nullptr;
  }
  // The selected item's text of the list `id`; empty when none is selected.
  std::string Selected(int id, int page, int dialog = -1) {
    const nlohmann::json list = Control(id, page, dialog);
    if (list.is_null() || !list["selection"].is_number_integer()) return "";
    const int selection = list["selection"].get<int>();
    if (selection < 0 || static_cast<size_t>(selection) >= list["items"].size()) return "";
    return list["items"][static_cast<size_t>(selection)].get<std::string>();
  }
  // Picks the item `text` of the list `id`, as a person picks it.
  testing::AssertionResult Choose(int id, const std::string& text, int page, int dialog = -1) {
    const nlohmann::json list = Control(id, page, dialog);
    if (list.is_null()) return testing::AssertionFailure() << "no list " << id;
    const nlohmann::json& items = list["items"];
    const auto item = std::find(items.begin(), items.end(), text);
    if (item == items.end())
      return testing::AssertionFailure() << "no '" << text << "' in " << items.dump();
    nlohmann::json action{{"action", "select"}, {"control", id}, {"index", item - items.begin()}};
    if (dialog >= 0)
      action["dialog"] = dialog;
    else
      action["page"] = page;
    return Act(action);
  }
  testing::AssertionResult Click(int id, int page) {
    return Act({{"action", "click"}, {"page", page}, {"control", id}});
  }
  testing::AssertionResult ShowPage(int page) { return Act({{"action", "page"}, {"page", page}}); }

  // Prints the built-in sample with `arguments` after "zrprint -q -o JOB";
  // the job's bytes, or the program's errors in `problem`.
  bool Print(std::vector<std::string> arguments, std::string* bytes, std::string* problem) {
    const std::filesystem::path job = environment_->Work() / "job.pjl";
    const std::filesystem::path errors = environment_->Work() / "zrprint.err";
    arguments.insert(arguments.begin(), {"zrprint", "-q", "-o", job.string()});
    if (RunProgramCapturingErrors(ZR_PRINT_TOOL, arguments, errors) != 0) {
      *problem = ReadWholeFile(errors);
      return false;
    }
    *bytes = ReadWholeFile(job);
    return true;
  }
  // The same by zrprint alone, under a settings root of its own: a new
  // printer of `model` with the printer options `options`.
  bool PrintAlone(const std::string& model, std::vector<std::string> options, std::string* bytes,
                  std::string* problem) {
    ScopedTemporaryDirectory root;
    ScopedEnvironmentVariable settings("ZR_SETTINGS_ROOT", root.Path().c_str());
    options.insert(options.begin(), {"-m", model});
    return Print(options, bytes, problem);
  }
  bool PrintWithRecord(std::string* bytes, std::string* problem) {
    return Print({"--printer", "Office", "--devmode", environment_->DevModeFile().string()}, bytes,
                 problem);
  }

  std::unique_ptr<SheetsWebEnvironment> environment_;
  std::unique_ptr<httplib::Client> client_;
  nlohmann::json state_;
};

// Colour settings chosen in the colour page's dialog print exactly as the
// same choices given to zrprint do, on each colour model and in its own
// language: the halftone of text and the colour map of photos.
TEST_F(ShippedModelSheets, ColourSettingsChosenOnTheSheetPrintAsTheCommandLinesChoices) {
  const struct {
    const char* model;
    int colourPage;
  } cases[] = {{"office-colour", 5}, {"office-colour-ps", 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Fresh();
    ASSERT_TRUE(Start(c.model));
    ASSERT_TRUE(Act({{"action", "open"}, {"sheet", "document"}}));
    ASSERT_TRUE(ShowPage(c.colourPage));
    ASSERT_TRUE(Click(14004, c.colourPage));
    ASSERT_EQ(state_["sheet"]["dialogs"].size(), 1u);
    // Every list offers its choices, the printer's own selected.
    for (int list : {13506, 13511, 13516})
      EXPECT_EQ(Control(list, 0, 0)["items"],
                (nlohmann::json{"Printer's setting", "Vivid", "Screen match", "None"}))
          << list;
    for (int list : {13508, 13513, 13518}) {
      EXPECT_EQ(Control(list, 0, 0)["items"],
                (nlohmann::json{"Printer's setting", "Detail", "Smooth"}))
          << list;
      EXPECT_EQ(Selected(list, 0, 0), "Printer's setting") << list;
    }
    ASSERT_TRUE(Choose(13508, "Smooth", 0, 0));
    ASSERT_TRUE(Choose(13516, "Vivid", 0, 0));
    ASSERT_TRUE(Act({{"action", "click"}, {"dialog", 0}, {"control", 1}}));
    ASSERT_TRUE(Act({{"action", "ok"}}));
    ASSERT_TRUE(Stop());

    std::string chosen, given, problem;
    ASSERT_TRUE(PrintWithRecord(&chosen, &problem)) << problem;
    ASSERT_TRUE(
        PrintAlone(c.model, {"--halftone", "2,0,0", "--colour-map", "0,0,1"}, &given, &problem))
        << problem;
    EXPECT_TRUE(chosen == given) << "the same job bytes";
    std::string plain;
    ASSERT_TRUE(PrintAlone(c.model, {}, &plain, &problem)) << problem;
    EXPECT_FALSE(plain == given) << "the choices reach the job";
    if (std::string(c.model) != "office-colour-ps") continue;

    // The PostScript colour: matching in the printer, saturated, reaches the
    // job's setup as the lines of the back end's maps.
    ASSERT_TRUE(Start(""));
    ASSERT_TRUE(Act({{"action", "open"}, {"sheet", "document"}}));
    ASSERT_TRUE(ShowPage(c.colourPage));
    EXPECT_EQ(Control(13525, c.colourPage)["items"],
              (nlohmann::json{"Printer's setting", "Perceptual", "Saturation", "Colorimetric"}));
    EXPECT_EQ(Selected(13525, c.colourPage), "Printer's setting");
    ASSERT_TRUE(Click(13526, c.colourPage));
    ASSERT_TRUE(Choose(13525, "Saturation", c.colourPage));
    ASSERT_TRUE(Act({{"action", "ok"}}));
    ASSERT_TRUE(Stop());
    std::string matched;
    ASSERT_TRUE(PrintWithRecord(&matched, &problem)) << problem;
    for (const char* line : {"[{ <</KQ_ColorRendering /Saturation>> setpagedevice } stopped "
                             "cleartomark\r\n",
                             "[{ <</KQ_DeviceColorMatching true>> setpagedevice } stopped "
                             "cleartomark\r\n"})
      EXPECT_NE(matched.find(line), std::string::npos) << line;
  }
}

// The PJL header of a job: what comes before its language.
std::string JobHeader(const std::string& job) {
  return job.substr(0, job.find("@PJL ENTER LANGUAGE="));
}

// A document record saved with the stapler and the 500-sheet drawer in use,
// printed after both were removed on the device sheet: the job neither
// staples nor names the stapler's bin or the drawer, and is the job of the
// printer's defaults; the document sheet opened from the record shows the
// standard bin and automatic selection. In each language of the models.
TEST_F(ShippedModelSheets, ChoicesOfRemovedAccessoriesAreCorrectedWhenPrinting) {
  constexpr int kDevicePage = 1, kFinishing = 0, kPaper = 2, kDestination = 3;
  for (const char* model : {"office-mono", "office-colour-ps"}) {
    SCOPED_TRACE(model);
    Fresh();
    ASSERT_TRUE(Start(model));
    const auto setUpDevice = [&](bool installed) {
      ASSERT_TRUE(Act({{"action", "open"}, {"sheet", "device"}}));
      ASSERT_TRUE(ShowPage(kDevicePage));
      if (installed) {
        ASSERT_TRUE(Choose(7033, "Stapler (500 sheets)", kDevicePage));
        ASSERT_TRUE(Choose(7037, "Tray 3 (500-sheet drawer)", kDevicePage));
      } else {
        for (int list : {7033, 7037})
          ASSERT_TRUE(
              Act({{"action", "select"}, {"page", kDevicePage}, {"control", list}, {"index", 0}}));
      }
      ASSERT_TRUE(Act({{"action", "apply"}}));
      ASSERT_TRUE(Act({{"action", "cancel"}}));
    };
    setUpDevice(true);
    ASSERT_TRUE(Act({{"action", "open"}, {"sheet", "document"}}));
    ASSERT_TRUE(Click(3027, kFinishing));
    ASSERT_TRUE(Control(3027, kFinishing)["checked"].get<bool>());
    ASSERT_TRUE(ShowPage(kPaper));
    ASSERT_TRUE(Choose(2020, "Tray 3", kPaper));
    ASSERT_TRUE(ShowPage(kDestination));
    const std::string stapledBin = Selected(4022, kDestination);
    ASSERT_TRUE(Act({{"action", "ok"}}));

    std::string stapled, problem;
    ASSERT_TRUE(PrintWithRecord(&stapled, &problem)) << problem;
    EXPECT_NE(JobHeader(stapled).find("@PJL SET FINISH=STAPLE\r\n"), std::string::npos)
        << JobHeader(stapled);

    setUpDevice(false);
    ASSERT_TRUE(Stop());
    std::string corrected, defaults;
    ASSERT_TRUE(PrintWithRecord(&corrected, &problem)) << problem;
    ASSERT_TRUE(Print({"--printer", "Office"}, &defaults, &problem)) << problem;
    const std::string header = JobHeader(corrected);
    for (const char* gone : {"FINISH=STAPLE", "STAPLEOPTION=", "OUTBIN=OPTIONAL"})
      EXPECT_EQ(header.find(gone), std::string::npos) << gone << " in\n" << header;
    EXPECT_NE(header.find("@PJL SET OUTBIN=UPPER\r\n"), std::string::npos) << header;
    EXPECT_TRUE(corrected == defaults) << "the job of the printer's defaults";

    // The next sheet starts from the record and shows what prints.
    ASSERT_TRUE(Start(""));
    ASSERT_TRUE(Act({{"action", "open"}, {"sheet", "document"}}));
    ASSERT_TRUE(ShowPage(kDestination));
    EXPECT_EQ(Selected(4022, kDestination), "Standard bin (face down)") << "was " << stapledBin;
    ASSERT_TRUE(ShowPage(kPaper));
    EXPECT_EQ(Selected(2020, kPaper), Control(2020, kPaper)["items"][0]);
    ASSERT_TRUE(Act({{"action", "cancel"}}));
    ASSERT_TRUE(Stop());
  }
}

// A record saved with two-sided printing, printed after the duplex unit was
// removed on the device sheet: the sheet then offers no two-sided printing,
// so the job is one-sided (no second job to turn the stack by hand) and is
// the job of the printer's defaults; the document sheet opened from the
// record offers "Print on the back side", unticked.
TEST_F(ShippedModelSheets, TwoSidedPrintingEndsWithTheDuplexUnit) {
  constexpr int kFinishing = 0, kDevicePage = 1;
  for (const char* model : {"office-mono", "office-colour-ps"}) {
    SCOPED_TRACE(model);
    Fresh();
    ASSERT_TRUE(Start(model));
    ASSERT_TRUE(Act({{"action", "open"}, {"sheet", "document"}}));
    ASSERT_TRUE(Click(3011, kFinishing));
    ASSERT_TRUE(Control(3011, kFinishing)["checked"].get<bool>());
    ASSERT_TRUE(Act({{"action", "ok"}}));
    std::string job, problem;
    ASSERT_TRUE(PrintWithRecord(&job, &problem)) << problem;
    EXPECT_NE(JobHeader(job).find("@PJL SET DUPLEX=ON\r\n"), std::string::npos) << JobHeader(job);

    ASSERT_TRUE(Act({{"action", "open"}, {"sheet", "device"}}));
    ASSERT_TRUE(ShowPage(kDevicePage));
    ASSERT_TRUE(Control(7023, kDevicePage)["checked"].get<bool>());
    ASSERT_TRUE(Click(7023, kDevicePage));
    ASSERT_TRUE(Act({{"action", "ok"}}));
    ASSERT_TRUE(Stop());
    std::string defaults;
    ASSERT_TRUE(PrintWithRecord(&job, &problem)) << problem;
    ASSERT_TRUE(Print({"--printer", "Office"}, &defaults, &problem)) << problem;
    EXPECT_EQ(job.find("TURN STACK"), std::string::npos) << "no second job";
    EXPECT_EQ(JobHeader(job).find("DUPLEX=ON"), std::string::npos) << JobHeader(job);
    EXPECT_TRUE(job == defaults) << "the job of the printer's defaults";

    ASSERT_TRUE(Start(""));
    ASSERT_TRUE(Act({{"action", "open"}, {"sheet", "document"}}));
    EXPECT_FALSE(Control(3011, kFinishing)["visible"].get<bool>());
    ASSERT_TRUE(Click(3034, kFinishing));
    ASSERT_EQ(state_["sheet"]["dialogs"].size(), 1u);
    const nlohmann::json backSide = Control(9030, 0, 0);
    ASSERT_FALSE(backSide.is_null());
    EXPECT_TRUE(backSide["enabled"].get<bool>());
    EXPECT_FALSE(backSide["checked"].get<bool>());
    ASSERT_TRUE(Act({{"action", "click"}, {"dialog", 0}, {"control", 2}}));
    ASSERT_TRUE(Act({{"action", "cancel"}}));
    ASSERT_TRUE(Stop());
  }
}

// The restore button beside the quick sets asks first: Cancel keeps the
// person's copies, OK restores every setting and selects the factory
// defaults, which give the same settings when picked from the quick sets.
// The record then prints as the printer's defaults do.
TEST_F(ShippedModelSheets, RestoreDefaultsAsksAndPrintsThePrintersDefaults) {
  constexpr int kBasics = 4;
  Fresh();
  ASSERT_TRUE(Start("office-mono"));
  ASSERT_TRUE(Act({{"action", "open"}, {"sheet", "document"}}));
  ASSERT_TRUE(ShowPage(kBasics));
  ASSERT_TRUE(Act({{"action", "type"}, {"page", kBasics}, {"control", 1021}, {"text", "3"}}));
  ASSERT_TRUE(Act({{"action", "leave"}, {"page", kBasics}, {"control", 1021}}));
  ASSERT_TRUE(Click(1032, kBasics));  // landscape
  ASSERT_TRUE(Click(1016, kBasics));
  EXPECT_EQ(state_["sheet"]["box"],
            (nlohmann::json{{"text",
                             "Do you want to restore the default settings? Every setting on "
                             "these pages goes back to the printer's defaults."},
                            {"caption", "Restore Defaults"},
                            {"buttons", {1, 2}}}));
  ASSERT_TRUE(Act({{"action", "answer"}, {"button", 2}}));
  EXPECT_EQ(Control(1021, kBasics)["text"], "3");
  EXPECT_TRUE(Control(1032, kBasics)["checked"].get<bool>());

  ASSERT_TRUE(Click(1016, kBasics));
  ASSERT_TRUE(Act({{"action", "answer"}, {"button", 1}}));
  EXPECT_EQ(Control(1021, kBasics)["text"], "1");
  EXPECT_TRUE(Control(1031, kBasics)["checked"].get<bool>());
  EXPECT_EQ(Control(1011, kBasics)["text"], "Factory Defaults");

  ASSERT_TRUE(Act({{"action", "type"}, {"page", kBasics}, {"control", 1021}, {"text", "5"}}));
  ASSERT_TRUE(Act({{"action", "leave"}, {"page", kBasics}, {"control", 1021}}));
  ASSERT_TRUE(Click(1032, kBasics));
  ASSERT_TRUE(Choose(1011, "Factory Defaults", kBasics));
  EXPECT_TRUE(state_["sheet"]["box"].is_null()) << "the quick set does not ask";
  EXPECT_EQ(Control(1021, kBasics)["text"], "1");
  EXPECT_TRUE(Control(1031, kBasics)["checked"].get<bool>());
  ASSERT_TRUE(Act({{"action", "ok"}}));
  ASSERT_TRUE(Stop());

  std::string restored, defaults, problem;
  ASSERT_TRUE(PrintWithRecord(&restored, &problem)) << problem;
  ASSERT_TRUE(Print({"--printer", "Office"}, &defaults, &problem)) << problem;
  EXPECT_TRUE(restored == defaults) << "the job of the printer's defaults";
}

// zrsheets refuses a command line or an input it cannot serve with one line.
TEST(ZrSheetsProgramTest, BadCommandLinesAndInputsEndWithOneLine) {
  ScopedSettingsRoot root;
  ScopedTemporaryDirectory work;
  const std::filesystem::path notRecord = work.Path() / "not.devmode";
  std::ofstream(notRecord) << "not a record";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    bool withRoot;
    int exitCode;
    const char* message;
  } cases[] = {
      {"no printer", {}, true, 2, "--printer NAME is needed"},
      {"an unknown option", {"--printer", "Office", "--colour", "1"}, true, 2, "unknown option"},
      {"a bad port", {"--printer", "Office", "--port", "70000"}, true, 2, "--port must be"},
      {"no settings root", {"--printer", "Office"}, false, 3, "set ZR_SETTINGS_ROOT"},
      {"no such printer", {"--printer", "Office"}, true, 3, "no printer 'Office' is installed"},
      {"a file as the Open dialogs' folder",
       {"--printer", "Office", "--files", notRecord.string()},
       true,
       3,
       ": no such folder"},
      {"an unknown model",
       {"--printer", "Office", "--model", "office-none"},
       true,
       3,
       "unknown printer model 'office-none'"},
  };
  const std::filesystem::path output = work.Path() / "out", errors = work.Path() / "err";
  for (const auto& c : cases) {
    std::vector<std::string> arguments{"zrsheets"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::optional<ScopedEnvironmentVariable> unset;
    if (!c.withRoot) unset.emplace("ZR_SETTINGS_ROOT", nullptr);
    const pid_t pid = SpawnProgram(ZR_SHEETS_TOOL, arguments, output, errors);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.name;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << c.name;
    const std::string text = ReadWholeFile(errors);
    EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.name << ": one line";
  }
}

}  // namespace
