// GWatermarkFilter: the page filter that puts the job's watermark on its
// pages. At document start it reads the watermark chosen for the job (the
// group kWatermarkChoice the recorder puts into the document state): every
// page, the first page only, or none (the filter then disables itself). On a
// chosen page it keeps the page's medium and, at the page end, puts the
// command that draws the watermark in front of the page end, so that the
// watermark is drawn last.
//
// The filter knows nothing of fonts or drawing: the recorder that started
// the document makes the watermark through its hooks (PrepareWatermark,
// CreateWatermarkCommand, ReleaseWatermark), handed a GWatermarkDescription.
// A recorder that gives no handle or no command leaves the page as it was.
//
// Persisted form after the peripheral part: version word 1. A restored
// filter starts without a job.
#pragma once

#include <cstdint>
#include <memory>

#include "device/GWatermarkDescription.h"
#include "filters/GPageFilter.h"
#include "foundation/GCountedPtr.h"

class GCommandRecorder;
class GMedia;

class GWatermarkFilter : public GPageFilter {
  G_DECLARE_COLLECTABLE(GWatermarkFilter)

 public:
  static constexpr RWClassID kClassId = ClassId::GWatermarkFilter;
  // Page modes.
  static constexpr int16_t kNoPages = 0;
  static constexpr int16_t kFirstPage = 1;
  static constexpr int16_t kEveryPage = 2;

  GWatermarkFilter();
  // Add-on list 0, add-on kind 6, mode 2.
  GWatermarkFilter(const RWCString& name, GState* state, GConfiguration* configuration,
                   const int32_t& attributeId);
  // The peripheral part; the per-job fields of a new filter.
  GWatermarkFilter(const GWatermarkFilter& other);
  GWatermarkFilter& operator=(const GWatermarkFilter& other);
  ~GWatermarkFilter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPageFilter::restoreGuts;
  using GPageFilter::saveGuts;
  // True for 1102, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;

  GCommandBase* PlayCommand(GCommandBase* command) override;
  int16_t PlayDocumentStart(GDocumentStart* command) override;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;
  int16_t PlayJobAbort(GJobAbort* command) override;

  // Replaces each colour channel by on (nonzero) or off: the channels on
  // become 255, the others `level`; with none or all three on, all three
  // become `level`. Level 255 (White) thus puts no ink down in colour either.
  static void MakeTint(uint16_t level, uint8_t& red, uint8_t& green, uint8_t& blue);

  // The selection in `group` (kWatermarkChoice): page mode and, for a
  // watermark that prints, its description. 0.
  int16_t ReadWatermarkSelection(GObjectBase* group);

  int16_t GetPageMode() const { return pageMode_; }
  bool IsActive() const { return active_ != 0; }
  const GWatermarkDescription& GetDescription() const { return description_; }

 private:
  void ReadWatermark(GObjectBase* group);
  bool IsChosenPage() const;
  // Asks the recorder for the watermark command of the current medium.
  void PrepareWatermarkCommand();
  void ReleaseWatermarkHandle();
  int16_t EndWatermark();

  GCommandRecorder* driver_ = nullptr;
  int32_t pageNumber_ = 0;
  int16_t pageMode_ = kNoPages;
  int32_t active_ = 0;
  GCountedPtr prepared_;
  std::unique_ptr<GMedia> currentMedia_;
  std::unique_ptr<GMedia> nextMedia_;
  GWatermarkDescription description_;
  void* handle_ = nullptr;
};
