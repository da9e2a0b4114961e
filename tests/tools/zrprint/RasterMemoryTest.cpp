// Memory of raster-mode jobs through the real driver: in graphics mode 3 the
// engine's bitmaps at their most are the driver's band bitmap (a third of
// the page's raster and 10 rows) and a fixed amount, whatever the page
// draws (here an image larger than a band, at its own size, in another
// format than the band's), and the same for a job of two pages as of
// three.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ddi/DdiHost.h"
#include "tests/support/DriverLibraryScope.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/XLImages.h"
#include "zrprint/GPrintJob.h"
#include "zrprint/GSampleDocument.h"

namespace {

// What the engine may hold beside the band bitmap: its temporary bitmaps
// (converted strips of a transfer, gathered glyphs).
constexpr uint64_t kFixedBytes = 1u << 20;

// `copies` pages with an image of 1600 x 2600 pixels (24 bits, taller
// than a band) at its own size, and the sample's first page.
GScriptDocument RasterPages(int copies) {
  auto image = std::make_shared<GBmpImage>();
  image->width = 1600;
  image->height = 2600;
  image->bitsPerPixel = 24;
  image->stride = GBmpImage::StrideFor(1600, 24);
  image->bits.resize(static_cast<size_t>(image->stride) * 2600);
  for (int32_t y = 0; y < 2600; ++y) {
    for (int32_t x = 0; x < 1600; ++x) {
      uint8_t* pixel = &image->bits[static_cast<size_t>(y) * image->stride + 3 * x];
      pixel[0] = static_cast<uint8_t>(x);
      pixel[1] = static_cast<uint8_t>(y);
      pixel[2] = static_cast<uint8_t>(x + y);
    }
  }
  GScriptOperation bitmap;
  bitmap.kind = GOperationKind::kBitmap;
  bitmap.name = "bitmap";
  bitmap.image = image;
  bitmap.at = {36, 36};
  bitmap.width = 1600 * 72.0 / 600;
  bitmap.height = 2600 * 72.0 / 600;
  const GScriptDocument sample = BuildSampleDocument(FindSampleFont());
  GScriptDocument document;
  document.title = "raster memory";
  for (int i = 0; i < copies; ++i) {
    document.pages.emplace_back();
    document.pages.back().operations.push_back(bitmap);
  }
  if (!sample.pages.empty()) document.pages.push_back(sample.pages.front());
  return document;
}

// Runs in a child process of its own (one load of the real driver in it):
// exits 0 when every check holds, else with the step that failed.
[[noreturn]] void PrintRasterJobs(const std::string& model, uint32_t bytesPerPixel) {
  ScopedTemporaryDirectory out;
  GPrintOptions options;
  options.output = (out.Path() / "job.pjl").string();
  options.quiet = true;
  options.graphicsMode = 3;
  GLoadedDriver driver;
  std::string error;
  if (!driver.Load(&error)) std::_Exit(3);
  uint64_t peaks[2] = {};
  const int copies[2] = {1, 2};
  for (int run = 0; run < 2; ++run) {
    GPrintJob job(options, model, {});
    job.UseLoadedDriver(&driver);
    const uint64_t live = DdiBitmapMemory().liveBytes;
    DdiResetBitmapPeak();
    if (job.Run(RasterPages(copies[run]), &error) != kExitSuccess) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::_Exit(4);
    }
    peaks[run] = DdiBitmapMemory().peakBytes - live;
    if (DdiBitmapMemory().liveBytes != live) std::_Exit(5);
    // The page's raster as the driver reported it; the job holds the inked
    // pieces of its bands.
    const XLJob xl = DecodeXL(ReadWholeFile(options.output));
    size_t pieces = 0;
    for (const XLImage& image : DecodeXLImages(xl.operators, false))
      pieces += image.rop == 0x88 ? 1 : 0;
    if (pieces == 0) std::_Exit(9);
    const uint64_t width = static_cast<uint64_t>(job.PageWidth());
    const uint64_t height = static_cast<uint64_t>(job.PageHeight());
    const uint64_t stride = (width * bytesPerPixel + 3) / 4 * 4;
    const uint64_t band = stride * (height / 3 + 10);
    std::fprintf(stderr, "%d page(s): page %llu x %llu, engine bitmap peak %llu, band limit %llu\n",
                 copies[run] + 1, static_cast<unsigned long long>(width),
                 static_cast<unsigned long long>(height),
                 static_cast<unsigned long long>(peaks[run]),
                 static_cast<unsigned long long>(band));
    if (width < 4000 || height < 6000) std::_Exit(6);
    if (peaks[run] > band + kFixedBytes) std::_Exit(7);
  }
  if (peaks[0] != peaks[1]) std::_Exit(8);
  driver.Unload();
  std::_Exit(0);
}

TEST(RasterMemory, ModeThreeHoldsOneBandBitmapAndAFixedAmount) {
  const std::filesystem::path library(ZR_GFX_LIBRARY);
  ASSERT_TRUE(std::filesystem::exists(library)) << library;
  ScopedDriverLibraryRun run(library);
  // 8-bit grey bands on the monochrome model, 24 bits on the colour one.
  EXPECT_EXIT(PrintRasterJobs(std::string(ZR_MODEL_BUILD_DIR) + "/office-mono.zrm", 1),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(PrintRasterJobs(std::string(ZR_MODEL_BUILD_DIR) + "/office-colour.zrm", 3),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
