// Where the built zrprint program's drawings land on the paper, read back
// from the job with the tests' PCL XL reader: the page origin the job sets
// puts script point (0, 0) at the printable area's corner on every paper and
// in both orientations, and images drawn larger than their samples travel at
// their own resolution yet cover the same device pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "tests/support/XLDecoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The unprintable border every model keeps on each side of the paper,
// 4.2 mm, in whole device pixels.
int32_t Margin(int32_t dpi) { return static_cast<int32_t>(4.2 / 25.4 * dpi); }

// PackBits as the printer reads it (CompressMode 1).
Bytes UnpackBits(const Bytes& in) {
  Bytes out;
  size_t i = 0;
  while (i < in.size()) {
    const auto control = static_cast<int8_t>(in[i++]);
    if (control >= 0) {
      const size_t count = static_cast<size_t>(control) + 1;
      if (i + count > in.size()) break;
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                 in.begin() + static_cast<std::ptrdiff_t>(i + count));
      i += count;
    } else if (control != -128) {
      if (i >= in.size()) break;
      out.insert(out.end(), static_cast<size_t>(1 - control), in[i++]);
    }
  }
  return out;
}

// A bottom-up BMP of `bits` (8 with a grey palette, or 24) per pixel whose
// pixel (x, y), counted from the top, has the bytes `pixel` gives (one index,
// or blue, green, red).
std::string Bmp(int32_t width, int32_t height, int bits,
                const std::function<Bytes(int32_t, int32_t)>& pixel) {
  const uint32_t stride = ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
  const uint32_t paletteBytes = bits == 8 ? 1024 : 0;
  const uint32_t offset = 14 + 40 + paletteBytes;
  std::string bytes = "BM";
  auto put = [&bytes](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(offset + stride * static_cast<uint32_t>(height), 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);
  put(static_cast<uint32_t>(bits), 2);
  put(0, 4);
  put(stride * static_cast<uint32_t>(height), 4);
  put(2835, 4);
  put(2835, 4);
  put(bits == 8 ? 256 : 0, 4);
  put(0, 4);
  if (bits == 8) {
    for (uint32_t level = 0; level < 256; ++level) put(level * 0x010101u, 4);
  }
  for (int32_t y = height - 1; y >= 0; --y) {
    std::string row;
    for (int32_t x = 0; x < width; ++x) {
      for (uint8_t b : pixel(x, y)) row.push_back(static_cast<char>(b));
    }
    row.resize(stride, '\0');
    bytes += row;
  }
  return bytes;
}

// The operators of the job's only page.
std::vector<XLOperator> OnlyPage(const XLJob& job) {
  std::vector<XLOperator> page;
  bool inPage = false;
  for (const XLOperator& op : job.operators) {
    if (op.code == xl::kBeginPage) inPage = true;
    if (inPage) page.push_back(op);
    if (op.code == xl::kEndPage) inPage = false;
  }
  return page;
}

// The page origin in force at each operator, from SetPageOrigin.
struct Placed {
  const XLOperator* op;
  double originX, originY;
};

std::vector<Placed> WithOrigins(const std::vector<XLOperator>& page) {
  std::vector<Placed> placed;
  double x = 0;
  double y = 0;
  for (const XLOperator& op : page) {
    if (op.code == xl::kSetPageOrigin) {
      x = op.Number(xl::kPageOrigin, 0);
      y = op.Number(xl::kPageOrigin, 1);
    }
    placed.push_back({&op, x, y});
  }
  return placed;
}

class ZrPrintPlacement : public ::testing::Test {
 protected:
  // Prints `script` (written beside the job) with the options; the decoded
  // job's only page.
  std::vector<XLOperator> Print(const std::string& script, std::vector<std::string> options) {
    const auto scriptPath = dir_.Path() / "page.json";
    std::ofstream(scriptPath, std::ios::binary) << script;
    const auto output = dir_.Path() / "job.pjl";
    options.insert(options.begin(), {"zrprint", "-q", "-o", output.string()});
    options.push_back(scriptPath.string());
    const auto errors = dir_.Path() / "stderr.txt";
    const int code = RunProgramCapturingErrors(ZR_PRINT_TOOL, options, errors);
    EXPECT_EQ(code, 0) << ReadWholeFile(errors);
    XLJob job = DecodeXL(ReadWholeFile(output));
    EXPECT_TRUE(job.error.empty()) << job.error;
    EXPECT_EQ(CheckXLStructure(job), "");
    EXPECT_EQ(job.pages, 1);
    return OnlyPage(job);
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_.Path() / name, std::ios::binary) << bytes;
  }

  ScopedTemporaryDirectory dir_;
};

