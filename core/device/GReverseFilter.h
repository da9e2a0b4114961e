// GReverseFilter: prints a job last page first. It spools every page
// (GSpoolingFilter) and at the document end releases them from the last to
// the first behind the document start.
//
// Enabled at document start when the document's state holds attribute
// kReverseOrder with the value 1; any other value, or none, leaves the job
// alone.
//
// Persisted form after the peripheral level: version word 1 (read and
// ignored). A restored or copied filter starts without a job.
#pragma once

#include <cstdint>

#include "device/GSpoolingFilter.h"

class GReverseFilter : public GSpoolingFilter {
  G_DECLARE_COLLECTABLE(GReverseFilter)

 public:
  // The page filters are the 1100 family.
  static constexpr RWClassID kClassId = 1109;
  // Document state: 1 prints the job in reverse order.
  static constexpr int32_t kReverseOrder = 710;
  static constexpr int kPageHandlingFlags = 4;

  GReverseFilter() : GReverseFilter(0) {}
  explicit GReverseFilter(const int32_t& attributeId);
  GReverseFilter(const GReverseFilter& other) = default;
  GReverseFilter& operator=(const GReverseFilter& other) = default;
  ~GReverseFilter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GSpoolingFilter::restoreGuts;
  using GSpoolingFilter::saveGuts;
  // True for 1109, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;

  // (1.0, 1.0): the pages keep their size.
  GScalePair GetPageScale(GState* jobState, GState* pageState, int32_t pageNumber,
                          int32_t* kind) override;
  int GetPageHandlingFlags() override { return kPageHandlingFlags; }

  int16_t PlayDocumentStart(GDocumentStart* command) override;
  int16_t PlayPageStart(GPageStart* command) override;
  int16_t PlayPageEnd(GPageEnd* command) override;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;
};
