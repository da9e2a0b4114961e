// WinFileLock: one holder at a time, nothing held without a lock file, no
// lock file reached through a link, and no wait without an end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/OtherLockHolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinFileLock.h"
#include "win32/WinHostProcess.h"

namespace {

using std::chrono::milliseconds;

// Sets the process's lock waits short for one test, and keeps what the
// reporter hears.
class GShortWaits {
 public:
  GShortWaits(milliseconds notice, milliseconds limit) {
    WinSetLockWaitLimits(notice, limit);
    WinSetLockWaitReporter([this](const std::string& text) { heard_.push_back(text); });
  }
  ~GShortWaits() {
    WinSetLockWaitReporter(nullptr);
    WinSetLockWaitLimits(milliseconds(3000), milliseconds(60000));
  }
  const std::vector<std::string>& Heard() const { return heard_; }

 private:
  std::vector<std::string> heard_;
};

// Locks on one file exclude each other even within one process (each opens
// the file anew), which lets a thread stand in for a second program.
TEST(WinFileLockTest, ASecondHolderWaitsUntilTheFirstLetsGo) {
  ScopedTemporaryDirectory root;
  const std::filesystem::path file = root.Path() / "printer.lock";
  std::atomic<bool> second{false};
  std::thread waiting;
  {
    const WinFileLock first(file, 0600);
    ASSERT_TRUE(first.Held());
    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    waiting = std::thread([&] {
      const WinFileLock lock(file, 0600);
      second = lock.Held();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(second) << "taken while the first still holds it";
  }
  waiting.join();
  EXPECT_TRUE(second);
  // Once both are gone the lock is free again at once.
  EXPECT_TRUE(WinFileLock(file, 0600).Held());
}

TEST(WinFileLockTest, AFolderThatIsMissingGivesNoLock) {
  ScopedTemporaryDirectory root;
  const WinFileLock lock(root.Path() / "missing" / "printer.lock", 0600);
  EXPECT_FALSE(lock.Held());
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "missing"));
}

// In a folder shared with other users, what they put under a lock file's
// name is refused by name and neither followed nor waited on: a link (to a
// file, to nothing, to another lock file), a folder, a FIFO.
TEST(WinFileLockTest, ALockFileThatIsNotARegularFileIsRefused) {
  ScopedTemporaryDirectory root;
  const std::filesystem::path elsewhere = root.Path() / "elsewhere";
  std::ofstream(elsewhere) << "kept";
  const std::filesystem::path hive = root.Path() / "HKLM.lock";
  ASSERT_TRUE(WinFileLock(hive, 0666).Held());
  const struct {
    const char* edge;
    std::filesystem::path target;  // the link's target; empty: no link
    bool folder;
    bool fifo;
    const char* failure;
  } cases[] = {
      {"a link to a file of someone else", elsewhere, false, false, "it is a symbolic link"},
      {"a link to nothing", root.Path() / "nothing", false, false, "it is a symbolic link"},
      {"a link to another lock file", hive, false, false, "it is a symbolic link"},
      {"a folder", {}, true, false, "it is a directory"},
      {"a FIFO", {}, false, true, "it is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const std::filesystem::path file = root.Path() / "P.lock";
    std::filesystem::remove_all(file);
    if (!c.target.empty()) std::filesystem::create_symlink(c.target, file);
    if (c.folder) std::filesystem::create_directory(file);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0);
    }
    const WinFileLock lock(file, 0666);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Failure(), c.failure);
  }
  EXPECT_FALSE(std::filesystem::exists(root.Path() / "nothing")) << "nothing made through a link";
  std::ifstream kept(elsewhere);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
}

// One lock file under two names (a hard link): a process that holds it by
// one name is refused it by the other at once, instead of waiting for
// itself for ever; by the same name another thread still waits its turn.
TEST(WinFileLockTest, OneFileIsNotLockedTwiceUnderTwoNames) {
  ScopedTemporaryDirectory root;
  const std::filesystem::path hive = root.Path() / "HKLM.lock";
  const std::filesystem::path printer = root.Path() / "P.lock";
  const WinFileLock first(hive, 0666);
  ASSERT_TRUE(first.Held());
  std::filesystem::create_hard_link(hive, printer);
  const auto start = std::chrono::steady_clock::now();
  const WinFileLock second(printer, 0666);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(second.Failure(), "it is the lock file '" + hive.string() +
                                  "' under another name, which this process takes");
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000)) << "refused at once";
}

