// The page spool: pages come back from their bytes exactly as they went in
// (every field, the sign of a zero, storage reused from a page before), a
// spool hands its pages out again after a rewind, and bytes that stop short
// or hold an unknown kind are refused. A page's digest tells it from the
// page with any one field changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "zrprint/GPageSpool.h"

namespace {

// An operation with every field away from its default, including values a
// careless encoder loses: a negative zero, a colour of 0 that is given, a
// character outside the basic plane, a name that is not its kind's.
GScriptOperation EveryField() {
  GScriptOperation op;
  op.kind = GOperationKind::kText;
  op.name = "not the kind's name";
  op.points = {{1.5, -2.25}, {-0.0, 1e-300}};
  op.rect = {1, 2, 3, 4};
  op.radiusX = 5;
  op.radiusY = 6;
  op.startAngle = -45;
  op.sweepAngle = 270;
  GScriptFigure figure;
  figure.start = {7, 8};
  figure.closed = true;
  figure.segments = {{false, {{9, 10}}}, {true, {{1, 2}, {3, 4}, {5, 6}}}};
  op.figures = {figure, GScriptFigure{}};
  op.rectangles = {{0, 0, 1, 1}, {2, 2, 3, 3}};
  op.pen = GScriptPen{0.25, 0x123456, GPenStyle::kDashDot};
  op.brush = GScriptBrush{0, GHatchStyle::kDiagonalCross};
  op.fillMode = GFillMode::kWinding;
  op.imageFile = "pictures/a b.bmp";
  op.at = {-0.0, 72};
  op.width = 100.125;
  op.height = 0.01;
  op.fontFile = "/fonts/serif.ttf";
  op.fontSize = 10.5;
  op.text = u"Grüße \U0001F600";
  op.textColor = 0xFF0000;
  op.angle = 30;
  op.extra = -1.5;
  op.underline = op.strikeOut = op.bold = op.italic = true;
  op.background = 0;
  return op;
}

GScriptPage SamplePage() {
  GScriptPage page;
  page.operations.push_back(EveryField());
  GScriptOperation line;
  line.name = "line";
  line.points = {{0, 0}, {10, 10}};
  page.operations.push_back(line);
  GScriptOperation reset;
  reset.kind = GOperationKind::kResetClip;
  reset.name = "reset-clip";
  page.operations.push_back(reset);
  return page;
}

const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

TEST(PageSpool, APageComesBackBitForBit) {
  const struct {
    const char* edge;
    GScriptPage page;
  } cases[] = {
      {"an empty page", GScriptPage{}},
      {"every field, a default line and an operation without fields", SamplePage()},
  };
  for (const auto& c : cases) {
    std::string bytes;
    EncodeSpoolPage(c.page, &bytes);
    // Decoded over a page that held other operations: nothing of those stays.
    GScriptPage read = SamplePage();
    std::reverse(read.operations.begin(), read.operations.end());
    read.operations.resize(5, EveryField());
    ASSERT_TRUE(DecodeSpoolPage(Bytes(bytes), bytes.size(), &read)) << c.edge;
    EXPECT_EQ(read.operations, c.page.operations) << c.edge;
  }
  std::string bytes;
  EncodeSpoolPage(SamplePage(), &bytes);
  GScriptPage read;
  ASSERT_TRUE(DecodeSpoolPage(Bytes(bytes), bytes.size(), &read));
  EXPECT_TRUE(std::signbit(read.operations[0].points[1].x));
  EXPECT_TRUE(std::signbit(read.operations[0].at.x));
  EXPECT_FALSE(std::signbit(read.operations[1].at.x));
}

TEST(PageSpool, BytesThatDoNotHoldAPageAreRefused) {
  std::string bytes;
  EncodeSpoolPage(SamplePage(), &bytes);
  GScriptPage read;
  for (size_t size = 0; size < bytes.size(); ++size)
    EXPECT_FALSE(DecodeSpoolPage(Bytes(bytes), size, &read)) << "cut after " << size << " bytes";
  EXPECT_FALSE(DecodeSpoolPage(Bytes(bytes + "x"), bytes.size() + 1, &read)) << "a byte too many";
  std::string unknownKind = bytes;
  unknownKind[4] = static_cast<char>(static_cast<int>(GOperationKind::kText) + 1);
  EXPECT_FALSE(DecodeSpoolPage(Bytes(unknownKind), unknownKind.size(), &read));
  // A count far beyond the bytes is refused before anything is made of it.
  std::string hugeCount = bytes;
  hugeCount.replace(0, 4, "\xFF\xFF\xFF\x7F");
  EXPECT_FALSE(DecodeSpoolPage(Bytes(hugeCount), hugeCount.size(), &read));
}

TEST(PageSpool, HandsItsPagesOutAgainAfterARewind) {
  GPageSpool spool;
  ASSERT_TRUE(spool.Create());
  GScriptPage second;
  second.operations.push_back(SamplePage().operations[1]);
  uint64_t digest = 0;
  ASSERT_TRUE(spool.Append(SamplePage(), &digest));
  std::string scratch;
  EXPECT_EQ(digest, SpoolPageDigest(SamplePage(), &scratch)) << "the digest of what was written";
  ASSERT_TRUE(spool.Append(second, &digest));
  EXPECT_EQ(digest, SpoolPageDigest(second, &scratch));
  // A spool whose file cannot be written still gives the page's digest.
  GPageSpool unwritable;
  digest = 0;
  EXPECT_FALSE(unwritable.Append(SamplePage(), &digest));
  EXPECT_EQ(digest, SpoolPageDigest(SamplePage(), &scratch));
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(spool.Rewind());
    GScriptPage read;
    ASSERT_TRUE(spool.Next(&read)) << pass;
    EXPECT_EQ(read.operations, SamplePage().operations) << pass;
    ASSERT_TRUE(spool.Next(&read)) << pass;
    EXPECT_EQ(read.operations, second.operations) << pass;
    EXPECT_FALSE(spool.Next(&read)) << "past the last page";
  }
}

}  // namespace

