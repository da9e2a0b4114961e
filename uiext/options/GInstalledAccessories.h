// The installable accessories of the device sheet's settings page: which
// output accessory (with its mode) and which input accessory are mounted,
// for printers that cannot report them. The lists come from the optional
// paper-handling devices of the configuration (90); the choice is stored as
// the accessory's model name (316 output, 315 input) and the document then
// applies the installed options again.
#pragma once

#include <cstdint>
#include <vector>

#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GPaperHandlingDevice;

// The input accessory that takes the place of the output accessory and
// switches the disk options on.
inline constexpr const char* kDeepInputDrawer = "Deep Input Drawer";

// The additional input drawer (Tray 3): the input accessory that the device
// page's drawer box (320) stands for.
inline constexpr const char* kAdditionalInputDrawer = "AX211";

// The text a list shows for a model without a display text of its own:
// the table's string, else the model name.
RWWString AccessoryModelText(const RWCString& model);

class GOutputAccessoryAdapter : public GSettingAdapterBase {
 public:
  explicit GOutputAccessoryAdapter(GSettingsDocument* document);

  RWCString GetModel();
  // 0 when absent.
  int16_t GetMode();
  // 2 when the configuration came from the printer: the mode is not chosen.
  int16_t IsOutputModeFixed();
  // The configuration's paper-handling device of that name, or null.
  GPaperHandlingDevice* FindDevice(const RWCString& model);
  // Of the device of the current model (316).
  int32_t HasMode(int16_t mode);
  int32_t GetModeCount();
  // The member IDs of the current device; the single ID 0 without a device
  // or members.
  void ListModes(std::vector<uint16_t>& modes);
  // No accessory (string 11150, model "") first, then each optional
  // output-side device.
  void ListAccessories(std::vector<RWWString>& texts, std::vector<RWCString>& models);
  // A new model takes its device's selected mode, resets the output bin
  // (248 := 1) and the finishing option (278 := 0) and empties the mailbox
  // names (314); the installed options are applied again in any case.
  void SetAccessory(const RWCString& model);
  // Nothing unless the current device has that mode; another mode resets the
  // output bin.
  void SetMode(int16_t mode);
  int32_t IsChanged();
  int32_t IsDeepDrawerInstalled();

 private:
  void EmptyMailboxNames();
};

class GInputAccessoryAdapter : public GSettingAdapterBase {
 public:
  explicit GInputAccessoryAdapter(GSettingsDocument* document);

  RWCString GetModel();
  // No accessory first, then each optional input-side device except the
  // models AX212 and AX214.
  void ListAccessories(std::vector<RWWString>& texts, std::vector<RWCString>& models);
  // Whether the list offers `model`.
  int32_t Offers(const RWCString& model);
  // A new model resets both paper sources to any tray (19) and turns the
  // separate settings of the other pages off. The drawer box (320, with its
  // tray state 274) is the same choice as the additional input drawer: it is
  // ticked when that drawer is chosen and cleared when another accessory
  // (other than the deep input drawer, whose own options set it) is.
  void SetAccessory(const RWCString& model);
  int32_t IsDeepDrawerInstalled();
  void InstallDeepDrawer();
  void RemoveDeepDrawer();
  int32_t IsChanged();
};

// Items: 0 the accessory list, 1 the mode list's label, 2 the mode list.
class GOutputAccessoryControl : public GDialogControlBase {
 public:
  GOutputAccessoryControl(GOutputAccessoryAdapter* adapter, const GItemHelp* items);
  ~GOutputAccessoryControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  // Greyed while the deep input drawer is installed; the mode list also
  // while the accessory has fewer than two modes.
  void RefreshState() override;

 private:
  void FillModes();

  GOutputAccessoryAdapter* adapter_;
  GComboBoxItem accessories_;
  GComboBoxItem modes_;
  // The model of each accessory entry (its item data is the index here).
  std::vector<RWCString> models_;
};

// Items: 0 the accessory list, 1 its label.
class GInputAccessoryControl : public GDialogControlBase {
 public:
  GInputAccessoryControl(GInputAccessoryAdapter* adapter, const GItemHelp* items);
  ~GInputAccessoryControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // Choosing the deep input drawer installs it; choosing another accessory
  // in its place removes it.
  void Store() override;
  void RefreshState() override;

 private:
  GInputAccessoryAdapter* adapter_;
  GComboBoxItem accessories_;
  std::vector<RWCString> models_;
};
