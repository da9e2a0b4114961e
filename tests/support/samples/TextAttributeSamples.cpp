// Populated samples of the drawing attributes (pens, brushes, caps, joins,
// clips, fill modes, raster operations, rendering selectors), the paints and
// the text graphics.
#include <vector>

#include "foundation/GColorBase.h"
#include "graphics/GBitmap.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GColorMap.h"
#include "graphics/GColorPaint.h"
#include "graphics/GFillMode.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GHalftone.h"
#include "graphics/GJoint.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPen.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterOperation.h"
#include "graphics/GRasterPaint.h"
#include "graphics/GTextGraphic.h"
#include "tests/support/PersistableSamples.h"

namespace {

// An 8 x 2 one-bit pattern that owns its bytes.
GBitmap Pattern() {
  GBitmapDescription description;
  // The flag hands the new[] array to the bitmap, so it must stay a heap array of its own for
  // every call.
  description.ownsData = 1;
  // The rows are 10101010 and 01010101 in bits, a checkerboard in which swapped or lost rows show.
  description.data = new uint8_t[2]{0xAA, 0x55};
  // 8 pixels of one bit fill one byte, times two rows.
  description.dataSize = 2;
  description.bounds = GRect16(0, 0, 8, 2);
  description.bitsPerSample = 1;
  return GBitmap(description);
}

// Makes a new paint with a new colour on each call, so the paint sample and the two pens that use
// it share nothing.
GColorPaint* RedPaint() { return new GColorPaint(new GRGBColor(255, 0, 0, 255)); }

// The array carries no length; GDashedPen gets the 3 as a separate argument, and the two must
// change together.
int16_t* Dashes() { return new int16_t[3]{4, 2, 1}; }

GPathGraphic* ClipPath() {
  // A local array, so the polygon needs the copy that CopyOf makes; the points are gone when the
  // function returns.
  const GPoint16 points[] = {{0, 0}, {40, 10}, {5, 30}};
  auto* path = new GPathGraphic(3);
  path->AddChild(new GPolygonGraphic(GPointArray::CopyOf(points, 3), nullptr, 4));
  return path;
}

// A run with a double-byte character, given advances and no font.
GTextStringGraphic* TextRun() {
  // Three bytes but two characters: 0x82 0xA0 is the double-byte one and 0x41 a single byte.
  static const uint8_t kBytes[] = {0x82, 0xA0, 0x41};
  // One advance per byte, not per character. Both arrays are static, so their addresses stay valid
  // after the return.
  static const int16_t kAdvances[] = {5, 6, 7};
  // The 3 counts bytes, matching the length of both arrays.
  return new GTextStringGraphic(nullptr, 17, kBytes, kAdvances, 3, GPoint16(12, 34), nullptr,
                                new GGraphicBundle);
}

// Related classes share a number on purpose of no row depending on it: the three pens use 160, the
// two joints 172 and the clips 177, so the class id alone tells such rows apart.
PersistableSampleRegistration registration({
    {"GFillMode", ClassId::GFillMode, [] { return new GFillMode(1, 182); }},
    {"GRasterOperation", ClassId::GRasterOperation,
     [] { return new GRasterOperation(0xA0CC, 1, 183); }},
    {"GColorMap", ClassId::GColorMap, [] { return new GColorMap(7, 0); }},
    {"GHalftone", ClassId::GHalftone, [] { return new GHalftone(41, 0); }},
    {"GColorPaint", ClassId::GColorPaint, [] { return RedPaint(); }},
    {"GRasterPaint", ClassId::GRasterPaint, [] { return new GRasterPaint(Pattern(), 0, 1); }},
    {"GRasterPaintImp", ClassId::GRasterPaintImp,
     [] {
       // The tag is set after construction, so the sample holds a value that the constructor was
       // not given.
       auto* imp = new GRasterPaintImp(Pattern());
       imp->SetTag(9);
       return imp;
     }},
    {"GPen", ClassId::GPen, [] { return new GPen(3, RedPaint(), 160); }},
    {"GNoPen", ClassId::GNoPen, [] { return new GNoPen(160); }},
    {"GDashedPen", ClassId::GDashedPen,
     [] { return new GDashedPen(Dashes(), 3, 2, RedPaint(), 1, 160); }},
    {"GBrush", ClassId::GBrush, [] { return new GBrush(new GRasterPaint(Pattern(), 2, 1), 154); }},
    {"GNoBrush", ClassId::GNoBrush, [] { return new GNoBrush(154); }},
    {"GCap", ClassId::GCap, [] { return new GCap(GCap::kFlat, 166); }},
    {"GJoint", ClassId::GJoint, [] { return new GJoint(GJoint::kBevel, 172); }},
    {"GMiterJoint", ClassId::GMiterJoint, [] { return new GMiterJoint(4.5f, 172); }},
    {"GClipToPage", ClassId::GClipToPage, [] { return new GClipToPage(177); }},
    {"GClipToPath", ClassId::GClipToPath, [] { return new GClipToPath(ClipPath(), 1, 0, 177); }},
    {"GClipToRectangle", ClassId::GClipToRectangle,
     [] {
       // Two separate rectangles exercise a list longer than one. The two flags after it are 0, 1
       // here, 1, 0 for the path clip and 0, 0 for the single rectangle, so exchanged flags show.
       const std::vector<GRect16> rectangles{{10, 10, 20, 20}, {0, 30, 5, 40}};
       return new GClipToRectangle(rectangles, 0, 1, 177);
     }},
    {"GClipToSingleRectangle", ClassId::GClipToSingleRectangle,
     [] { return new GClipToSingleRectangle(GRect16(1, 2, 300, 400), 0, 0, 177); }},
    {"GTextStringGraphic", ClassId::GTextStringGraphic, [] { return TextRun(); }},
    {"GTextGraphic", ClassId::GTextGraphic,
     [] {
       // Adds a full text run as a child, so the sample covers a text graphic with content.
       auto* text = new GTextGraphic(new GGraphicBundle, 21);
       text->AddChild(TextRun());
       return text;
     }},
});

}  // namespace
