// What the web view's tests share: a driver directory with the user
// interface, the graphics driver, the UI extension of the shipped models (and
// its font converter) and
// the test UI extension (named by the test model office-uitest); a settings root the programs share
// with the test; zrsheets started as a process of its own and stopped by its id.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinDib.h"

// Starts `program` with `arguments` (argv[0] first), its standard output and
// error into the files, and, when `pipeIn` and `pipeOut` are given, those
// descriptors as its descriptors 3 and 4; the process id, or -1. With a
// `fileSizeLimit` no file of the program's may grow past that many bytes: a
// write beyond fails as on a full disk (its output files too).
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& output, const std::filesystem::path& errors,
                   int pipeIn = -1, int pipeOut = -1, int64_t fileSizeLimit = -1);
// Stops a process by its id: SIGTERM, then SIGKILL when it has not ended
// within `milliseconds`. The exit code, or -1 when a signal ended it.
int StopProgram(pid_t pid, int milliseconds);

// The picture a "data:image/bmp;base64," URL holds (the pixels the sheets
// send of a control); empty when it does not decode.
WinDibImage DecodeBmpUrl(const std::string& url);

class SheetsWebEnvironment {
 public:
  // Whether zrsheets' answers carry the pixels of what it shows; a test that
  // only reads and works the controls is spared painting and reading them.
  enum class Pixels { kSent, kNone };
  explicit SheetsWebEnvironment(Pixels pixels = Pixels::kSent);
  ~SheetsWebEnvironment();

  // Starts zrsheets for printer "Office" (installed on the first start with
  // the model file `model`, the test model when empty) with the DEVMODE file
  // DevModeFile() and the Open dialogs' folder Files(); waits for its address. False when it did
  // not print one. With a `fileSizeLimit`, as SpawnProgram's.
  bool StartSheets(bool install, const std::string& model = "", int64_t fileSizeLimit = -1);
  // Stops it by its process id; its exit code.
  int StopSheets();
  // Starts a second zrsheets for the same printer (no DEVMODE file), as
  // another user of the settings root would; stopped with the environment.
  bool StartOtherSheets();
  int OtherPort() const { return otherPort_; }
  const std::string& OtherToken() const { return otherToken_; }

  const std::string& Address() const { return address_; }  // http://127.0.0.1:PORT/?t=TOKEN
  int Port() const { return port_; }
  const std::string& Token() const { return token_; }
  std::filesystem::path DevModeFile() const { return work_.Path() / "document.devmode"; }
  // The folder zrsheets's Open dialogs list (--files), empty at the start.
  std::filesystem::path Files() const { return work_.Path() / "files"; }
  const std::filesystem::path& Work() const { return work_.Path(); }
  std::string SheetsErrors() const { return ReadWholeFile(work_.Path() / "zrsheets.err"); }

 private:
  ScopedSettingsRoot root_;
  ScopedTemporaryDirectory drivers_;
  ScopedTemporaryDirectory work_;
  ScopedEnvironmentVariable driverDirectory_;
  // The first extension builds the real pages and traps Help (see
  // TestUIExtension.cpp); the second builds none.
  ScopedEnvironmentVariable modes_{"ZR_TEST_UIEXT",
                                   "zrtestuiext-second.so=0;libzrtestuiext.so=trap"};
  // Waits for the address zrsheets `pid` prints into `output`.
  bool WaitForAddress(pid_t* pid, const std::filesystem::path& output, std::string* address,
                      int* port, std::string* token);

  Pixels pixels_;
  pid_t sheets_ = -1;
  pid_t otherSheets_ = -1;
  std::string otherAddress_;
  std::string otherToken_;
  int otherPort_ = 0;
  std::string address_;
  std::string token_;
  int port_ = 0;
};
