// Dispatch rows of the drawing primitives.
#include "graphics/GBitmap.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GScanLineGraphic.h"
#include "tests/support/CommandPlayCases.h"

namespace {

// Lists one row per drawing primitive: its class name, its ClassId, a factory for a new command
// and the name of the Play call that belongs to it. The factories share the constant points and
// box below, and each top-level command gets a graphic bundle of its own. The registration object
// is set up during static initialisation, and commands are built only when a factory is called.
const GPoint16 kPoints[] = {{1, 2}, {3, 4}, {5, 6}};
const GRect16 kBox(0, 0, 10, 10);

// The count must not exceed the length of kPoints, which is 3. Each call makes a separate array,
// so no two commands are handed the same one.
GPointArray Points() { return GPointArray::CopyOf(kPoints, 3); }

// The last constructor argument runs from 1 to 18 without repeats, counting the line nested in the
// path, so a command can be told from the others by that number. Keep it unique when adding a row.
CommandPlayCaseRegistration registration({
    {"GArcGraphic", ClassId::GArcGraphic,
     [] { return new GArcGraphic(kBox, Points(), 2, new GGraphicBundle, 1); }, "PlayArc"},
    {"GChordGraphic", ClassId::GChordGraphic,
     [] { return new GChordGraphic(kBox, Points(), 2, new GGraphicBundle, 2); }, "PlayChord"},
    {"GEllipseGraphic", ClassId::GEllipseGraphic,
     [] { return new GEllipseGraphic(kBox, 2, new GGraphicBundle, 3); }, "PlayEllipse"},
    {"GEndScanLine", ClassId::GEndScanLine, [] { return new GEndScanLine(new GGraphicBundle, 4); },
     "PlayEndScanLine"},
    {"GPathGraphic", ClassId::GPathGraphic,
     [] {
       auto* path = new GPathGraphic(new GGraphicBundle, 5);
       // The path gets one child so that it is not empty. The child has a null bundle, unlike the
       // path itself and the standalone polyline row, which both carry one.
       path->AddChild(new GPolyLineGraphic(Points(), nullptr, 6));
       return path;
     },
     "PlayPath"},
    {"GPieGraphic", ClassId::GPieGraphic,
     [] { return new GPieGraphic(kBox, Points(), 2, new GGraphicBundle, 7); }, "PlayPie"},
    {"GPolyBezierGraphic", ClassId::GPolyBezierGraphic,
     [] { return new GPolyBezierGraphic(Points(), new GGraphicBundle, 8); }, "PlayPolyBezier"},
    {"GPolyBezierToGraphic", ClassId::GPolyBezierToGraphic,
     [] { return new GPolyBezierToGraphic(Points(), new GGraphicBundle, 9); }, "PlayPolyBezierTo"},
    {"GPolyLineGraphic", ClassId::GPolyLineGraphic,
     [] { return new GPolyLineGraphic(Points(), new GGraphicBundle, 10); }, "PlayPolyLine"},
    {"GPolyLineToGraphic", ClassId::GPolyLineToGraphic,
     [] { return new GPolyLineToGraphic(Points(), new GGraphicBundle, 11); }, "PlayPolyLineTo"},
    {"GPolygonGraphic", ClassId::GPolygonGraphic,
     [] { return new GPolygonGraphic(Points(), new GGraphicBundle, 12); }, "PlayPolygon"},
    {"GRectangleGraphic", ClassId::GRectangleGraphic,
     [] { return new GRectangleGraphic(kBox, new GGraphicBundle, 13); }, "PlayRectangle"},
    {"GRasterGraphic", ClassId::GRasterGraphic,
     [] { return new GRasterGraphic(GBitmap(), kBox, kBox, GBitmap(), new GGraphicBundle, 14); },
     "PlayRaster"},
    {"GPreScaledRasterGraphic", ClassId::GPreScaledRasterGraphic,
     [] {
       // Takes the same arguments as the GRasterGraphic row apart from the final number, and
       // shares its Play name, so two ClassIds lead to PlayRaster.
       return new GPreScaledRasterGraphic(GBitmap(), kBox, kBox, GBitmap(), new GGraphicBundle, 15);
     },
     "PlayRaster"},
    {"GRoundedRectangleGraphic", ClassId::GRoundedRectangleGraphic,
     [] { return new GRoundedRectangleGraphic(kBox, Points(), new GGraphicBundle, 16); },
     "PlayRoundedRectangle"},
    {"GScanLineGraphic", ClassId::GScanLineGraphic,
     [] { return new GScanLineGraphic(Points(), new GGraphicBundle, 17); }, "PlayScanLine"},
    {"GStartScanLine", ClassId::GStartScanLine,
     [] { return new GStartScanLine(new GGraphicBundle, 18); }, "PlayStartScanLine"},
});

}  // namespace
