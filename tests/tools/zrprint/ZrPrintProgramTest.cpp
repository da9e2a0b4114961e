// The built zrprint program end to end: it loads the driver library, prints
// through it into a job file, and on every failure prints one line, exits
// with its code and leaves no job file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/PsRender.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/XLDecoder.h"
#include "tests/support/ZrPrintFixture.h"
#include "zrprint/GPrintScript.h"
#include "zrprint/GSampleDocument.h"

namespace {

constexpr char kUel[] = "\x1B%-12345X";

int CountOperators(const XLJob& job, uint8_t code) {
  int count = 0;
  for (const auto& op : job.operators) count += op.code == code ? 1 : 0;
  return count;
}

// The operators of each page (from BeginPage to EndPage).
std::vector<std::vector<const XLOperator*>> Pages(const XLJob& job) {
  std::vector<std::vector<const XLOperator*>> pages;
  bool inPage = false;
  for (const auto& op : job.operators) {
    if (op.code == xl::kBeginPage) {
      pages.emplace_back();
      inPage = true;
    }
    if (inPage) pages.back().push_back(&op);
    if (op.code == xl::kEndPage) inPage = false;
  }
  return pages;
}

int Count(const std::vector<const XLOperator*>& page, uint8_t code) {
  int count = 0;
  for (const XLOperator* op : page) count += op->code == code ? 1 : 0;
  return count;
}

// The colours (RGB triples or grey levels) a source operator was given.
std::vector<std::vector<double>> Sources(const std::vector<const XLOperator*>& page, uint8_t code,
                                         uint8_t attribute) {
  std::vector<std::vector<double>> colours;
  for (const XLOperator* op : page) {
    if (op->code != code) continue;
    auto found = op->attributes.find(attribute);
    if (found != op->attributes.end()) colours.push_back(found->second.numbers);
  }
  return colours;
}

bool Contains(const std::vector<std::vector<double>>& list, const std::vector<double>& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

constexpr char kLeftToTheEngine[] = "left to the engine";

class ZrPrintProgram : public ZrPrintFixture {
 protected:
  // Nothing at all was left in the output folder.
  bool OutputFolderEmpty() const { return std::filesystem::is_empty(out_.Path()); }
};

TEST_F(ZrPrintProgram, PrintsTheSampleDocumentAsTwoPagesOfPclXl) {
  ASSERT_EQ(Run({"-o", Output()}), 0) << errors_;
  const std::string job = ReadWholeFile(Output());
  ASSERT_GE(job.size(), sizeof(kUel) - 1);
  EXPECT_EQ(job.substr(0, sizeof(kUel) - 1), kUel);
  XLJob xl = DecodeXL(job);
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  EXPECT_EQ(CheckXLStructure(xl), "");
  EXPECT_EQ(CountOperators(xl, xl::kBeginPage), 2);
  EXPECT_EQ(CountOperators(xl, xl::kEndPage), 2);
  // The job ends with the universal exit language after the stream.
  EXPECT_NE(job.rfind(kUel), 0u);
  EXPECT_NE(errors_.find("page 2 of 2"), std::string::npos) << errors_;
  EXPECT_NE(errors_.find("printed 2 page(s)"), std::string::npos) << errors_;
  // Nothing but the job file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_.Path()),
                          std::filesystem::directory_iterator()),
            1);
  // The driver drew every operation.
  EXPECT_EQ(errors_.find(kLeftToTheEngine), std::string::npos) << errors_;

  // Page 1: lines, curves and shapes with pens and brushes, as paths and
  // rectangles; hatches as raster patterns with their two grey levels.
  const auto pages = Pages(xl);
  ASSERT_EQ(pages.size(), 2u);
  const auto& shapes = pages[0];
  const GScriptDocument sample = BuildSampleDocument("");
  ASSERT_EQ(sample.pages.size(), 2u);
  EXPECT_EQ(Count(shapes, xl::kPaintPath), static_cast<int>(sample.pages[0].operations.size()))
      << "one per shape";
  EXPECT_EQ(Count(shapes, xl::kNewPath), Count(shapes, xl::kPaintPath));
  EXPECT_GE(Count(shapes, xl::kLineRelPath), 5) << "lines, polylines, polygons";
  EXPECT_GE(Count(shapes, xl::kBezierRelPath), 4) << "Béziers, arcs, ellipses, round corners";
  EXPECT_GE(Count(shapes, xl::kCloseSubPath), 4) << "closed figures";
  EXPECT_GE(Count(shapes, xl::kRectanglePath), 7) << "the rectangles";
  EXPECT_GE(Count(shapes, xl::kSetLineDash), 1) << "dashed and dotted pens";
  EXPECT_EQ(Count(shapes, xl::kBeginRastPattern), 8) << "one pattern per hatched fill";
  EXPECT_EQ(Count(shapes, xl::kReadRastPattern), 8);
  EXPECT_EQ(Count(shapes, xl::kEndRastPattern), 8);
  // Fill modes are stated where they change, and only there.
  const auto fillModes = Sources(shapes, xl::kSetFillMode, xl::kFillMode);
  EXPECT_GE(fillModes.size(), 2u);
  EXPECT_EQ(std::adjacent_find(fillModes.begin(), fillModes.end()), fillModes.end())
      << "a fill mode repeated";
  // Office-mono prints grey levels: the red polygon #C00000 (0.3 x 192),
  // the blue dashed polyline #0000C0 (0.11 x 192) and the black line.
  const auto brushes = Sources(shapes, xl::kSetBrushSource, xl::kGrayLevel);
  const auto pens = Sources(shapes, xl::kSetPenSource, xl::kGrayLevel);
  EXPECT_TRUE(Contains(brushes, {57})) << "red fill";
  EXPECT_TRUE(Contains(pens, {21})) << "blue pen";
  EXPECT_TRUE(Contains(pens, {0})) << "black pen";

