/*
 * Parses the command line, prepares the settings root, opens one installed printer and serves its
 * sheets on a local port until a termination signal ends the run. Control goes straight down
 * RunZrSheets, where a step the sheets cannot do without ends the program through Fail, and a
 * lesser one only prints a notice. The session and the server meet in one GSheetRequests object:
 * the server is built on it, and the session runs on it in the calling thread. Installing a model
 * has to come before opening the printer, and loading the session before any port is bound.
 */
#include "zrsheets/GZrSheets.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "rw/RWWString.h"
#include "win32/WinFileLock.h"
#include "win32/WinHostProcess.h"
#include "win32/WinProfile.h"
#include "win32/WinSettingsRoot.h"
#include "win32/WinSpooler.h"
#include "winui/WinOpenFileName.h"
#include "zrprint/GInstalledPrinter.h"
#include "zrprint/GMessageText.h"
#include "zrsheets/GSheetServer.h"
#include "zrsheets/GSheetSession.h"

namespace {

constexpr int kExitStopped = 0;
constexpr int kExitUsage = 2;
constexpr int kExitInput = 3;
constexpr int kExitFailed = 4;

struct GSheetsOptions {
  std::string printer;
  std::string model;
  std::string devModeFile;
  std::string files;
  int port = 0;
  bool pixels = true;
  bool help = false;
};

// Hands the code back so that a caller can report and leave in one statement, as in return
// Fail(kExitInput, error).
int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "zrsheets: %s\n", Escaped(message).c_str());
  return code;
}

std::string Usage() {
  return "usage: zrsheets --printer NAME [--model MODEL] [--devmode FILE] [--files DIR]\n"
         "                [--port N] [--no-pixels]\n"
         "\n"
         "Serves the document and device sheets of printer NAME, installed under the\n"
         "settings root (ZR_SETTINGS_ROOT), to a browser on 127.0.0.1, and prints\n"
         "the address to open (it carries the session's token). Runs until SIGTERM,\n"
         "SIGINT or SIGHUP.\n"
         "\n"
         "  --printer NAME   the printer\n"
         "  --model MODEL    install printer NAME with MODEL first (a model name or\n"
         "                   a built .zrm file)\n"
         "  --devmode FILE   the document sheet starts from the DEVMODE in FILE when\n"
         "                   it exists, and its OK or Apply saves the record there\n"
         "                   (print it with zrprint --printer NAME --devmode FILE)\n"
         "  --files DIR      the driver's Open dialogs list the files of folder DIR\n"
         "                   and of the folders in it, never those above it (without\n"
         "                   it, an Open dialog is cancelled at once)\n"
         "  --port N         listen on port N (default: a free port)\n"
         "  --no-pixels      the answers describe the controls without their pixels,\n"
         "                   for a client that reads the sheets and draws nothing\n"
         "\n"
         "The device sheet's OK or Apply stores the printer's data and default\n"
         "DEVMODE, which zrprint --printer NAME prints with.\n"
         "\n"
         "Exit status: 0 stopped by a signal, 2 bad command line, 3 bad input (no\n"
         "such printer or model, a DEVMODE file that is not the driver's own, a\n"
         "--files DIR that is no folder), 4 the driver's user interface or the server\n"
         "could not be started.\n";
}

// Accepts a value as "--port=8080" or as "--port 8080"; when an option is repeated, the later
// value wins. On false, error holds the message and options may be partly filled.
bool ParseOptions(const std::vector<std::string>& arguments, GSheetsOptions* options,
                  std::string* error) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string option = arguments[i];
    if (option == "--no-pixels") {
      options->pixels = false;
      continue;
    }
    if (option == "-h" || option == "--help") {
      // Help ends the parsing at once, before the check for a printer name, so a true result may
      // come with an empty printer. The caller must test help before it uses anything else.
      options->help = true;
      return true;
    }
    std::string value;
    const size_t equals = option.find('=');
    // Only the first equals sign splits, so "--files=a=b" gives the option "--files" and the value
    // "a=b". An argument without the leading dashes is not split; it takes the next argument as
    // its value and is then refused as unknown.
    if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option.resize(equals);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      *error = option.rfind("--", 0) == 0 ? "option '" + option + "' needs a value"
                                          : "unexpected argument '" + option + "'";
      return false;
    }
    if (option == "--printer") {
      options->printer = value;
    } else if (option == "--model") {
      options->model = value;
    } else if (option == "--devmode") {
      options->devModeFile = value;
    } else if (option == "--files") {
      options->files = value;
    } else if (option == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      // The empty test is needed because strtol leaves end on the terminator for an empty text,
      // which looks like a complete number. "80x" is refused because end stops at the x, and a
      // number too large for a long is clamped by strtol and so fails the range test. 0 is refused
      // too, since a port of 0 in the options means that none was asked for.
      if (value.empty() || *end != '\0' || port < 1 || port > 65535) {
        *error = "--port must be a port number from 1 to 65535, not '" + value + "'";
        return false;
      }
      options->port = static_cast<int>(port);
    } else {
      *error = "unknown option '" + option + "' (try --help)";
      return false;
    }
    // Tested after the name, so "--other=" is reported as an unknown option and not as one that
    // lacks its value.
    if (value.empty()) {
      *error = "option '" + option + "' needs a value";
      return false;
    }
  }
  if (options->printer.empty()) {
    *error = "--printer NAME is needed (try --help)";
    return false;
  }
  return true;
}

}  // namespace

