/*
 * Runs the web view tests' programs as processes of their own and decodes the bitmaps they send.
 * SpawnProgram takes posix_spawn, or fork when a file size limit is asked for, and both send the
 * program's output to files. WaitForAddress polls such a file for the address line and cuts the
 * port and token from it; StopProgram ends and reaps the process. A process id of -1 stands for no
 * process, so stopping one twice does nothing the second time.
 */
#include "tests/ui/sheets/SheetsWebTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// SpawnProgram with a file size limit, which posix_spawn cannot set: forked,
// and only async-signal-safe calls before the program runs. The output files
// are opened (emptied) before this returns, as posix_spawn does, so that no
// one reads a former run's output as this one's.
pid_t SpawnLimited(const std::string& program, char* const argv[],
                   const std::filesystem::path& output, const std::filesystem::path& errors,
                   int pipeIn, int pipeOut, int64_t fileSizeLimit) {
  // Close-on-exec keeps these descriptors out of the new program; the copies dup2 makes on 0, 1
  // and 2 do not inherit the flag and stay open.
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_t pid = -1;
  // When a file did not open, pid stays -1: the child's branch is skipped, and the caller gets -1
  // once the others are closed.
  if (in >= 0 && out >= 0 && err >= 0) pid = ::fork();
  if (pid == 0) {
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    if (pipeIn >= 0 && pipeOut >= 0 && (::dup2(pipeIn, 3) < 0 || ::dup2(pipeOut, 4) < 0))
      ::_exit(127);
    // The hard limit equals the soft one, so an unprivileged program cannot raise it again. An
    // ignored signal stays ignored across execve, where a handler would be reset.
    const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    ::execve(program.c_str(), argv, environ);
    ::_exit(127);
  }
  for (const int descriptor : {in, out, err})
    if (descriptor >= 0) ::close(descriptor);
  return pid;
}

}  // namespace

pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& output, const std::filesystem::path& errors,
                   int pipeIn, int pipeOut, int64_t fileSizeLimit) {
  // The pointers borrow the strings of `arguments`, which must stay unchanged until the program is
  // started; the list ends with a null pointer.
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (fileSizeLimit >= 0)
    return SpawnLimited(program, argv.data(), output, errors, pipeIn, pipeOut, fileSizeLimit);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  bool ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 1, output.c_str(),
                                                O_WRONLY | O_CREAT | O_TRUNC, 0644) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(),
                                                O_WRONLY | O_CREAT | O_TRUNC, 0644) == 0;
  if (ready && pipeIn >= 0 && pipeOut >= 0)
    ready = posix_spawn_file_actions_adddup2(&actions, pipeIn, 3) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, pipeOut, 4) == 0;
  pid_t pid = -1;
  // posix_spawn returns an error number and may leave pid unspecified on failure, hence the reset.
  if (ready && posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int StopProgram(pid_t pid, int milliseconds) {
  // kill with 0 would signal the test's own process group, and with -1 every process it may
  // signal.
  if (pid <= 0) return -1;
  kill(pid, SIGTERM);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      // SIGKILL cannot be caught, so the blocking wait ends and leaves no zombie.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SheetsWebEnvironment::SheetsWebEnvironment(Pixels pixels)
    : driverDirectory_("ZR_DRIVER_DIR", drivers_.Path().c_str()), pixels_(pixels) {
  const std::filesystem::path lib = std::filesystem::path(ZR_UI_LIBRARY).parent_path();
  std::filesystem::create_symlink(ZR_UI_LIBRARY, drivers_.Path() / "libzrui.so");
  std::filesystem::create_symlink(ZR_GFX_LIBRARY, drivers_.Path() / "libzrgfx.so");
  for (const char* name : {"zruiext.res", "libzruiext.so", "zrlaunch", "libzrfontcv.so"})
    std::filesystem::create_symlink(lib / name, drivers_.Path() / name);
  // Copies, not links: the dynamic loader takes two links to one file for the same library, and
  // the test extension must count as two, each with its own mode in `modes_`.
  for (const char* name : {"libzrtestuiext.so", "zrtestuiext-second.so"})
    std::filesystem::copy_file(ZR_TEST_UIEXT_LIBRARY, drivers_.Path() / name);
  std::filesystem::copy_file(ZR_TEST_UIEXT_RESOURCES, drivers_.Path() / "testuiext.res");
  std::filesystem::create_directories(Files());
}

// Both processes end before the members are destroyed, the directories they work in among them.
SheetsWebEnvironment::~SheetsWebEnvironment() {
  StopSheets();
  StopProgram(otherSheets_, 10000);
}

bool SheetsWebEnvironment::StartSheets(bool install, const std::string& model,
                                       int64_t fileSizeLimit) {
  std::vector<std::string> arguments{
      "zrsheets", "--printer",     "Office", "--devmode", DevModeFile().string(),
      "--files",  Files().string()};
  if (pixels_ == Pixels::kNone) arguments.push_back("--no-pixels");
  if (install) {
    arguments.push_back("--model");
    arguments.push_back(model.empty() ? std::string(ZR_UITEST_MODEL_DIR) + "/office-uitest.zrm"
                                      : model);
  }
  const std::filesystem::path output = work_.Path() / "zrsheets.out";
  sheets_ = SpawnProgram(ZR_SHEETS_TOOL, arguments, output, work_.Path() / "zrsheets.err", -1, -1,
                         fileSizeLimit);
  // Passed by pointer so that a zrsheets that ended early is forgotten here too.
  return WaitForAddress(&sheets_, output, &address_, &port_, &token_);
}

bool SheetsWebEnvironment::StartOtherSheets() {
  const std::filesystem::path output = work_.Path() / "zrsheets-other.out";
  otherSheets_ = SpawnProgram(ZR_SHEETS_TOOL, {"zrsheets", "--printer", "Office"}, output,
                              work_.Path() / "zrsheets-other.err");
  return WaitForAddress(&otherSheets_, output, &otherAddress_, &otherPort_, &otherToken_);
}

bool SheetsWebEnvironment::WaitForAddress(pid_t* pid, const std::filesystem::path& output,
                                          std::string* address, int* port, std::string* token) {
  if (*pid < 0) return false;
  // Installing waits for the user interface's INITIALIZE (a few seconds).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = ReadWholeFile(output);
    const size_t at = text.find("http://127.0.0.1:");
    const size_t end = text.find('\n', at);
    if (at != std::string::npos && end != std::string::npos) {
      *address = text.substr(at, end - at);
      *port = std::stoi(address->substr(17));
      *token = address->substr(address->find("?t=") + 3);
      return true;
    }
    int status = 0;
    // This waitpid has reaped the process, so its id may be reused; -1 keeps a later stop from
    // signalling a stranger.
    if (waitpid(*pid, &status, WNOHANG) == *pid) {
      *pid = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On a timeout the process still runs and keeps its id, for StopSheets or the destructor to end.
  return false;
}

int SheetsWebEnvironment::StopSheets() {
  const int code = StopProgram(sheets_, 10000);
  sheets_ = -1;
  return code;
}

WinDibImage DecodeBmpUrl(const std::string& url) {
  constexpr char kPrefix[] = "data:image/bmp;base64,";
  WinDibImage image;
  if (url.rfind(kPrefix, 0) != 0) return image;
  std::vector<uint8_t> file;
  uint32_t group = 0;
  int bits = 0;
  const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // sizeof counts the prefix's terminating null, hence the - 1.
  for (const char c : url.substr(sizeof(kPrefix) - 1)) {
    const char* at = std::strchr(digits, c);
    if (c == '=' || at == nullptr) break;
    group = group << 6 | static_cast<uint32_t>(at - digits);
    bits += 6;
    // Each digit adds 6 bits, and a byte leaves once 8 are waiting. "Qk0=" has digits 16, 36 and
    // 52: after two, 1060 >> 4 is 66 ('B'); after three, the low byte of 67892 >> 2 is 77 ('M'),
    // and the 2 bits left are dropped. Bytes already taken stay in the upper bits of `group`,
    // where the cast cuts them off.
    if (bits >= 8) {
      bits -= 8;
      file.push_back(static_cast<uint8_t>(group >> bits));
    }
  }
  std::vector<uint8_t> dib;
  std::string why;
  // A fresh image is returned on failure, so nothing a failed decode left in `image` reaches the
  // test.
  if (!WinDibFromBmpFile(file, &dib, &why) || !WinDecodeDib(dib.data(), dib.size(), &image, &why))
    return WinDibImage{};
  return image;
}
