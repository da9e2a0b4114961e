/*
 * Compares page rasters in two ways, pixel by pixel for black ink and block by block for mean
 * grey, and also shrinks, turns or splits up a single raster for further checks. CompareInk builds
 * on the small pixel tests above it, CompareGrey on BlockMeans. Pixels are read through
 * PsRaster::At, which gives white outside the page, so a search window may hang over an edge. No
 * state is kept between calls, and the inputs stay unchanged.
 */
#include "tests/support/RasterCompare.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool Black(const PsRaster& r, int x, int y) { return r.At(x, y) < kBlackInk; }

// Searches a square of side 2 * radius + 1, so a diagonal offset counts as no farther than a
// straight one. Radius 0 tests the one pixel.
bool BlackNear(const PsRaster& r, int x, int y, int radius) {
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (Black(r, x + dx, y + dy)) return true;
    }
  }
  return false;
}

// True when the 7 x 7 pixels round (x, y) average darker than mid-grey: a
// dark halftone, whose dots fall where that halftone puts them.
bool DarkAround(const PsRaster& r, int x, int y) {
  int sum = 0;
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) sum += r.At(x + dx, y + dy);
  }
  // Comparing the sum with 6272 avoids rounding a mean. Near an edge the outside pixels add 255
  // each and make the window lighter.
  return sum < 128 * 49;
}

}  // namespace

InkComparison CompareInk(const PsRaster& a, const PsRaster& b, int radius) {
  auto matched = [radius](const PsRaster& other, int x, int y) {
    return BlackNear(other, x, y, radius) || DarkAround(other, x, y);
  };
  InkComparison result;
  const int width = std::min(a.width, b.width);
  const int height = std::min(a.height, b.height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (Black(a, x, y)) {
        ++result.inkA;
        // The counter moves only for an unmatched pixel, and its old value 0 picks out the first
        // one.
        if (!matched(b, x, y) && result.unmatchedA++ == 0) {
          result.firstX = x;
          result.firstY = y;
        }
      }
      if (Black(b, x, y)) {
        ++result.inkB;
        // firstX is still negative only while neither raster has had a mismatch, so the position
        // kept is the first one met in row order.
        if (!matched(a, x, y) && result.unmatchedB++ == 0 && result.firstX < 0) {
          result.firstX = x;
          result.firstY = y;
        }
      }
    }
  }
  return result;
}

// `block` must be positive. Pixels beyond the last whole block are left out: at width 10 and block
// 4 there are two columns, and x = 8 and 9 count nowhere.
std::vector<int> BlockMeans(const PsRaster& r, int block) {
  const int columns = r.width / block;
  const int rows = r.height / block;
  std::vector<int64_t> sums(static_cast<size_t>(columns) * rows, 0);
  for (int y = 0; y < rows * block; ++y) {
    for (int x = 0; x < columns * block; ++x) {
      sums[static_cast<size_t>(y / block) * columns + x / block] += r.At(x, y);
    }
  }
  std::vector<int> means(sums.size());
  for (size_t i = 0; i < sums.size(); ++i) {
    means[i] = static_cast<int>(sums[i] / (static_cast<int64_t>(block) * block));
  }
  return means;
}

GreyComparison CompareGrey(const PsRaster& a, const PsRaster& b, int block, int tolerance) {
  const std::vector<int> ma = BlockMeans(a, block);
  const std::vector<int> mb = BlockMeans(b, block);
  const int columnsA = a.width / block;
  const int columnsB = b.width / block;
  const int columns = std::min(columnsA, columnsB);
  const int rows = std::min(a.height, b.height) / block;
  GreyComparison result;
  for (int i = 0; i < columns * rows; ++i) {
    // `i` counts blocks of the common area, while each list has its own row length. With 5 columns
    // in a and 4 in b, i = 6 is row 1, column 2: ma[7] against mb[6].
    const int difference = std::abs(ma[static_cast<size_t>(i / columns * columnsA + i % columns)] -
                                    mb[static_cast<size_t>(i / columns * columnsB + i % columns)]);
    if (difference <= tolerance) continue;
    ++result.differing;
    // The strict comparison keeps the first of several equally bad blocks.
    if (difference > result.worst) {
      result.worst = difference;
      result.worstX = static_cast<int>(i % columns) * block;
      result.worstY = static_cast<int>(i / columns) * block;
    }
  }
  return result;
}

