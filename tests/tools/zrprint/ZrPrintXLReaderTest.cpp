// The tests' PCL XL reader (XLDecoder.h) against a real interpreter: its
// numbers were written from the format's published values, but a wrong
// constant shared with the writer would pass every listing test. Here the
// reader's view of a job (which operator, which attribute, which
// enumeration) must say where the interpreter puts the ink and how the page
// comes out, so a misread operator, attribute or enumeration fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PclRender.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/XLDecoder.h"
#include "tests/support/ZrPrintFixture.h"

namespace {

constexpr int kDpi = 600;

// A 16 x 16 black 8-bit BMP with a grey palette.
std::string BlackBmp() {
  std::string bytes = "BM";
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  const uint32_t offset = 14 + 40 + 1024;
  put(offset + 256, 4);
  put(0, 4);
  put(offset, 4);
  for (const uint32_t value : {40u, 16u, 16u}) put(value, 4);
  put(1, 2);
  put(8, 2);
  for (const uint32_t value : {0u, 256u, 2835u, 2835u, 256u, 0u}) put(value, 4);
  for (uint32_t level = 0; level < 256; ++level) put(level * 0x010101u, 4);
  bytes.append(256, '\0');
  return bytes;
}

class ZrPrintXLReader : public ZrPrintFixture {
 protected:
  // Prints `operations` as a one-page PCL XL job with `options`, decodes it
  // and renders it at 600 dpi.
  void Print(const std::string& operations, const std::vector<std::string>& options = {}) {
    Write("black.bmp", BlackBmp());
    const std::string script =
        Write("page.json", R"({"title": "x", "pages": [{"operations": [)" + operations + "]}]}");
    std::vector<std::string> arguments = {"-q",    "-m", "office-colour", "-l",
                                          "pclxl", "-o", Output()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(script);
    ASSERT_EQ(Run(arguments), 0) << errors_;
    const std::string bytes = ReadWholeFile(Output());
    job_ = DecodeXL(bytes);
    ASSERT_EQ(job_.error, "");
    ASSERT_EQ(CheckXLStructure(job_), "");
    pages_ =
        RenderPcl(bytes, kDpi, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(pages_.size(), 1u);
  }
  // The first operator `code` of the job, and the page origin in force.
  const XLOperator* Find(uint8_t code, double* originX = nullptr, double* originY = nullptr) {
    double x = 0;
    double y = 0;
    for (const XLOperator& op : job_.operators) {
      if (op.code == xl::kSetPageDefaultCTM) x = y = 0;
      if (op.code == xl::kSetPageOrigin) {
        x = op.Number(xl::kPageOrigin, 0);
        y = op.Number(xl::kPageOrigin, 1);
      }
      if (op.code != code) continue;
      if (originX != nullptr) *originX = x;
      if (originY != nullptr) *originY = y;
      return &op;
    }
    return nullptr;
  }
  // The ink mark whose box is nearest `expected`.
  InkBox Nearest(const InkBox& expected) {
    InkBox best;
    int distance = 1 << 30;
    for (const InkBox& box : InkBoxes(pages_[0])) {
      if (BoxDistance(box, expected) < distance) {
        distance = BoxDistance(box, expected);
        best = box;
      }
    }
    return best;
  }

  XLJob job_;
  std::vector<PsRaster> pages_;
};

TEST_F(ZrPrintXLReader, TheSessionsUnitsAndTheRectanglesBoxAreWhereTheInkIs) {
  PclInterpreterOrSkip();
  Print(R"({"op": "rectangle", "rect": [72, 144, 216, 180], "brush": {"color": "#000000"}})");
  const XLOperator* session = Find(xl::kBeginSession);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->Number(xl::kUnitsPerMeasure, 0), kDpi);
  EXPECT_EQ(session->Number(xl::kUnitsPerMeasure, 1), kDpi);
  double x = 0;
  double y = 0;
  const XLOperator* rectangle = Find(xl::kRectanglePath, &x, &y);
  ASSERT_NE(rectangle, nullptr);
  // The box's right and bottom edges are exclusive.
  const InkBox expected{static_cast<int>(x + rectangle->Number(xl::kBoundingBox, 0)),
                        static_cast<int>(y + rectangle->Number(xl::kBoundingBox, 1)),
                        static_cast<int>(x + rectangle->Number(xl::kBoundingBox, 2)) - 1,
                        static_cast<int>(y + rectangle->Number(xl::kBoundingBox, 3)) - 1};
  EXPECT_LE(BoxDistance(Nearest(expected), expected), 1)
      << Describe(Nearest(expected)) << " against " << Describe(expected);
}

TEST_F(ZrPrintXLReader, ThePenWidthIsTheRulesThickness) {
  PclInterpreterOrSkip();
  Print(R"({"op": "line", "from": [72, 144], "to": [288, 144], "pen": {"width": 3}})");
  const XLOperator* pen = Find(xl::kSetPenWidth);
  ASSERT_NE(pen, nullptr);
  const double width = pen->Number(xl::kPenWidth);
  EXPECT_EQ(width, 25);  // 3 pt at 600 dpi
  double x = 0;
  double y = 0;
  const XLOperator* start = Find(xl::kSetCursor, &x, &y);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(Find(xl::kLineRelPath), nullptr);
  const int left = static_cast<int>(x + start->Number(xl::kPoint, 0));
  const int middle = static_cast<int>(y + start->Number(xl::kPoint, 1));
  const InkBox rule = Nearest(InkBox{left, middle, left + 1800, middle});
  EXPECT_NEAR(rule.bottom - rule.top + 1, width, 1) << Describe(rule);
  EXPECT_NEAR((rule.top + rule.bottom) / 2.0, middle, 1) << Describe(rule);
}

TEST_F(ZrPrintXLReader, TheImagesCursorAndDestinationSizeAreWhereTheInkIs) {
  PclInterpreterOrSkip();
  Print(R"({"op": "bitmap", "file": "black.bmp", "at": [100, 200], "size": [50, 30]})");
  double x = 0;
  double y = 0;
  const XLOperator* cursor = Find(xl::kSetCursor, &x, &y);
  const XLOperator* image = Find(xl::kBeginImage);
  ASSERT_NE(cursor, nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Number(xl::kSourceWidth), 16);
  EXPECT_EQ(image->Number(xl::kSourceHeight), 16);
  const int left = static_cast<int>(x + cursor->Number(xl::kPoint, 0));
  const int top = static_cast<int>(y + cursor->Number(xl::kPoint, 1));
  const InkBox expected{left, top,
                        left + static_cast<int>(image->Number(xl::kDestinationSize, 0)) - 1,
                        top + static_cast<int>(image->Number(xl::kDestinationSize, 1)) - 1};
  EXPECT_LE(BoxDistance(Nearest(expected), expected), 1)
      << Describe(Nearest(expected)) << " against " << Describe(expected);
}

TEST_F(ZrPrintXLReader, TheClipRectangleIsWhereTheInkStops) {
  PclInterpreterOrSkip();
  Print(R"({"op": "clip-rectangles", "rectangles": [[100, 100, 200, 150]]},
           {"op": "rectangle", "rect": [50, 50, 300, 300], "brush": {"color": "#000000"}})");
  double x = 0;
  double y = 0;
  const XLOperator* clip = Find(xl::kSetClipRectangle, &x, &y);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(xl_decoder::EnumerationName(xl::kClipRegion, clip->Number(xl::kClipRegion)),
            std::string("eInterior"));
  const InkBox expected{static_cast<int>(x + clip->Number(xl::kBoundingBox, 0)),
                        static_cast<int>(y + clip->Number(xl::kBoundingBox, 1)),
                        static_cast<int>(x + clip->Number(xl::kBoundingBox, 2)) - 1,
                        static_cast<int>(y + clip->Number(xl::kBoundingBox, 3)) - 1};
  EXPECT_LE(BoxDistance(Nearest(expected), expected), 1)
      << Describe(Nearest(expected)) << " against " << Describe(expected);
}

// The page's orientation and paper as the reader names them are the shape
// the interpreter gives the page.
TEST_F(ZrPrintXLReader, TheOrientationAndPaperAreThePagesShape) {
  PclInterpreterOrSkip();
  Print(R"({"op": "rectangle", "rect": [72, 72, 144, 144], "brush": {"color": "#000000"}})",
        {"--orientation", "landscape", "--paper", "a4"});
  const XLOperator* page = Find(xl::kBeginPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(xl_decoder::EnumerationName(xl::kOrientation, page->Number(xl::kOrientation)),
            std::string("eLandscapeOrientation"));
  // A4 at 600 dpi, kept upright by the interpreter; the page's top-left
  // corner lies at the paper's bottom-left, so the square 1 inch in from the
  // printable area's corner reads there once the render is turned.
  EXPECT_NEAR(pages_[0].width, 4961, 2);
  EXPECT_NEAR(pages_[0].height, 7016, 2);
  const PsRaster turned = TurnedToLandscape(pages_[0]);
  std::vector<InkBox> marks = InkBoxes(turned);
  ASSERT_EQ(marks.size(), 1u);
  const int corner = 99 + kDpi;
  EXPECT_LE(BoxDistance(marks[0], InkBox{corner, corner, corner + kDpi - 1, corner + kDpi - 1}), 2)
      << Describe(marks[0]);
}

}  // namespace
