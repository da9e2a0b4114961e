// GReverseFilter: prints a job last page first. It spools every page
// (GSpoolingFilter) and at the document end releases them from the last to
// the first behind the document start.
//
// Enabled at document start when the document's state holds attribute
// AttributeId::kReverseOrder with the value 1; any other value, or none, leaves the job
// alone.
//
// Persisted form after the peripheral level: version word 1 (read and
// ignored). A restored or copied filter starts without a job.
#pragma once

#include <cstdint>

#include "filters/GSpoolingFilter.h"

class GReverseFilter : public GSpoolingFilter {
  G_DECLARE_COLLECTABLE(GReverseFilter)

 public:
  static constexpr RWClassID kClassId = ClassId::GReverseFilter;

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

  int16_t PlayDocumentStart(GDocumentStart* command) override;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;
};
