// The about dialog and the two controls that open it: the logo button every
// page of both sheets ends with, and the plain push button of the copies
// and orientation page. The dialog shows the product's name and version line
// and an extra line from the resource module, three descriptive texts of the
// job settings, and the printer's installed options from the device
// configuration. It changes no setting.
#pragma once

#include <cstdint>
#include <list>

#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"

// The dialog's template and items.
inline constexpr uint16_t kAboutDialog = 11520;
inline constexpr uint16_t kAboutTitleItem = 11521;
inline constexpr uint16_t kAboutOptionsItem = 11522;
inline constexpr uint16_t kAboutJobTextItem = 11523;
inline constexpr uint16_t kAboutJobNoteItem = 11524;
inline constexpr uint16_t kAboutLogoItem = 11525;
inline constexpr uint16_t kAboutExtraItem = 11526;

class GAboutAdapter : public GSettingAdapterBase {
 public:
  explicit GAboutAdapter(GSettingsDocument* document);
  ~GAboutAdapter() override;

  // kLockShown: the about controls are never greyed or hidden.
  int16_t GetLockState() override;

  // The installed-option lines waiting for the next dialog; the dialog
  // takes them out one by one as it lists them.
  std::list<RWWString>& GetLines() { return lines_; }

 private:
  std::list<RWWString> lines_;
};

// Appends to `lines`, in order, the text of each display string the device
// configuration lists as a built-in option (composite 450; none when the
// configuration has no such composite), then the duplex unit when the job's
// installable option 308 says it is installed, the input accessory (315) and
// the output accessory (316) the device page installed, each as its list
// names it; no line for an option that is not installed.
void FillInstalledOptions(std::list<RWWString>& lines, GSettingsDocument* document);

// Fills the adapter's lines, then runs the about dialog modally over
// `parent` with the adapter as its creation parameter. `templateId` is
// ignored: the dialog is always kAboutDialog. The dialog's result.
INT_PTR ShowAboutDialog(GAboutAdapter* adapter, HWND parent, uint16_t templateId);

// The dialog procedure; lParam of WM_INITDIALOG is the GAboutAdapter (may be
// null: the options list is then disabled).
INT_PTR AboutDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The title line: `first` + `second` + " " + the build part + `last`. A
// build text starting with '-' gives an empty build part; any other becomes
// "- Bld. " and the text, with every '_' shown as a blank.
RWWString ComposeAboutTitle(const RWWString& first, const RWWString& second, const RWWString& last,
                            const RWWString& build);

// The logo at the bottom of every page: an owner-drawn button that draws
// the logo through its mask and opens the about dialog when clicked. It shows
// and stores nothing and never changes its lock state.
class GAboutLogoButton : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GAboutLogoButton(GAboutAdapter* adapter, const GItemHelp* items);
  ~GAboutLogoButton() override;

  // Always 0: nothing the button does changes a setting.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GAboutAdapter* adapter_;
};

// The "About..." push button of the copies and orientation page.
class GAboutButton : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GAboutButton(GAboutAdapter* adapter, const GItemHelp* items);
  ~GAboutButton() override;

  // Always 0.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

 private:
  GAboutAdapter* adapter_;
};
