#include "win32/WinStartProgram.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The started program is the grandchild: its parent exits at once and is
// reaped here, so the program belongs to no one who could leave it a
// zombie. Between fork and exec only async-signal-safe calls are made;
// everything they need is prepared before.
[[noreturn]] void RunGrandchild(const char* path, char* const* argv, int nullFd, int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  for (int fd = 0; fd < 3; ++fd) dup2(nullFd, fd);
  // Every other file of this process closes on exec (the report pipe too).
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    for (int fd = 3; fd < 1024; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  execv(path, argv);
  const int error = errno;
  (void)!write(reportFd, &error, sizeof error);
  _exit(127);
}

}  // namespace

bool WinStartProgram(const std::string& path, const std::vector<std::string>& arguments) {
  if (path.empty()) return false;
  std::vector<std::string> strings;
  strings.reserve(arguments.size() + 1);
  strings.push_back(path);
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : strings) argv.push_back(text.data());
  argv.push_back(nullptr);

  const int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nullFd < 0) return false;
  // The grandchild writes its exec failure here; a successful exec closes
  // the pipe with nothing written.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(nullFd);
    return false;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const pid_t grandchild = fork();
    if (grandchild == 0) RunGrandchild(argv[0], argv.data(), nullFd, report[1]);
    _exit(grandchild < 0 ? 1 : 0);
  }
  close(report[1]);
  close(nullFd);
  bool started = false;
  if (child > 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
      got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
  }
  close(report[0]);
  return started;
}
