// The media type list of the paper page: the media type of the first pages
// (261) or of the other pages (262), as the page's tab (UI state
// 0x40000054) chooses. It offers the built-in types and up to five types
// the printer reports (701); while the trays have assignments (510), only
// the types some tray holds with the current paper. The stored value is a
// name: the English name of a built-in type, the printer's own name of a
// user-defined one; the list shows the resource module's texts.
//
// Choosing a type keeps an automatic colour mode (304, 7 to 10) in step
// with the transparencies among the media types.
//
// The colour settings sub-dialog has a note that says whether colour
// matching follows the media types or the user's own values
// (GTransparencyNoteControl).
#pragma once

#include <cstdint>
#include <vector>

#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GColorModeAdapter;

class GMediaTypeAdapter : public GSettingAdapterBase {
 public:
  // The user-defined types listed at most.
  static constexpr int kMaxUserTypes = 5;

  explicit GMediaTypeAdapter(GSettingsDocument* document);

  // The tray database has assignments.
  bool HasTrayAssignments();
  // Some tray holds the media type with the current paper (272 while 270
  // is on, else 260).
  bool IsAssignedToTray(int16_t code);
  // The printer's user-defined type names one by one.
  void RestartUserTypes();
  bool NextUserType(RWWString& name);
  // The text of the media type of the pages being edited: a built-in
  // type's display text, else the stored name itself.
  RWWString GetCurrentName();
  // Stores the type chosen in the list, with the code of its entry: the
  // first pages (and the other pages too while they follow the first)
  // or the other pages; then an automatic colour mode follows.
  void SetMediaType(const RWWString& text, int16_t code);
  // The page edited, 261, 262, 264 or 701 changed; or 260 while the trays
  // have assignments.
  int32_t IsChanged();

 private:
  bool EditsOtherPages();
  int16_t CodeOf(int32_t id);

  std::vector<RWWString> userTypes_;
  size_t nextUserType_ = 0;
};

// Item 0 is the drop-down list of media types; each entry's data is the
// type's code.
class GMediaTypeListControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GMediaTypeListControl(GMediaTypeAdapter* adapter, const GItemHelp* items);
  ~GMediaTypeListControl() override;

  // A selection change stores (1); other notifications of the list are not
  // handled (0); other messages as the base.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  // Refills the list and selects the current type by its text.
  void Show(int32_t force) override;
  // The selected entry; nothing is written while nothing is selected.
  void Store() override;
  void RefreshState() override;

 private:
  void FillList();

  GMediaTypeAdapter* adapter_;
  GComboBoxItem list_;
};

// Item 0 is a static text: whether colour matching follows the media types
// (string 11360) or the user's own values (11361).
class GTransparencyNoteControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GTransparencyNoteControl(GColorModeAdapter* adapter, const GItemHelp* items);
  ~GTransparencyNoteControl() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GColorModeAdapter* adapter_;
};
