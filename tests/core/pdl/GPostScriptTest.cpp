// The PostScript back end: the job's structure and settings, the procedure
// calls of each drawing operation, and pages rendered by Ghostscript and
// probed: each shape's ink inside its box and none outside, clipping, fill
// rules, caps, joins and dashes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/GColorBase.h"
#include "foundation/GCountedPtr.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GColorPaint.h"
#include "graphics/GFillMode.h"
#include "graphics/GJoint.h"
#include "graphics/GPassThroughCommand.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GPen.h"
#include "graphics/GPointArray.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterOperation.h"
#include "graphics/GScanLineGraphic.h"
#include "pdl/postscript/GPostScript.h"
#include "pdl/postscript/PsWriter.h"
#include "tests/core/pdl/PostScriptPageFixture.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/SettingIds.h"

namespace {

// Renderings at 75 dpi: one pixel is 8 x 8 device dots of the 600-dpi job.
constexpr int kDpi = 75;
constexpr int kDotsPerPixel = 8;

class GPostScriptTest : public PostScriptPageTest {
 protected:
  // Black brush and no pen, or a black pen of `width` and no brush.
  void BlackBrush() {
    GColorPaint black(new GRGBColor(0, 0, 0, 0));
    backEnd_.SetBrushColor(&black);
    GNoPen none;
    backEnd_.ApplyNoPen(&none);
  }
  void BlackPen(int16_t width) {
    GPen pen(width, new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0);
    backEnd_.ApplyPen(&pen);
    GNoBrush none;
    backEnd_.ApplyNoBrush(&none);
  }
  std::vector<PsRaster> Render(const std::string& job, const std::string& name) {
    if (!FindOnPath("gs")) return {};
    return RenderPostScript(job, kDpi, false, name);
  }
};

// How many times the job lays a clip path (the clip-to-path operator on a
// line of its own).
size_t ClipPathsLaid(const std::string& job) {
  size_t laid = 0;
  for (size_t at = job.find("\r\nAG\r\n"); at != std::string::npos;
       at = job.find("\r\nAG\r\n", at + 1))
    ++laid;
  return laid;
}

GPointArray Points(const std::vector<GPoint16>& points) {
  return GPointArray::CopyOf(points.data(), static_cast<uint32_t>(points.size()));
}

TEST_F(GPostScriptTest, JobStructure) {
  StartDocument({}, u"Quarterly\r\nreport");
  StartPage();
  EndPage();
  StartPage();
  EndPage();
  const std::string job = EndDocument();
  EXPECT_EQ(job.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
  EXPECT_NE(job.find("%%Title: Quarterly  report\r\n"), std::string::npos);
  EXPECT_NE(job.find("<</DeferredMediaSelection true\r\n/HWResolution [600 600]\r\n"
                     "/PreRenderingEnhance false\r\n/PageSize [612 792] /ImagingBBox null\r\n"
                     "/NumCopies 1\r\n/Collate false\r\n/Duplex false\r\n"
                     "/PostRenderingEnhance true\r\n/EconoMode false\r\n>> setpagedevice\r\n"),
            std::string::npos);
  EXPECT_NE(job.find("%%Page: 1 1\r\n%%BeginPageSetup\r\ngsave\r\n"), std::string::npos);
  EXPECT_NE(job.find("%%Page: 2 2\r\n%%BeginPageSetup\r\ngsave\r\n"), std::string::npos)
      << "nothing pending on the second page";
  EXPECT_NE(job.find("AF\r\n0 792 AE\r\n.1200 -.1200 AC\r\n0 0 AE\r\n0 AD\r\n1 1 AC\r\n"),
            std::string::npos);
  EXPECT_NE(job.find("AS\r\ngrestore\r\n(%%[Page: 2]%%) =\r\n%%PageTrailer\r\n"),
            std::string::npos);
  EXPECT_NE(job.find("%%Pages: 2\r\n(%%[LastPage]%%) =\r\n%%EOF\r\n"), std::string::npos);
  EXPECT_EQ(backEnd_.GetPageCount(), 2);

  const auto pages = Render(job, "structure");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NEAR(pages[0].width, 612 * kDpi / 72, 1);
  EXPECT_NEAR(pages[0].height, 792 * kDpi / 72, 1);
}

TEST_F(GPostScriptTest, LandscapePageSizeAndJobSettings) {
  StartDocument({{Setting::kColorMode, 0},
                 {Setting::kDuplex, 1},
                 {Setting::kDocumentCopies, 3},
                 {Setting::kEndOfJobFirst, 1},
                 {Setting::kEndOfJobLast, 1},
                 {Setting::kErrorHandler, 1},
                 {Setting::kPrinterRendering, 0},
                 {Setting::kScreenFrequency, 853},
                 {Setting::kScreenAngle, 150}});
  StartPage({{Setting::kOrientation, 90}});
  EndPage();
  const std::string job = EndDocument();
  EXPECT_EQ(job.rfind("\x04%!PS-Adobe-3.0\r\n", 0), 0u);
  EXPECT_EQ(job.back(), '\x04');
  EXPECT_NE(job.find("/PageSize [792 612] /ImagingBBox null\r\n"), std::string::npos);
  EXPECT_NE(job.find("/NumCopies 3\r\n/Collate true\r\n"), std::string::npos);
  EXPECT_NE(job.find("userdict /FieryXJdict known {/Duplex true /Tumble false}"),
            std::string::npos);
  EXPECT_NE(job.find("<</ProcessColorModel /DeviceCMYK>> setpagedevice\r\n"), std::string::npos);
  EXPECT_NE(job.find("85.3 15.0 currentscreen"), std::string::npos);
  EXPECT_NE(job.find("%%BeginResource: file KQ_PS_ErrorHandler 1.0 0\r\n"), std::string::npos);
  EXPECT_NE(job.find("%%+ file KQ_PS_ErrorHandler 1.0 0\r\n"), std::string::npos);
  EXPECT_EQ(backEnd_.IsColorOutput(), 1);

  const auto pages = Render(job.substr(1, job.size() - 2), "landscape");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), 3u) << "three copies";
  EXPECT_NEAR(pages[0].width, 792 * kDpi / 72, 1);
  EXPECT_NEAR(pages[0].height, 612 * kDpi / 72, 1);
}