// A lock another process keeps: after the notice time the reporter hears
// whose lock is awaited, and after the limit the wait gives up naming the
// holder; a thread's deadline cuts the wait shorter still.
TEST(WinFileLockTest, AWaitForAnotherProcessSaysWhoAndEnds) {
  ScopedTemporaryDirectory root;
  const std::filesystem::path file = root.Path() / "P.lock";
  ASSERT_TRUE(WinFileLock(file, 0666).Held());
  const GOtherLockHolder other(file);
  ASSERT_TRUE(other.Held());
  const std::string holder = "process " + std::to_string(other.Pid());
  {
    const GShortWaits waits(milliseconds(100), milliseconds(600));
    const auto start = std::chrono::steady_clock::now();
    const WinFileLock lock(file, 0666);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Failure().rfind(holder + " (", 0), 0u) << lock.Failure();
    EXPECT_NE(lock.Failure().find(" of user "), std::string::npos) << lock.Failure();
    EXPECT_TRUE(lock.Failure().ends_with(" held it for longer than the 600 ms waited"))
        << lock.Failure();
    EXPECT_GE(waited, milliseconds(600));
    EXPECT_LT(waited, milliseconds(3000));
    ASSERT_EQ(waits.Heard().size(), 1u);
    EXPECT_EQ(waits.Heard()[0].rfind(
                  "waiting for the lock file '" + file.string() + "', which " + holder + " (", 0),
              0u)
        << waits.Heard()[0];

    const WinLockWaitDeadline deadline(milliseconds(50));
    const auto cut = std::chrono::steady_clock::now();
    const WinFileLock shorter(file, 0666);
    EXPECT_FALSE(shorter.Held());
    EXPECT_LT(std::chrono::steady_clock::now() - cut, milliseconds(500));
    EXPECT_TRUE(
        shorter.Failure().ends_with(" held it for longer than the 50 ms a request may wait"))
        << shorter.Failure();

    // A job's budget is a sum of waits: once a wait spent it, it is spent
    // for its later locks too.
    const WinLockWaitDeadline job(milliseconds(50), "a job");
    const WinFileLock first(file, 0666);
    const WinFileLock later(file, 0666);
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(first.Failure().ends_with(" held it for longer than the 50 ms a job may wait"))
        << first.Failure();
    EXPECT_FALSE(later.Held());
    EXPECT_TRUE(later.Failure().ends_with(
        " holds it, and earlier lock waits spent the 50 ms a job may wait"))
        << later.Failure();
  }
  {
    // Only waiting spends it: the job's work before a lock, however long it
    // takes, leaves that lock the whole budget to wait.
    const GShortWaits waits(milliseconds(3000), milliseconds(60000));
    const WinLockWaitDeadline job(milliseconds(100), "a job");
    ASSERT_TRUE(WinFileLock(root.Path() / "free.lock", 0666).Held());
    std::this_thread::sleep_for(milliseconds(300));  // the job's work
    const auto start = std::chrono::steady_clock::now();
    const WinFileLock afterWork(file, 0666);
    EXPECT_FALSE(afterWork.Held());
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100))
        << "the lock waited the budget the work did not spend";
    EXPECT_TRUE(afterWork.Failure().ends_with(" held it for longer than the 100 ms a job may wait"))
        << afterWork.Failure();
  }
}

// A caught termination signal ends a wait at once, as it ends the program's
// other work (the process that waits is a child of the test's own).
TEST(WinFileLockTest, SigtermEndsAWait) {
  ScopedTemporaryDirectory root;
  const std::filesystem::path file = root.Path() / "P.lock";
  ASSERT_TRUE(WinFileLock(file, 0666).Held());
  const GOtherLockHolder other(file);
  ASSERT_TRUE(other.Held());
  int answer[2] = {-1, -1};
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t waiter = ::fork();
  ASSERT_GE(waiter, 0);
  if (waiter == 0) {
    WinCatchTerminationSignals();
    const WinFileLock lock(file, 0666);
    const std::string failure = lock.Failure();
    (void)!::write(answer[1], failure.data(), failure.size());
    ::_exit(lock.Held() ? 1 : 0);
  }
  ::close(answer[1]);
  std::this_thread::sleep_for(milliseconds(300));
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(waiter, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(waiter, &status, 0), waiter);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, milliseconds(2000));
  std::string failure;
  char bytes[256];
  for (ssize_t got; (got = ::read(answer[0], bytes, sizeof(bytes))) > 0;)
    failure.append(bytes, static_cast<size_t>(got));
  ::close(answer[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failure, "the wait for it was ended by SIGTERM");
}

}  // namespace
