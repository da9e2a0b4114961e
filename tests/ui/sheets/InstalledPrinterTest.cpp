// Printers installed under one settings root by many processes at once, and
// by one that runs out of room: every job prints, and a failed install
// leaves nothing of itself behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/OtherLockHolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"

extern char** environ;

namespace {

std::filesystem::path SettingsRoot() { return std::getenv("ZR_SETTINGS_ROOT"); }

std::string TestModel() { return std::string(ZR_UITEST_MODEL_DIR) + "/office-uitest.zrm"; }

// What an interrupted or failed write leaves under the root: temporaries
// and empty files (lock files are empty by design).
std::vector<std::string> Leftovers(const std::filesystem::path& root) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    const bool lock = entry.path().extension() == ".lock" || name == ".lock";
    if (name.ends_with(".partial") || name.ends_with(".new") || (!lock && entry.file_size() == 0))
      found.push_back(entry.path().lexically_relative(root).string());
  }
  return found;
}

// Runs `program` with no file allowed to grow past `fileSizeLimit` bytes (a
// write beyond fails as on a full disk); its standard error (through a pipe,
// which the limit does not touch) into `*errors`. The exit code, or -1.
int RunWithFileSizeLimit(const std::string& program, const std::vector<std::string>& arguments,
                         rlim_t fileSizeLimit, std::string* errors) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipe[2] = {-1, -1};
  if (::pipe2(pipe, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::dup2(pipe[1], 2) < 0) ::_exit(127);
    ::execve(program.c_str(), argv.data(), environ);
    ::_exit(127);
  }
  ::close(pipe[1]);
  errors->clear();
  char bytes[4096];
  for (ssize_t got; (got = ::read(pipe[0], bytes, sizeof(bytes))) > 0;)
    errors->append(bytes, static_cast<size_t>(got));
  ::close(pipe[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstalledPrinterTest, EightProcessesInstallingAndPrintingOnOneRootAllPrint) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path model = SettingsRoot() / "models" / "office-uitest.zrm";
  ino_t installed = 0;
  for (int round = 0; round < 3; ++round) {
    std::vector<int> processes;
    for (int i = 0; i < 8; ++i) {
      const std::string name = std::to_string(round) + "-" + std::to_string(i);
      processes.push_back(StartProgramCapturingErrors(
          ZR_PRINT_TOOL,
          {"zrprint", "-q", "--printer", "Office", "--model", TestModel(), "-o",
           (environment.Work() / ("job-" + name + ".pjl")).string()},
          environment.Work() / ("job-" + name + ".err")));
    }
    for (int i = 0; i < 8; ++i) {
      const std::string name = std::to_string(round) + "-" + std::to_string(i);
      EXPECT_EQ(WaitForProgram(processes[i]), 0)
          << "job " << name << ": " << ReadWholeFile(environment.Work() / ("job-" + name + ".err"));
      std::error_code code;
      EXPECT_GT(std::filesystem::file_size(environment.Work() / ("job-" + name + ".pjl"), code), 0u)
          << "job " << name;
    }
    struct stat status {};
    ASSERT_EQ(::stat(model.c_str(), &status), 0);
    if (round == 0) installed = status.st_ino;
    EXPECT_EQ(status.st_ino, installed) << "round " << round << ": the same model is left alone";
  }
  EXPECT_EQ(Leftovers(SettingsRoot()), std::vector<std::string>());
}