  // Page 2: one clip rectangle, a region of two, two clip paths, and the two
  // grey-ramp images (a copy and a stretch).
  const auto& clips = pages[1];
  EXPECT_GE(Count(clips, xl::kSetClipRectangle), 1);
  EXPECT_GE(Count(clips, xl::kSetClipReplace), 1) << "a region set as a clip path";
  EXPECT_GE(Count(clips, xl::kSetClipToPage), 1) << "the clip is reset";
  // The line of text may come as glyph images too, after the ramps.
  EXPECT_GE(Count(clips, xl::kBeginImage), 2);
  EXPECT_GE(Count(clips, xl::kReadImage), 2);
  EXPECT_EQ(Count(clips, xl::kEndImage), Count(clips, xl::kBeginImage));
  std::vector<std::vector<double>> sizes;
  for (const XLOperator* op : clips) {
    if (op->code != xl::kBeginImage) continue;
    sizes.push_back({op->Number(xl::kSourceWidth), op->Number(xl::kSourceHeight),
                     op->Number(xl::kDestinationSize, 0), op->Number(xl::kDestinationSize, 1)});
  }
  ASSERT_GE(sizes.size(), 2u);
  sizes.resize(2);
  EXPECT_EQ(sizes, (std::vector<std::vector<double>>{{1200, 60, 1200, 60}, {64, 16, 2400, 1200}}));
}

TEST_F(ZrPrintProgram, ShapesLandOnTheirDevicePixelsInTheirColours) {
  // At 600 dpi a point is 600 / 72 pixels: the rectangle lies on whole
  // pixels. Office-colour prints RGB.
  const std::string script = Write("geometry.json", R"({"pages": [{"operations": [
    {"op": "rectangle", "rect": [72, 144, 216, 288],
     "pen": {"width": 1.2, "color": "#0000FF"}, "brush": {"color": "#FF0000"}},
    {"op": "rectangle", "rect": [72, 300, 144, 372],
     "brush": {"color": "#FF8000", "hatch": "cross"}},
    {"op": "clip-rectangles", "rectangles": [[36, 36, 108, 72]]},
    {"op": "line", "from": [0, 50], "to": [200, 50], "pen": {"width": 0, "color": "#808080"}}
  ]}]})");
  ASSERT_EQ(Run({"-q", "-m", "office-colour", "-o", Output(), script}), 0) << errors_;
  XLJob xl = DecodeXL(ReadWholeFile(Output()));
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  EXPECT_EQ(CheckXLStructure(xl), "");
  const auto pages = Pages(xl);
  ASSERT_EQ(pages.size(), 1u);
  const auto& page = pages[0];

  std::vector<std::vector<double>> rectangles;
  std::vector<std::vector<double>> clipRectangles;
  for (const XLOperator* op : page) {
    const auto box = op->attributes.find(xl::kBoundingBox);
    if (box == op->attributes.end()) continue;
    if (op->code == xl::kRectanglePath) rectangles.push_back(box->second.numbers);
    if (op->code == xl::kSetClipRectangle) clipRectangles.push_back(box->second.numbers);
  }
  EXPECT_EQ(rectangles,
            (std::vector<std::vector<double>>{{600, 1200, 1800, 2400}, {600, 2500, 1200, 3100}}));
  EXPECT_EQ(clipRectangles, (std::vector<std::vector<double>>{{300, 300, 900, 600}}));
  // A 1.2 point pen is 10 pixels wide.
  bool widthSeen = false;
  for (const XLOperator* op : page)
    widthSeen |= op->code == xl::kSetPenWidth && op->Number(xl::kPenWidth) == 10;
  EXPECT_TRUE(widthSeen);
  // Colours in red, green, blue order.
  const auto brushes = Sources(page, xl::kSetBrushSource, xl::kRGBColor);
  const auto pens = Sources(page, xl::kSetPenSource, xl::kRGBColor);
  EXPECT_TRUE(Contains(brushes, {255, 0, 0})) << "red fill";
  EXPECT_TRUE(Contains(pens, {0, 0, 255})) << "blue outline";
  EXPECT_TRUE(Contains(pens, {128, 128, 128})) << "grey line";
  // The hatch: an 8 x 8 pattern of orange lines on white, selected as the
  // brush.
  ASSERT_EQ(Count(page, xl::kBeginRastPattern), 1);
  bool paletteSeen = false;
  for (const XLOperator* op : page) {
    const auto palette = op->attributes.find(xl::kPaletteData);
    if (op->code == xl::kSetColorSpace && palette != op->attributes.end())
      paletteSeen = palette->second.numbers == std::vector<double>{255, 128, 0, 255, 255, 255};
  }
  EXPECT_TRUE(paletteSeen) << "orange and white";
  EXPECT_EQ(Count(page, xl::kEndRastPattern), 1);
}

// An 8-bit BMP of 4 x 2 pixels (indexes 0 1 2 3 in each row) whose palette is
// red, green, blue and white.
std::string PaletteBmp() {
  std::string bytes = "BM";
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(14 + 40 + 16 + 8, 4);
  put(0, 4);
  put(14 + 40 + 16, 4);
  put(40, 4);
  put(4, 4);  // width
  put(2, 4);  // height
  put(1, 2);
  put(8, 2);
  put(0, 4);
  put(8, 4);
  put(2835, 4);
  put(2835, 4);
  put(4, 4);
  put(0, 4);
  // Each entry blue, green, red, 0: the little-endian value 0x00RRGGBB.
  for (uint32_t entry : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu}) put(entry, 4);
  for (int row = 0; row < 2; ++row) bytes += std::string("\x00\x01\x02\x03", 4);
  return bytes;
}

