/*
 * Builds zrlaunch's arguments from the UTF-16 printer and port names and starts the program with
 * them.
 */
#include "uiext/framework/ZrLaunch.h"

#include "foundation/GStringConversion.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "win32/WinLoader.h"
#include "win32/WinStartProgram.h"

namespace {

std::string Narrow(const char16_t* text) {
  // Tested first, so that no wide string is built from a null pointer.
  if (text == nullptr) return std::string();
  RWCString narrow;
  WideToNarrow(RWWString(text), narrow);
  return std::string(narrow.data(), narrow.length());
}

}  // namespace

std::vector<std::string> ConfigurationLauncherArguments(const char16_t* printerName,
                                                        const char16_t* portName) {
  return {
      WinDriverDirectory() + "/zrlaunch", "/G", "/P", Narrow(printerName), "/D", Narrow(portName)};
}

void StartConfigurationLauncher(const char16_t* printerName, const char16_t* portName) {
  const std::vector<std::string> vector = ConfigurationLauncherArguments(printerName, portName);
  // The first element is the program, the rest its arguments. The vector always holds six
  // elements, so front() and begin() + 1 are valid.
  WinStartProgram(vector.front(), std::vector<std::string>(vector.begin() + 1, vector.end()));
}