TEST(InstalledPrinterTest, AnInstallOnAFullRootKeepsNothingOfItself) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path errors = environment.Work() / "zrprint.err";
  const std::vector<std::string> install{
      "zrprint", "-q",        "--printer", "Office",
      "--model", TestModel(), "-o",        (environment.Work() / "job.pjl").string()};
  const struct {
    const char* name;
    rlim_t limit;
  } cases[] = {
      {"no byte can be written", 0},
      {"the model does not fit", 4096},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(RunWithFileSizeLimit(ZR_PRINT_TOOL, install, c.limit, &message), 3) << c.name;
    EXPECT_NE(message.find("cannot be copied under the settings root: the disk is full"),
              std::string::npos)
        << c.name << ": " << message;
    EXPECT_EQ(Leftovers(SettingsRoot()), std::vector<std::string>()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(SettingsRoot() / "models" / "office-uitest.zrm"))
        << c.name;
  }
  // With room again the same install succeeds, and clears what an install
  // killed while it copied left (its process has ended; pid 4194305 is past
  // the largest the kernel hands out).
  const std::filesystem::path killed =
      SettingsRoot() / "models" / ".office-uitest.zrm.4194305.0123456789abcdef.partial";
  std::ofstream(killed) << "half a model";
  EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, install, errors), 0) << ReadWholeFile(errors);
  EXPECT_EQ(Leftovers(SettingsRoot()), std::vector<std::string>());

  // A second printer of the same model: the model is in place, but the
  // printer no longer fits, or it does (a few hundred bytes) and the
  // settings its driver stores for it do not (some thousands): either way
  // it is not installed, and the settings stay as they were.
  const std::filesystem::path hive = SettingsRoot() / "registry" / "HKLM.hive";
  const std::string stored = ReadWholeFile(hive);
  const std::vector<std::string> second{
      "zrprint", "-q",        "--printer", "Second",
      "--model", TestModel(), "-o",        (environment.Work() / "job.pjl").string()};
  const struct {
    rlim_t room;
    const char* message;
  } full[] = {
      {0, "zrprint: the spooler refused the printer 'Second': the disk is full\n"},
      {1024,
       "zrprint: the settings of the printer 'Second' cannot be stored under the settings root: "
       "the disk is full; it is not installed\n"},
  };
  for (const auto& c : full) {
    std::string message;
    EXPECT_EQ(RunWithFileSizeLimit(ZR_PRINT_TOOL, second, stored.size() + c.room, &message), 3)
        << c.room;
    EXPECT_EQ(message, c.message) << c.room;
    EXPECT_EQ(Leftovers(SettingsRoot()), std::vector<std::string>()) << c.room;
    EXPECT_TRUE(ReadWholeFile(hive) == stored) << c.room << ": the settings are as they were";
  }
}

// A model the driver cannot read is refused by the install, which then
// leaves nothing of itself: a new printer is not registered, an existing one
// keeps its model, and the models folder keeps what it had.
TEST(InstalledPrinterTest, ARefusedInstallLeavesNeitherItsPrinterNorItsModel) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path models = SettingsRoot() / "models";
  const std::filesystem::path errors = environment.Work() / "zrprint.err";
  const std::string job = (environment.Work() / "job.pjl").string();
  ASSERT_EQ(
      RunProgramCapturingErrors(
          ZR_PRINT_TOOL,
          {"zrprint", "-q", "--printer", "Office", "--model", TestModel(), "-o", job}, errors),
      0)
      << ReadWholeFile(errors);
  const std::string model = ReadWholeFile(TestModel());
  std::filesystem::create_directory(environment.Work() / "damaged");
  const std::filesystem::path cut = environment.Work() / "damaged" / "broken.zrm";
  std::ofstream(cut, std::ios::binary) << model.substr(0, model.size() / 2);
  // Damaged under the installed model's own name.
  const std::filesystem::path same = environment.Work() / "damaged" / "office-uitest.zrm";
  std::ofstream(same, std::ios::binary) << "not a model at all";
  const struct {
    const char* edge;
    const char* printer;
    std::filesystem::path model;
    const char* outcome;
    std::string afterwards;  // what printing with the printer then says, empty: it prints
  } cases[] = {
      {"a new printer with a model cut in half", "Bad", cut, "it is not installed",
       "zrprint: no printer 'Bad' is installed under the settings root '" +
           SettingsRoot().string() + "' (install it with --model)\n"},
      {"an installed printer given a damaged copy of its model", "Office", same,
       "it keeps its model office-uitest", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(RunProgramCapturingErrors(
                  ZR_PRINT_TOOL,
                  {"zrprint", "-q", "--printer", c.printer, "--model", c.model.string(), "-o", job},
                  errors),
              3);
    EXPECT_EQ(ReadWholeFile(errors),
              std::string("zrprint: the driver's user interface refused to initialize the "
                          "printer '") +
                  c.printer + "'; " + c.outcome + "\n");
    EXPECT_FALSE(std::filesystem::exists(models / "broken.zrm"));
    EXPECT_EQ(ReadWholeFile(models / "office-uitest.zrm"), model);
    EXPECT_EQ(Leftovers(SettingsRoot()), std::vector<std::string>());
    EXPECT_EQ(RunProgramCapturingErrors(
                  ZR_PRINT_TOOL, {"zrprint", "-q", "--printer", c.printer, "-o", job}, errors),
              c.afterwards.empty() ? 0 : 3);
    EXPECT_EQ(ReadWholeFile(errors), c.afterwards);
  }
}

