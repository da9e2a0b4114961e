// Starting a program with an argument vector, checked through zrlaunch, the
// helper that logs the arguments it was started with under the settings
// root.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinStartProgram.h"

namespace {

// The log's lines read back: tab-separated arguments with \\, \t, \r and \n
// undone.
std::vector<std::vector<std::string>> ReadLog(const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\t') {
        arguments.emplace_back();
      } else if (line[i] == '\\' && i + 1 < line.size()) {
        const char next = line[++i];
        arguments.back() += next == 't' ? '\t' : next == 'r' ? '\r' : next == 'n' ? '\n' : next;
      } else {
        arguments.back() += line[i];
      }
    }
    lines.push_back(arguments);
  }
  return lines;
}

// Waits (a bound for a broken start, not a measure) until the log holds
// `count` lines.
std::vector<std::vector<std::string>> AwaitLog(const std::filesystem::path& path, size_t count) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::vector<std::string>> lines = ReadLog(path);
  while (lines.size() < count && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lines = ReadLog(path);
  }
  return lines;
}

// The processes this one started that have not been reaped (those still
// running and the zombies alike).
std::string Children() {
  std::string children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(task.path() / "children");
    std::string list;
    std::getline(in, list);
    children += list;
  }
  return children;
}

TEST(WinStartProgramTest, TheProgramGetsEachArgumentWholeAndNobodyWaitsForIt) {
  ScopedTemporaryDirectory root;
  ScopedEnvironmentVariable settings("ZR_SETTINGS_ROOT", root.Path().c_str());
  const std::filesystem::path log = root.Path() / "zrlaunch.log";
  const std::vector<std::vector<std::string>> starts = {
      {"/G", "/P", "Office printer /D LPT9:", "/D", "IP_10.0.0.7"},
      {"tab\tinside", "back\\slash", "line\nfeed", "", "\xC3\xA9t\xC3\xA9 \"quoted\" $HOME;*"},
      {},
  };
  for (size_t i = 0; i < starts.size(); ++i) {
    ASSERT_TRUE(WinStartProgram(ZR_LAUNCH_PROGRAM, starts[i])) << i;
    EXPECT_EQ(Children(), "") << "the started program is no child of ours";
    const auto lines = AwaitLog(log, i + 1);
    ASSERT_EQ(lines.size(), i + 1) << "start " << i << " logged nothing";
    const std::vector<std::string> expected =
        starts[i].empty() ? std::vector<std::string>{""} : starts[i];
    EXPECT_EQ(lines[i], expected) << i;
  }

  const std::filesystem::path plain = root.Path() / "plain";
  std::ofstream(plain) << "#!/bin/sh\n";
  const struct {
    const char* edge;
    std::string path;
  } refused[] = {
      {"missing", (root.Path() / "missing").string()},
      {"not executable", plain.string()},
      {"a directory", root.Path().string()},
      {"no path", ""},
  };
  for (const auto& c : refused) EXPECT_FALSE(WinStartProgram(c.path, {"/G"})) << c.edge;
  EXPECT_EQ(Children(), "");
}

}  // namespace
