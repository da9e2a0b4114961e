// GFinishingPreviewControl: the page preview of the document pages and of
// the finishing and watermark sub-dialogs, with the marks of the installed
// output accessory on the sheet: the AX205's staples or bound edge at its
// finishing position, the MBX-12's saddle stitches on a booklet, the
// AX201's corner staple (the picture's own), and the binding line of the
// alternate finishing option. Where the marks go is GFinishingMarks'.
#pragma once

#include <cstdint>

#include "uiext/controls/GPagePreviewControl.h"
#include "uiext/finishing/GFinishingPreviewAdapter.h"

struct GFinishingMarkInput;

class GFinishingPreviewControl : public GPagePreviewControl {
 public:
  // Owns `adapter`.
  GFinishingPreviewControl(GFinishingPreviewAdapter* adapter, const GItemHelp* items);

  // The picture's values, then the finishing kind.
  void Show(int32_t force) override;
  // The marks of the finishing kind (the AX201's: the picture's own mark).
  void DrawStapleA(HDC dc) override;
  // The binding line along the finished edge.
  void DrawStapleB(HDC dc) override;

  int16_t GetFinishingKind() const { return finishingKind_; }

 private:
  GFinishingMarkInput MarkInput(HDC dc);

  GFinishingPreviewAdapter* finishing_;  // the base's adapter, typed
  int16_t finishingKind_ = GFinishingPreviewAdapter::kNoFinishing;
};
