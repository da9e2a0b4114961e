// One step of a label sweep over the sheets' web view, as the sweeps take
// it: zrsheets serving a shipped model's document sheet in a process of its
// own, worked over HTTP, and zrprint printing with the record it saved.
//
// SheetsAction/pixels:P selects the other entry of a list on the page on
// show (the first list the sheet offers with two entries or more) and reads
// the answer, the sheets' whole state, as a client does: with the pixels of
// what the person sees (P = 1, as the browser asks) or without (P = 0, as
// the tests that only read the controls ask). answer_KiB is the answer's
// size.
//
// SheetsApply applies the document sheet: the record is saved into the
// DEVMODE file.
//
// PrintWithRecord runs zrprint on a one-page script with the printer and
// the saved record, a whole process as the sweeps start it.
//
// Each row runs its own zrsheets under a settings root of its own; the
// programs are the ones built beside this benchmark (in the test build, the
// sanitized ones the sweeps run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Json = nlohmann::json;

std::filesystem::path BenchProgram(const char* name) {
  std::error_code code;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
  return code ? std::filesystem::path() : self.parent_path() / name;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& output) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) child = -1;
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// zrsheets serving printer "Office" (office-colour) under a settings root of
// its own, with the document sheet open; stopped and removed with it.
class GSheetsProcess {
 public:
  explicit GSheetsProcess(bool pixels) {
    char folder[] = "/tmp/zrsheetsbench.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      error_ = "no temporary folder";
      return;
    }
    folder_ = folder;
    setenv("ZR_SETTINGS_ROOT", (folder_ / "root").c_str(), 1);
    std::vector<std::string> arguments{BenchProgram("zrsheets").string(),
                                       "--printer",
                                       "Office",
                                       "--model",
                                       std::string(ZR_MODEL_BUILD_DIR) + "/office-colour.zrm",
                                       "--devmode",
                                       DevModeFile().string()};
    if (!pixels) arguments.push_back("--no-pixels");
    pid_ = Spawn(arguments, folder_ / "zrsheets.out");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      const std::string text = ReadFile(folder_ / "zrsheets.out");
      const size_t at = text.find("http://127.0.0.1:");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        port_ = std::stoi(text.substr(at + 17));
        token_ = text.substr(text.find("?t=", at) + 3);
        token_ = token_.substr(0, token_.find('\n'));
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (port_ == 0) {
      error_ = "zrsheets printed no address";
      return;
    }
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_read_timeout(120, 0);
    client_->set_decompress(false);  // as the tests' driver: answers uncompressed
    if (!Act({{"action", "open"}, {"sheet", "document"}}))
      error_ = "the document sheet did not open";
  }
  ~GSheetsProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  // POST /action; true on 200. The answer's state is kept.
  bool Act(const Json& action) {
    auto result =
        client_->Post("/action", {{"X-Zr-Token", token_}}, action.dump(), "application/json");
    if (!result || result->status != 200) return false;
    answerBytes_ = result->body.size();
    state_ = Json::parse(result->body, nullptr, false);
    return !state_.is_discarded();
  }

  const Json& State() const { return state_; }
  size_t AnswerBytes() const { return answerBytes_; }
  std::filesystem::path DevModeFile() const { return folder_ / "document.devmode"; }
  const std::filesystem::path& Folder() const { return folder_; }
  const std::string& Error() const { return error_; }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
  std::unique_ptr<httplib::Client> client_;
  Json state_;
  size_t answerBytes_ = 0;
  std::string error_;
};

// The first list on the sheet's pages the person can choose in with two
// entries or more: its page, its ID and the entry it shows; false when none.
bool FindList(const Json& state, int* page, int* control, int* selection) {
  const Json& pages = state["sheet"]["pages"];
  for (size_t index = 0; index < pages.size(); ++index) {
    for (const Json& item : pages[index]["controls"]) {
      if (item.value("kind", "") != "combo" || item.value("editable", false) ||
          !item.value("visible", false) || !item.value("enabled", false) ||
          item.value("items", Json::array()).size() < 2)
        continue;
      *page = static_cast<int>(index);
      *control = item["id"].get<int>();
      *selection = item.value("selection", 0);
      return true;
    }
  }
  return false;
}

void SheetsAction(benchmark::State& state) {
  GSheetsProcess sheets(state.range(0) != 0);
  if (!sheets.Error().empty()) {
    state.SkipWithError(sheets.Error().c_str());
    return;
  }
  int page = 0, control = 0, selection = 0;
  // Its page is brought to the front first, as a person would.
  if (!FindList(sheets.State(), &page, &control, &selection) ||
      !sheets.Act({{"action", "page"}, {"page", page}})) {
    state.SkipWithError("the sheet offers no list to choose in");
    return;
  }
  for (auto _ : state) {
    selection = selection == 0 ? 1 : 0;
    if (!sheets.Act(
            {{"action", "select"}, {"page", page}, {"control", control}, {"index", selection}})) {
      state.SkipWithError("the choice was refused");
      return;
    }
  }
  state.counters["answer_KiB"] = static_cast<double>(sheets.AnswerBytes()) / 1024.0;
}

void SheetsApply(benchmark::State& state) {
  GSheetsProcess sheets(false);
  if (!sheets.Error().empty()) {
    state.SkipWithError(sheets.Error().c_str());
    return;
  }
  for (auto _ : state) {
    if (!sheets.Act({{"action", "apply"}})) {
      state.SkipWithError("the apply was refused");
      return;
    }
  }
}

void PrintWithRecord(benchmark::State& state) {
  GSheetsProcess sheets(false);
  if (!sheets.Error().empty() || !sheets.Act({{"action", "apply"}})) {
    state.SkipWithError(sheets.Error().empty() ? "the apply was refused" : sheets.Error().c_str());
    return;
  }
  const std::filesystem::path script = sheets.Folder() / "page.json";
  std::ofstream(script) << R"({"title": "step", "pages": [{"operations": [)"
                           R"({"op": "rectangle", "rect": [72, 72, 144, 144], )"
                           R"("brush": {"color": [0, 0, 0]}}]}]})";
  const std::vector<std::string> arguments{BenchProgram("zrprint").string(),
                                           "-q",
                                           "--printer",
                                           "Office",
                                           "--devmode",
                                           sheets.DevModeFile().string(),
                                           "-o",
                                           (sheets.Folder() / "job.pjl").string(),
                                           script.string()};
  for (auto _ : state) {
    const pid_t child = Spawn(arguments, "/dev/null");
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      state.SkipWithError("zrprint did not print with the saved record");
      return;
    }
  }
}

}  // namespace

// The work is the other processes': the times are real, not this one's CPU.
BENCHMARK(SheetsAction)
    ->ArgName("pixels")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(SheetsApply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PrintWithRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
