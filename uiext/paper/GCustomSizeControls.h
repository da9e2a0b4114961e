// The controls of the custom paper size sub-dialog: the name box with its
// action button (store, rename or delete a custom size, and use it as the
// job's paper size), the unit button, and the width and height edits. Each
// works through a GCustomSizeAdapter of its own; they meet in the edit copy
// the adapters share.
#pragma once

#include <cstdint>

#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"

class GCustomSizeAdapter;

// Items: 0 the name box (a combo box with an edit), 1 the action button, 2
// the button with command 8 that uses the size on show and ends the
// sub-dialog, 3 the dialog's OK, which uses it too. The action follows the
// mode: store the edited size (11026), rename the selected size (11027,
// after typing over its name) or delete it (11028, a stored size is
// selected); the mode is also the string shown on the action button.
class GCustomSizeListControl : public GDialogControlBase {
 public:
  static constexpr uint16_t kStoreMode = 11026;
  static constexpr uint16_t kRenameMode = 11027;
  static constexpr uint16_t kSelectedMode = 11028;

  // Owns `adapter`.
  GCustomSizeListControl(GCustomSizeAdapter* adapter, const GItemHelp* items);
  ~GCustomSizeListControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

  // The mode and the button it makes the default (1 for store and rename, 2
  // for a selected size); SetMode also puts the mode's text on item 1.
  virtual void SetMode(uint16_t mode);
  // The untitled name (11029) becomes the edited name and the box's text.
  virtual void ShowUntitled();
  virtual void FillNames();
  // Asks before it replaces a stored size of the same name; a size the
  // driver object refuses shows 11010.
  virtual void StoreSize();
  virtual void Delete();
  virtual void Rename();
  virtual void SetDefaultButton(uint16_t mode);

  uint16_t GetMode() const { return mode_; }

 protected:
  // The box's edit text (the untitled name first when it is empty).
  RWWString NameText();
  // Makes the size on show the job's paper size: the selected stored size,
  // or a typed size, stored first under the name in the box (as the action
  // button stores it) unless a stored size of that name is the same. A
  // typed size that is the job's paper already changes nothing, and one
  // that is not stored (refused, or its name kept) is not used.
  void UseSize();
  // Whether the edit copy's lengths differ from those of the job's paper.
  bool DiffersFromPaper();

  uint16_t mode_ = kStoreMode;
  GCustomSizeAdapter* adapter_;
  RWCString renamedFrom_;
  GComboBoxItem names_;
};

// Item 0: a push button that switches the unit between inches and
// millimetres; its text is the unit it switches to (11002 inches, 11003
// millimetres).
class GUnitToggleButton : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GUnitToggleButton(GCustomSizeAdapter* adapter, const GItemHelp* items);
  ~GUnitToggleButton() override;

  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 protected:
  GCustomSizeAdapter* adapter_;
};

// The messages of a length edit (string IDs): a text that is not a number,
// a length outside the limits, a length lowered to the maximum.
struct GLengthMessages {
  uint16_t notANumber;
  uint16_t outside;
  uint16_t lowered;
};

// Items: 0 the edit, 1 its up-down control, 2 the inch label, 3 the
// millimetre label. The edit shows the edit copy's length in inches with two
// decimals or in whole millimetres, and stores a typed length when the
// focus leaves it. The up-down steps by a tenth of an inch (landing on one)
// or a millimetre within the limits. A typed text that is not stored as it
// was typed (not a number, outside the limits, lowered to the maximum) is
// named in a message saying what the length is now.
class GCustomLengthEdit : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GCustomLengthEdit(GCustomSizeAdapter* adapter, const GItemHelp* items);
  ~GCustomLengthEdit() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 protected:
  virtual uint32_t GetLength() = 0;
  virtual void SetLength(uint32_t length) = 0;
  virtual uint32_t GetMinimum() = 0;
  virtual uint32_t GetMaximum() = 0;
  // Whether a typed length above the maximum is stored as the maximum
  // (else it is refused).
  virtual bool ClampsAboveMaximum() const = 0;
  virtual GLengthMessages Messages() const = 0;

  // A length as the edit shows it, in the working unit.
  RWWString LengthText(uint32_t length);
  // Shows message `textId`: %1 the typed text, %2 the minimum, %3 the
  // maximum, %4 the stored length, each with its unit.
  void Tell(uint16_t textId, const RWWString& typed);
  void Display();
  // Reads the edit; stores a length within the limits.
  void Parse();
  void Step(int32_t direction);

  GCustomSizeAdapter* adapter_;
};

// A typed width outside the limits is refused.
class GCustomWidthEdit : public GCustomLengthEdit {
 public:
  using GCustomLengthEdit::GCustomLengthEdit;

 protected:
  uint32_t GetLength() override;
  void SetLength(uint32_t length) override;
  uint32_t GetMinimum() override;
  uint32_t GetMaximum() override;
  bool ClampsAboveMaximum() const override { return false; }
  GLengthMessages Messages() const override;
};

// A typed height above the maximum is stored as the maximum; below the
// minimum it is refused.
class GCustomHeightEdit : public GCustomLengthEdit {
 public:
  using GCustomLengthEdit::GCustomLengthEdit;

 protected:
  uint32_t GetLength() override;
  void SetLength(uint32_t length) override;
  uint32_t GetMinimum() override;
  uint32_t GetMaximum() override;
  bool ClampsAboveMaximum() const override { return true; }
  GLengthMessages Messages() const override;
};
