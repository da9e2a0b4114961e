// The dispatch table of the command classes: one row per concrete command
// class with the device operation its Play calls, as RecordingPeripheral
// names it. The dispatch tests play every row on a RecordingPeripheral and
// check that every registered command class has a row, so a new command class
// adds its row here (CommandPlayCases.cpp).
#pragma once

#include <functional>
#include <vector>

#include "graphics/GCommandBase.h"

struct CommandPlayCase {
  const char* name;
  RWClassID classId;
  // A new command of the class, the caller owns it.
  std::function<GCommandBase*()> make;
  // The device operation Play calls ("PlayPageStart"), or nullptr for the
  // classes whose Play calls none and answers 0 (composites, the null and the
  // no-op command).
  const char* operation;
};

const std::vector<CommandPlayCase>& CommandPlayCases();

// Adds rows from another source file (one per subsystem):
//   static CommandPlayCaseRegistration registration({{"GFoo", ...}, ...});
struct CommandPlayCaseRegistration {
  explicit CommandPlayCaseRegistration(std::vector<CommandPlayCase> cases);
};
