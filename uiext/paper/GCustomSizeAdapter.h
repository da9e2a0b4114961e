// The adapters of the paper size area of the document sheet.
//
// GCustomSizeAdapter edits the paper size (260) together with the user's
// custom sizes (the list 276, filed by the driver object as forms): it keeps
// an edit copy of the custom size being worked on (the UI value 0x40000019),
// the smallest and largest custom size the printer takes (the media of paper
// IDs 17385 and 17384), and the measuring unit, and stores, renames and
// deletes custom sizes through the driver object.
//
// GPaperSizeAdapter also edits 260 and writes the text that shows the chosen
// paper's dimensions in inches or millimetres.
//
// Lengths of the edit copy and the limits are in the unit the adapter works
// in: hundredths of an inch (GCustomMediaSize::kUnitHundredthInch) for
// inches, micrometres (kUnitMicrometre) for millimetres. The unit comes from
// setting 285 (1 inches, 2 millimetres) or, when that is 0 or missing, from
// WIN.INI's [intl] iMeasure (1 inches, anything else millimetres).
//
// Numbers are printed and read in the C locale; WIN.INI's [intl] sDecimal is
// put in (and taken out) around that.
#pragma once

#include <cstdint>

#include "device/GCustomMediaSize.h"
#include "device/GDriverContextBase.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GObjectBase;

// WIN.INI [intl]: true when iMeasure is 1 (also when it is missing).
bool LocaleMeasuresInInches();
// WIN.INI [intl] sDecimal: its first character, "." when missing or empty.
RWCString LocaleDecimalSeparator();

class GCustomSizeAdapter : public GNamedSettingAdapter {
 public:
  // The measuring unit setting: 1 inches, 2 millimetres, 0 from the locale.
  static constexpr int32_t kMeasureId = 285;

  explicit GCustomSizeAdapter(GSettingsDocument* document);
  ~GCustomSizeAdapter() override;

  // 1 while the sheet edits the other pages, else 0.
  int16_t GetLockState() override;
  // 260, the list 276, the first-page flag 264 or the edit copy changed.
  int32_t IsChanged() override;

  // Sets `size` to the paper's dimensions (portrait, at the job's
  // resolution) in hundredths of an inch, rounded half up, then converts it
  // back to the unit it had. A paper without a medium leaves it unchanged.
  void FillFromPaper(GCustomMediaSize& size, int16_t paperId);

  // Walks the stored custom sizes from the first.
  void RefreshList();
  bool NextCustomSize(RWCString& name, int16_t& index);
  // The stored size of that name (letter case ignored) or index; null when
  // there is none. The list keeps it.
  GCustomMediaSize* FindByName(const RWCString& name);
  GCustomMediaSize* FindByIndex(int16_t index);

  // The working unit (kUnitHundredthInch or kUnitMicrometre), applied with
  // SetUnit before it is returned.
  int32_t GetUnit();
  // Converts the edit copy and the limits to `unit` and writes 285 (2 for
  // millimetres, 1 for inches). The stored sizes keep their own unit: every
  // reader of them converts.
  void SetUnit(int32_t unit);

  // A new edit copy for the paper: a standard paper's dimensions under no
  // name, a copy of the stored custom size with that index, or (a custom ID
  // no size has) the dimensions of paper 1. No edit copy for a custom ID when
  // the job has no list of custom sizes.
  void SelectForEdit(int16_t paperId);
  // The edit copy; 0 or empty without one.
  uint32_t GetWidth();
  uint32_t GetHeight();
  RWCString GetName();
  int16_t GetIndex();
  // Each change of the edit copy is logged with the document.
  void SetWidth(uint32_t width);
  void SetHeight(uint32_t height);
  void SetName(const RWCString& name);
  void SetIndex(int16_t index);
  uint32_t GetMinWidth() const;
  uint32_t GetMinHeight() const;
  uint32_t GetMaxWidth() const;
  uint32_t GetMaxHeight() const;

  // Stores the edit copy as a custom size (the shorter side as its width)
  // through the driver object; on success the edit copy becomes what was
  // stored (with its index). The driver object's answer: 1 stored; anything
  // else changes nothing.
  int32_t AddCustomSize();
  // Deletes the stored size named like the edit copy. A paper size (260) or
  // output paper size (272) that named it becomes the default paper size; a
  // paper size naming another custom size follows that size to its new
  // index.
  void DeleteCustomSize();
  // A stored size has the edit copy's name (or `name`) and its size.
  int32_t IsUnchanged();
  int32_t IsUnchanged(const RWCString& name);
  int32_t IsListChanged();
  // The page-wide lock is off.
  int32_t IsCustomSizeAllowed();

  // Paper IDs of custom sizes.
  static bool IsCustomPaper(int16_t paperId);

 private:
  GObjectBase* CustomSizeList();
  GCustomMediaSize* EditCopy();
  // Takes the edit copy out of the UI state, logs it as it was, lets
  // `change` modify it and puts it back.
  template <typename Change>
  void ChangeEditCopy(Change change);
  // Replaces the edit copy by `size` (logged); null removes it.
  void ReplaceEditCopy(GCustomMediaSize* size);

  size_t next_ = 0;
  GCustomMediaSize minSize_;
  GCustomMediaSize maxSize_;
};

class GPaperSizeAdapter : public GNamedSettingAdapter {
 public:
  explicit GPaperSizeAdapter(GSettingsDocument* document);
  ~GPaperSizeAdapter() override;

  // 1 while the sheet edits the other pages, else 0.
  int16_t GetLockState() override;
  // Another paper turns booklet printing (279) off first: the booklets
  // offered depend on the document's paper.
  int32_t SetValue(int16_t value) override;
  // 260, the orientation 265, the unit 285 or the first-page flag 264.
  int32_t IsChanged() override;

  // Writes the other unit into 285 (a 285 of 0 counts as the locale's).
  void ToggleUnit();
  // "first<sep>second<unit>": the paper's lengths, the longer first in
  // portrait and the shorter first in landscape. With `effective` the paper
  // is the one the job prints on (the output paper 272 when fitting to it,
  // else the booklet's sheet 280 turned in booklet printing, two pages to a
  // side), with the numbers swapped for a
  // layout of 2 or 6 pages per sheet. Empty when the paper has no medium.
  void FormatPaperSizeText(RWWString& text, int32_t effective);
  // The papers the form list offers (honouring tray assignments).
  int32_t EnumeratePaperSizes(GDriverContextBase::GFormCallback callback, void* context);
};
