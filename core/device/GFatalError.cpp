/*
 * Builds the report and prints it before anything can end the process, then acts by kind; two
 * atomics are shared across threads, the registered shutdown hook and a flag that the first
 * shutdown report sets and nothing clears.
 */
#include "device/GFatalError.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::atomic<GFatalShutdown> gShutdown{nullptr};
std::atomic<bool> gShuttingDown{false};

std::string ReportText(int32_t kind, int32_t errorId) {
  // The cast keeps the low 16 bits: 65837 prints as 301, -1 as 65535.
  const unsigned id = static_cast<uint16_t>(errorId);
  char text[256];
  if (kind == kFatalShutdown) {
    std::snprintf(text, sizeof(text),
                  "There has been a critical error and the printer driver cannot continue.  "
                  "Save your work, and exit the current application.  (Error id = %u)",
                  id);
  } else {
    std::snprintf(text, sizeof(text), "Error id = %u  (No error string table, yet...)", id);
  }
  return text;
}

void ShowReport(const std::string& text, const RWCString& message, int32_t line,
                const RWCString& sourceFile) {
  std::string report = text + " [" + sourceFile.str() + ":" + std::to_string(line) + "]";
  if (!message.isNull()) report += " " + message.str();
  report += "\n";
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ReportFatalError(int32_t kind, int32_t errorId, RWCString message, int32_t line,
                      RWCString sourceFile) {
  ShowReport(ReportText(kind, errorId), message, line, sourceFile);
  if (kind == kFatalAbort) std::abort();
  if (kind != kFatalShutdown) return;
  // exchange returns the old flag: the first caller sees false and goes on, while a report raised
  // inside the hook or on another thread sees true.
  if (gShuttingDown.exchange(true)) std::abort();
  if (const GFatalShutdown shutdown = gShutdown.load()) shutdown();
  std::_Exit(kFatalExitStatus);
}

GFatalShutdown SetFatalErrorShutdown(GFatalShutdown shutdown) {
  return gShutdown.exchange(shutdown);
}