TEST_F(ZrPrintProgram, ImagesKeepTheirPaletteColoursAndSize) {
  Write("palette.bmp", PaletteBmp());
  const std::string script = Write("image.json", R"({"pages": [{"operations": [
    {"op": "bitmap", "file": "palette.bmp", "at": [72, 72], "size": [72, 36]}]}]})");
  ASSERT_EQ(Run({"-q", "-m", "office-colour", "-o", Output(), script}), 0) << errors_;
  XLJob xl = DecodeXL(ReadWholeFile(Output()));
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  EXPECT_EQ(CheckXLStructure(xl), "");
  const XLOperator* colourSpace = nullptr;
  const XLOperator* image = nullptr;
  for (const auto& op : xl.operators) {
    if (op.code == xl::kSetColorSpace && op.Has(xl::kPaletteData)) colourSpace = &op;
    if (op.code == xl::kBeginImage) image = &op;
  }
  ASSERT_NE(colourSpace, nullptr);
  ASSERT_NE(image, nullptr);
  const std::vector<double>& palette = colourSpace->attributes.at(xl::kPaletteData).numbers;
  ASSERT_GE(palette.size(), 12u);
  EXPECT_EQ(std::vector<double>(palette.begin(), palette.begin() + 12),
            (std::vector<double>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
  EXPECT_EQ(image->Number(xl::kSourceWidth), 4);
  EXPECT_EQ(image->Number(xl::kSourceHeight), 2);
  EXPECT_EQ(image->Number(xl::kDestinationSize, 0), 600);
  EXPECT_EQ(image->Number(xl::kDestinationSize, 1), 300);
  EXPECT_EQ(CountOperators(xl, xl::kEndImage), 1);
}

TEST_F(ZrPrintProgram, AWideDashedLineUnderARegionPrints) {
  // A wide dashed line under a region of two rectangles. The models' printers
  // clip to paths, so the driver takes the stroke with the region as one clip
  // path; nothing is left to the engine, whose own stroke would not reach the
  // page.
  const std::string script = Write("wide.json", R"({"pages": [{"operations": [
    {"op": "clip-rectangles", "rectangles": [[0, 0, 72, 36], [0, 36, 36, 72]]},
    {"op": "line", "from": [0, 10], "to": [100, 60], "pen": {"width": 4, "style": "dash"}},
    {"op": "rectangle", "rect": [10, 10, 60, 60], "brush": {"color": "#000000"}}
  ]}]})");
  ASSERT_EQ(Run({"-o", Output(), script}), 0) << errors_;
  EXPECT_EQ(errors_.find(kLeftToTheEngine), std::string::npos) << errors_;
  XLJob xl = DecodeXL(ReadWholeFile(Output()));
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  EXPECT_GE(CountOperators(xl, xl::kSetLineDash), 1);
  EXPECT_GE(CountOperators(xl, xl::kSetClipReplace), 1);
  EXPECT_EQ(CountOperators(xl, xl::kPaintPath), 2);
}

TEST_F(ZrPrintProgram, TheSampleScriptsPrintFully) {
  const struct {
    const char* script;
    int pages;
    int images;
  } cases[] = {
      {"shapes.json", 2, 0},
      {"image.json", 1, 2},
  };
  for (const auto& c : cases) {
    const std::string script = std::string(ZR_SAMPLES_DIR) + "/" + c.script;
    ASSERT_EQ(Run({"-o", Output(), script}), 0) << c.script << ": " << errors_;
    EXPECT_EQ(errors_.find(kLeftToTheEngine), std::string::npos) << c.script << ": " << errors_;
    XLJob xl = DecodeXL(ReadWholeFile(Output()));
    ASSERT_TRUE(xl.error.empty()) << c.script << ": " << xl.error;
    EXPECT_EQ(CheckXLStructure(xl), "") << c.script;
    EXPECT_EQ(CountOperators(xl, xl::kBeginPage), c.pages) << c.script;
    EXPECT_GE(CountOperators(xl, xl::kPaintPath), c.pages) << c.script;
    EXPECT_EQ(CountOperators(xl, xl::kBeginImage), c.images) << c.script;
    EXPECT_EQ(CountOperators(xl, xl::kEndImage), c.images) << c.script;
  }
}

// The whole job of a sample script, listed one operator a line, against a
// listing kept beside this file: any change to the bytes the driver sends
// shows up as a diff of operators and attributes. After a change that is
// meant, rewrite the listing by running this test with ZR_UPDATE_GOLDEN=1 in
// the environment, and review the diff of fixtures/shapes.listing.txt.
TEST_F(ZrPrintProgram, TheShapesSampleJobMatchesItsListing) {
  const std::string script = std::string(ZR_SAMPLES_DIR) + "/shapes.json";
  ASSERT_EQ(Run({"-q", "-o", Output(), script}), 0) << errors_;
  const std::string listing = ListXLJob(ReadWholeFile(Output()));
  const auto golden =
      std::filesystem::path(__FILE__).parent_path() / "fixtures" / "shapes.listing.txt";
  if (const char* update = std::getenv("ZR_UPDATE_GOLDEN"); update != nullptr && *update != '\0') {
    std::ofstream(golden, std::ios::binary) << listing;
  }
  const std::string expected = ReadWholeFile(golden);
  ASSERT_FALSE(expected.empty()) << golden << " is missing; set ZR_UPDATE_GOLDEN=1 to write it";
  EXPECT_EQ(listing, expected) << "the job changed; if that is meant, rewrite " << golden
                               << " with ZR_UPDATE_GOLDEN=1";
}

