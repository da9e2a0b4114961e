// The adapters of the finishing page's layout: pages per sheet (with their
// borders and order), booklets (the binding edge and the sheet a booklet is
// printed on) and the frame round the finishing options, whose height
// follows the installed output hardware.
//
// How many page orders and booklets are offered depends on a feature number
// kept as text in the resource module (string kFeatureStringId): above 2 the
// page orders 2 and 3 and more booklets (right-bound ones, and those on
// Legal) are offered.
#pragma once

#include <cstdint>
#include <vector>

#include "uiext/controls/GGenericControls.h"
#include "uiext/framework/GSettingAdapterBase.h"
#include "uiext/framework/GSettingsAccess.h"

// The feature number: string 11051 read as a decimal number, 0 when it is
// missing or not a number.
int32_t LayoutFeatureNumber();

// Pages per sheet (266), borders (267) and page order (268), all in the
// N-up composite 329; without that composite the whole job settings are
// searched.
class GPagesPerSheetAdapter : public GNamedSettingAdapter {
 public:
  static constexpr uint16_t kFeatureStringId = 11051;

  explicit GPagesPerSheetAdapter(GSettingsDocument* document);

  int16_t GetLockState() override;
  int32_t SetValue(int16_t value) override;
  // 266, 267 or 268 changed.
  int32_t IsChanged() override;
  // 0 when absent.
  int16_t GetValue() override;

  // The page orders offered: 0 and 1, and 2 and 3 when the feature number
  // is above 2. Always 1.
  int32_t GetPageOrderChoices(std::vector<int16_t>& choices);
  // 11047 to 11050 for the orders 0 to 3, else -1.
  static int16_t GetPageOrderStringId(int16_t choice);
  int32_t GetBorders();
  int32_t SetBorders(int16_t value);
  // 0 when absent.
  int16_t GetOrder();
  int32_t SetOrder(int16_t value);

 private:
  GSettingsAccess NupSettings();
};

// The booklet choice over booklet mode (279, 1 left binding, 2 right
// binding) and the booklet's sheet (280). Choice 0 is off.
class GBookletAdapter : public GValueListAdapter {
 public:
  explicit GBookletAdapter(GSettingsDocument* document);

  int16_t GetLockState() override;
  // Choice 0 turns booklets off (a booklet that was on leaves the binding
  // on the long edge, 253 := 2); choices 1 to 10 write 279 and 280 and bind
  // on the short edge (253 := 1); any other choice writes 279 := 0 only.
  int32_t SetValue(int16_t choice) override;
  // 279 or 280 changed.
  int32_t IsChanged() override;
  // The choice the settings hold: 0 when booklets are off, or when the sheet
  // 280 is none of the booklet sheets (booklet mode may still be on).
  int16_t GetValue() override;

  // The booklets offered for the document's paper (260), in the order
  // listed; always starts with 0. Always 1.
  int32_t GetBookletChoices(std::vector<int16_t>& choices);
  // 11032 to 11040, 13524, 13525 for the choices 0 to 10, else -1.
  static int16_t GetBookletStringId(int16_t choice);
  // Booklet mode as stored (279), whatever the sheet.
  int16_t GetBookletMode();

  void GetValueList(std::vector<int16_t>& values) override { GetBookletChoices(values); }
  int16_t GetStringId(int16_t value) override { return GetBookletStringId(value); }

 private:
  // The printer has papers 21 and 22 (portrait, 600 dpi).
  bool HasLargeSheets();
};

// How far down the finishing page's layout frame starts, in dialog units.
class GFinishingFrameAdapter : public GSettingAdapterBase {
 public:
  explicit GFinishingFrameAdapter(GSettingsDocument* document);

  // With any of 311, 308, 613 on: 46 when the duplex unit (308) is 1 or the
  // configuration has 245, else 103. With none: 46 when the configuration
  // has 245, else 115.
  int16_t GetFrameExtent();
};
