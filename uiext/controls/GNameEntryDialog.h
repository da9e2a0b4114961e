// GNameEntryDialog: a modal dialog (template 11511) that asks for a name,
// as when a quick set is saved. Its prompt is a string of the resource
// module; OK stays disabled until the name holds more than blanks.
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "winui/WinWindows.h"

class GNameEntryDialog {
 public:
  static constexpr uint16_t kTemplate = 11511;
  static constexpr uint16_t kPromptItem = 11513;
  static constexpr uint16_t kNameItem = 11514;

  GNameEntryDialog(HWND owner, uint16_t promptId);
  virtual ~GNameEntryDialog();
  GNameEntryDialog(const GNameEntryDialog&) = delete;
  GNameEntryDialog& operator=(const GNameEntryDialog&) = delete;

  // Runs the dialog over the owner: IDOK or IDCANCEL (the name as typed is
  // kept either way), or DialogBoxParamW's failure code.
  INT_PTR Run();
  const RWWString& GetName() const { return name_; }

  // The dialog's messages: the prompt and a disabled OK at the start, OK
  // following the name's text, OK and Cancel keeping the text and ending.
  virtual INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static INT_PTR DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND owner_;
  HWND window_ = nullptr;
  RWWString name_;
  uint16_t promptId_;
};
