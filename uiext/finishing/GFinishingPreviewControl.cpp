/*
 * Draws the accessory's marks on the page preview. Show lets the base refresh first and then
 * caches the finishing kind; the two draw methods gather sheet, paper and resolution into one
 * input, get the lines from the geometry functions and stroke them with GDI pens. The staple
 * drawing relies on an earlier Show, since the kind starts as no finishing.
 */
#include "uiext/finishing/GFinishingPreviewControl.h"

#include <vector>

#include "uiext/finishing/GFinishingGeometryPriv.h"
#include "uiext/finishing/GFinishingMarks.h"

namespace {

// Strokes `lines`: staples in solid black two device pixels wide, the bound
// edge's lines dotted grey one unit wide.
void Stroke(HDC dc, const std::vector<GFinishingLine>& lines, int pixel) {
  if (lines.empty()) return;
  HPEN staple = CreatePen(PS_SOLID, 2 * pixel, RGB(0, 0, 0));
  HPEN dotted = CreatePen(PS_DOT, 1, RGB(128, 128, 128));
  HGDIOBJ previous = SelectObject(dc, staple);
  for (const GFinishingLine& line : lines) {
    SelectObject(dc, line.pen == GFinishingLine::Pen::kDotted ? dotted : staple);
    MoveToEx(dc, line.from.x, line.from.y, nullptr);
    LineTo(dc, line.to.x, line.to.y);
  }
  // The first pen is put back before the deletions, because GDI must not delete a pen still
  // selected into a device context.
  SelectObject(dc, previous);
  DeleteObject(staple);
  DeleteObject(dotted);
}

// A paper's extent along the finished edge: its height for Letter and A4,
// its width for other papers; 0 without a medium.
int32_t ExtentAlongEdge(const GPaperDots& paper, bool upright) {
  if (paper.IsEmpty()) return 0;
  return upright ? paper.height : paper.width;
}

}  // namespace

GFinishingPreviewControl::GFinishingPreviewControl(GFinishingPreviewAdapter* adapter,
                                                   const GItemHelp* items)
    : GPagePreviewControl(adapter, items), finishing_(adapter) {}

void GFinishingPreviewControl::Show(int32_t force) {
  GPagePreviewControl::Show(force);
  finishingKind_ = finishing_->GetFinishingKind();
}

GFinishingMarkInput GFinishingPreviewControl::MarkInput(HDC dc) {
  GFinishingMarkInput input;
  input.sheet = sheetRect_;
  input.dotsPerInch = values_.dotsPerInch;
  input.pixel = Pixels(dc, 1);
  input.orientation = values_.orientation;
  input.pagesPerSheet = values_.pagesPerSheet;
  input.paperId = finishing_->GetEffectivePaper();
  // The finished paper decides which side is measured for both sizes, so the ratio compares width
  // with width or height with height.
  const bool upright = uiext_detail::IsUprightFinishingPaper(input.paperId);
  input.paperExtent = ExtentAlongEdge(finishing_->GetPaperDotsFor(input.paperId), upright);
  input.letterExtent = ExtentAlongEdge(finishing_->GetPaperDotsFor(1), upright);
  input.booklet = values_.bookletPaper != 0;
  return input;
}

void GFinishingPreviewControl::DrawStapleA(HDC dc) {
  // Kind -1 has no lines in the geometry, so the base draws it; kind 0 goes on and gets an empty
  // list, which strokes nothing.
  if (finishingKind_ == GFinishingPreviewAdapter::kCornerStaple) {
    GPagePreviewControl::DrawStapleA(dc);
    return;
  }
  const GFinishingMarkInput input = MarkInput(dc);
  Stroke(dc, FinishingStapleMarks(finishingKind_, input), input.pixel);
}

void GFinishingPreviewControl::DrawStapleB(HDC dc) {
  const GFinishingMarkInput input = MarkInput(dc);
  Stroke(dc, FinishingBindingMarks(input), input.pixel);
}
