// GScalePageFilter: the page filter that scales every page of a job by a
// percentage (269 in the document state; 100 or none leaves the job alone).
//
// Each page start is followed by the page's transform for the back end, its
// own transform composed into the page state's (or added when the page has
// none); every other command's transform is composed the same way, with the
// command's transform as the outer one.
//
// Persisted form after the peripheral part: version word 1. A restore starts
// with the identity transform and scale 1.0.
#pragma once

#include <cstdint>

#include "device/GTransformAttribute.h"
#include "filters/GPageFilter.h"

class GScalePageFilter : public GPageFilter {
  G_DECLARE_COLLECTABLE(GScalePageFilter)

 public:
  static constexpr RWClassID kClassId = ClassId::GScalePageFilter;

  GScalePageFilter();
  // Add-on list 0, add-on kind 6, mode 2.
  GScalePageFilter(const RWCString& name, GState* state, GConfiguration* configuration,
                   const int32_t& attributeId);
  GScalePageFilter(const GScalePageFilter& other) = default;
  GScalePageFilter& operator=(const GScalePageFilter& other) = default;
  ~GScalePageFilter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPageFilter::restoreGuts;
  using GPageFilter::saveGuts;
  // True for 1104, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;

  GCommandBase* PlayCommand(GCommandBase* command) override;
  void Reset() override;
  // (0, 0) for kind 3; otherwise the job state's percentage as a factor on
  // both axes, (1, 1) without one.
  GScalePair GetPageScale(GState* jobState, GState* pageState, int32_t pageNumber,
                          int32_t* kind) override;
  // 10 while it scales, else 0.
  int GetPageHandlingFlags() override;

  float GetScale() const { return scale_; }
  int32_t IsActive() const { return active_; }

 private:
  GTransformAttribute own_;
  float scale_ = 1.0F;
  int32_t active_ = 0;
};
