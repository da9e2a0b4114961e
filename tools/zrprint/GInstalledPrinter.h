// Printers installed under the settings root (ZR_SETTINGS_ROOT), shared by
// zrprint and zrsheets: a printer is installed once with a model and keeps
// its printer data and its default DEVMODE there, so that one program can
// change its settings and another print with them.
//
// Both need ZR_SETTINGS_ROOT set: without it each run has a private root
// that is removed at its end.
//
// The model file goes with the printer: installing copies it into the
// root's models folder, and the programs point the driver's user interface
// (ZR_MODEL_DIR) there. Processes sharing the root install and print at the
// same time: the copy is written under a temporary name and renamed into
// place (a copy with the same bytes is left alone), so none of them reads a
// model file half written, and a failed copy leaves nothing behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/WinPrinterSettingsLock.h"
#include "win32/WinTypes.h"

// Installs the printer `name` with `model` (a model name the catalog knows,
// or the path of a built model file) in the spooler, or points the printer
// of that name at the model; then the driver's user interface (libzrui.so
// in the driver directory) hears INITIALIZE for it. False and a one-line
// message when the model is unknown, the spooler refuses the printer or the
// user interface cannot be loaded or refuses the event (a model it cannot
// read): a refused install leaves nothing of itself, neither the printer
// (an existing one keeps its model) nor the model's copy.
// Printer settings under the root that are damaged are not written over:
// their file is kept beside them under a name that says so, the printers
// start afresh, and `*notice` (when given) tells the user so in one line.
// The install holds the printer's settings lock and counts a change of its
// settings (CountPrinterSettingsChange) before it makes it, so that a sheet
// opened on them before does not write over it; it is refused, changing
// nothing, when that lock or the settings' own cannot be taken, naming the
// lock file, when the change cannot be counted, naming the count's file, and
// when the printer's name makes no file name for them
// (WinPrinterFilesProblem). A termination signal (WinTerminationSignal)
// caught before the install is kept, the driver's pause after INITIALIZE
// included, undoes it as a refusal, and the message names the signal.
bool InstallPrinter(const std::string& name, const std::string& model, std::string* error,
                    std::string* notice = nullptr);

// Opens the installed printer `name`; its model (the driver name) and the
// model's installed file. Sets ZR_MODEL_DIR to the installed models' folder.
// False and a one-line message when there is no such printer, its model
// file is missing or refused (WinOpenSettingsFile), or the printer settings
// under the root are damaged (naming their file) or cannot be read (the
// root, the folder or the hive refused, named: WinHiveReadFailure).
bool OpenInstalledPrinter(const std::string& name, HANDLE* printer, std::string* model,
                          std::string* modelFile, std::string* error);

// The printer's stored default DEVMODE when it is the driver's own record;
// empty otherwise.
std::vector<uint8_t> StoredDevMode(HANDLE printer);

// How many times a sheet or an install has changed printer `name`'s
// settings (kept in printers/NAME.generation under the settings root,
// WinPrinterFile; 0 when never or when that is not a regular file), so that
// a sheet can tell whether they changed since it read them. The printer data
// itself cannot tell: the user interface stores it again, with other object
// ids, each time a sheet opens.
uint64_t PrinterSettingsGeneration(const std::string& name);
// The same, false and a one-line message naming the file when something is
// in its place that is not a count (a folder, a FIFO, a long file).
bool ReadPrinterSettingsGeneration(const std::string& name, uint64_t* generation,
                                   std::string* error);
// Counts one more change of the settings; call it holding
// GPrinterSettingsLock, before the change. False and a one-line message
// naming the count's file when the count cannot be read or written: the
// change must not be made then, or a sheet opened before would write over
// it. False too, naming the lock file and leaving the count as it is, when
// the lock of the hive that holds the settings cannot be taken (the change
// would be refused).
bool CountPrinterSettingsChange(const std::string& name, std::string* error);

// Holds the lock file of printer `name`'s settings under the settings root
// (printers/NAME.lock, WinPrinterSettingsLock, made so that every user of
// the root can take it) while it lives, so that of the programs sharing the
// root one at a time compares the settings and then writes them; the
// driver's user interface, called meanwhile, takes the same lock again on
// this thread. Without a lock file (a root that cannot be written) it holds
// nothing.
class GPrinterSettingsLock {
 public:
  explicit GPrinterSettingsLock(const std::string& name);

  bool Held() const { return lock_.Held(); }
  // Why it is not held ("the lock file '...' cannot be taken (permission
  // denied)"); empty while it is.
  const std::string& Failure() const { return lock_.Failure(); }

 private:
  WinPrinterSettingsLock lock_;
};

// Reads a DEVMODE file: false and a one-line message when it cannot be read or
// is not one of the driver's own records (its size, sizes, versions, the
// private header and the packed settings' lengths).
bool ReadDevModeFile(const std::string& path, std::vector<uint8_t>* record, std::string* error);
// Writes the record to `path` through a temporary file beside it, renamed
// into place; false and a one-line message on failure.
bool WriteDevModeFile(const std::string& path, const std::vector<uint8_t>& record,
                      std::string* error);
