// The PostScript page: how fonts are sent (570, which also sets 293, the
// value the print-quality presets carry) and matched (571), the page
// handling (574) with mirrored and negative output (575, 576), and in the
// options sub-dialog five switches (577 to 581). The entries' texts are the
// resource strings 13501 to 13509.
//
// The page's controls never apply a lock state: they stay enabled whatever
// the rules write, except the third switch of the sub-dialog.
#pragma once

#include <cstdint>

#include "device/GAttributeIds.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GDialogItems.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GPostScriptOutputAdapter : public GSettingAdapterBase {
 public:
  explicit GPostScriptOutputAdapter(GSettingsDocument* document);

  int16_t GetFontFormat();
  // Also writes 293: 1 for the value 1, else 0.
  int32_t SetFontFormat(int16_t value);
  int16_t GetFontMatching();
  int32_t SetFontMatching(int16_t value);
  // Where the printer's fonts come from, as font matching reads them (the
  // device configuration's font lists, 414): a non-empty list 424, and a
  // non-empty list of another source. Matching 2 takes only list 424, so it
  // prints as 1 (no printer font) without the first and as 0 (every list)
  // without the second.
  struct ResidentFonts {
    bool list424 = false;
    bool otherLists = false;
  };
  ResidentFonts GetResidentFonts();
  int16_t GetThirdFontOption();
  int32_t SetThirdFontOption(int16_t value);
  // 570, 571 or 572 changed.
  int32_t IsChanged();
};

class GPostScriptPageAdapter : public GSettingAdapterBase {
 public:
  explicit GPostScriptPageAdapter(GSettingsDocument* document);

  int16_t GetPageHandling();
  int32_t SetPageHandling(int16_t value);
  int16_t GetMirror();
  int32_t SetMirror(int16_t value);
  int16_t GetNegative();
  int32_t SetNegative(int16_t value);
  // 574, 575 or 576 changed.
  int32_t IsChanged();
};

class GPostScriptOptionsAdapter : public GSettingAdapterBase {
 public:
  static constexpr int32_t kOptionCount = 5;
  // The switches in the order of their check boxes.
  static constexpr int32_t kOptionIds[kOptionCount] = {
      AttributeId::kPostScriptEndOfJobFirst, AttributeId::kPostScriptEndOfJob,
      AttributeId::kJobHeader, AttributeId::kPostScriptAscii85,
      AttributeId::kPostScriptErrorHandler};

  explicit GPostScriptOptionsAdapter(GSettingsDocument* document);

  // The UI value UiStateId::kExclusiveOptionLock, 0 when absent.
  int16_t GetLockState() override;
  // Option `index` 0..4 is setting kOptionIds[index].
  int16_t GetOption(int32_t index);
  int32_t SetOption(int32_t index, int16_t value);
  // Any of 577 to 581 changed.
  int32_t IsChanged();
};

// Items: 0 a label, 1 the font format list (570), 2 a label, 3 the font
// matching list (571).
class GPostScriptOutputControl : public GDialogControlBase {
 public:
  // The font formats' texts: 570 = 0 sends the TrueType font itself (Type
  // 42), 1 its glyphs as bitmaps (Type 3), 2 outlines converted to Type 1.
  static constexpr uint16_t kNativeFontsText = 13501;
  static constexpr uint16_t kBitmapFontsText = 13502;
  static constexpr uint16_t kOutlineFontsText = 13503;

  GPostScriptOutputControl(GPostScriptOutputAdapter* adapter, const GItemHelp* items);
  ~GPostScriptOutputControl() override;

  // Every command of a list stores it (a focus change too): 1.
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Without a text for the Type 1 outlines (13503) the bitmap format is
  // chosen at once.
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;
  // Field 1 the font format, 3 the font matching.
  virtual void StoreField(int32_t field);
  virtual void FillFirstList();
  // The font matching entries: 13504 (0), 13506 (2) and 13505 (1). The entry
  // of 2 is left out where it prints as another (see ResidentFonts); a
  // stored 2 then shows that entry, and stays 2 until another is chosen.
  virtual void FillSecondList();

 private:
  // The entry that shows matching `value` in the list as filled.
  int16_t ShownMatching(int16_t value) const;

  GPostScriptOutputAdapter* adapter_;
  GComboBoxItem formats_;
  GComboBoxItem matching_;
  GPostScriptOutputAdapter::ResidentFonts residentFonts_;
};

// Items: 0 a label, 1 the page handling list (574), 2 and 3 the mirror and
// negative check boxes (575, 576).
class GPostScriptPageControl : public GDialogControlBase {
 public:
  GPostScriptPageControl(GPostScriptPageAdapter* adapter, const GItemHelp* items);
  ~GPostScriptPageControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;
  virtual void StoreField(int32_t field);
  virtual void FillList();

 private:
  GPostScriptPageAdapter* adapter_;
  GComboBoxItem handling_;
};

// Items 0 to 4: the check boxes of 577 to 581.
class GPostScriptOptionsControl : public GDialogControlBase {
 public:
  GPostScriptOptionsControl(GPostScriptOptionsAdapter* adapter, const GItemHelp* items);
  ~GPostScriptOptionsControl() override;

  void Show(int32_t force) override;
  void Store() override;
  // Greys the third check box while the lock state is 1; nothing else.
  void RefreshState() override;

 private:
  GPostScriptOptionsAdapter* adapter_;
};