TEST_F(GPostScriptTest, ApplicationPostScriptJobHasNoStructure) {
  StartDocument({{Setting::kApplicationPostScript, 1}});
  StartPage();
  const char kApplication[] = "%!\n/Helvetica findfont\n";
  GPassThroughCommand passThrough(reinterpret_cast<const uint8_t*>(kApplication),
                                  sizeof kApplication - 1, GPostScript::kPassThroughKind, 0);
  EXPECT_EQ(backEnd_.PlayPassThrough(&passThrough), 0);
  EXPECT_EQ(channel_.bytes, kApplication) << "unbuffered, before the page ends";
  EndPage();
  const std::string job = EndDocument();
  EXPECT_EQ(job, kApplication);
}

TEST_F(GPostScriptTest, ProcedureCalls) {
  struct Case {
    const char* edge;
    std::function<void(GPostScript&)> play;
    const char* drawn;
  };
  const Case cases[] = {
      {"polygon: the first point, then all of them (the polygon starts at its last point)",
       [](GPostScript& b) {
         GPolygonGraphic polygon(Points({{10, 20}, {30, 40}, {50, 60}}), nullptr);
         b.PlayPolygon(&polygon);
       },
       "O\r\n50 60 Q\r\n4 c M\r\n50 60 10 20 30 40 50 60 \r\nN\r\nP\r\n"},
      {"rectangle inside a path",
       [](GPostScript& b) {
         GPathGraphic path;
         path.AddChild(new GRectangleGraphic(GRect16(1, 2, 11, 22), nullptr));
         GClipToPath clip(new GPathGraphic(path), 0, 0, 0);
         b.ApplyClipToPath(&clip);
       },
       "0 U\r\nO\r\n10 20 1 2 BP\r\n0 e\r\nAG\r\n"},
      {"fill mode 0 and cap kind 2",
       [](GPostScript& b) {
         GFillMode alternate(0, 0);
         b.ApplyFillMode(&alternate);
         GCap flat(2, 0);
         b.ApplyCap(&flat);
       },
       "1 T\r\n0 AH\r\n"},
      {"transparent raster operation",
       [](GPostScript& b) {
         GRasterOperation rop(0xAACC, 1, 0);
         b.ApplyRasterOperation(&rop);
       },
       "204 R3\r\n1 Z\r\n"},
      {"join kind 3 is bevelled",
       [](GPostScript& b) {
         GJoint join(3, 0);
         b.ApplyJoint(&join);
       },
       "2 AI\r\n"},
      {"grey brush of red",
       [](GPostScript& b) {
         GColorPaint red(new GRGBColor(255, 0, 0, 0));
         b.SetBrushColor(&red);
       },
       "0 AK\r\n76 F\r\n"},
      {"clockwise pie from its end",
       [](GPostScript& b) {
         GPieGraphic pie(GRect16(0, 0, 100, 50), Points({{100, 25}, {50, 0}}), 0, nullptr);
         b.PlayPie(&pie);
       },
       "O\r\n50 0 100 25 0 0 100 50 b\r\nAA\r\nP\r\n"},
      {"scan line runs",
       [](GPostScript& b) {
         GScanLineGraphic line(Points({{0, 7}, {10, 20}, {25, 40}}), nullptr);
         b.PlayScanLine(&line);
       },
       "S\r\n10 7 2 0 10 5 15 \r\n"},
  };
  for (const Case& c : cases) {
    channel_.bytes.clear();
    backEnd_ = GPostScript();
    const std::string job = OnePage([&] { c.play(backEnd_); });
    EXPECT_EQ(Drawn(job), c.drawn) << c.edge;
  }
}