TEST_F(ZrPrintPlacement, ScriptOriginPrintsAtThePrintableAreasCorner) {
  // A one-inch square at the script's (0, 0): in page coordinates (the page
  // origin applied) it starts one margin in from the paper's corner.
  const std::string script = R"({"pages": [{"operations": [
    {"op": "rectangle", "rect": [0, 0, 72, 72], "brush": {"color": "#000000"}}]}]})";
  struct Case {
    const char* paper;
    const char* mediaSize;
    const char* orientation;
    int32_t dpi;
  };
  std::vector<Case> cases;
  const std::pair<const char*, const char*> papers[] = {
      {"letter", "LETTER"},  {"legal", "LEGAL"},
      {"executive", "EXEC"}, {"a4", "A4"},
      {"a5", "A5"},          {"b5", "JB5"},
      {"env10", "COM10"},    {"envdl", "DL"},
      {"envc5", "C5"},       {"envmonarch", "MONARCH"}};
  // Letter and A4 both ways; the other papers one way each, in turn.
  bool landscape = false;
  for (const auto& [paper, mediaSize] : papers) {
    const bool both = std::string(paper) == "letter" || std::string(paper) == "a4";
    if (both || !landscape) cases.push_back({paper, mediaSize, "portrait", 600});
    if (both || landscape) cases.push_back({paper, mediaSize, "landscape", 600});
    landscape = !landscape;
  }
  cases.push_back({"letter", "LETTER", "landscape", 1200});
  cases.push_back({"a4", "A4", "portrait", 1200});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.paper) + " " + c.orientation + " " + std::to_string(c.dpi));
    const auto page = Print(script, {"--paper", c.paper, "--orientation", c.orientation,
                                     "--resolution", std::to_string(c.dpi)});
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page[0].Number(xl::kOrientation), std::string(c.orientation) == "landscape" ? 1 : 0);
    const XLValue& media = page[0].attributes.at(xl::kMediaSize);
    EXPECT_EQ(std::string(media.bytes.begin(), media.bytes.end()), c.mediaSize);
    std::vector<std::vector<double>> boxes;
    for (const Placed& at : WithOrigins(page)) {
      if (at.op->code != xl::kRectanglePath) continue;
      const std::vector<double>& box = at.op->attributes.at(xl::kBoundingBox).numbers;
      boxes.push_back(
          {at.originX + box[0], at.originY + box[1], at.originX + box[2], at.originY + box[3]});
    }
    const double m = Margin(c.dpi);
    EXPECT_EQ(boxes, (std::vector<std::vector<double>>{{m, m, m + c.dpi, m + c.dpi}}));
  }
}

