// Populated samples of the drawing primitives: point-list primitives, scan
// lines, paths and raster graphics.
#include "graphics/GBitmap.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GScanLineGraphic.h"
#include "tests/support/PersistableSamples.h"

namespace {

// One coordinate is negative and one is zero, so a sample stored without its signs would not come
// back equal.
const GPoint16 kPoints[] = {{10, 10}, {0, 5}, {20, 30}, {-7, 12}};
const GRect16 kBox(10, 20, 110, 220);

// Hands out a fresh array on each call, so no two samples share points. The 4 repeats the length
// of kPoints by hand and must change with it.
GPointArray Points() { return GPointArray::CopyOf(kPoints, 4); }

// An 8 x 2 one-bit bitmap that owns its two bytes.
GBitmap SampleBitmap(uint8_t first) {
  // With ownsData set, the new[] array below belongs to the bitmap, and so nothing here deletes
  // it.
  GBitmapDescription description;
  description.ownsData = 1;
  // One bit per sample and 8 pixels across make one byte per row, so two rows take the 2 bytes
  // given as dataSize. The first row is the caller's, which lets a graphic with two bitmaps tell
  // them apart.
  description.data = new uint8_t[2]{first, 0x55};
  description.dataSize = 2;
  description.bounds = GRect16(0, 0, 8, 2);
  description.bitsPerSample = 1;
  return GBitmap(description);
}

// Nests a path in a path to cover recursion: path 5 holds figure 6, which holds graphics 7 and 8,
// followed by rectangle 9. Only the inner path is marked closed, so the mark has to be kept per
// path.
GObjectBase* MakePath() {
  auto* path = new GPathGraphic(new GGraphicBundle, 5);
  auto* figure = new GPathGraphic(6);
  figure->AddChild(new GPolyLineGraphic(Points(), nullptr, 7));
  figure->AddChild(new GPolyBezierToGraphic(Points(), nullptr, 8));
  figure->MarkClosed();
  path->AddChild(figure);
  path->AddChild(new GRectangleGraphic(kBox, nullptr, 9));
  return path;
}

// The constructor of this object enters the rows during static initialization; the factories run
// only when a row is used. The trailing numbers differ from row to row, so a mixed-up sample
// shows.
PersistableSampleRegistration registration({
    {"GArcGraphic", ClassId::GArcGraphic,
     [] { return new GArcGraphic(kBox, Points(), 1, new GGraphicBundle, 11); }},
    {"GChordGraphic", ClassId::GChordGraphic,
     [] { return new GChordGraphic(kBox, Points(), 2, new GGraphicBundle, 12); }},
    {"GPieGraphic", ClassId::GPieGraphic,
     [] { return new GPieGraphic(kBox, Points(), 3, new GGraphicBundle, 13); }},
    {"GEllipseGraphic", ClassId::GEllipseGraphic,
     [] { return new GEllipseGraphic(kBox, 1, new GGraphicBundle, 14); }},
    {"GRectangleGraphic", ClassId::GRectangleGraphic,
     [] { return new GRectangleGraphic(kBox, new GGraphicBundle, 15); }},
    {"GRoundedRectangleGraphic", ClassId::GRoundedRectangleGraphic,
     [] { return new GRoundedRectangleGraphic(kBox, Points(), new GGraphicBundle, 16); }},
    {"GPolyLineGraphic", ClassId::GPolyLineGraphic,
     [] { return new GPolyLineGraphic(Points(), new GGraphicBundle, 17); }},
    {"GPolyLineToGraphic", ClassId::GPolyLineToGraphic,
     [] { return new GPolyLineToGraphic(Points(), new GGraphicBundle, 18); }},
    {"GPolyBezierGraphic", ClassId::GPolyBezierGraphic,
     [] { return new GPolyBezierGraphic(Points(), new GGraphicBundle, 19); }},
    {"GPolyBezierToGraphic", ClassId::GPolyBezierToGraphic,
     [] { return new GPolyBezierToGraphic(Points(), new GGraphicBundle, 20); }},
    {"GPolygonGraphic", ClassId::GPolygonGraphic,
     [] { return new GPolygonGraphic(Points(), new GGraphicBundle, 21); }},
    {"GScanLineGraphic", ClassId::GScanLineGraphic,
     [] { return new GScanLineGraphic(Points(), new GGraphicBundle, 22); }},
    {"GStartScanLine", ClassId::GStartScanLine,
     [] { return new GStartScanLine(new GGraphicBundle, 23); }},
    {"GEndScanLine", ClassId::GEndScanLine,
     [] { return new GEndScanLine(new GGraphicBundle, 24); }},
    {"GPathGraphic", ClassId::GPathGraphic, MakePath},
    {"GRasterGraphic", ClassId::GRasterGraphic,
     [] {
       // The 8 x 2 source goes to a box 80 wide and 20 high, ten times larger both ways.
       return new GRasterGraphic(SampleBitmap(0xAA), GRect16(0, 0, 8, 2),
                                 GRect16(100, 100, 180, 120), SampleBitmap(0x0F),
                                 new GGraphicBundle, 25);
     }},
    {"GPreScaledRasterGraphic", ClassId::GPreScaledRasterGraphic,
     [] {
       // Here the target box is 8 x 2 like the source, so nothing is scaled, and the second bitmap
       // is a default-constructed one.
       return new GPreScaledRasterGraphic(SampleBitmap(0xAA), GRect16(0, 0, 8, 2),
                                          GRect16(100, 100, 108, 102), GBitmap(),
                                          new GGraphicBundle, 26);
     }},
});

}  // namespace