// Each shape on a page of its own, drawn with a black brush (or pen for the
// open ones), must put ink inside its box and none outside.
TEST_F(GPostScriptTest, ShapesInkOnlyTheirBoxes) {
  struct Case {
    const char* edge;
    GRect16 box;
    bool stroked;
    std::function<void(GPostScript&, const GRect16&)> play;
  };
  const std::vector<Case> cases = {
      {"rectangle", GRect16(600, 600, 1800, 1200), false,
       [](GPostScript& b, const GRect16& r) {
         GRectangleGraphic shape(r, nullptr);
         b.PlayRectangle(&shape);
       }},
      {"ellipse", GRect16(800, 1600, 2400, 2400), false,
       [](GPostScript& b, const GRect16& r) {
         GEllipseGraphic shape(r, 1, nullptr);
         b.PlayEllipse(&shape);
       }},
      {"rounded rectangle", GRect16(1000, 3000, 3000, 3800), false,
       [](GPostScript& b, const GRect16& r) {
         GRoundedRectangleGraphic shape(r, Points({{400, 300}}), nullptr);
         b.PlayRoundedRectangle(&shape);
       }},
      {"pie, lower right quarter", GRect16(2000, 400, 3600, 2000), false,
       [](GPostScript& b, const GRect16& r) {
         GPieGraphic shape(r, Points({{2800, 2000}, {3600, 1200}}), 1, nullptr);
         b.PlayPie(&shape);
       }},
      {"chord", GRect16(600, 4200, 2200, 5800), false,
       [](GPostScript& b, const GRect16& r) {
         GChordGraphic shape(r, Points({{600, 5000}, {1400, 4200}}), 0, nullptr);
         b.PlayChord(&shape);
       }},
      {"triangle", GRect16(3000, 4000, 4400, 6000), false,
       [](GPostScript& b, const GRect16&) {
         GPolygonGraphic shape(Points({{3000, 6000}, {3700, 4000}, {4400, 6000}}), nullptr);
         b.PlayPolygon(&shape);
       }},
      {"polyline", GRect16(400, 400, 4000, 800), true,
       [](GPostScript& b, const GRect16&) {
         GPolyLineGraphic shape(Points({{400, 400}, {4000, 400}, {4000, 800}}), nullptr);
         b.PlayPolyLine(&shape);
       }},
      {"bezier", GRect16(800, 800, 3200, 2000), true,
       [](GPostScript& b, const GRect16&) {
         GPolyBezierGraphic shape(Points({{800, 2000}, {800, 800}, {3200, 800}, {3200, 2000}}),
                                  nullptr);
         b.PlayPolyBezier(&shape);
       }},
      {"arc, upper half", GRect16(1000, 1000, 3000, 3000), true,
       [](GPostScript& b, const GRect16& r) {
         GArcGraphic shape(r, Points({{3000, 2000}, {1000, 2000}}), 1, nullptr);
         b.PlayArc(&shape);
       }},
  };
  StartDocument();
  for (const Case& c : cases) {
    StartPage();
    if (c.stroked) {
      BlackPen(16);
    } else {
      BlackBrush();
    }
    c.play(backEnd_, c.box);
    EndPage();
  }
  const auto pages = Render(EndDocument(), "shapes");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const PsRaster& page = pages[i];
    const int l = c.box.GetLeft() / kDotsPerPixel;
    const int t = c.box.GetTop() / kDotsPerPixel;
    const int r = c.box.GetRight() / kDotsPerPixel;
    const int b = c.box.GetBottom() / kDotsPerPixel;
    EXPECT_GT(page.InkIn(l, t, r + 1, b + 1), 0) << c.edge;
    EXPECT_EQ(page.InkOutside(l - 2, t - 2, r + 3, b + 3), 0) << c.edge;
    if (!c.stroked && std::string(c.edge) != "triangle" &&
        std::string(c.edge).rfind("pie", 0) != 0 && std::string(c.edge) != "chord") {
      EXPECT_TRUE(page.Inked((l + r) / 2, (t + b) / 2)) << c.edge << ": centre";
    }
  }
  // The pie is the lower right quarter of its ellipse; the chord the upper
  // left cap.
  EXPECT_TRUE(pages[3].Inked(2800 / 8 + 30, 1200 / 8 + 30));
  EXPECT_FALSE(pages[3].Inked(2800 / 8 - 30, 1200 / 8 - 30));
  EXPECT_FALSE(pages[3].Inked(2800 / 8 + 30, 1200 / 8 - 30));
  EXPECT_TRUE(pages[4].Inked(850 / 8, 4450 / 8));
  EXPECT_FALSE(pages[4].Inked(1800 / 8, 5400 / 8));
  // The arc is the upper half: ink at the top, none at the bottom.
  EXPECT_GT(pages[8].InkIn(2000 / 8 - 4, 1000 / 8 - 2, 2000 / 8 + 4, 1000 / 8 + 3), 0);
  EXPECT_EQ(pages[8].InkIn(2000 / 8 - 4, 3000 / 8 - 3, 2000 / 8 + 4, 3000 / 8 + 3), 0);
}