PsRaster Downsampled(const PsRaster& fine, int factor) {
  PsRaster coarse;
  coarse.width = fine.width / factor;
  coarse.height = fine.height / factor;
  coarse.channels = fine.channels;
  coarse.pixels.resize(static_cast<size_t>(coarse.width) * coarse.height * fine.channels);
  for (int y = 0; y < coarse.height; ++y) {
    for (int x = 0; x < coarse.width; ++x) {
      for (int c = 0; c < fine.channels; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy) {
          for (int dx = 0; dx < factor; ++dx) sum += fine.At(x * factor + dx, y * factor + dy, c);
        }
        // The division rounds down: grey levels 0, 255, 255, 255 at factor 2 sum to 765 and give
        // 191.
        coarse.pixels[(static_cast<size_t>(y) * coarse.width + x) * fine.channels + c] =
            static_cast<uint8_t>(sum / (factor * factor));
      }
    }
  }
  return coarse;
}

PsRaster TurnedToLandscape(const PsRaster& upright) {
  PsRaster turned;
  turned.width = upright.height;
  turned.height = upright.width;
  turned.channels = upright.channels;
  turned.pixels.resize(upright.pixels.size());
  for (int y = 0; y < turned.height; ++y) {
    for (int x = 0; x < turned.width; ++x) {
      for (int c = 0; c < upright.channels; ++c) {
        // A quarter turn clockwise. For an upright page 2 wide and 3 high, turned (0, 0) comes
        // from (0, 2) and turned (2, 0) from (0, 0), so the left edge read upwards becomes the top
        // row.
        turned.pixels[(static_cast<size_t>(y) * turned.width + x) * upright.channels + c] =
            static_cast<uint8_t>(upright.At(y, upright.height - 1 - x, c));
      }
    }
  }
  return turned;
}

std::vector<InkBox> InkBoxes(const PsRaster& r) {
  std::vector<InkBox> boxes;
  std::vector<uint8_t> seen(static_cast<size_t>(r.width) * r.height, 0);
  // Pixels of the current mark still to be visited, as row * width + column in an int. A stack of
  // its own keeps a large mark from recursing deeply.
  std::vector<int> stack;
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const size_t start = static_cast<size_t>(y) * r.width + x;
      if (seen[start] != 0 || r.At(x, y) >= kBlackInk) continue;
      InkBox box{x, y, x, y, 0};
      seen[start] = 1;
      stack.push_back(static_cast<int>(start));
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const int px = at % r.width;
        const int py = at / r.width;
        ++box.pixels;
        box.left = std::min(box.left, px);
        box.right = std::max(box.right, px);
        box.top = std::min(box.top, py);
        box.bottom = std::max(box.bottom, py);
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx;
            const int ny = py + dy;
            // Needed before the index is formed: nx = -1 would otherwise point at the last pixel
            // of the row above.
            if (nx < 0 || ny < 0 || nx >= r.width || ny >= r.height) continue;
            const size_t next = static_cast<size_t>(ny) * r.width + nx;
            if (seen[next] != 0 || r.At(nx, ny) >= kBlackInk) continue;
            // Marked when pushed, not when popped, so that a pixel with several inked neighbours
            // is stacked and counted once.
            seen[next] = 1;
            stack.push_back(static_cast<int>(next));
          }
        }
      }
      boxes.push_back(box);
    }
  }
  return boxes;
}
