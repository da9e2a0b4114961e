// zrsheets at the HTTP level: what a request must carry, and that a refused
// request changes nothing; and zrprint's installed-printer options.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "tests/support/TestPrograms.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

namespace {

class ZrSheetsHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(environment_.StartSheets(true)) << environment_.SheetsErrors();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", environment_.Port());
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
  EXPECT_EQ(environment_.StopSheets(), 0);
  EXPECT_EQ(environment_.SheetsErrors(), "");
}

TEST_F(ZrSheetsHttpTest, ApplyAndOkSaveTheDocumentRecordThatZrPrintTakes) {
  ASSERT_EQ(Act(R"({"action":"open","sheet":"document"})"), 200);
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
  nlohmann::json opened;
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