TEST_F(ZrPrintProgram, OptionsReachTheJob) {
  ASSERT_EQ(Run({"-q", "-o", Output(), "-m", "office-colour", "-c", "2", "--paper", "a4",
                 "--orientation", "landscape", "--resolution", "1200"}),
            0)
      << errors_;
  EXPECT_EQ(errors_, "") << "--quiet prints nothing on success";
  const std::string job = ReadWholeFile(Output());
  EXPECT_NE(job.find("@PJL SET PAPER=A4\r\n"), std::string::npos) << job.substr(0, 200);
  EXPECT_NE(job.find("@PJL SET RESOLUTION=1200\r\n"), std::string::npos) << job.substr(0, 200);
  XLJob xl = DecodeXL(job);
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  int pages = 0;
  for (const auto& op : xl.operators) {
    // BeginPage: Orientation 1 is landscape, MediaSize names the paper;
    // EndPage: PageCopies.
    if (op.code == xl::kBeginPage) {
      ++pages;
      EXPECT_EQ(op.Number(xl::kOrientation), 1) << "orientation";
      const auto media = op.attributes.find(xl::kMediaSize);
      ASSERT_NE(media, op.attributes.end());
      EXPECT_EQ(std::string(media->second.bytes.begin(), media->second.bytes.end()), "A4");
    }
    if (op.code == xl::kEndPage) {
      EXPECT_EQ(op.Number(xl::kPageCopies), 2) << "copies";
    }
  }
  EXPECT_EQ(pages, 2);
}

// Under a settings root that is kept the host's printer for a model outlives
// each run. A job printed with no option is still the model's own job, byte
// for byte as on a new root, whatever options the jobs before it took.
TEST_F(ZrPrintProgram, AJobOnAKeptRootTakesNoOptionOfTheJobsBefore) {
  const std::string script = Write("two-pages.json", R"({"title": "kept root", "pages": [
      {"operations": [{"op": "rectangle", "rect": [10, 10, 100, 100],
                       "pen": {"width": 2, "color": "#FF0000"}, "brush": {"color": "#3080C0"}}]},
      {"operations": [{"op": "line", "from": [10, 10], "to": [100, 100],
                       "pen": {"color": "#00A000"}}]}]})");
  const std::string plain = (out_.Path() / "plain.pjl").string();
  const std::vector<std::string> plainRun{"-q", "-m", "office-colour", script, "-o", plain};
  std::string fresh;
  {
    ScopedSettingsRoot newRoot;
    ASSERT_EQ(Run(plainRun), 0) << errors_;
    fresh = ReadWholeFile(plain);
  }
  ScopedSettingsRoot keptRoot;
  const std::vector<std::vector<std::string>> options = {
      {"--watermark", "DRAFT"},
      {"-l", "pcl5e"},
      {"--colour", "1"},
      {"--graphics-mode", "2"},
      {"--colour-map", "1,1,1"},
      {"--halftone", "2,2,2"},
      {"--reverse"},
      {"--manual-duplex"},
  };
  for (const auto& option : options) {
    SCOPED_TRACE(option.front());
    std::vector<std::string> withOption{"-q", "-m", "office-colour", script, "-o", Output()};
    withOption.insert(withOption.end(), option.begin(), option.end());
    ASSERT_EQ(Run(withOption), 0) << errors_;
    EXPECT_FALSE(ReadWholeFile(Output()) == fresh) << "the option changes its own job";
    ASSERT_EQ(Run(plainRun), 0) << errors_;
    const std::string after = ReadWholeFile(plain);
    // Compared whole; a mismatch reports the sizes, not the jobs' bytes.
    EXPECT_TRUE(after == fresh) << after.size() << " bytes, " << fresh.size() << " on a new root";
  }
}

// A terminal whose other end this process reads: raw, so that the bytes
// written to it arrive as they were written; a writer waits once its
// buffer is full, until they are read.
class GRawTerminal {
 public:
  GRawTerminal() {
    reader_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (reader_ < 0 || ::grantpt(reader_) != 0 || ::unlockpt(reader_) != 0) return;
    const char* name = ::ptsname(reader_);
    if (name == nullptr) return;
    writer_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    struct termios modes {};
    if (writer_ < 0 || ::tcgetattr(writer_, &modes) != 0) return;
    ::cfmakeraw(&modes);
    ready_ = ::tcsetattr(writer_, TCSANOW, &modes) == 0;
  }
  ~GRawTerminal() {
    CloseWriter();
    if (reader_ >= 0) ::close(reader_);
  }
  bool Ready() const { return ready_; }
  int Writer() const { return writer_; }
  // Once the writer was handed to the program that writes.
  void CloseWriter() {
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }
  // Up to `count` bytes, at least one unless every writer is gone.
  std::string Read(size_t count) {
    std::string bytes(count, '\0');
    for (;;) {
      const ssize_t got = ::read(reader_, bytes.data(), count);
      if (got < 0 && errno == EINTR) continue;
      bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
      return bytes;
    }
  }

 private:
  int reader_ = -1;
  int writer_ = -1;
  bool ready_ = false;
};