// Damaged printer settings are reported as such, naming their file, and
// never written over: an install keeps them beside, under a name that says
// so, and starts afresh.
TEST(InstalledPrinterTest, DamagedSettingsAreNamedAndKeptAsideByTheNextInstall) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path errors = environment.Work() / "zrprint.err";
  const std::string job = (environment.Work() / "job.pjl").string();
  const std::vector<std::string> install{"zrprint", "-q",        "--printer", "Office",
                                         "--model", TestModel(), "-o",        job};
  const std::vector<std::string> print{"zrprint", "-q", "--printer", "Office", "-o", job};
  ASSERT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, install, errors), 0) << ReadWholeFile(errors);
  const std::filesystem::path hive = SettingsRoot() / "registry" / "HKLM.hive";
  std::string damaged = ReadWholeFile(hive);
  // A unit of the printer's name in a key's path: without a check of the
  // whole file it would read as the settings of another printer.
  const std::string name("O\0f\0f\0i\0c\0e\0", 12);
  const size_t at = damaged.find(name);
  ASSERT_NE(at, std::string::npos);
  damaged[at + 4] ^= 0x10;
  std::ofstream(hive, std::ios::binary | std::ios::trunc) << damaged;

  EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, print, errors), 3);
  EXPECT_EQ(ReadWholeFile(errors),
            "zrprint: the settings under the root '" + SettingsRoot().string() +
                "' are damaged: '" + hive.string() +
                "' cannot be read (installing a printer with --model starts them afresh and "
                "keeps the damaged file beside them)\n");
  EXPECT_EQ(ReadWholeFile(hive), damaged) << "never overwritten";

  EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, install, errors), 0);
  EXPECT_EQ(ReadWholeFile(errors), "zrprint: the settings under the root '" +
                                       SettingsRoot().string() + "' were damaged: '" +
                                       hive.string() + "' is kept as '" + hive.string() +
                                       ".damaged' and the printer is installed afresh\n");
  EXPECT_EQ(ReadWholeFile(hive.string() + ".damaged"), damaged);
  EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, print, errors), 0) << ReadWholeFile(errors);
  EXPECT_GT(std::filesystem::file_size(job), 0u);
}

// Installs on a root whose settings lock cannot be taken (its lock file made
// a folder) are refused, all of them at once, each naming the lock; nothing
// is written, not even a change count (the hive does not change), so the
// printer installed before still prints. The printer's
// own settings lock likewise. With the locks back, eight installs of eight
// printers at once all hold.
TEST(InstalledPrinterTest, InstallsThatCannotTakeTheSettingsLockAreRefusedAndLoseNothing) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::string job = (environment.Work() / "job.pjl").string();
  const auto install = [&](const std::string& printer) {
    return std::vector<std::string>{"zrprint", "-q",        "--printer", printer,
                                    "--model", TestModel(), "-o",        job};
  };
  const auto print = [&](const std::string& printer) {
    return std::vector<std::string>{"zrprint", "-q", "--printer", printer, "-o", job};
  };
  const auto errorsOf = [&](const std::string& name) {
    return environment.Work() / (name + ".err");
  };
  // Eight installs at once, of the printers P0 to P7; their exit codes.
  const auto installEight = [&] {
    std::vector<int> processes, codes;
    for (int i = 0; i < 8; ++i) {
      const std::string printer = "P" + std::to_string(i);
      processes.push_back(
          StartProgramCapturingErrors(ZR_PRINT_TOOL, install(printer), errorsOf(printer)));
    }
    for (const int process : processes) codes.push_back(WaitForProgram(process));
    return codes;
  };
  ASSERT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, install("Base"), errorsOf("Base")), 0)
      << ReadWholeFile(errorsOf("Base"));
  const std::filesystem::path hive = SettingsRoot() / "registry" / "HKLM.hive";
  const std::filesystem::path hiveLock = SettingsRoot() / "registry" / "HKLM.lock";
  const std::string stored = ReadWholeFile(hive);
  std::filesystem::remove(hiveLock);
  std::filesystem::create_directory(hiveLock);

  const std::filesystem::path printers = SettingsRoot() / "printers";
  const std::string baseCount = ReadWholeFile(printers / "base.generation");
  const std::vector<int> refused = installEight();
  for (int i = 0; i < 8; ++i) {
    const std::string printer = "P" + std::to_string(i);
    EXPECT_EQ(refused[i], 3) << printer;
    EXPECT_EQ(ReadWholeFile(errorsOf(printer)), "zrprint: the settings of the printer '" + printer +
                                                    "' cannot be changed: the lock file '" +
                                                    hiveLock.string() +
                                                    "' cannot be taken (it is a directory)\n");
    EXPECT_FALSE(std::filesystem::exists(printers / ("p" + std::to_string(i) + ".generation")))
        << printer << ": no change was counted";
  }
  EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, install("Base"), errorsOf("Base")), 3);
  EXPECT_EQ(ReadWholeFile(printers / "base.generation"), baseCount) << "no change was counted";
  EXPECT_TRUE(ReadWholeFile(hive) == stored) << "nothing was written";
  EXPECT_EQ(Leftovers(SettingsRoot()), std::vector<std::string>());
  EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, print("Base"), errorsOf("Base")), 0)
      << ReadWholeFile(errorsOf("Base"));
  std::filesystem::remove(hiveLock);

  const std::filesystem::path printerLock = SettingsRoot() / "printers" / "base.lock";
  ASSERT_TRUE(std::filesystem::is_regular_file(printerLock)) << "the install took it";
  std::filesystem::remove(printerLock);
  std::filesystem::create_directory(printerLock);
  EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, install("Base"), errorsOf("Base")), 3);
  EXPECT_EQ(ReadWholeFile(errorsOf("Base")),
            "zrprint: the settings of the printer 'Base' cannot be changed: the lock file '" +
                printerLock.string() + "' cannot be taken (it is a directory)\n");
  EXPECT_TRUE(ReadWholeFile(hive) == stored) << "nothing was written";
  std::filesystem::remove(printerLock);

  const std::vector<int> installed = installEight();
  for (int i = 0; i < 8; ++i) {
    const std::string printer = "P" + std::to_string(i);
    EXPECT_EQ(installed[i], 0) << ReadWholeFile(errorsOf(printer));
  }
  for (const std::string printer : {"Base", "P0", "P3", "P7"}) {
    EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, print(printer), errorsOf(printer)), 0)
        << printer << ": " << ReadWholeFile(errorsOf(printer));
  }
  EXPECT_EQ(Leftovers(SettingsRoot()), std::vector<std::string>());
}

