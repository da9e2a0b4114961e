// GWatermarkSelectionAdapter: the small adapter behind the effects page's
// drop-down list of watermarks (and the quick sets' watermark check). It
// walks the names of the watermark list and writes the job's choice (382
// where it prints, 383 the name); the editing state of GWatermarkAdapter is
// not involved.
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "uiext/framework/GSettingAdapterBase.h"

class GSettingsDocument;

class GWatermarkSelectionAdapter : public GSettingAdapterBase {
 public:
  explicit GWatermarkSelectionAdapter(GSettingsDocument* document);

  // The change log holds 383 / 378.
  int32_t IsSelectionChanged();
  int32_t IsListChanged();

  // Back to the first entry of the list.
  void ResetIterator();
  // 1 with the next entry's name (384), 0 at the end. The position is kept,
  // not an iterator, so a list replaced between two calls is safe to walk.
  int32_t NextEntryName(RWWString& name);

  // The no-watermark text (string 11060): 382 = 2 and 383 empty. Any other
  // name, the empty one included: 382 = 0 when it was 2 (the first page only
  // stays) and 383 = the name.
  void SelectByName(const RWWString& name);
  // 1 when an entry carries the name; otherwise the name is emptied, selected
  // (SelectByName) and 0 is returned.
  int32_t IsNameInList(RWWString& name);
  // The job's 383 when an entry carries it: 1; else 0 with the selection
  // emptied as IsNameInList does.
  int32_t GetCheckedSelection(RWWString& name);

 private:
  uint32_t position_ = 0;
};
