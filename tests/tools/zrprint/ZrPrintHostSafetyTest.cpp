// The zrprint program against what it must not trust: outputs that are not
// regular files, inputs that never end, text that would forge messages, and
// signals or kills in the middle of a job. Each refusal is one line and an
// exit code; nothing is left behind, and what a killed run left is swept by
// the next one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"

namespace {

namespace fs = std::filesystem;

constexpr char kUel[] = "\x1B%-12345X";

// A script of `pages` pages of a few shapes each: long enough to stop in the
// middle of.
std::string LongScript(int pages) {
  std::string script = "{\"title\": \"long\", \"pages\": [";
  for (int p = 0; p < pages; ++p) {
    if (p > 0) script += ',';
    script +=
        R"({"operations": [{"op": "rectangle", "rect": [72, 72, 300, 200], "brush": {"color": "#808080"}},
        {"op": "polygon", "points": [[10, 10], [200, 40], [60, 300]], "fill-mode": "winding"}]})";
  }
  return script + "]}";
}

class ZrPrintHostSafety : public ::testing::Test {
 protected:
  std::vector<std::string> Arguments(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "zrprint");
    return arguments;
  }
  // Runs zrprint with `arguments`, the test's folder as its temporary
  // directory; its standard error ends up in errors_.
  int Run(const std::vector<std::string>& arguments) {
    const int code = RunProgramCapturingErrors(ZR_PRINT_TOOL, Arguments(arguments), errorFile_);
    errors_ = ReadWholeFile(errorFile_);
    return code;
  }
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = dir_.Path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // A character device node in the output folder with the numbers of a
  // system one (1, 3 is the null device, 1, 7 the full one); false when this
  // process may not make device nodes, or the folder's file system refuses
  // to open them.
  bool MakeDevice(const fs::path& path, unsigned minor) {
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
    std::ofstream probe(path, std::ios::binary);
    return probe.good();
  }
  // The names in `folder` that start with `prefix`.
  static std::vector<std::string> Named(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
  }
  // True when a partial job file with bytes in it is in `folder`.
  static bool HasPartial(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      std::error_code error;
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0 &&
          fs::file_size(entry.path(), error) > 0)
        return true;
    }
    return false;
  }
  // Starts a long job and waits until its first bytes are in its partial
  // file (by then its signal handling, its settings and its engine folder
  // are in place); the process id, or -1.
  int StartLongJob() {
    const std::string script = Write("long.json", LongScript(4000));
    const int pid = StartProgramCapturingErrors(
        ZR_PRINT_TOOL, Arguments({"-q", "-o", Output(), script}), errorFile_);
    for (int i = 0; pid > 0 && i < 6000 && !HasPartial(out_.Path()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pid;
  }
  std::string Output() const { return (out_.Path() / "job.pjl").string(); }

  ScopedTemporaryDirectory dir_;
  ScopedTemporaryDirectory out_;
  ScopedTemporaryDirectory temporary_;
  // The program's private settings and engine folders go here.
  ScopedEnvironmentVariable temporaryVariable_{"TMPDIR", temporary_.Path().c_str()};
  fs::path errorFile_ = dir_.Path() / "stderr.txt";
  std::string errors_;
};

TEST_F(ZrPrintHostSafety, OutputsThatAreNotRegularFilesAreRefusedOrWrittenThrough) {
  const fs::path fifo = out_.Path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const fs::path folder = out_.Path() / "folder";
  fs::create_directory(folder);
  const fs::path dangling = out_.Path() / "dangling";
  fs::create_symlink(out_.Path() / "nothing", dangling);
  // A pipe the program is started with, named by its descriptor's link as
  // /dev/stdout names standard output in "zrprint -o /dev/stdout | ...".
  int pipeEnds[2] = {-1, -1};
  ASSERT_EQ(pipe(pipeEnds), 0);
  const fs::path pipeLink = "/proc/self/fd/" + std::to_string(pipeEnds[1]);
  const struct {
    const char* edge;
    fs::path output;
    std::string line;
  } refused[] = {
      {"a FIFO", fifo, "the output '" + fifo.string() + "' is a FIFO, not a regular file"},
      {"a directory", folder,
       "the output '" + folder.string() + "' is a directory, not a regular file"},
      {"a link to nothing", dangling,
       "the output '" + dangling.string() + "' is a symbolic link to nothing"},
      {"a pipe", pipeLink, "the output '" + pipeLink.string() + "' is a pipe, not a regular file"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(Run({"-q", "-o", c.output.string()}), 3) << c.edge;
    EXPECT_EQ(errors_, "zrprint: " + c.line + "\n") << c.edge;
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_FALSE(fs::exists(out_.Path() / "nothing"));

  // A link to a regular file: the job replaces the target, the link stays.
  const fs::path target = dir_.Path() / "target.pjl";
  Write("target.pjl", "old");
  const fs::path link = out_.Path() / "link.pjl";
  fs::create_symlink(target, link);
  ASSERT_EQ(Run({"-q", "-o", link.string()}), 0) << errors_;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadWholeFile(target).substr(0, sizeof(kUel) - 1), kUel);
  EXPECT_TRUE(Named(dir_.Path(), ".target.pjl.").empty()) << "no partial file left";

  // A new name in folders that do not exist yet: they are made.
  const fs::path deep = out_.Path() / "a" / "b" / "job.pjl";
  ASSERT_EQ(Run({"-q", "-o", deep.string()}), 0) << errors_;
  EXPECT_EQ(ReadWholeFile(deep).substr(0, sizeof(kUel) - 1), kUel);
}

TEST_F(ZrPrintHostSafety, ACharacterDeviceIsWrittenThroughAndAFullOneFailsTheJob) {
  const fs::path null = out_.Path() / "null";
  const fs::path full = out_.Path() / "full";
  if (!MakeDevice(null, 3) || !MakeDevice(full, 7))
    GTEST_SKIP() << "device nodes cannot be made or opened here";
  EXPECT_EQ(Run({"-o", null.string()}), 0) << errors_;
  EXPECT_NE(errors_.find("printed 2 page(s), "), std::string::npos) << errors_;
  EXPECT_EQ(errors_.find("printed 2 page(s), 0 bytes"), std::string::npos) << "bytes counted";
  EXPECT_EQ(fs::status(null).type(), fs::file_type::character);

  EXPECT_EQ(Run({"-q", "-o", full.string()}), 4);
  EXPECT_EQ(errors_.rfind("zrprint: disk full on '" + full.string() + "' (", 0), 0u) << errors_;
  EXPECT_EQ(std::count(errors_.begin(), errors_.end(), '\n'), 1) << errors_;
  EXPECT_EQ(fs::status(full).type(), fs::file_type::character) << "still a device";
  EXPECT_EQ(Named(out_.Path(), "."), std::vector<std::string>{}) << "no partial file";
}

TEST_F(ZrPrintHostSafety, BadInputIsOneEscapedLine) {
  const std::string overflow = Write("overflow.json", R"({"pages": [{"operations": [
    {"op": "line", "from": [0, 0], "to": [1e400, 0]}]}]})");
  const std::string forged = Write("forged.json",
                                   "{\"pages\": [{\"operations\": [{\"op\": "
                                   "\"li\\u001b[2Jne\\nzrprint: printed 9 page(s)\"}]}]}");
  const std::string nearly = Write("nearly.json", R"({"pages": [{"operations": [
    {"op": "line", "from": [0, 0], "to": [100000.0001, 0]}]}]})");
  const fs::path fifo = dir_.Path() / "script.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const std::string endlessImage = Write("endless.json", R"({"pages": [{"operations": [
    {"op": "bitmap", "file": "/dev/zero", "at": [0, 0]}]}]})");
  // A socket cannot be opened at all: it is still named for what it is not.
  const fs::path socketFile = dir_.Path() / "script.socket";
  {
    const int made = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(made, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketFile.string().size(), sizeof address.sun_path);
    socketFile.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(made, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(made);
  }
  const std::string oddName = Write("odd\x1b]0;title\x07.json", "{");
  const struct {
    const char* edge;
    std::string script;
    std::string line;
  } cases[] = {
      {"a number beyond a double", overflow,
       "script '" + overflow + "' is not valid JSON (a number is too large for a double)"},
      {"control characters in an operation name", forged,
       "script '" + forged +
           "': page 1, operation 1: unknown operation \"li\\x1b[2Jne\\nzrprint: printed 9 "
           "page(s)\" (known: line, polyline, polygon, bezier, rectangle, roundrect, ellipse, "
           "arc, path, clip-rectangles, clip-path, reset-clip, bitmap, text)"},
      {"a number just past its limit", nearly,
       "script '" + nearly +
           "': page 1, operation 1 (\"line\"): 'to' x must lie between -100000 and 100000 (is "
           "100000.0001)"},
      {"a script that never ends", "/dev/zero", "script '/dev/zero' is not a regular file"},
      {"a script from a FIFO", fifo.string(),
       "script '" + fifo.string() + "' is not a regular file"},
      {"a script that is a socket", socketFile.string(),
       "script '" + socketFile.string() + "' is not a regular file"},
      {"an image that never ends", endlessImage,
       "script '" + endlessImage +
           "': page 1, operation 1 (\"bitmap\"): image file '/dev/zero' is not a regular file"},
      {"control characters in the script's name", oddName,
       "script '" + (dir_.Path() / "odd\\x1b]0;title\\x07.json").string() +
           "' is not valid JSON (line 1, column 2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run({"-o", Output(), c.script}), 3) << c.edge;
    EXPECT_EQ(errors_, "zrprint: " + c.line + "\n") << c.edge;
    EXPECT_TRUE(fs::is_empty(out_.Path())) << c.edge;
  }
}

TEST_F(ZrPrintHostSafety, TerminationSignalsEndTheJobCleanly) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const std::string name = signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : "SIGHUP";
    const int pid = StartLongJob();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(HasPartial(out_.Path())) << name << ": the job never started";
    ASSERT_EQ(kill(pid, signal), 0);
    int ending = 0;
    EXPECT_EQ(WaitForProgram(pid, &ending), 4) << name << " ended it as signal " << ending;
    errors_ = ReadWholeFile(errorFile_);
    EXPECT_EQ(errors_.rfind("zrprint: the job was stopped by " + name + " after ", 0), 0u)
        << errors_;
    EXPECT_NE(errors_.find("; the document was aborted and no job file was kept\n"),
              std::string::npos)
        << errors_;
    EXPECT_EQ(std::count(errors_.begin(), errors_.end(), '\n'), 1) << errors_;
    EXPECT_TRUE(fs::is_empty(out_.Path())) << name;
    EXPECT_EQ(Named(temporary_.Path(), "zrsettings."), std::vector<std::string>{}) << name;
    EXPECT_EQ(Named(temporary_.Path(), "zrengine."), std::vector<std::string>{}) << name;
  }
}