TEST_F(GPostScriptTest, ClipsKeepOnlyTheirInsideOrOutside) {
  const GRect16 page(0, 0, 5100, 6600);
  StartDocument();
  // Inside a rectangle, outside a rectangle, inside a triangle, then back to
  // the whole page.
  StartPage();
  BlackBrush();
  GClipToSingleRectangle inside(GRect16(800, 800, 1600, 1600), 0, 1, 0);
  backEnd_.ApplyClipToSingleRectangle(&inside);
  GRectangleGraphic all(page, nullptr);
  backEnd_.PlayRectangle(&all);
  EndPage();
  StartPage();
  BlackBrush();
  GClipToRectangle outside(GRect16(800, 800, 1600, 1600), 1, 1, 0);
  backEnd_.ApplyClipToRectangle(&outside);
  backEnd_.PlayRectangle(&all);
  EndPage();
  StartPage();
  BlackBrush();
  auto* triangle = new GPathGraphic;
  triangle->AddChild(new GPolygonGraphic(Points({{800, 800}, {2400, 800}, {800, 2400}}), nullptr));
  GClipToPath clip(triangle, 0, 1, 0);
  backEnd_.ApplyClipToPath(&clip);
  backEnd_.PlayRectangle(&all);
  GClipToPage whole;
  backEnd_.ApplyClipToPage(&whole);
  GRectangleGraphic corner(GRect16(4000, 6000, 4800, 6400), nullptr);
  backEnd_.PlayRectangle(&corner);
  EndPage();
  const auto pages = Render(EndDocument(), "clips");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].InkOutside(99, 99, 201, 201), 0);
  EXPECT_EQ(pages[0].InkIn(100, 100, 200, 200), 100 * 100);
  EXPECT_EQ(pages[1].InkIn(101, 101, 199, 199), 0);
  EXPECT_TRUE(pages[1].Inked(50, 50));
  EXPECT_TRUE(pages[1].Inked(600, 800));
  EXPECT_TRUE(pages[2].Inked(110, 110));
  EXPECT_FALSE(pages[2].Inked(280, 280)) << "beyond the triangle's long side";
  EXPECT_FALSE(pages[2].Inked(600, 400));
  EXPECT_TRUE(pages[2].Inked(550, 775)) << "drawn after the clip was lifted";
}

