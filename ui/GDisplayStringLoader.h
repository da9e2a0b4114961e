// GDisplayStringLoader: turns a GDisplayString (a string-resource ID, a
// literal default text and an optional module name) into the text shown to
// the user. zrui exports this class to its UI extension.
//
// The literal text stands unless a string resource replaces it: the module
// the display string names (loaded for the question), else the loader's own
// module. ID 0, a missing resource or a module that does not load leave the
// literal text.
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "win32/WinLoader.h"

class GDisplayString;

#define ZR_UI_EXPORT __attribute__((visibility("default")))

class ZR_UI_EXPORT GDisplayStringLoader {
 public:
  // `module` may be null; `displayString` is read, not owned, and must
  // outlive the loader's use of it (may be null: empty text).
  GDisplayStringLoader(HMODULE module, const GDisplayString* displayString);
  virtual ~GDisplayStringLoader();

  // Loads `moduleName` (a bare file name) for the question; LoadStringW's
  // count, 0 when the module does not load.
  int32_t LoadFromModuleFile(const char* moduleName, uint16_t id, RWWString* text);
  // LoadStringW's count (the text is replaced only when it is nonzero); 0 for
  // a null module.
  int32_t LoadFromModule(HMODULE module, uint16_t id, RWWString* text);
  // The text of the held display string.
  RWWString* GetText(RWWString* text);
  // Holds `other` from now on, then GetText.
  RWWString* GetTextOf(RWWString* text, const GDisplayString* other);

 private:
  HMODULE module_;
  const GDisplayString* displayString_;
};
