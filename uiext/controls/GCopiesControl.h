// Numeric job settings bounded by a range the printer model publishes in its
// device configuration (minimum, maximum, step and value), and the control
// that edits the number of copies with an edit box, an up-down control and a
// label that says "copy" or "copies".
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"

// A job setting paired with a range attribute of the device configuration.
// A missing range reads as 0 to 32767, step 0, value 0.
class GRangedSettingAdapter : public GNamedSettingAdapter {
 public:
  GRangedSettingAdapter(GSettingsDocument* document, const int32_t& settingId,
                        const int32_t& rangeId);

  int16_t GetMaximum();
  int16_t GetMinimum();
  int16_t GetStep();
  int16_t GetRangeValue();

  int32_t GetRangeId() const { return rangeId_; }

 private:
  int32_t rangeId_;
};

// The number of copies (291) within the configuration's range 199.
class GCopiesAdapter : public GRangedSettingAdapter {
 public:
  explicit GCopiesAdapter(GSettingsDocument* document);
};

// Items: 0 the edit box, 1 the up-down control, 2 the singular label, 3 the
// plural label. A typed number is stored when the focus leaves the edit box,
// limited to the range; one too large for any integer counts as above the
// maximum. The range is read once, when the control is made.
class GCopiesControl : public GDialogControlBase {
 public:
  // Owns `adapter`.
  GCopiesControl(GRangedSettingAdapter* adapter, const GItemHelp* items);
  ~GCopiesControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  void Show(int32_t force) override;
  // The edit box's number limited to the range; text that is not a number
  // stores nothing. Either way a text not stored as typed is named in a
  // message that says how many copies are set.
  void Store() override;
  void RefreshState() override;
  // Stores the edit box first, then the stored value plus `amount`, limited
  // to the range.
  virtual void StepBy(int32_t amount);

 protected:
  // Shows message `textId`: %1 the typed text, %2 the minimum, %3 the
  // maximum, %4 the copies set.
  void Tell(uint16_t textId, const RWWString& typed);

  GRangedSettingAdapter* adapter_;
  int16_t maximum_;
  int16_t minimum_;
  int16_t step_;
};