// The engine hands its clip with every object: the same clip path again is
// not sent again, whether an initclip came between or not, while a lifted
// clip, another clip or a new page makes it go again. Ghostscript keeps
// each shape to the clip it was drawn under.
TEST_F(GPostScriptTest, TheSameClipPathIsLaidOnce) {
  const auto triangle = [] {
    auto* path = new GPathGraphic;
    path->AddChild(new GPolygonGraphic(Points({{800, 800}, {2400, 800}, {800, 2400}}), nullptr));
    return new GClipToPath(path, 0, 1, 0);
  };
  const auto fill = [this](int16_t left, int16_t top) {
    GRectangleGraphic box(GRect16(left, top, left + 400, top + 400), nullptr);
    backEnd_.PlayRectangle(&box);
  };
  const auto clipTo = [this](GClipToPath* clip) {
    backEnd_.ApplyClipToPath(clip);
    delete clip;
  };
  StartDocument();
  StartPage();
  BlackBrush();
  clipTo(triangle());
  fill(800, 800);  // inside the triangle
  clipTo(triangle());
  fill(2000, 2000);  // beyond its long side
  GClipToPage whole;
  backEnd_.ApplyClipToPage(&whole);
  clipTo(triangle());
  fill(3000, 3000);  // beyond it too
  GClipToSingleRectangle square(GRect16(4000, 4000, 4800, 4800), 0, 1, 0);
  backEnd_.ApplyClipToSingleRectangle(&square);
  fill(4000, 4000);  // inside the square
  clipTo(triangle());
  fill(4400, 4400);  // inside the square, beyond the triangle
  EndPage();
  StartPage();
  BlackBrush();
  clipTo(triangle());
  fill(2000, 2000);
  EndPage();
  const std::string job = EndDocument();
  const size_t laid = ClipPathsLaid(job);
  EXPECT_EQ(laid, 3u) << "the triangle on the first page, again after the square, and on the next";
  const auto pages = Render(job, "same-clip");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].InkIn(101, 101, 149, 149), 48 * 48);
  EXPECT_EQ(pages[0].InkIn(250, 250, 300, 300), 0);
  EXPECT_EQ(pages[0].InkIn(375, 375, 425, 425), 0);
  EXPECT_EQ(pages[0].InkIn(501, 501, 549, 549), 48 * 48);
  EXPECT_EQ(pages[0].InkIn(550, 550, 600, 600), 0);
  EXPECT_EQ(pages[1].InkIn(0, 0, pages[1].width, pages[1].height), 0);
}

