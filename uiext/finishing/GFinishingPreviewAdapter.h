// GFinishingPreviewAdapter: the page preview's adapter as the finishing
// preview reads it. On top of the sheet it tells which marks the installed
// output accessory makes (the AX205's finishing position, the MBX-12's
// saddle stitches, the AX201's corner staple) and on which paper, and it
// reports a change of the finishing position as a change of the picture.
#pragma once

#include <cstdint>

#include "uiext/controls/GPagePreviewAdapter.h"

class GFinishingPreviewAdapter : public GPagePreviewAdapter {
 public:
  // The finishing kinds besides the AX205's positions (1 to 7, as 289).
  static constexpr int16_t kSaddleStitches = -4;  // MBX-12
  static constexpr int16_t kCornerStaple = -1;    // AX201
  static constexpr int16_t kNoFinishing = 0;      // any other accessory or none

  explicit GFinishingPreviewAdapter(GSettingsDocument* document);

  // The base's test, or the finishing position 289 changed.
  int32_t IsChanged() override;

  // By the output accessory model 316 (names compared exactly): AX205 the
  // finishing position 289, MBX-12 kSaddleStitches, AX201 kCornerStaple,
  // anything else kNoFinishing.
  int16_t GetFinishingKind();
  // The paper finished on: 272 while 270 is 1, else 260.
  int16_t GetEffectivePaper();
};
