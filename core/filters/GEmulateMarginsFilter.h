// GEmulateMarginsFilter: the page filter that makes each page respect the
// margins of the medium the device really prints on.
//
// For every page it looks the page's medium up in the device's media list
// (by paper ID, orientation and resolutions; a custom size by the list's
// custom entry, 17384, grown or shrunk to the page's size). In its scaling
// mode (711 = 1 in the document state) it shrinks and moves the page so
// that the page's printable area lands inside the device medium's, keeping
// opposite margins equal; in its replacement mode (713 = 1) it only puts the
// device's medium in place of the page's. Either way the page leaves with
// the device's medium. A page without a medium, or whose medium the list
// does not hold, goes on at scale 1.
//
// Geometry: the scale is a 4-byte float division (Q / iw or R / ih); the
// rest is 16-bit integer arithmetic truncating toward zero, products with
// the scale rounded half up.
//
// Persisted form after the peripheral part: version word 1. A restore starts
// in the scaling mode with the identity transform and default media.
#pragma once

#include <cstdint>

#include "device/GMedia.h"
#include "device/GTransformAttribute.h"
#include "filters/GPageFilter.h"

class GCommandRecorder;
class GMediaPool;

class GEmulateMarginsFilter : public GPageFilter {
  G_DECLARE_COLLECTABLE(GEmulateMarginsFilter)

 public:
  static constexpr RWClassID kClassId = ClassId::GEmulateMarginsFilter;
  static constexpr int32_t kScaleMode = 0;
  static constexpr int32_t kReplaceMode = 1;

  GEmulateMarginsFilter();
  // Add-on list 0, add-on kind 6, mode 2.
  GEmulateMarginsFilter(const RWCString& name, GState* state, GConfiguration* configuration,
                        const int32_t& attributeId);
  GEmulateMarginsFilter(const GEmulateMarginsFilter& other) = default;
  GEmulateMarginsFilter& operator=(const GEmulateMarginsFilter& other) = default;
  ~GEmulateMarginsFilter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPageFilter::restoreGuts;
  using GPageFilter::saveGuts;
  // True for 1108, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;

  GCommandBase* PlayCommand(GCommandBase* command) override;
  // (0, 0) for kind 3; with the job state's 711 = 1 the placement's scale
  // for the page state's medium (computed as at a page start); else (1, 1).
  GScalePair GetPageScale(GState* jobState, GState* pageState, int32_t pageNumber,
                          int32_t* kind) override;
  int GetPageHandlingFlags() override { return 42; }

  // Places a page of medium `page`: the device medium and, in the scaling
  // mode, the own transform. Nothing changes for the medium of the last call.
  void ComputeMargins(const GMedia& page);

  int32_t GetMode() const { return mode_; }
  const GTransformAttribute& GetTransform() const { return own_; }
  const GMedia& GetDeviceMedia() const { return deviceMedia_; }
  void SetEqualMargins(int32_t equal) { equalMargins_ = equal; }

 protected:
  // The device's media list (the driver's, attribute 189 of the device
  // configuration), or null.
  virtual GMediaPool* MediaList() const;

 private:
  int32_t mode_ = kScaleMode;
  GTransformAttribute own_;
  GMedia pageMedia_;
  GMedia deviceMedia_;
  int32_t equalMargins_ = 0;
  GCommandRecorder* driver_ = nullptr;
};
