// GPageFilter: the common base of the page filters, the peripherals of a
// printer model that stand ahead of the printer and see every command of a
// job on its way there (colour matching, watermark, the filters that place
// pages and those that spool the whole job).
//
// What every page filter answers alike is declared here once: a filter keeps
// no copy of the commands' states (MergeState and ApplyStateFor do nothing),
// it takes part in page handling (QueryPageHandling 1), and unless it says
// otherwise pages keep their size (GetPageScale (1.0, 1.0)) and it asks for
// no page-handling flags (0).
//
// Abstract, without a class ID, factory registration or persisted level of
// its own: kind test, store size and stored form are those of
// GPeripheralBase, so each filter's persisted form is unchanged by it.
#pragma once

#include <cstdint>

#include "device/GPeripheralBase.h"

class GPageFilter : public GPeripheralBase {
 public:
  ~GPageFilter() override = default;

  void MergeState(GAttributeBase*) override {}
  void ApplyStateFor(const int32_t&) override {}
  int QueryPageHandling() override { return 1; }
  GScalePair GetPageScale(GState*, GState*, int32_t, int32_t*) override {
    return GScalePair(1.0F, 1.0F);
  }
  int GetPageHandlingFlags() override { return 0; }

 protected:
  GPageFilter() = default;
  explicit GPageFilter(const int32_t& attributeId) : GPeripheralBase(attributeId) {}
  // Add-on list 0, add-on kind 6 and mode 2: a filter takes no add-ons.
  GPageFilter(const RWCString& name, GState* state, GConfiguration* configuration,
              const int32_t& attributeId)
      : GPeripheralBase(name, state, configuration, attributeId, 0, kDefaultAddOnKind, kNoAddOns) {}
  GPageFilter(const GPageFilter& other) = default;
  GPageFilter& operator=(const GPageFilter& other) = default;
};