// Jobs of one model print side by side under one settings root: while one
// is held in the middle of its bytes, another prints at once with options
// of its own, and neither job takes an option of the other; both are byte
// for byte the jobs each prints alone. Nothing is written under the root.
// The held job writes to a terminal that is read only once the other job is
// done: it waits there, however fast or slow either runs.
TEST_F(ZrPrintProgram, JobsOfOneModelPrintSideBySideWithTheirOwnOptions) {
  // An uncompressed 24-bit BMP of 300 x 300 pixels of noise, which no
  // compression of the job shrinks: two pages of it are half a megabyte of
  // job, far more than a terminal's buffer holds.
  constexpr uint32_t kSide = 300;
  constexpr uint32_t kPixelBytes = kSide * kSide * 3;  // rows of 900 bytes: no padding
  std::string bmp = "BM";
  const auto put = [&bmp](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>(value >> (8 * i));
  };
  put(54 + kPixelBytes, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(kSide, 4);
  put(kSide, 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(kPixelBytes, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  uint32_t noise = 12345;
  for (uint32_t i = 0; i < kPixelBytes; ++i) {
    noise = noise * 1103515245u + 12345u;
    bmp += static_cast<char>(noise >> 16);
  }
  Write("noise.bmp", bmp);
  const std::string script = Write("pages.json", R"({"title": "side by side", "pages": [
      {"operations": [{"op": "bitmap", "file": "noise.bmp", "at": [72, 72]}]},
      {"operations": [{"op": "bitmap", "file": "noise.bmp", "at": [144, 144]}]}]})");
  const std::string held = (out_.Path() / "held.pjl").string();
  const std::string other = (out_.Path() / "other.pjl").string();
  const std::vector<std::string> heldOptions{"-m",          "office-colour", "--duplex", "long",
                                             "--watermark", "HELD",          script};
  const std::vector<std::string> otherJob{
      "-q",       "-m", "office-colour", "--paper", "a4", "--watermark", "OTHER",
      "--copies", "2",  script,          "-o",      other};
  ScopedSettingsRoot root;
  // Each job alone.
  std::vector<std::string> heldAlone{"-q"};
  heldAlone.insert(heldAlone.end(), heldOptions.begin(), heldOptions.end());
  heldAlone.insert(heldAlone.end(), {"-o", held});
  ASSERT_EQ(Run(heldAlone), 0) << errors_;
  ASSERT_EQ(Run(otherJob), 0) << errors_;
  const std::string heldJobBytes = ReadWholeFile(held);
  const std::string otherJobBytes = ReadWholeFile(other);
  ASSERT_GT(heldJobBytes.size(), size_t{256} << 10) << "more than a terminal holds";
  EXPECT_FALSE(heldJobBytes == otherJobBytes);

  GRawTerminal terminal;
  ASSERT_TRUE(terminal.Ready()) << "no terminal: " << std::strerror(errno);
  std::vector<std::string> heldJob{"zrprint"};
  heldJob.insert(heldJob.end(), heldOptions.begin(), heldOptions.end());
  heldJob.insert(heldJob.end(), {"-o", "/dev/stdout"});
  const std::filesystem::path heldErrors = dir_.Path() / "held.err";
  const int pid =
      StartProgramCapturingErrors(ZR_PRINT_TOOL, heldJob, heldErrors, terminal.Writer());
  ASSERT_GT(pid, 0);
  terminal.CloseWriter();  // the job's end is the terminal's
  // Its first bytes: the job prints, and cannot end before the rest is read.
  std::string heldBytes = terminal.Read(heldJobBytes.size());
  ASSERT_FALSE(heldBytes.empty()) << ReadWholeFile(heldErrors);
  std::filesystem::remove(other);
  const int otherResult = Run(otherJob);
  const std::string otherErrors = errors_;
  const std::string heldSoFar = ReadWholeFile(heldErrors);
  while (heldBytes.size() < heldJobBytes.size()) {
    const std::string more = terminal.Read(heldJobBytes.size() - heldBytes.size());
    if (more.empty()) break;
    heldBytes += more;
  }
  ASSERT_EQ(WaitForProgram(pid), 0) << ReadWholeFile(heldErrors);
  EXPECT_EQ(heldSoFar.find("printed"), std::string::npos) << "held before its end: " << heldSoFar;
  ASSERT_EQ(otherResult, 0) << otherErrors;
  EXPECT_EQ(otherErrors, "") << "no wait to tell of";
  EXPECT_TRUE(std::filesystem::is_empty(root.Path())) << "nothing written under the root";
  // Compared whole; a mismatch reports the sizes, not the jobs' bytes.
  EXPECT_TRUE(heldBytes == heldJobBytes)
      << heldBytes.size() << " bytes, " << heldJobBytes.size() << " alone";
  EXPECT_TRUE(ReadWholeFile(other) == otherJobBytes)
      << ReadWholeFile(other).size() << " bytes, " << otherJobBytes.size() << " alone";
}

// Pages held back for reverse order or a booklet go with an aborted job, so
// the printer gets nothing: the exit code and the missing job file say so.
// Where pages went out before the abort, the job keeps them.
TEST_F(ZrPrintProgram, AnAbortThatSentNothingIsNoPrintedJob) {
  std::string pages;
  for (int page = 1; page <= 3; ++page) {
    if (!pages.empty()) pages += ", ";
    pages += R"({"operations": [{"op": "rectangle", "rect": [72, 72, 144, 144]}]})";
  }
  const std::string script = Write("three.json", R"({"pages": [)" + pages + "]}");
  for (const char* order : {"--reverse", "--booklet"}) {
    SCOPED_TRACE(order);
    std::filesystem::remove(Output());
    EXPECT_EQ(Run({"-o", Output(), "--abort-after-page", "1", order, script}), 4);
    EXPECT_NE(errors_.find("zrprint: job aborted after page 1 as asked, before any page reached "
                           "the printer"),
              std::string::npos)
        << errors_;
    EXPECT_FALSE(std::filesystem::exists(Output()));
  }
  ASSERT_EQ(Run({"-o", Output(), "--abort-after-page", "1", "--nup", "2", script}), 0) << errors_;
  EXPECT_EQ(CountOperators(DecodeXL(ReadWholeFile(Output())), xl::kBeginPage), 1);
}

TEST_F(ZrPrintProgram, AbortAfterTheFirstPageEndsTheJobCleanly) {
  ASSERT_EQ(Run({"-o", Output(), "--abort-after-page", "1"}), 0) << errors_;
  EXPECT_NE(errors_.find("job aborted after page 1"), std::string::npos) << errors_;
  const std::string job = ReadWholeFile(Output());
  XLJob xl = DecodeXL(job);
  EXPECT_LE(CountOperators(xl, xl::kBeginPage), 1) << "no second page";
  EXPECT_EQ(CountOperators(xl, xl::kBeginPage), CountOperators(xl, xl::kEndPage))
      << "no page left open";
  // The job still ends with its end-of-job line and the closing UEL.
  const std::string end =
      std::string(kUel) + "@PJL EOJ NAME=\"zrprint sample document\"\r\n" + kUel;
  ASSERT_GE(job.size(), end.size());
  EXPECT_EQ(job.substr(job.size() - end.size()), end);
}

TEST_F(ZrPrintProgram, BadInputGivesOneLineAndNoJobFile) {
  const std::string missingScript = (dir_.Path() / "missing.json").string();
  const std::string badJson = Write("bad.json", "{\"pages\": [");
  const std::string missingFont =
      Write("font.json", R"({"pages": [{"operations": [{"op": "text", "font": "nofont.ttf",
                      "size": 10, "at": [0, 0], "string": "x"}]}]})");
  Write("stub.ttf", std::string("\x00\x01\x00\x00", 4));
  const std::string stubFont =
      Write("stub.json", R"({"pages": [{"operations": [{"op": "text", "font": "stub.ttf",
                      "size": 10, "at": [0, 0], "string": "x"}]}]})");
  const std::string missingImage =
      Write("image.json", R"({"pages": [{"operations": [{"op": "bitmap", "file": "none.bmp",
                       "at": [0, 0]}]}]})");
  const struct {
    const char* edge;
    std::vector<std::string> arguments;
    int code;
    std::string line;
  } cases[] = {
      {"usage", {"--copies", "0"}, 2, "copies must be a number from 1 to 999, not '0'"},
      {"unreadable script", {missingScript}, 3, "script '" + missingScript + "' does not exist"},
      {"script that is no JSON",
       {badJson},
       3,
       "script '" + badJson + "' is not valid JSON (line 1, column 12)"},
      {"unknown model",
       {"-m", "office-plotter"},
       3,
       "unknown printer model 'office-plotter' (known: office-colour, office-colour-ps, "
       "office-mono)"},
      {"back end the model does not offer",
       {"-m", "office-mono", "-l", "postscript"},
       3,
       "printer language 'postscript' is not offered by model office-mono"},
      {"missing font file",
       {missingFont},
       3,
       "script '" + missingFont + "': page 1, operation 1 (\"text\"): font file '" +
           (dir_.Path() / "nofont.ttf").string() + "' does not exist"},
      {"font file with the TrueType signature alone",
       {stubFont},
       3,
       "script '" + stubFont + "': page 1, operation 1 (\"text\"): font file '" +
           (dir_.Path() / "stub.ttf").string() +
           "' is not a usable TrueType font (not a TrueType font file)"},
      {"missing image file",
       {missingImage},
       3,
       "script '" + missingImage + "': page 1, operation 1 (\"bitmap\"): image file '" +
           (dir_.Path() / "none.bmp").string() + "' does not exist"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"-o", Output()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(Run(arguments), c.code) << c.edge;
    EXPECT_EQ(errors_, "zrprint: " + c.line + "\n") << c.edge;
    EXPECT_TRUE(OutputFolderEmpty()) << c.edge;
  }
}