int RunZrSheets(const std::vector<std::string>& arguments) {
  GSheetsOptions options;
  std::string error;
  if (!ParseOptions(arguments, &options, &error)) return Fail(kExitUsage, error);
  if (options.help) {
    std::fputs(Usage().c_str(), stdout);
    return kExitStopped;
  }
  WinCatchTerminationSignals();
  // With the default action, writing to a connection the browser has already closed would end the
  // process; ignored, the write fails with an error instead.
  std::signal(SIGPIPE, SIG_IGN);
  // What runs killed before they could clean up left in the settings root.
  WinSweepSettingsRoot();
  WinSetLockWaitReporter([](const std::string& text) {
    std::fprintf(stderr, "zrsheets: %s\n", Escaped(text).c_str());
  });

  // A settings file planted in the root is refused by name before any
  // work, and a folder of the windows' publications or of the sockets that
  // is refused is told: the sheets run on without what needs it.
  if (!WinProfileReadable(&error))
    return Fail(WinTerminationSignal() != 0 ? kExitFailed : kExitInput, error);
  // Neither folder is required. One that does not open but gives no reason is passed over
  // silently; only a stated refusal is printed.
  for (const char* name : {"windows", "sockets"}) {
    std::string refused;
    if (!WinOpenSettingsFolder(name, false, &refused).IsOpen() && !refused.empty())
      std::fprintf(stderr, "zrsheets: %s; the sheets run without it\n", Escaped(refused).c_str());
  }
  // Without --files the call is skipped, and no folder is set.
  if (!options.files.empty() && !UiSetOpenFileFolder(options.files))
    return Fail(kExitInput, "--files " + options.files + ": no such folder");
  std::string notice;
  // A signal that ended a wait for a lock or a read of settings ends the
  // program as it ends the sheets.
  const auto failed = [] { return WinTerminationSignal() != 0 ? kExitFailed : kExitInput; };
  // Runs before OpenInstalledPrinter so that the printer opened below is the one just installed
  // with this model.
  if (!options.model.empty() && !InstallPrinter(options.printer, options.model, &error, &notice))
    return Fail(failed(), error);
  // A notice does not stop the run: the installation succeeded and had something to tell.
  if (!notice.empty()) std::fprintf(stderr, "zrsheets: %s\n", Escaped(notice).c_str());
  HANDLE printer = nullptr;
  std::string model, modelFile;
  if (!OpenInstalledPrinter(options.printer, &printer, &model, &modelFile, &error))
    return Fail(failed(), error);
  // Closes the printer on every return from here on, failures included. It is declared before the
  // session, which is given the same handle, and locals are destroyed in reverse order, so the
  // handle outlives the session.
  struct GClosePrinter {
    HANDLE printer;
    ~GClosePrinter() { ClosePrinter(printer); }
  } closePrinter{printer};
  // The document sheet starts from the saved record when there is one.
  std::vector<uint8_t> devMode;
  std::error_code code;
  // The overload of exists with an error code does not throw; a path that cannot be examined
  // counts as absent and devMode stays empty. A file that exists but cannot be read as a DEVMODE
  // ends the program with exit code 3, so the user's record is not silently passed over.
  if (!options.devModeFile.empty() && std::filesystem::exists(options.devModeFile, code) &&
      !ReadDevModeFile(options.devModeFile, &devMode, &error))
    return Fail(kExitInput, error);

  GSheetSession session(printer, options.printer, options.devModeFile, std::move(devMode));
  session.SendPixels(options.pixels);
  if (!session.Load(&error)) return Fail(kExitFailed, error);
  const std::string token = MakeToken();
  // The token is part of the address printed below, so without one the program stops before a
  // server exists.
  if (token.empty()) return Fail(kExitFailed, "the system's random source cannot be read");
  // Declared before the server, which is built on it, so that it is destroyed after the server.
  GSheetRequests requests;
  GSheetServer server(requests, token);
  // Bind receives 0 when no port was asked for. Its answer is the port to print, which then
  // differs from the option.
  const int port = server.Bind(options.port);
  if (port <= 0) {
    // Appended piece by piece: a literal added in front of a string draws a
    // false overlapping-copy warning from the optimiser (-Wrestrict).
    std::string message = "cannot listen on 127.0.0.1";
    if (options.port != 0) {
      message += ':';
      message += std::to_string(options.port);
    }
    return Fail(kExitFailed, message);
  }
  server.Start();
  std::printf("zrsheets: the sheets of printer '%s' (model %s) are at http://127.0.0.1:%d/?t=%s\n",
              Escaped(options.printer).c_str(), Escaped(model).c_str(), port, token.c_str());
  // Standard output is fully buffered when it is a pipe or a file, and Run may last for hours;
  // without the flush, a program waiting for the address would not see it.
  std::fflush(stdout);

  // Holds this thread while the sheets are served; the function passed in is how a caught signal
  // reaches the session and ends the loop.
  session.Run(requests, [] { return WinTerminationSignal() != 0; });
  requests.Close();
  server.Stop();
  return kExitStopped;
}
