// GBookletFilter: turns a job into a booklet. It spools every page
// (GSpoolingFilter), pads the job with blank pages to a multiple of four,
// puts the pages in booklet order and passes the whole job through a private
// two-up GNupFilter, so that two pages share each side of a sheet folded in
// the middle. The job asks for two-sided printing with long-edge binding on
// the booklet's sheet paper.
//
// Enabled at document start when the document's state holds a nonzero
// AttributeId::kBookletMode (2 swaps the pages of every pair);
// AttributeId::kBookletSheetOrder 1 puts the innermost sheet first, any other
// value the outermost. The sheet paper is AttributeId::kBookletMedia when the
// state holds it, turned to the job's orientation; else the job's medium.
//
// Blank pages carry a copy of the first page's state. The inner N-up sees
// the arranged job at the document end; the N-up settings it reads are taken
// out of the document start before the job goes on.
//
// Persisted form after the peripheral level: version word 1 (read and
// ignored). A restored or copied filter starts without a job.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/GSpoolingFilter.h"
#include "foundation/GCountedPtr.h"

class GNupFilter;
class GState;

class GBookletFilter : public GSpoolingFilter {
  G_DECLARE_COLLECTABLE(GBookletFilter)

 public:
  static constexpr RWClassID kClassId = ClassId::GBookletFilter;
  // The page-handling flags while the booklet mode is positive.
  static constexpr int kBookletFlags = 62;
  // The name of the inner N-up filter.
  static constexpr const char* kInnerNupName = "Booklet::NupFilter";

  GBookletFilter() : GBookletFilter(0) {}
  explicit GBookletFilter(const int32_t& attributeId);
  // The peripheral part; the per-job fields of a new filter.
  GBookletFilter(const GBookletFilter& other);
  GBookletFilter& operator=(const GBookletFilter& other);
  ~GBookletFilter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GSpoolingFilter::restoreGuts;
  using GSpoolingFilter::saveGuts;
  // True for 1105, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;

  // Kind 3, or no job: (0, 0). Otherwise the inner N-up's answer for the
  // job's state and the page, and the kind becomes 3.
  GScalePair GetPageScale(GState* jobState, GState* pageState, int32_t pageNumber,
                          int32_t* kind) override;
  int GetPageHandlingFlags() override { return flags_; }
  // The peripheral reset; the inner N-up is dropped.
  void Reset() override;

  int16_t PlayDocumentStart(GDocumentStart* command) override;
  int16_t PlayPageStart(GPageStart* command) override;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;

  int16_t GetBookletMode() const { return bookletMode_; }
  int16_t GetSheetOrder() const { return sheetOrder_; }

  // The booklet order of `pageCount` pages (numbered from 1; a multiple of
  // four) for the sheet order and booklet mode: 1 innermost sheet first.
  static std::vector<int32_t> BookletOrder(int32_t pageCount, int16_t sheetOrder,
                                           int16_t bookletMode);

 protected:
  void Discard() override;

 private:
  // Changes the document's state for the booklet: two pages per sheet,
  // long-edge duplex, the sheet paper in place of the job's medium.
  void PrepareJobState(GState& state) const;
  GNupFilter& InnerNup();

  int16_t bookletMode_ = 0;
  int16_t sheetOrder_ = 0;
  int flags_ = 0;
  GCommandRecorder* jobDriver_ = nullptr;
  GCountedPtr firstPageState_;
  std::unique_ptr<GState> jobState_;
  std::unique_ptr<GNupFilter> innerNup_;
};