// In a root whose folders other users may write, links they planted where
// a writer once wrote its temporary files, and links or second names of
// other lock files under a printer's lock file, are never written through
// or followed: a reinstall writes its count whole beside them, and a lock
// file that is a link or another lock file's second name is refused at once
// by name, where it would have waited on itself for ever.
TEST(InstalledPrinterTest, LinksPlantedInTheRootAreNeverFollowed) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path errors = environment.Work() / "install.err";
  const auto install = [&](const std::string& printer) {
    return RunProgramCapturingErrors(ZR_PRINT_TOOL,
                                     {"zrprint", "-q", "--printer", printer, "--model", TestModel(),
                                      "-o", (environment.Work() / "job.pjl").string()},
                                     errors);
  };
  ASSERT_EQ(install("P"), 0) << ReadWholeFile(errors);
  const std::filesystem::path printers = SettingsRoot() / "printers";
  const std::filesystem::path victim = environment.Work() / "not-the-root's";
  std::ofstream(victim) << "kept";
  for (const char* name : {"P.generation.new", "p.generation.new"})
    std::filesystem::create_symlink(victim, printers / name);
  ASSERT_EQ(install("P"), 0) << ReadWholeFile(errors);
  EXPECT_EQ(ReadWholeFile(victim), "kept");
  EXPECT_TRUE(
      std::filesystem::is_regular_file(std::filesystem::symlink_status(printers / "p.generation")));
  EXPECT_EQ(ReadWholeFile(printers / "p.generation"), "2");

  // A printer not installed yet, so that its install must write the hive.
  const std::filesystem::path hiveLock = SettingsRoot() / "registry" / "HKLM.lock";
  const std::filesystem::path printerLock = printers / "q.lock";
  const std::string hive = ReadWholeFile(SettingsRoot() / "registry" / "HKLM.hive");
  const struct {
    const char* edge;
    bool hardLink;
    std::string failure;
  } cases[] = {
      {"a link to the hive's lock", false, "it is a symbolic link"},
      {"the hive's lock under a second name", true,
       "it is the lock file '" + printerLock.string() +
           "' under another name, which this process takes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    std::filesystem::remove(printerLock);
    if (c.hardLink) {
      std::filesystem::create_hard_link(hiveLock, printerLock);
    } else {
      std::filesystem::create_symlink(hiveLock, printerLock);
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(install("Q"), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    const std::string locked = c.hardLink ? hiveLock.string() : printerLock.string();
    EXPECT_NE(ReadWholeFile(errors).find("the lock file '" + locked + "' cannot be taken (" +
                                         c.failure + ")"),
              std::string::npos)
        << ReadWholeFile(errors);
    EXPECT_TRUE(ReadWholeFile(SettingsRoot() / "registry" / "HKLM.hive") == hive)
        << "nothing was written";
  }
}

// A printer's lock kept by another process (another user's flock, a program
// that is stopped): an install waiting for it says after a few seconds
// whose lock it waits for, and SIGTERM ends the wait and the run.
TEST(InstalledPrinterTest, AWaitForAnotherProcessesLockIsToldAndEndsOnSigterm) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path errors = environment.Work() / "install.err";
  const std::vector<std::string> install{
      "zrprint", "-q",        "--printer", "P",
      "--model", TestModel(), "-o",        (environment.Work() / "job.pjl").string()};
  ASSERT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, install, errors), 0) << ReadWholeFile(errors);
  const std::filesystem::path lock = SettingsRoot() / "printers" / "p.lock";
  const GOtherLockHolder other(lock);
  ASSERT_TRUE(other.Held());
  const int waiting = StartProgramCapturingErrors(ZR_PRINT_TOOL, install, errors);
  ASSERT_GT(waiting, 0);
  const std::string told = "zrprint: waiting for the lock file '" + lock.string() +
                           "', which process " + std::to_string(other.Pid()) + " (";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (ReadWholeFile(errors).find(told) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(ReadWholeFile(errors).find(told), std::string::npos) << ReadWholeFile(errors);
  ASSERT_EQ(::kill(waiting, SIGTERM), 0);
  EXPECT_EQ(WaitForProgram(waiting), 4);
  EXPECT_NE(ReadWholeFile(errors).find("the lock file '" + lock.string() +
                                       "' cannot be taken (the wait for it was ended by SIGTERM)"),
            std::string::npos)
      << ReadWholeFile(errors);
}