TEST_F(ZrPrintPlacement, StretchedImagesTravelAtTheirOwnResolution) {
  // Grey 120 x 150 at 300 ppi and colour 60 x 60 at 200 ppi are drawn two
  // and three times larger at 600 dpi: the job holds each sample once, with
  // the destination's size. Shrunk to 1200 ppi, the grey image is reduced to
  // the device's pixels as before. Each lands on the pixels the script's
  // rectangle covers, the page origin applied.
  WriteFile("grey.bmp", Bmp(120, 150, 8, [](int32_t x, int32_t y) {
              return Bytes{static_cast<uint8_t>((x * 2 + y * 7) & 0xFF)};
            }));
  WriteFile("colour.bmp", Bmp(60, 60, 24, [](int32_t x, int32_t y) {
              return Bytes{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 4),
                           static_cast<uint8_t>(x + y)};
            }));
  const struct {
    const char* edge;
    const char* model;
    const char* file;
    double width, height;  // points
    int32_t samplesWide, samplesHigh, bytesPerSample;
    // The samples the job should carry, row by row (empty: not checked).
    std::function<Bytes(int32_t, int32_t)> sample;
  } cases[] = {
      {"grey stretched", "office-mono", "grey.bmp", 28.8, 36, 120, 150, 1,
       [](int32_t x, int32_t y) { return Bytes{static_cast<uint8_t>((x * 2 + y * 7) & 0xFF)}; }},
      {"colour stretched", "office-colour", "colour.bmp", 21.6, 21.6, 60, 60, 3,
       [](int32_t x, int32_t y) {
         return Bytes{static_cast<uint8_t>(x + y), static_cast<uint8_t>(y * 4),
                      static_cast<uint8_t>(x * 4)};
       }},
      {"grey shrunk", "office-mono", "grey.bmp", 7.2, 9, 60, 75, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const std::string script =
        std::string(R"({"pages": [{"operations": [{"op": "bitmap", "file": ")") + c.file +
        R"(", "at": [72, 72], "size": [)" + std::to_string(c.width) + ", " +
        std::to_string(c.height) + "]}]}]}";
    const auto page = Print(script, {"-m", c.model});
    const Placed* cursor = nullptr;
    const Placed* begin = nullptr;
    Bytes samples;
    const auto placed = WithOrigins(page);
    for (const Placed& at : placed) {
      if (at.op->code == xl::kSetCursor) cursor = &at;
      if (at.op->code == xl::kBeginImage) begin = &at;
      if (at.op->code != xl::kReadImage) continue;
      const Bytes block =
          at.op->Number(xl::kCompressMode) == 1 ? UnpackBits(at.op->data) : at.op->data;
      samples.insert(samples.end(), block.begin(), block.end());
    }
    ASSERT_NE(cursor, nullptr);
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->op->Number(xl::kSourceWidth), c.samplesWide);
    EXPECT_EQ(begin->op->Number(xl::kSourceHeight), c.samplesHigh);
    // Rows are padded to 4 bytes; every one goes once.
    const size_t rowBytes = (static_cast<size_t>(c.samplesWide) * c.bytesPerSample + 3) / 4 * 4;
    EXPECT_EQ(samples.size(), rowBytes * static_cast<size_t>(c.samplesHigh));

    // The image's edges on the paper against the script's rectangle at
    // 600 dpi, each within a pixel: the first and last sample columns and
    // rows start and end where the rectangle does.
    const double m = Margin(600);
    const double left = cursor->originX + cursor->op->Number(xl::kPoint, 0);
    const double top = cursor->originY + cursor->op->Number(xl::kPoint, 1);
    const double right = left + begin->op->Number(xl::kDestinationSize, 0);
    const double bottom = top + begin->op->Number(xl::kDestinationSize, 1);
    EXPECT_NEAR(left, m + 600, 1);
    EXPECT_NEAR(top, m + 600, 1);
    EXPECT_NEAR(right, m + 600 + c.width * 600 / 72, 1);
    EXPECT_NEAR(bottom, m + 600 + c.height * 600 / 72, 1);

    if (!c.sample || samples.size() != rowBytes * static_cast<size_t>(c.samplesHigh)) continue;
    size_t mismatches = 0;
    for (int32_t y = 0; y < c.samplesHigh; ++y) {
      for (int32_t x = 0; x < c.samplesWide; ++x) {
        const Bytes expected = c.sample(x, y);
        const size_t at =
            static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * c.bytesPerSample;
        if (!std::equal(expected.begin(), expected.end(),
                        samples.begin() + static_cast<std::ptrdiff_t>(at)))
          ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace
