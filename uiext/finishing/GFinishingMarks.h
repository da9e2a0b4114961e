// Where the finishing preview draws the marks of the output accessory on
// the sheet: the AX205's staples and edge binding along the edge the
// accessory finishes, the MBX-12's saddle stitches on the fold, and the
// binding line of the other finishing option. Pure geometry in the preview's
// logical units (printer dots, y downward), kept apart from the drawing so
// that the picture only strokes the lines it is given.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/WinGdi.h"

// What the marks depend on, as the preview read it.
struct GFinishingMarkInput {
  RECT sheet{};  // the output sheet, logical units
  int32_t dotsPerInch = 0;
  int32_t pixel = 1;          // one device pixel in logical units, at least 1
  int32_t orientation = 0;    // 265 in degrees
  int32_t pagesPerSheet = 1;  // 266; 2 and 6 turn the sheet
  int16_t paperId = 0;        // the paper finished on (272 while 270 is 1, else 260)
  // The paper's and Letter's (paper 1) extent along the finished edge, in
  // printer dots: heights for Letter and A4, widths for other papers. The
  // two-staple position scales with their ratio; 100 % when either is 0.
  int32_t paperExtent = 0;
  int32_t letterExtent = 0;
  bool booklet = false;  // the preview draws a booklet
};

// One straight stroke: a staple or stitch (solid black, two device pixels
// wide) or an edge-binding line (dotted, RGB(128, 128, 128), one unit wide).
struct GFinishingLine {
  enum class Pen { kStaple, kDotted };
  POINT from{};
  POINT to{};
  Pen pen = Pen::kStaple;
};

// The marks of finishing kind `kind` (the AX205's position 1 to 6, -4 for
// the MBX-12's saddle stitches, drawn only for a booklet). Kinds with no
// marks of their own here (-1, 0, 7 and others) give none, as does an
// orientation that turns the finished edge away (180 for Letter and A4).
std::vector<GFinishingLine> FinishingStapleMarks(int16_t kind, const GFinishingMarkInput& input);

// The binding line of the alternate finishing option along the finished
// edge; none where the edge is turned away.
std::vector<GFinishingLine> FinishingBindingMarks(const GFinishingMarkInput& input);
