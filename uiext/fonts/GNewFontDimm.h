// The "New Font Dimm" dialog (7200) and its report dialog (7300).
//
// GNewFontDimmControl: the title of the new DIMM, the folder and the files
// picked with the Open dialog, and the install button (the dialog's OK),
// over a GFontDimmInstallAdapter. After an installation that added nothing,
// or left files out, the report dialog runs.
//
// GFontInstallReportControl: the report dialog's three lists (files that
// could not be read, fonts that could not be converted, fonts without a
// screen font), filled from the install adapter it is given.
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"

class GFontDimmInstallAdapter;
class GSettingAdapterBase;
class GSettingsDialog;

// Items: 0 the title edit (7204), 1 the folder text (7205), 2 the browse
// button (7201), 3 the install button (OK).
class GNewFontDimmControl : public GDialogControlBase {
 public:
  // The file dialog's buffer, in characters.
  static constexpr uint32_t kFileBufferSize = 1024;
  // The longest title taken from the edit, in characters.
  static constexpr int kMaxTitle = 512;

  // Owns `adapter` and `reportDialog` (which may be null: no report).
  GNewFontDimmControl(GFontDimmInstallAdapter* adapter, const GItemHelp* items,
                      GSettingsDialog* reportDialog);
  ~GNewFontDimmControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t) override {}
  void Store() override {}
  void RefreshState() override {}

  // Runs the Open dialog; picked files become the adapter's selected names
  // and set the folder and the pattern. A single .kqd or .pcm pick with the
  // first filter starts the installation at once. The Open dialog's result.
  virtual BOOL Browse();

  GFontDimmInstallAdapter* GetAdapter() const { return adapter_; }
  const RWWString& GetDirectory() const { return directory_; }
  const RWWString& GetPattern() const { return pattern_; }
  GSettingsDialog* GetReportDialog() const { return reportDialog_; }

 private:
  void Install();

  RWWString directory_;
  RWWString pattern_;
  GFontDimmInstallAdapter* adapter_;
  GSettingsDialog* reportDialog_;
};

// Items: the three lists (7303, 7306, 7309) and OK.
class GFontInstallReportControl : public GDialogControlBase {
 public:
  // Owns `adapter`, the plain adapter every control needs.
  GFontInstallReportControl(GSettingAdapterBase* adapter, const GItemHelp* items);
  ~GFontInstallReportControl() override;

  void OnAttach() override;
  void Show(int32_t) override {}
  void Store() override {}
  void RefreshState() override {}

  // The install adapter whose lists the dialog shows (not owned).
  virtual void SetAdapter(GFontDimmInstallAdapter* install);
  GFontDimmInstallAdapter* GetInstallAdapter() const { return install_; }

 private:
  GListBoxItem unreadable_;
  GListBoxItem notConvertible_;
  GListBoxItem noScreenFont_;
  GFontDimmInstallAdapter* install_ = nullptr;
  GSettingAdapterBase* adapter_;
};