TEST_F(ZrPrintProgram, TheTextSamplesPrint) {
  for (const char* name : {"text-and-image.json", "text-styles.json"}) {
    const std::string script = std::string(ZR_SAMPLES_DIR) + "/" + name;
    ASSERT_EQ(Run({"-o", Output(), script}), 0) << name << ": " << errors_;
    EXPECT_EQ(errors_.find(kLeftToTheEngine), std::string::npos) << name << ": " << errors_;
    XLJob xl = DecodeXL(ReadWholeFile(Output()));
    ASSERT_TRUE(xl.error.empty()) << name << ": " << xl.error;
    EXPECT_EQ(CheckXLStructure(xl), "") << name;
    EXPECT_EQ(CountOperators(xl, xl::kBeginPage), 1) << name;
  }
}

// The styles sample's text reaches the printer through the driver's text
// output as downloaded TrueType fonts: one font header per face and size
// (the turned line has a font of its own), each character sent once per
// font, and a Text operator per line.
TEST_F(ZrPrintProgram, TextGoesOutAsSoftFontsAndTextRuns) {
  const std::string script = std::string(ZR_SAMPLES_DIR) + "/text-styles.json";
  ASSERT_EQ(Run({"-o", Output(), script}), 0) << errors_;
  EXPECT_EQ(errors_.find(kLeftToTheEngine), std::string::npos) << errors_;
  XLJob xl = DecodeXL(ReadWholeFile(Output()));
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  const std::map<std::string, XLSoftFont> fonts = ListXLSoftFonts(xl);
  ASSERT_FALSE(fonts.empty());
  for (const auto& [name, font] : fonts) {
    EXPECT_EQ(font.headers.size(), 1u) << name;
    ASSERT_FALSE(font.headers.empty()) << name;
    const XLFontHeader header = ReadXLFontHeader(font.headers[0]);
    EXPECT_EQ(header.error, "") << name;
    EXPECT_NE(header.Segment("GT"), nullptr) << name << ": a TrueType font";
    for (const auto& [code, sent] : font.chars) {
      EXPECT_EQ(sent.size(), 1u) << name << ", code " << code;
    }
  }
  EXPECT_EQ(CountOperators(xl, xl::kText), 9);
  // The bold italic line is made from the regular face: the engine reports
  // both simulations and the printer is asked to embolden (0.015) and slant
  // (0.31623) the downloaded font.
  std::vector<double> bold, shear;
  for (const XLOperator& op : xl.operators) {
    if (op.code == xl::kSetCharBoldValue) bold.push_back(op.Number(xl::kCharBoldValue));
    if (op.code == xl::kSetCharShear) shear.push_back(op.Number(xl::kCharShear));
  }
  ASSERT_FALSE(bold.empty());
  EXPECT_FLOAT_EQ(static_cast<float>(bold.back()), 0.015f);
  ASSERT_FALSE(shear.empty());
  EXPECT_FLOAT_EQ(static_cast<float>(shear.back()), 0.31623f);
}

