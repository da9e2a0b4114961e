// One zrsheets, driven by requests on the pages and dialogs of its open
// sheet, as the web view sends them: each step answers whether it was taken
// (200), keeps the sheets' state after it and, when refused, why.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/TestPrograms.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

class SheetsDriver {
 public:
  using Json = nlohmann::json;

  explicit SheetsDriver(SheetsWebEnvironment& environment)
      : SheetsDriver(environment.Port(), environment.Token()) {}
  // The zrsheets at `port` (the environment's other one, say).
  SheetsDriver(int port, std::string token) : client_("127.0.0.1", port), token_(std::move(token)) {
    client_.set_read_timeout(60, 0);
    // Asks for answers as they are: over 127.0.0.1 compressing them (the
    // server's brotli, at its slowest setting) and inflating them again only
    // costs time.
    client_.set_decompress(false);
  }

  // POST /action; true on 200.
  bool Act(const Json& action) {
    auto result =
        client_.Post("/action", {{"X-Zr-Token", token_}}, action.dump(), "application/json");
    if (!result) {
      problem_ = action.dump() + ": no answer";
      return false;
    }
    state_ = Json::parse(result->body, nullptr, false);
    // A refusal without the sheets' state (a busy sheet's 503) leaves no
    // sheet to look into: reading one then throws, failing the test that
    // reads it, where a missing key would abort the whole program.
    if (!state_.is_object()) state_ = Json::object();
    if (!state_.contains("sheet")) state_["sheet"] = nullptr;
    if (result->status != 200) problem_ = action.dump() + ": " + result->body;
    return result->status == 200;
  }
  bool Open(const char* sheet) { return Act({{"action", "open"}, {"sheet", sheet}}); }

  // Controls of the open sheet's pages.
  bool Click(int control) {
    return Act({{"action", "click"}, {"page", PageOf(control)}, {"control", control}});
  }
  bool Select(int control, int index) {
    return Act(
        {{"action", "select"}, {"page", PageOf(control)}, {"control", control}, {"index", index}});
  }
  // Chooses the entry of list `control` whose text is `text`.
  bool Choose(int control, const std::string& text) {
    const Json items = Control(control).value("items", Json::array());
    for (size_t index = 0; index < items.size(); ++index)
      if (items[index] == text) return Select(control, static_cast<int>(index));
    problem_ = "no entry '" + text + "' in list " + std::to_string(control) + ": " + items.dump();
    return false;
  }
  bool Type(int control, const std::string& text) {
    const int page = PageOf(control);
    return Act({{"action", "type"}, {"page", page}, {"control", control}, {"text", text}}) &&
           Act({{"action", "leave"}, {"page", page}, {"control", control}});
  }

  // Controls of the top dialog (TypeInDialog: of the first dialog).
  bool ClickInDialog(int control) {
    return Act({{"action", "click"}, {"dialog", TopDialog()}, {"control", control}});
  }
  bool TypeInDialog(int control, const std::string& text) {
    return Act({{"action", "type"}, {"dialog", 0}, {"control", control}, {"text", text}}) &&
           Act({{"action", "leave"}, {"dialog", 0}, {"control", control}});
  }

  // The page of the open sheet that holds control `id`; -1 when none does.
  int PageOf(int id) const {
    const Json& pages = state_["sheet"]["pages"];
    for (size_t page = 0; page < pages.size(); ++page)
      for (const Json& control : pages[page]["controls"])
        if (control["id"] == id) return static_cast<int>(page);
    return -1;
  }
  int TopDialog() const {
    const Json& dialogs = state_["sheet"]["dialogs"];
    return dialogs.empty() ? -1 : dialogs.back()["index"].get<int>();
  }
  // The control `id` on the open sheet's pages, the first page first, or,
  // with `dialog`, on its dialogs, the top one first (the pages and dialogs
  // may share IDs); an empty object when there is none.
  Json Control(int id, bool dialog = false) const {
    const Json& sheet = state_["sheet"];
    if (!sheet.is_object()) return Json::object();
    const auto find = [id](auto first, auto last) -> Json {
      for (; first != last; ++first)
        for (const Json& control : (*first)["controls"])
          if (control["id"] == id) return control;
      return Json::object();
    };
    const Json& windows = sheet[dialog ? "dialogs" : "pages"];
    return dialog ? find(windows.rbegin(), windows.rend()) : find(windows.begin(), windows.end());
  }
  bool Checked(int id) const { return Control(id).value("checked", false); }
  // The control `id` on page `page` of the open sheet.
  Json ControlOnPage(int page, int id) const {
    const Json& pages = state_["sheet"]["pages"];
    if (page < 0 || static_cast<size_t>(page) >= pages.size()) return Json::object();
    for (const Json& control : pages[page]["controls"])
      if (control["id"] == id) return control;
    return Json::object();
  }
  const Json& TopDialogState() const { return state_["sheet"]["dialogs"].back(); }
  const Json& State() const { return state_; }
  // What GET /changed answers: the open sheet's notice that the printer's
  // settings were stored elsewhere since it read them (null when not).
  Json Changed() {
    auto result = client_.Get("/changed", {{"X-Zr-Token", token_}});
    if (!result || result->status != 200) return "no answer";
    return Json::parse(result->body, nullptr, false).value("changed", Json());
  }
  const std::string& Problem() const { return problem_; }

 private:
  httplib::Client client_;
  std::string token_;
  Json state_;
  std::string problem_;
};

// Prints `script` with the printer "Office" and the saved record; the job,
// or empty with the errors in `problem`.
inline std::string PrintWithRecord(SheetsWebEnvironment& environment,
                                   const std::filesystem::path& script, std::string* problem) {
  const std::filesystem::path errors = environment.Work() / "zrprint.err";
  const std::filesystem::path job = environment.Work() / "job.pjl";
  if (RunProgramCapturingErrors(
          ZR_PRINT_TOOL,
          {"zrprint", "-q", "--printer", "Office", "--devmode", environment.DevModeFile().string(),
           "-o", job.string(), script.string()},
          errors) != 0) {
    *problem = ReadWholeFile(errors);
    return {};
  }
  return ReadWholeFile(job);
}

// PrintWithRecord for a test that needs the job: a job that does not print
// fails the calling test with zrprint's errors (and comes back empty).
inline std::string PrintExpectingJob(SheetsWebEnvironment& environment,
                                     const std::filesystem::path& script) {
  std::string problem;
  std::string job = PrintWithRecord(environment, script, &problem);
  EXPECT_FALSE(job.empty()) << problem;
  return job;
}