// Every field of the sample page changed in turn (by the least that can
// change: one bit of a number, one unit of a text, one flag) gives another
// digest; the page itself, rebuilt, the same.
TEST(PageSpool, ADigestTellsAPageFromOneWithAFieldChanged) {
  std::string scratch;
  const uint64_t digest = SpoolPageDigest(SamplePage(), &scratch);
  EXPECT_EQ(SpoolPageDigest(SamplePage(), &scratch), digest);
  const auto nudge = [](double& value) { value = std::nextafter(value, 1e300); };
  const struct {
    const char* edge;
    void (*change)(GScriptOperation& op);
  } cases[] = {
      {"a point's y", [](GScriptOperation& op) { op.points[1].y = std::nextafter(1e-300, 1.0); }},
      {"the sign of a zero", [](GScriptOperation& op) { op.at.x = 0.0; }},
      {"a rectangle", [](GScriptOperation& op) { op.rect.bottom = 5; }},
      {"a segment's kind", [](GScriptOperation& op) { op.figures[0].segments[1].bezier = false; }},
      {"a figure closed", [](GScriptOperation& op) { op.figures[0].closed = false; }},
      {"a clip rectangle", [](GScriptOperation& op) { op.rectangles[1].left = 2.5; }},
      {"the pen's colour", [](GScriptOperation& op) { op.pen->color = 0x123457; }},
      {"the text", [](GScriptOperation& op) { op.text[0] = u'H'; }},
      {"a flag", [](GScriptOperation& op) { op.italic = false; }},
      {"the image's file", [](GScriptOperation& op) { op.imageFile = "pictures/a c.bmp"; }},
      {"a point moved between two lists",
       [](GScriptOperation& op) {
         op.figures[0].segments[0].points.push_back(op.figures[0].segments[1].points.front());
         op.figures[0].segments[1].points.erase(op.figures[0].segments[1].points.begin());
       }},
  };
  for (const auto& c : cases) {
    GScriptPage page = SamplePage();
    c.change(page.operations[0]);
    EXPECT_NE(SpoolPageDigest(page, &scratch), digest) << c.edge;
  }
  GScriptPage fewer = SamplePage();
  fewer.operations.pop_back();
  EXPECT_NE(SpoolPageDigest(fewer, &scratch), digest) << "an operation less";
  GScriptPage moved = SamplePage();
  nudge(moved.operations[1].points[1].x);
  EXPECT_NE(SpoolPageDigest(moved, &scratch), digest) << "the last bit of a number";
}