// True when process `pid` has the file `path` open (it is waiting for its
// lock, or holds it); false once the process is gone.
bool HasOpen(int pid, const std::filesystem::path& path) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == path) return true;
  }
  return false;
}

// What process `pid` waits in now: the number of the system call it is
// blocked in (as /proc/PID/syscall tells it), or -1 while it runs or once
// it is gone.
long BlockedIn(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  if (!(file >> first) || first.empty() ||
      first.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::stol(first);
}

// A wait with no file behind it: a pause, or a wait for a descriptor.
bool IsPause(long call) {
  return call == SYS_ppoll || call == SYS_clock_nanosleep
#ifdef SYS_nanosleep
         || call == SYS_nanosleep
#endif
#ifdef SYS_poll
         || call == SYS_poll
#endif
      ;
}

// A terminal that nobody reads, as a printer's port that has gone offline:
// raw, so that the bytes written to it stay as they were, and a writer
// waits once its buffer is full.
class GStalledPort {
 public:
  GStalledPort() {
    reader_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (reader_ < 0 || ::grantpt(reader_) != 0 || ::unlockpt(reader_) != 0) return;
    const char* name = ::ptsname(reader_);
    if (name == nullptr) return;
    path_ = name;
    const int writer = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios modes {};
    if (writer < 0 || ::tcgetattr(writer, &modes) != 0) return;
    ::cfmakeraw(&modes);
    ready_ = ::tcsetattr(writer, TCSANOW, &modes) == 0;
    ::close(writer);
  }
  ~GStalledPort() {
    if (reader_ >= 0) ::close(reader_);
  }
  bool Ready() const { return ready_; }
  const std::string& Path() const { return path_; }
  // The bytes written to it that wait to be read.
  int Waiting() const {
    int count = 0;
    return ::ioctl(reader_, FIONREAD, &count) == 0 ? count : -1;
  }
  // Takes what waits to be read, so that the next writer finds it empty.
  std::string Drain() {
    std::string bytes;
    char chunk[4096];
    for (ssize_t got; (got = ::read(reader_, chunk, sizeof chunk)) > 0;)
      bytes.append(chunk, static_cast<size_t>(got));
    return bytes;
  }

 private:
  int reader_ = -1;
  std::string path_;
  bool ready_ = false;
};

// Whether `signal` was sent to process `pid` and it has not taken it yet.
bool Pending(int pid, int signal) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  const uint64_t bit = uint64_t{1} << (signal - 1);
  for (std::string line; std::getline(file, line);) {
    if (!line.starts_with("SigPnd:") && !line.starts_with("ShdPnd:")) continue;
    if ((std::stoull(line.substr(7), nullptr, 16) & bit) != 0) return true;
  }
  return false;
}