TEST_F(ZrPrintHostSafety, WhatAKilledJobLeftIsSweptByTheNextRun) {
  const int pid = StartLongJob();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(HasPartial(out_.Path()));
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int ending = 0;
  WaitForProgram(pid, &ending);
  ASSERT_EQ(ending, SIGKILL);
  ASSERT_FALSE(Named(temporary_.Path(), "zrsettings." + std::to_string(pid) + ".").empty());
  ASSERT_FALSE(Named(temporary_.Path(), "zrengine." + std::to_string(pid) + ".").empty());
  // Folders and partial files of a process that still runs (this one) and
  // names of other forms are not touched.
  const std::string self = std::to_string(getpid());
  fs::create_directory(temporary_.Path() / ("zrsettings." + self + ".abcdef"));
  fs::create_directory(temporary_.Path() / "zrsettings.other");
  Write("unrelated", "");
  std::ofstream(out_.Path() / (".job.pjl." + self + ".0123456789abcdef.partial")) << "x";

  ASSERT_EQ(Run({"-q", "-o", Output()}), 0) << errors_;
  EXPECT_EQ(Named(out_.Path(), "."),
            std::vector<std::string>{".job.pjl." + self + ".0123456789abcdef.partial"});
  EXPECT_EQ(Named(temporary_.Path(), "zrsettings." + std::to_string(pid) + "."),
            std::vector<std::string>{});
  EXPECT_EQ(Named(temporary_.Path(), "zrengine."), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(temporary_.Path() / ("zrsettings." + self + ".abcdef")));
  EXPECT_TRUE(fs::exists(temporary_.Path() / "zrsettings.other"));
}

}  // namespace
