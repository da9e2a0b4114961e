// Comparing two renderings of one drawing (the same page printed in two
// languages): black ink position by position with a pixel of slack, grey
// areas after a blur that hides each interpreter's own halftone, and the ink
// boxes of separate marks such as glyphs. The comparisons walk every pixel
// of pages rendered at 300 to 600 dpi: they live in RasterCompare.cpp, a
// library of their own built with the optimiser on in every build
// (zrtestraster), so that the unoptimised test builds do not spend minutes
// in them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/PsRender.h"

// A grey level below this is black ink.
constexpr int kBlackInk = 64;

struct InkComparison {
  int64_t inkA = 0;
  int64_t inkB = 0;
  // Black pixels of one rendering with no black pixel of the other within
  // `radius` pixels (in x and in y).
  int64_t unmatchedA = 0;
  int64_t unmatchedB = 0;
  // One unmatched pixel, to name in a failure.
  int firstX = -1;
  int firstY = -1;
};

// Black ink of `a` and `b` that the other does not have within `radius`
// pixels, over the area both cover (interpreters may round a paper size to
// pixels differently). Ink standing in a dark grey area of the other
// rendering counts as matched: two halftones of one grey put their dots in
// different places.
InkComparison CompareInk(const PsRaster& a, const PsRaster& b, int radius = 1);

struct GreyComparison {
  // Blocks of `block` x `block` pixels whose mean grey levels differ by more
  // than the tolerance, and the largest difference with its block's corner.
  int differing = 0;
  int worst = 0;
  int worstX = -1;
  int worstY = -1;
};

// The mean grey level of each block of `block` x `block` pixels, row by row.
std::vector<int> BlockMeans(const PsRaster& r, int block);

// Grey levels of `a` and `b` compared block by block: a blur coarse enough
// that two halftones of the same grey agree.
GreyComparison CompareGrey(const PsRaster& a, const PsRaster& b, int block, int tolerance);

// `fine` with each `factor` x `factor` block of pixels averaged into one:
// a render at the job's resolution brought down to a coarser one as paper
// shows it. An interpreter rendering below the job's resolution instead
// inks every pixel a mark touches, so a 600 dpi halftone rendered at
// 300 dpi comes out nearly black.
PsRaster Downsampled(const PsRaster& fine, int factor);

// A page printed in landscape as an interpreter that keeps the paper
// upright renders it (taller than wide, the page's top along the paper's
// left edge), turned so that it reads as the page: the paper's left edge
// becomes the top.
PsRaster TurnedToLandscape(const PsRaster& upright);

// The bounding box of one connected mark of black ink (inclusive).
struct InkBox {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int64_t pixels = 0;
};

// Every connected mark of black ink (8-connected), in the order their
// top-left-most pixels are met row by row.
std::vector<InkBox> InkBoxes(const PsRaster& r);

// The largest distance between the sides of two boxes.
inline int BoxDistance(const InkBox& a, const InkBox& b) {
  return std::max({std::abs(a.left - b.left), std::abs(a.top - b.top), std::abs(a.right - b.right),
                   std::abs(a.bottom - b.bottom)});
}

inline std::string Describe(const InkBox& box) {
  return "[" + std::to_string(box.left) + ", " + std::to_string(box.top) + ", " +
         std::to_string(box.right) + ", " + std::to_string(box.bottom) + "]";
}