TEST_F(ZrPrintProgram, HelpGoesToStandardOutput) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(errors_, "");
}

// The colour model offers PostScript besides PCL XL: each job prints in the
// language it selects, and Ghostscript renders the PostScript ones with the
// script's pages on the job's paper and orientation.
TEST_F(ZrPrintProgram, TheColourModelPrintsPostScriptJobsThatGhostscriptRenders) {
  GhostscriptOrSkip();
  constexpr int kDpi = 36;
  const struct {
    std::string script;  // empty: the built-in sample
    std::vector<std::string> options;
    int width, height;  // pixels at kDpi
  } cases[] = {
      {"", {}, 306, 396},
      {"shapes.json", {}, 306, 396},
      {"image.json", {"--orientation", "landscape"}, 396, 306},
      {"text-and-image.json", {"--paper", "a4"}, 298, 842 * kDpi / 72},
      {"text-styles.json", {}, 306, 396},
  };
  for (const auto& c : cases) {
    const std::string name = c.script.empty() ? "sample" : c.script;
    std::vector<std::string> arguments = {"-q",         "-m", "office-colour", "-l",
                                          "postscript", "-o", Output()};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    int pages = 2;
    if (!c.script.empty()) {
      const std::string script = std::string(ZR_SAMPLES_DIR) + "/" + c.script;
      arguments.push_back(script);
      GScriptDocument document;
      std::string error;
      ASSERT_TRUE(LoadScript(script, &document, &error)) << error;
      pages = static_cast<int>(document.pages.size());
    }
    ASSERT_EQ(Run(arguments), 0) << name << ": " << errors_;
    EXPECT_EQ(errors_, "") << name;
    const std::string job = ReadWholeFile(Output());
    EXPECT_NE(job.find("@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS-Adobe-3.0"), std::string::npos)
        << name;
    // The model does not say that its channel takes binary: image data goes
    // as ASCII85 (decoder 2 ending each block header), never hexadecimal (1).
    if (job.find(" AQ\r\n") != std::string::npos) {
      EXPECT_NE(job.find(" 2 AQ\r\n"), std::string::npos) << name;
      EXPECT_EQ(job.find(" 1 AQ\r\n"), std::string::npos) << name;
    }
    const auto rendered = RenderPostScript(PostScriptOfJob(job), kDpi, true, "zrprint");
    ASSERT_EQ(static_cast<int>(rendered.size()), pages) << name;
    for (const PsRaster& page : rendered) {
      EXPECT_EQ(page.width, c.width) << name;
      EXPECT_EQ(page.height, c.height) << name;
      EXPECT_GT(page.InkIn(0, 0, page.width, page.height), 0) << name;
    }
  }

  // Without a selection the same model prints PCL XL.
  ASSERT_EQ(Run({"-q", "-m", "office-colour", "-o", Output()}), 0) << errors_;
  const std::string job = ReadWholeFile(Output());
  EXPECT_NE(job.find("@PJL ENTER LANGUAGE=PCLXL\r\n"), std::string::npos);
  EXPECT_EQ(job.find("%!PS"), std::string::npos);
  XLJob xl = DecodeXL(job);
  ASSERT_TRUE(xl.error.empty()) << xl.error;
  EXPECT_EQ(CountOperators(xl, xl::kBeginPage), 2);
}

// Text on the colour model in PostScript goes as Type 42 fonts that
// Ghostscript draws: the ink of a line lies where the line was put (the
// printable area starts about 12 points in) and moves with it, and each
// glyph's outline travels once.
TEST_F(ZrPrintProgram, PostScriptTextGoesAsType42Fonts) {
  GhostscriptOrSkip();
  const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(sans)) GTEST_SKIP() << sans << " is not installed";
  const auto print = [&](int x, int y) {
    const std::string script =
        Write("text.json", R"({"pages": [{"operations": [{"op": "text", "font": ")" + sans +
                               R"(", "size": 24, "at": [)" + std::to_string(x) + ", " +
                               std::to_string(y) + R"(], "string": "Hello, Hello"}]}]})");
    EXPECT_EQ(Run({"-q", "-m", "office-colour", "-l", "postscript", "-o", Output(), script}), 0)
        << errors_;
    return ReadWholeFile(Output());
  };
  // The bounding box of the ink at 72 dpi (one pixel a point).
  struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  };
  const auto inkBox = [](const std::string& job) {
    Box box;
    const auto pages = RenderPostScript(PostScriptOfJob(job), 72, false, "text");
    if (pages.size() != 1) return box;
    for (int y = 0; y < pages[0].height; ++y) {
      for (int x = 0; x < pages[0].width; ++x) {
        if (!pages[0].Inked(x, y)) continue;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
    }
    return box;
  };

  const std::string job = print(72, 96);
  EXPECT_NE(job.find("/FontType 42 def"), std::string::npos);
  const Box first = inkBox(job);
  ASSERT_GE(first.right, 0) << "no ink";
  // 24-point text a dozen characters long on its baseline.
  EXPECT_GE(first.left, 72);
  EXPECT_LE(first.left, 92);
  EXPECT_GT(first.right - first.left, 100);
  EXPECT_LT(first.right - first.left, 180);
  EXPECT_GE(first.top, 96 - 24);
  EXPECT_LE(first.bottom, 96 + 12 + 8);
  // Each outline goes into its string once: no string and offset twice.
  std::set<std::string> places;
  size_t puts = 0;
  for (size_t at = job.find(" get<"); at != std::string::npos; at = job.find(" get<", at + 1)) {
    const size_t from = job.rfind("fontstring", at);
    const size_t end = job.find(" exch putinterval", at);
    ASSERT_NE(end, std::string::npos);
    const size_t offset = job.rfind('>', end);
    places.insert(job.substr(from, at - from) + job.substr(offset, end - offset));
    ++puts;
  }
  EXPECT_GE(puts, 5u) << "H e l o ,";
  EXPECT_EQ(places.size(), puts);

  const Box moved = inkBox(print(172, 196));
  EXPECT_EQ(moved.left - first.left, 100);
  EXPECT_EQ(moved.top - first.top, 100);
  EXPECT_EQ(moved.right - first.right, 100);
}