// Waits for process `pid` to end, however long a broken build would keep
// it: after 60 s it is killed, so that the test fails rather than hangs.
// `watch` looks at it while it runs.
int WaitOrKill(int pid, int* ending, const std::function<void()>& watch = {}) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  for (;;) {
    if (watch) watch();
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() > guard) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  *ending = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each termination signal ends every wait of an install or a job at once,
// whenever it comes, with exit 4, a message that names it and says what
// became of the printer, and no partial file under the root or beside the
// job. No clock decides when the signal goes: each run is waited for until
// it is where the row stops it (blocked in a system call):
// - a wait for a printer's lock that the test holds (the lock file open);
// - the pause the driver takes after INITIALIZE (a pause, with nothing
//   written to the port): the install is undone and says so;
// - a port that takes no more bytes, a terminal nobody reads (its buffer
//   holding bytes): the message tells how many went to it, and they are
//   the bytes the terminal holds; a printer installed by the same run
//   before the signal came stays installed, and the message says that too.
TEST(InstalledPrinterTest, EachTerminationSignalEndsEveryWaitOfAnInstallOrAJob) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path errors = environment.Work() / "run.err";
  const std::filesystem::path job = environment.Work() / "job.pjl";
  const auto installing = [&](const std::string& printer, const std::string& output) {
    return std::vector<std::string>{"zrprint", "-q",        "--printer", printer,
                                    "--model", TestModel(), "-o",        output};
  };
  ASSERT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, installing("P", job.string()), errors), 0)
      << ReadWholeFile(errors);
  std::filesystem::remove(job);
  const auto installed = [&](const std::string& printer) {
    const std::filesystem::path check = environment.Work() / "check.pjl";
    const int result = RunProgramCapturingErrors(
        ZR_PRINT_TOOL, {"zrprint", "-q", "--printer", printer, "-o", check.string()},
        environment.Work() / "check.err");
    std::filesystem::remove(check);
    std::filesystem::remove(environment.Work() / "check.err");
    return result == 0;
  };
  const std::filesystem::path lock = SettingsRoot() / "printers" / "p.lock";
  GStalledPort port;
  ASSERT_TRUE(port.Ready()) << "no terminal: " << std::strerror(errno);

  enum class Wait { kLock, kSettle, kPort, kPortAfterInstall };
  struct Row {
    Wait wait;
    int signal;
    const char* name;
  };
  std::vector<Row> rows;
  for (const auto& [signal, name] :
       {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}, std::pair{SIGHUP, "SIGHUP"}}) {
    for (const Wait wait : {Wait::kLock, Wait::kSettle, Wait::kPort})
      rows.push_back(Row{wait, signal, name});
  }
  rows.push_back(Row{Wait::kPortAfterInstall, SIGTERM, "SIGTERM"});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " in wait " + std::to_string(static_cast<int>(row.wait)));
    std::vector<std::string> arguments;
    std::optional<GOtherLockHolder> other;
    switch (row.wait) {
      case Wait::kLock:
        arguments = installing("P", job.string());
        other.emplace(lock);
        ASSERT_TRUE(other->Held());
        break;
      case Wait::kSettle:
        arguments = installing("Q", job.string());
        break;
      case Wait::kPort:
        arguments = {"zrprint", "-q", "--printer", "P", "-o", port.Path()};
        break;
      case Wait::kPortAfterInstall:
        arguments = installing("R", port.Path());
        break;
    }
    const int pid = StartProgramCapturingErrors(ZR_PRINT_TOOL, arguments, errors);
    ASSERT_GT(pid, 0);
    const auto there = [&] {
      switch (row.wait) {
        case Wait::kLock:
          return HasOpen(pid, lock);
        case Wait::kSettle:
          return IsPause(BlockedIn(pid));
        default: {
          const long call = BlockedIn(pid);
          return (call == SYS_write || IsPause(call)) && port.Waiting() > 0;
        }
      }
    };
    bool reached = false;
    for (int look = 0; look < 200000 && !(reached = there()); ++look) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(reached) << ReadWholeFile(errors);
    ASSERT_EQ(::kill(pid, row.signal), 0);
    // Once the signal is taken the run pauses no more: a pause that went on
    // after it would be seen.
    bool taken = false;
    bool pausedAfter = false;
    const auto watch = [&] {
      if (!taken) taken = !Pending(pid, row.signal);
      if (taken && IsPause(BlockedIn(pid))) pausedAfter = true;
    };
    int ending = 0;
    EXPECT_EQ(WaitOrKill(pid, &ending, watch), 4) << "ended by signal " << ending;
    EXPECT_FALSE(pausedAfter && row.wait == Wait::kSettle) << "the pause went on after the signal";
    const std::string said = ReadWholeFile(errors);
    const std::string name = row.name;
    switch (row.wait) {
      case Wait::kLock:
        EXPECT_EQ(said,
                  "zrprint: the settings of the printer 'P' cannot be changed: the lock file '" +
                      lock.string() + "' cannot be taken (the wait for it was ended by " + name +
                      ")\n");
        break;
      case Wait::kSettle:
        EXPECT_EQ(said, "zrprint: the install of the printer 'Q' was stopped by " + name +
                            "; it is not installed\n");
        break;
      case Wait::kPort:
      case Wait::kPortAfterInstall: {
        const std::string sent = port.Drain();
        const std::string after = " bytes of it had gone to '" + port.Path() + "'";
        const std::string tail =
            row.wait == Wait::kPort
                ? after + "\n"
                : after + "; the printer 'R' was installed before the signal came\n";
        EXPECT_EQ(said.rfind("zrprint: the job was stopped by " + name + " after ", 0), 0u) << said;
        EXPECT_NE(said.find("; the document was aborted and " + std::to_string(sent.size()) + tail),
                  std::string::npos)
            << said;
        EXPECT_FALSE(sent.empty());
        if (row.wait == Wait::kPortAfterInstall) EXPECT_TRUE(installed("R"));
        break;
      }
    }
    other.reset();
    EXPECT_EQ(Leftovers(SettingsRoot()), std::vector<std::string>{});
    EXPECT_EQ(Leftovers(environment.Work()), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(job));
  }
  EXPECT_FALSE(installed("Q")) << "as each stopped install said";
}

