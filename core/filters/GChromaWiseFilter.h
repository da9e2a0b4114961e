// GChromaWiseFilter: the page filter that carries the user's colour-matching
// choice to the back end.
//
// At document start it reads six selectors from the document state's
// ChromaWise attribute (295): a halftone and a colour map for text, for
// graphics and for images (-1 for a setting that is missing). While active
// it adds a GHalftone and a GColorMap with the selectors for its kind to the
// bundle of every drawing command that has none yet: paths, graphic
// composites, point-list primitives and scan-line starts as graphics, raster
// graphics (not pre-scaled ones) as images, text as text. It is active only
// for a printer whose colour class (339 of its configuration, as the driver
// context caches it) is 0 or 1; for any other value it disables itself.
//
// Persisted form after the peripheral part: version word 1, the option word
// as a 16-bit integer.
#pragma once

#include <cstdint>

#include "device/GColorOptions.h"
#include "filters/GPageFilter.h"
#include "foundation/GCountedPtr.h"

class GCommandRecorder;

class GChromaWiseFilter : public GPageFilter {
  G_DECLARE_COLLECTABLE(GChromaWiseFilter)

 public:
  static constexpr RWClassID kClassId = ClassId::GChromaWiseFilter;
  // Object kinds and columns of the ChromaWise attribute.
  static constexpr int32_t kText = 0;
  static constexpr int32_t kGraphics = 1;
  static constexpr int32_t kImages = 2;
  static constexpr int32_t kColorMapColumn = 0;
  static constexpr int32_t kHalftoneColumn = 1;

  GChromaWiseFilter();
  // Add-on list 0, add-on kind 6, mode 2; the option word from `option`
  // (0 without one).
  GChromaWiseFilter(const RWCString& name, GState* state, GConfiguration* configuration,
                    const int32_t& attributeId, const int16_t* option);
  GChromaWiseFilter(const GChromaWiseFilter& other) = default;
  GChromaWiseFilter& operator=(const GChromaWiseFilter& other) = default;
  ~GChromaWiseFilter() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GPageFilter::restoreGuts;
  using GPageFilter::saveGuts;
  // True for 1107, 760, 753 and 751.
  int IsKindOf(RWClassID classId) const override;

  GCommandBase* PlayCommand(GCommandBase* command) override;
  int16_t PlayDocumentStart(GDocumentStart* command) override;
  int16_t PlayDocumentEnd(GDocumentEnd* command) override;
  int16_t PlayJobAbort(GJobAbort* command) override;

  // Reads the six selectors from `state` once per document; the filter is
  // active afterwards only with a driver, a state and a colour class of 0
  // or 1. 0.
  virtual int16_t ReadChromaWiseSettings(GState* state);
  virtual int16_t ClearSettingsRead();

  int32_t IsActive() const { return option_; }
  // The selector of `column` for object `kind`.
  int32_t GetSelector(int32_t kind, int32_t column) const { return selectors_[kind][column]; }

 private:
  GCommandRecorder* driver_ = nullptr;
  int32_t option_ = 0;
  int32_t settingsRead_ = 0;
  int32_t selectors_[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  // The halftone and colour map made last for each kind, shared by the
  // bundles of a page: one goes into another bundle only once a device has
  // applied it (its changed flag is clear), and is then marked changed. Let
  // go when a page starts or ends and when the selectors are read.
  GCountedPtr made_[3][2];
  void ForgetMade();
  GAttributeBase* Selector(int32_t kind, int32_t column);
};