// office-colour-ps speaks PostScript as its own language: its jobs keep the
// PJL header, which enters PostScript, and Ghostscript draws each page as it
// draws the colour model's PostScript job of the same document; it offers
// no other language.
TEST_F(ZrPrintProgram, ThePostScriptModelPrintsPostScriptOfItsOwn) {
  GhostscriptOrSkip();
  ASSERT_EQ(Run({"-q", "-m", "office-colour-ps", "-o", Output()}), 0) << errors_;
  const std::string job = ReadWholeFile(Output());
  EXPECT_EQ(job.rfind("\x1B%-12345X@PJL", 0), 0u);
  EXPECT_NE(job.find("@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS-Adobe-3.0"), std::string::npos);
  ASSERT_EQ(Run({"-q", "-m", "office-colour", "-l", "postscript", "-o", Output()}), 0) << errors_;
  const std::string colourJob = ReadWholeFile(Output());

  const auto pages = RenderPostScript(PostScriptOfJob(job), 50, true, "ps-model");
  const auto colourPages = RenderPostScript(PostScriptOfJob(colourJob), 50, true, "colour-model");
  ASSERT_EQ(pages.size(), 2u);
  ASSERT_EQ(colourPages.size(), pages.size());
  for (size_t page = 0; page < pages.size(); ++page) {
    SCOPED_TRACE(page + 1);
    EXPECT_GT(pages[page].InkIn(0, 0, pages[page].width, pages[page].height), 100);
    EXPECT_EQ(pages[page].width, colourPages[page].width);
    EXPECT_EQ(pages[page].height, colourPages[page].height);
    EXPECT_TRUE(pages[page].pixels == colourPages[page].pixels);
  }

  EXPECT_EQ(Run({"-q", "-m", "office-colour-ps", "-l", "pclxl", "-o", Output()}), 3);
}

}  // namespace

namespace {

// The band images of a page (images under source AND target): their
// source heights.
struct PageImages {
  std::vector<int> heights;
};

PageImages ImagesOf(const std::vector<const XLOperator*>& page) {
  PageImages images;
  int rop = 252;  // the page's default
  for (const XLOperator* op : page) {
    if (op->code == xl::kSetROP) rop = static_cast<int>(op->Number(xl::kROP3));
    if (op->code == xl::kBeginImage && rop == 0x88) {
      images.heights.push_back(static_cast<int>(op->Number(xl::kSourceHeight)));
    }
  }
  return images;
}

}  // namespace

TEST_F(ZrPrintProgram, RasterModesPrintEveryPageAsPiecesOfBandImages) {
  // The sample, the scripts and a text script, in graphics modes 2 and 3 on
  // the monochrome model (8-bit grey bands) and the colour one (24 bits).
  const std::string samples = ZR_SAMPLES_DIR;
  const struct {
    const char* model;
    std::string script;  // empty: the sample document
  } cases[] = {
      {"office-mono", ""},
      {"office-colour", ""},
      {"office-colour", samples + "/shapes.json"},
      {"office-colour", samples + "/image.json"},
      {"office-colour", samples + "/text-and-image.json"},
      {"office-mono", samples + "/text-styles.json"},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"2", "3"}) {
      // Mode 2 draws what mode 3 draws but its text: once is enough.
      if (mode[0] == '2' && c.model != std::string("office-mono")) continue;
      SCOPED_TRACE(std::string(c.model) + " " + c.script + " mode " + mode);
      std::vector<std::string> arguments = {"-o", Output(), "-m", c.model, "--graphics-mode", mode};
      if (!c.script.empty()) arguments.push_back(c.script);
      ASSERT_EQ(Run(arguments), 0) << errors_;
      XLJob xl = DecodeXL(ReadWholeFile(Output()));
      ASSERT_TRUE(xl.error.empty()) << xl.error;
      EXPECT_EQ(CheckXLStructure(xl), "");
      const auto pages = Pages(xl);
      ASSERT_FALSE(pages.empty());
      for (const auto& page : pages) {
        // The inked pieces of the bands go out under source AND target,
        // white rows between them left out: mode 2 keeps its page as one
        // band, mode 3 cuts a letter page at 600 dpi into bands of 2192 rows
        // (a third of the page, a multiple of 16), and no piece is taller
        // than its band.
        // A page of text alone has nothing in its band in mode 2.
        const PageImages images = ImagesOf(page);
        if (mode[0] == '3') {
          EXPECT_FALSE(images.heights.empty());
        }
        int rows = 0;
        for (const int height : images.heights) {
          EXPECT_GT(height, 0);
          EXPECT_LE(height, mode[0] == '2' ? 6600 : 2192);
          rows += height;
        }
        EXPECT_LE(rows, 6600);
      }
    }
  }
}

TEST_F(ZrPrintProgram, GraphicsModesOutsideOneToThreeAreUsageErrors) {
  for (const char* mode : {"0", "4", "-1", "raster"}) {
    EXPECT_EQ(Run({"-o", Output(), "--graphics-mode", mode}), 2) << mode;
    EXPECT_NE(errors_.find("graphics mode"), std::string::npos) << errors_;
  }
  EXPECT_EQ(Run({"-o", Output(), "--colour", "7"}), 2);
}