// The engine's clip is one shared object handed again and again: known by
// the object, it is laid once. Another shared clip made after the first is
// let go must be laid, never taken for the first.
TEST_F(GPostScriptTest, ASharedClipHandedAgainIsLaidOnce) {
  const auto triangle = [](int16_t corner) {
    auto* path = new GPathGraphic;
    path->AddChild(
        new GPolygonGraphic(Points({{800, 800}, {corner, 800}, {800, corner}}), nullptr));
    return new GClipToPath(path, 0, 1, 0);
  };
  StartDocument();
  StartPage();
  BlackBrush();
  GCountedPtr shared(triangle(2400));
  for (int i = 0; i < 3; ++i) {
    backEnd_.ApplyClipToPath(static_cast<GClipToPath*>(shared.Get()));
    GRectangleGraphic box(GRect16(800, 800, 1200, 1200), nullptr);
    backEnd_.PlayRectangle(&box);
  }
  shared = nullptr;
  GCountedPtr other(triangle(1600));
  backEnd_.ApplyClipToPath(static_cast<GClipToPath*>(other.Get()));
  GRectangleGraphic box(GRect16(1200, 1200, 1600, 1600), nullptr);
  backEnd_.PlayRectangle(&box);
  EndPage();
  const std::string job = EndDocument();
  const size_t laid = ClipPathsLaid(job);
  EXPECT_EQ(laid, 2u) << "the shared triangle once, then the smaller one";
  const auto pages = Render(job, "shared-clip");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].InkIn(101, 101, 149, 149), 48 * 48);
  EXPECT_EQ(pages[0].InkIn(176, 176, 200, 200), 0) << "beyond the smaller triangle";
}

TEST_F(GPostScriptTest, FillRules) {
  // A five-pointed star drawn in one stroke: its centre is enclosed twice.
  const std::vector<GPoint16> star = {
      {2000, 800}, {2700, 2800}, {900, 1500}, {3100, 1500}, {1300, 2800}};
  StartDocument();
  for (const int32_t mode : {0, 1}) {
    StartPage();
    BlackBrush();
    GFillMode fill(mode, 0);
    backEnd_.ApplyFillMode(&fill);
    GPolygonGraphic shape(Points(star), nullptr);
    backEnd_.PlayPolygon(&shape);
    EndPage();
  }
  const auto pages = Render(EndDocument(), "fill");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), 2u);
  const int cx = 2000 / 8;
  const int cy = 1800 / 8;
  EXPECT_FALSE(pages[0].Inked(cx, cy)) << "alternate fill leaves the centre empty";
  EXPECT_TRUE(pages[1].Inked(cx, cy)) << "winding fill fills it";
  for (const PsRaster& page : pages) EXPECT_TRUE(page.Inked(2000 / 8, 1000 / 8)) << "a tip";
}

