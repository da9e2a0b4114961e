// The three languages are handed the same visible piece of a raster graphic:
// the base works out the page, the clip, the band and the clipped transfer
// once, and each back end only writes what it is given. The device base shows
// every piece it hands to the language's writer to the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/GState.h"
#include "foundation/GRect16.h"
#include "graphics/GClipBase.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GRasterGraphic.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/postscript/GPostScript.h"
#include "rw/RWWString.h"
#include "tests/core/pdl/PdlPageFixture.h"

namespace {

// A piece as it reached a language: the visible source, where it lands,
// and the part of that which can be seen.
struct Seen {
  GRect16 source;
  GRect16 destination;
  GRect16 visible;
  bool operator==(const Seen&) const = default;
};

std::string Text(const GRect16& r) {
  return "(" + std::to_string(r.GetLeft()) + "," + std::to_string(r.GetTop()) + "," +
         std::to_string(r.GetRight()) + "," + std::to_string(r.GetBottom()) + ")";
}

std::string Text(const std::vector<Seen>& pieces) {
  std::string text;
  for (const Seen& piece : pieces) {
    text +=
        Text(piece.source) + "->" + Text(piece.destination) + " in " + Text(piece.visible) + ";";
  }
  return text;
}

enum class Clip { kNone, kRectangle, kBand, kTwoRectangles };

struct Case {
  const char* name;
  Clip clip;
  GRect16 clipRectangle;  // the rectangle, band or first of two
  GRect16 second;         // the second of two rectangles
  bool preScaled;
  int16_t bitmapWidth;
  int16_t bitmapHeight;
  GRect16 destination;
  // Expected as each language sees it (one piece unless split).
  GRect16 source;
  GRect16 visibleDestination;
  // Where the source lands when the printer cuts the overhang to its clip.
  GRect16 landing;
};

// Plays `c` on a `BackEnd` and answers the pieces it was handed; `landings`
// receives where each piece's source lands, overhang and all.
template <class BackEnd>
std::vector<Seen> PiecesOf(const Case& c, bool* splits = nullptr,
                           std::vector<GRect16>* landings = nullptr) {
  BackEnd backEnd;
  std::vector<Seen> pieces;
  std::vector<GRect16> landed;
  backEnd.WatchRasterPieces(
      [&](const GRect16& source, const GRect16& destination, const GRect16& visible) {
        GRect16 seen;
        destination.Intersect(visible, seen);
        pieces.push_back({source, seen, visible});
        landed.push_back(destination);
      });
  CapturingChannel channel;
  GDocumentStart start(RWWString(u"doc"), RWWString(u"out"), nullptr, 1);
  start.SetOwnedObject(&channel);
  EXPECT_EQ(backEnd.PlayDocumentStart(&start), 0);
  start.TakeOwnedObject();
  GPageStart page(2);
  EXPECT_EQ(backEnd.PlayPageStart(&page), 0);
  GState* graphics = backEnd.GetStateFor(244);
  switch (c.clip) {
    case Clip::kNone:
      break;
    case Clip::kRectangle:
    case Clip::kBand:
      graphics->SetAttribute(new GClipToSingleRectangle(c.clipRectangle, 0, 1, 900));
      break;
    case Clip::kTwoRectangles:
      graphics->SetAttribute(
          new GClipToRectangle(std::vector<GRect16>{c.clipRectangle, c.second}, 0, 1, 900));
      break;
  }
  const PdlBytes pixels(static_cast<size_t>(c.bitmapHeight) * ((c.bitmapWidth + 31) / 32) * 4,
                        0x5A);
  const GBitmap bitmap = PdlBitmap(1, c.bitmapWidth, c.bitmapHeight, pixels);
  const GRect16 bounds(0, 0, c.bitmapWidth, c.bitmapHeight);
  std::unique_ptr<GRasterGraphic> raster;
  if (c.preScaled) {
    raster = std::make_unique<GPreScaledRasterGraphic>(bitmap, bounds, c.destination, GBitmap(),
                                                       nullptr);
  } else {
    raster = std::make_unique<GRasterGraphic>(bitmap, bounds, c.destination, GBitmap(), nullptr);
  }
  EXPECT_EQ(backEnd.PlayRaster(raster.get()), 0);
  GPageEnd end(3);
  EXPECT_EQ(backEnd.PlayPageEnd(&end), 0);
  if (splits != nullptr) *splits = pieces.size() > 1;
  if (landings != nullptr) *landings = landed;
  return pieces;
}

TEST(GPdlRasterPieceTest, TheThreeLanguagesSeeTheSamePiece) {
  using R = GRect16;
  // clang-format off
  const Case cases[] = {
      // name, clip, its rectangle, -, pre-scaled, bitmap size, destination;
      // expected source, visible destination, landing.
      {"whole", Clip::kNone, {}, {}, false, 8, 4, R(100, 100, 116, 108),
       R(0, 0, 8, 4), R(100, 100, 116, 108), R(100, 100, 116, 108)},
      // A clip of region 0 the graphic cuts to exactly: a quarter of every
      // side goes.
      {"clipped", Clip::kRectangle, R(150, 150, 250, 250), {}, false, 100, 100, R(100, 100, 300, 300),
       R(25, 25, 75, 75), R(150, 150, 250, 250), R(150, 150, 250, 250)},
      // A band across the page keeps the rows inside it.
      {"band", Clip::kBand, R(0, 204, 2000, 212), {}, false, 16, 16, R(200, 200, 232, 232),
       R(0, 2, 16, 6), R(200, 204, 232, 212), R(200, 204, 232, 212)},
      // A bitmap already at device size, in a band.
      {"pre-scaled band", Clip::kBand, R(0, 303, 2000, 310), {}, true, 32, 16, R(300, 300, 332, 316),
       R(0, 3, 32, 10), R(300, 303, 332, 310), R(300, 303, 332, 310)},
      // The graphic declines: three source pixels over ten dots cut at five
      // keep two pixels, which land in six dots; five of them can be seen.
      {"declined", Clip::kRectangle, R(400, 400, 405, 405), {}, false, 3, 3, R(400, 400, 410, 410),
       R(0, 0, 2, 2), R(400, 400, 405, 405), R(400, 400, 406, 406)},
      // Pre-scaled and declined at once, in a band.
      {"pre-scaled declined band", Clip::kBand, R(0, 500, 2000, 505), {}, true, 3, 3, R(500, 500, 510, 510),
       R(0, 0, 3, 2), R(500, 500, 510, 505), R(500, 500, 510, 506)},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<GRect16> xlLanding;
    std::vector<GRect16> psLanding;
    std::vector<GRect16> pclLanding;
    const std::vector<Seen> xl = PiecesOf<GOcelin>(c, nullptr, &xlLanding);
    const std::vector<Seen> ps = PiecesOf<GPostScript>(c, nullptr, &psLanding);
    const std::vector<Seen> pcl = PiecesOf<GPcl5e>(c, nullptr, &pclLanding);
    ASSERT_EQ(xl.size(), 1u) << Text(xl);
    EXPECT_EQ(xl[0].source, c.source) << Text(xl);
    EXPECT_EQ(xl[0].destination, c.visibleDestination) << Text(xl);
    EXPECT_EQ(Text(ps), Text(xl));
    EXPECT_EQ(Text(pcl), Text(xl));
    // The overhang of a declined transfer: the PCL XL and PostScript
    // printers cut it with the clip they hold; PCL 5e raster is not clipped
    // by the printer, so PCL 5e is handed the visible rectangle itself (and
    // the kept source fills it).
    ASSERT_EQ(pclLanding.size(), 1u);
    EXPECT_EQ(xlLanding, std::vector<GRect16>{c.landing});
    EXPECT_EQ(psLanding, std::vector<GRect16>{c.landing});
    EXPECT_EQ(pclLanding[0], c.visibleDestination);
  }
}

// A clip of several rectangles: the printers of PCL XL and PostScript cut
// the raster to the clip path they hold, so they get the piece within the
// clip's bounds; PCL 5e raster is not clipped by the printer, so it gets one
// piece a rectangle, each as visible as the other languages' piece there.
TEST(GPdlRasterPieceTest, PclSplitsAClipOfSeveralRectangles) {
  const Case c{"two rectangles",
               Clip::kTwoRectangles,
               GRect16(100, 100, 150, 150),
               GRect16(200, 200, 250, 250),
               false,
               20,
               20,
               GRect16(100, 100, 300, 300),
               GRect16(0, 0, 15, 15),
               GRect16(100, 100, 250, 250),
               GRect16(100, 100, 250, 250)};
  bool splits = true;
  const std::vector<Seen> xl = PiecesOf<GOcelin>(c, &splits);
  EXPECT_FALSE(splits);
  EXPECT_EQ(Text(PiecesOf<GPostScript>(c)), Text(xl));
  ASSERT_EQ(xl.size(), 1u);
  EXPECT_EQ(xl[0].source, GRect16(0, 0, 15, 15));
  EXPECT_EQ(xl[0].destination, GRect16(100, 100, 250, 250));
  const std::vector<Seen> pcl = PiecesOf<GPcl5e>(c, &splits);
  EXPECT_TRUE(splits);
  EXPECT_EQ(
      Text(pcl),
      Text(std::vector<Seen>{
          {GRect16(0, 0, 5, 5), GRect16(100, 100, 150, 150), GRect16(100, 100, 150, 150)},
          {GRect16(10, 10, 15, 15), GRect16(200, 200, 250, 250), GRect16(200, 200, 250, 250)}}));
}

}  // namespace