// What another user could plant in a shared root, and roots that are not
// there or not folders, each named by the program that meets them: a FIFO
// or a sparse giant as the profile stops a print at once (exit 3) naming the
// file; a link in place of registry/ names the folder instead of "no
// printer is installed"; a root that is a regular file is named as such;
// and a print with a root that does not exist makes neither it nor its
// parents.
TEST(InstalledPrinterTest, PlantedFilesAndOddRootsAreNamedAndAPrintMakesNoRoot) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path errors = environment.Work() / "print.err";
  const std::string job = (environment.Work() / "job.pjl").string();
  const auto print = [&](std::vector<std::string> more) {
    std::vector<std::string> arguments{"zrprint", "-q", "-o", job};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunProgramCapturingErrors(ZR_PRINT_TOOL, arguments, errors);
  };
  ASSERT_EQ(print({"--printer", "P", "--model", TestModel()}), 0) << ReadWholeFile(errors);
  std::filesystem::remove(job);
  const std::filesystem::path profile = SettingsRoot() / "win.ini";

  ASSERT_EQ(::mkfifo(profile.c_str(), 0666), 0);
  EXPECT_EQ(print({}), 3);
  EXPECT_EQ(ReadWholeFile(errors), "zrprint: the settings file '" + profile.string() +
                                       "' is refused: it is a FIFO, not a regular file\n");
  std::filesystem::remove(profile);
  { std::ofstream made(profile); }
  std::filesystem::resize_file(profile, std::uintmax_t{100} << 30);
  EXPECT_EQ(print({"--printer", "P"}), 3);
  EXPECT_EQ(ReadWholeFile(errors), "zrprint: the settings file '" + profile.string() +
                                       "' is refused: it holds 107374182400 bytes, more than the "
                                       "1048576 such a file may hold\n");
  std::filesystem::remove(profile);
  EXPECT_FALSE(std::filesystem::exists(job)) << "no job was printed";

  const std::filesystem::path registry = SettingsRoot() / "registry";
  std::filesystem::rename(registry, SettingsRoot() / "registry.real");
  std::filesystem::create_directory_symlink(SettingsRoot() / "registry.real", registry);
  EXPECT_EQ(print({"--printer", "P"}), 3);
  EXPECT_EQ(ReadWholeFile(errors), "zrprint: the printer settings under the root '" +
                                       SettingsRoot().string() + "' cannot be read: the folder '" +
                                       registry.string() +
                                       "' of the settings root is a symbolic link, which is "
                                       "never followed\n");
  std::filesystem::remove(registry);
  std::filesystem::rename(SettingsRoot() / "registry.real", registry);

  const std::filesystem::path file = environment.Work() / "root-file";
  std::ofstream(file) << "not a root";
  const std::filesystem::path missing = environment.Work() / "no" / "such" / "root";
  {
    const ScopedEnvironmentVariable variable("ZR_SETTINGS_ROOT", file.c_str());
    EXPECT_EQ(print({"--printer", "P"}), 3);
    EXPECT_EQ(ReadWholeFile(errors), "zrprint: the settings root '" + file.string() +
                                         "' is a regular file, not a folder\n");
  }
  {
    const ScopedEnvironmentVariable variable("ZR_SETTINGS_ROOT", missing.c_str());
    EXPECT_EQ(print({}), 0) << ReadWholeFile(errors);
    EXPECT_EQ(print({"--printer", "P"}), 3);
    EXPECT_FALSE(std::filesystem::exists(environment.Work() / "no")) << "a print made the root";
  }
}

