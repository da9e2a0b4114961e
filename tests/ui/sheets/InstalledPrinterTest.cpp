// Printers installed under one settings root by many processes at once, and
// by one that runs out of room: every job prints, and a failed install
// leaves nothing of itself behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
// is written, so the printer installed before still prints. The printer's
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

  const std::vector<int> refused = installEight();
  for (int i = 0; i < 8; ++i) {
    const std::string printer = "P" + std::to_string(i);
    EXPECT_EQ(refused[i], 3) << printer;
    EXPECT_EQ(ReadWholeFile(errorsOf(printer)),
              "zrprint: the spooler refused the printer '" + printer + "': the lock file '" +
                  hiveLock.string() + "' cannot be taken (it is a directory)\n");
  }
  EXPECT_TRUE(ReadWholeFile(hive) == stored) << "nothing was written";
  EXPECT_EQ(Leftovers(SettingsRoot()), std::vector<std::string>());
  EXPECT_EQ(RunProgramCapturingErrors(ZR_PRINT_TOOL, print("Base"), errorsOf("Base")), 0)
      << ReadWholeFile(errorsOf("Base"));
  std::filesystem::remove(hiveLock);

  const std::filesystem::path printerLock = SettingsRoot() / "printers" / "Base.lock";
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

}  // namespace
