// GNupFilter: the page filter that places several logical pages of a job on
// one physical sheet.
//
// At document start it reads the N-up settings (329: pages per sheet 266,
// page order 268, border 267) from the document state and lays out a grid of
// cells on the sheet, turning the sheet by 90 degrees when that fits the
// cells better. Then it rewrites the job page by page: each logical page
// start is followed by the page's own transform (scale, rotation and offset
// into its cell) for the back end; only the first page start and the last
// page end of a sheet go on as such (the others become null commands); a
// partly filled sheet is ended before the document end; with the border set
// a frame is drawn round each cell before its page end.
//
// Geometry: integer arithmetic truncating toward zero, except the divisions
// that give a scale (the layout's Ha / rows / H and Wa / columns / W, the
// cell fit), which are 4-byte float divisions of the integers.
//
// Pages per sheet 1, or no settings, or a recorder that imposes pages itself
// (its device-option flag): the filter disables itself at document start and
// the job passes untouched.
//
// Persisted form after the peripheral part: version word 1; left, right,
// top, bottom margins (int16 each); row gap, column gap (int32 each); pages
// per sheet, page order (int16 each); job orientation, page orientation
// (int16 each); border (int32); the page media and the sheet media (each a
// GMedia in the pointer form). A restore resets the page index, scale, grid,
// sheet rotation and own transform.
#pragma once

#include <cstdint>
#include <vector>

#include "device/GMedia.h"
#include "device/GTransformAttribute.h"
#include "filters/GPageFilter.h"
#include "foundation/GRect16.h"

class GCommandRecorder;

class GNupFilter : public GPageFilter {
  G_DECLARE_COLLECTABLE(GNupFilter)

 public:
  static constexpr RWClassID kClassId = ClassId::GNupFilter;

  // One position on the sheet, or (with a page's rotation) a logical page.
  struct Cell {
    int32_t rotation = 0;
    GPoint16 origin;
    GPoint16 size;
  };

  GNupFilter();
  // Add-on list 0, add-on kind 6, mode 2; the layout defaults. `driver` is
  // not owned.
  GNupFilter(const RWCString& name, GState* state, GConfiguration* configuration,
             const int32_t& attributeId, GCommandRecorder* driver = nullptr);
  GNupFilter(const GNupFilter& other) = default;
  GNupFilter& operator=(const GNupFilter& other) = default;
  ~GNupFilter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPageFilter::restoreGuts;
  using GPageFilter::saveGuts;
  // True for 1101, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;

  GCommandBase* PlayCommand(GCommandBase* command) override;
  void Reset() override;
  // (0, 0) for kind 3; (1, 1) with one page per sheet; otherwise the scale of
  // the placement of page `pageNumber` (configuring from `jobState` first
  // when the job has not been configured yet).
  GScalePair GetPageScale(GState* jobState, GState* pageState, int32_t pageNumber,
                          int32_t* kind) override;
  // 42 once configured with more than one page per sheet, else 0.
  int GetPageHandlingFlags() override;

  // Margins 120, gaps 30, one page per sheet, order 0, no border, no grid,
  // identity transform, default media, no cells, no driver, not configured.
  virtual void ResetLayout();
  // Pages per sheet, order and border from the state's group 329.
  virtual void ReadSettings(GState* state);
  // The job media (259) and orientation (265), and the margins of the sheet.
  virtual void ReadSheetMedia(GState* state);
  // Makes the layout and the cells; disables the filter for one page per
  // sheet.
  virtual void Configure(GState* state);

  // The transform that places a logical page of `media`, turned by
  // `rotation` degrees, in `cell`.
  static GTransformAttribute PlacePage(const Cell& cell, const GMedia& media, int32_t rotation);

  // What the layout chose, for the tests and the booklet filter.
  int32_t IsConfigured() const { return configured_; }
  int16_t GetPagesPerSheet() const { return pagesPerSheet_; }
  int16_t GetRows() const { return rows_; }
  int16_t GetColumns() const { return columns_; }
  int32_t GetSheetRotation() const { return sheetRotation_; }
  const GScalePair& GetScale() const { return scale_; }
  const std::vector<Cell>& GetCells() const { return cells_; }
  const GMedia& GetSheetMedia() const { return sheetMedia_; }
  // The candidate cell aspects (× 1000) and the sheet's aspect of the last
  // layout.
  const int32_t* GetCandidates() const { return candidates_; }
  int32_t GetSheetAspect() const { return sheetAspect_; }
  // The margins and gaps the layout uses; a test or the booklet sets them
  // before configuring (ReadSheetMedia replaces the margins).
  void SetMargins(int16_t left, int16_t right, int16_t top, int16_t bottom);

 private:
  void MarginsFromSheet();
  void MakeLayout();
  void BuildCells();
  // `media` turned to `orientation` through the driver's media matching, or
  // with its sides exchanged when there is no driver.
  void TurnMedia(GMedia& media, int32_t orientation) const;
  GCommandBase* PlacePageStart(GCommandBase* command);
  GCommandBase* PlacePageEnd(GCommandBase* command);
  GCommandBase* FrameOfCell(const Cell& cell) const;
  // The transform and clip rewrite of every command but the page commands.
  void RewriteState(GCommandBase& command) const;

  int32_t configured_ = 0;
  int16_t left_ = 120;
  int16_t right_ = 120;
  int16_t top_ = 120;
  int16_t bottom_ = 120;
  int32_t rowGap_ = 30;
  int32_t columnGap_ = 30;
  int16_t pagesPerSheet_ = 2;
  int16_t pageOrder_ = 0;
  GScalePair scale_{0.0F, 0.0F};
  int16_t pageIndex_ = 0;
  int16_t rows_ = 0;
  int16_t columns_ = 0;
  int32_t sheetRotation_ = 0;
  GTransformAttribute own_;
  int32_t jobOrientation_ = 0;
  int32_t pageOrientation_ = 0;
  int32_t border_ = 0;
  GMedia pageMedia_;
  GMedia sheetMedia_;
  GMedia jobMedia_;
  std::vector<Cell> cells_;
  GCommandRecorder* driver_ = nullptr;
  int32_t candidates_[4] = {0, 0, 0, 0};
  int32_t sheetAspect_ = 0;
};
