// GFitToSizeFilter: the page filter that prints a job laid out for one paper
// on another.
//
// At document start, with 270 = 1 and the target paper (273, the medium the
// recorder made for the chosen paper) in the document state, the job's
// medium becomes the target. Each page whose medium is not the target gets
// the target laid out in its own orientation, and is moved onto it (centred)
// or, with the proportional setting (271), also scaled to fit the target's
// printable area. The page transform and every command's transform are
// composed with the filter's as the outer one.
//
// Geometry: the scale is a 4-byte float division of the printable sizes;
// every other step is integer arithmetic truncating toward zero, with the
// products of a length and the scale rounded half up.
//
// Persisted form after the peripheral part: version word 1, the target
// medium (a GMedia in the pointer form). A restore starts with the identity
// transform and the default page medium.
#pragma once

#include <cstdint>

#include "device/GMedia.h"
#include "device/GTransformAttribute.h"
#include "filters/GPageFilter.h"

class GFitToSizeFilter : public GPageFilter {
  G_DECLARE_COLLECTABLE(GFitToSizeFilter)

 public:
  static constexpr RWClassID kClassId = ClassId::GFitToSizeFilter;

  GFitToSizeFilter();
  // Add-on list 0, add-on kind 6, mode 2.
  GFitToSizeFilter(const RWCString& name, GState* state, GConfiguration* configuration,
                   const int32_t& attributeId);
  GFitToSizeFilter(const GFitToSizeFilter& other) = default;
  GFitToSizeFilter& operator=(const GFitToSizeFilter& other) = default;
  ~GFitToSizeFilter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPageFilter::restoreGuts;
  using GPageFilter::saveGuts;
  // True for 1103, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;

  GCommandBase* PlayCommand(GCommandBase* command) override;
  // (0, 0) for kind 3; the fit's scale for a page whose medium is not the
  // job state's target; else (1, 1).
  GScalePair GetPageScale(GState* jobState, GState* pageState, int32_t pageNumber,
                          int32_t* kind) override;
  // 10 with the proportional setting on, else 0.
  int GetPageHandlingFlags() override;

  // The transform that puts a page of medium `page` onto the medium
  // `target`: moved only, or (proportional) scaled to the printable area.
  static GTransformAttribute Fit(const GMedia& page, const GMedia& target, int32_t proportional);
  // The target laid out for a page of medium `page` in `orientation`.
  static GMedia LayOut(const GMedia& target, const GMedia& page, int32_t orientation);

  const GMedia& GetTargetMedia() const { return target_; }
  int32_t GetProportional() const { return proportional_; }

 private:
  GTransformAttribute own_;
  GMedia page_;
  GMedia target_;
  int32_t proportional_ = 0;
};