TEST_F(GPostScriptTest, CapsJoinsAndDashes) {
  StartDocument();
  // Caps: round, square, flat on a horizontal line 80 dots wide from x 800
  // to 2400.
  for (const int32_t cap : {0, 1, 2}) {
    StartPage();
    BlackPen(80);
    GCap style(cap, 0);
    backEnd_.ApplyCap(&style);
    GPolyLineGraphic line(Points({{800, 1600}, {2400, 1600}}), nullptr);
    backEnd_.PlayPolyLine(&line);
    EndPage();
  }
  // Joins: miter, round, bevel at a right angle with corner (2400, 800).
  for (const int32_t join : {0, 1, 2}) {
    StartPage();
    BlackPen(160);
    if (join == 0) {
      GMiterJoint miter(10.0f, 0);
      backEnd_.ApplyMiterJoint(&miter);
    } else {
      GJoint style(join, 0);
      backEnd_.ApplyJoint(&style);
    }
    GPolyLineGraphic line(Points({{800, 800}, {2400, 800}, {2400, 2400}}), nullptr);
    backEnd_.PlayPolyLine(&line);
    EndPage();
  }
  // A dashed line: 160 dots on, 160 off.
  StartPage();
  GDashedPen dashed(new int16_t[2]{160, 160}, 2, 16, new GColorPaint(new GRGBColor(0, 0, 0, 0)), 0,
                    0);
  backEnd_.ApplyDashedPen(&dashed);
  GNoBrush none;
  backEnd_.ApplyNoBrush(&none);
  GPolyLineGraphic line(Points({{800, 800}, {4000, 800}}), nullptr);
  backEnd_.PlayPolyLine(&line);
  EndPage();
  const auto pages = Render(EndDocument(), "lines");
  GhostscriptOrSkip();
  ASSERT_FALSE(pages.empty()) << "Ghostscript rendered nothing";
  ASSERT_EQ(pages.size(), 7u);
  // Beyond the end by 3 pixels (24 dots, within the 40-dot half width): ink
  // for round and square caps, none for flat. At the corner of a square cap
  // (4 pixels out, 5 up) only the square cap inks.
  const int endX = 2400 / 8;
  const int y = 1600 / 8;
  EXPECT_TRUE(pages[0].Inked(endX + 3, y));
  EXPECT_TRUE(pages[1].Inked(endX + 3, y));
  EXPECT_FALSE(pages[2].Inked(endX + 3, y));
  EXPECT_FALSE(pages[0].Inked(endX + 4, y - 5));
  EXPECT_TRUE(pages[1].Inked(endX + 4, y - 5));
  // The outer corner of a 160-dot line at (2400, 800) is at (2480, 720):
  // the miter fills it, round and bevel cut it.
  const int cornerX = 2470 / 8;
  const int cornerY = 730 / 8;
  EXPECT_TRUE(pages[3].Inked(cornerX, cornerY));
  EXPECT_FALSE(pages[4].Inked(cornerX, cornerY));
  EXPECT_FALSE(pages[5].Inked(cornerX, cornerY));
  // Between the round join's arc and the bevel's cut: round inks, bevel not.
  EXPECT_TRUE(pages[4].Inked(2450 / 8, 745 / 8));
  EXPECT_FALSE(pages[5].Inked(2455 / 8, 740 / 8));
  // Dashes: on at 0..160, off at 160..320, on at 320..480 from x 800.
  EXPECT_TRUE(pages[6].Inked((800 + 80) / 8, 100));
  EXPECT_FALSE(pages[6].Inked((800 + 240) / 8, 100));
  EXPECT_TRUE(pages[6].Inked((800 + 400) / 8, 100));
}

TEST_F(GPostScriptTest, FailedWriteIsReportedOnceAndTheNextJobWrites) {
  StartDocument();
  channel_.failFrom = 1;
  // The buffer holds the prolog and the page; they go out at the page's end.
  GPageStart start(2);
  EXPECT_EQ(backEnd_.PlayPageStart(&start), 0);
  GPageEnd end(3);
  EXPECT_EQ(backEnd_.PlayPageEnd(&end), 12);
  GDocumentEnd documentEnd(RWWString(u"doc"), RWWString(u"out"), 4);
  EXPECT_EQ(backEnd_.PlayDocumentEnd(&documentEnd), 0);
  channel_.failFrom = 0;
  channel_.bytes.clear();
  StartDocument();
  StartPage();
  EndPage();
  const std::string job = EndDocument();
  EXPECT_EQ(job.rfind("%!PS-Adobe-3.0", 0), 0u);
  EXPECT_NE(job.find("%%EOF\r\n"), std::string::npos);
}

}  // namespace