// One printer, one count: every spelling of a printer's name that the hive
// takes for the same printer names the same lock and count files; a name
// whose count file could not exist is refused before anything is written,
// as a longer one is; a change whose count cannot be kept (a folder in its
// place) is refused, naming the count's file, and changes nothing.
TEST(InstalledPrinterTest, EachPrinterHasOneCountThatMustBeWritten) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const std::filesystem::path errors = environment.Work() / "install.err";
  const auto install = [&](const std::string& printer) {
    return RunProgramCapturingErrors(ZR_PRINT_TOOL,
                                     {"zrprint", "-q", "--printer", printer, "--model", TestModel(),
                                      "-o", (environment.Work() / "job.pjl").string()},
                                     errors);
  };
  const std::filesystem::path printers = SettingsRoot() / "printers";
  for (const char* spelling : {"Office\\A", "office,a", "OFFICE\\a"})
    ASSERT_EQ(install(spelling), 0) << spelling << ": " << ReadWholeFile(errors);
  EXPECT_EQ(ReadWholeFile(printers / "office%2Ca.generation"), "3");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(printers))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"office%2Ca.generation", "office%2Ca.lock"}));

  // 244 bytes and ".generation" make the longest file name there may be;
  // 246 letters, or 82 characters written as three bytes each, make 257.
  ASSERT_EQ(install(std::string(244, 'L')), 0) << ReadWholeFile(errors);
  EXPECT_EQ(ReadWholeFile(printers / (std::string(244, 'l') + ".generation")), "1");
  for (const std::string& name : {std::string(246, 'L'), std::string(82, '-')}) {
    const std::string hive = ReadWholeFile(SettingsRoot() / "registry" / "HKLM.hive");
    EXPECT_EQ(install(name), 3);
    EXPECT_EQ(ReadWholeFile(errors), "zrprint: the printer '" + name +
                                         "' cannot be installed: the printer's name makes a file "
                                         "name of 257 bytes for its settings (its change count, "
                                         "printers/NAME.generation), longer than the 255 a file "
                                         "name may have\n");
    EXPECT_TRUE(ReadWholeFile(SettingsRoot() / "registry" / "HKLM.hive") == hive);
  }

  const std::filesystem::path count = printers / "office%2Ca.generation";
  std::filesystem::remove(count);
  std::filesystem::create_directory(count);
  const std::string hive = ReadWholeFile(SettingsRoot() / "registry" / "HKLM.hive");
  EXPECT_EQ(install("Office\\A"), 3);
  EXPECT_EQ(ReadWholeFile(errors),
            "zrprint: the change count of the printer 'Office\\A' cannot "
            "be read: the settings file '" +
                count.string() + "' is refused: it is a folder, not a regular file\n");
  EXPECT_TRUE(ReadWholeFile(SettingsRoot() / "registry" / "HKLM.hive") == hive)
      << "nothing was changed";
  EXPECT_EQ(Leftovers(SettingsRoot()), std::vector<std::string>());
}

// What a writer of the hive killed before it could rename its file left
// (its partial hive) goes when the next program starts, even one that
// writes nothing; a partial file of a process that still runs stays.
TEST(InstalledPrinterTest, WhatKilledWritersLeftInTheRootGoesAtStart) {
  SheetsWebEnvironment environment(SheetsWebEnvironment::Pixels::kNone);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string dead = std::to_string(ended);
  const std::string alive = std::to_string(::getpid());
  std::vector<std::filesystem::path> killed, running;
  for (const char* folder : {"registry", "printers", "windows"}) {
    std::filesystem::create_directories(SettingsRoot() / folder);
    killed.push_back(SettingsRoot() / folder /
                     (".HKLM.hive." + dead + ".0123456789abcdef.partial"));
    running.push_back(SettingsRoot() / folder /
                      (".HKLM.hive." + alive + ".0123456789abcdef.partial"));
  }
  killed.push_back(SettingsRoot() / (".win.ini." + dead + ".0123456789abcdef.partial"));
  for (const auto& file : killed) std::ofstream(file) << "x";
  for (const auto& file : running) std::ofstream(file) << "x";
  const std::filesystem::path errors = environment.Work() / "print.err";
  EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL,
                                      {"zrprint", "-q", "--printer", "Missing", "-o",
                                       (environment.Work() / "job.pjl").string()},
                                      errors),
            3);
  for (const auto& file : killed) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  for (const auto& file : running) EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

}  // namespace
