// The tests' PCL XL job listing, over bytes written out by hand: PJL lines
// as they are, one operator a line with its attributes by their published
// names and enumerated values by name, then what follows the stream.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/XLDecoder.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

TEST(XLListing, NamesOperatorsAttributesAndEnumeratedValues) {
  const std::string job =
      "@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0\n" +
      // Orientation 1, MediaSize "LETTER", BeginPage.
      Bytes({0xC0, 0x01, 0xF8, 0x28, 0xC8, 0xC1, 0x06, 0x00}) + "LETTER" +
      Bytes({0xF8, 0x25, 0x43}) +
      // ColorSpace 2, SetColorSpace; Point (10, -10), SetCursor.
      Bytes({0xC0, 0x02, 0xF8, 0x03, 0x6A, 0xD3, 0x0A, 0x00, 0xF6, 0xFF, 0xF8, 0x4C, 0x6B}) +
      // ClipMode 9 (no such value), SetClipMode; PointType 3 and
      // NumberOfPoints 1, LineRelPath; EndPage.
      Bytes({0xC0, 0x09, 0xF8, 0x54, 0x7F, 0xC1, 0x01, 0x00, 0xF8, 0x4D, 0xC0, 0x03, 0xF8, 0x50,
             0x9D, 0x44}) +
      "\x1B%-12345X@PJL EOJ\r\n";
  EXPECT_EQ(ListXLJob(job),
            "@PJL ENTER LANGUAGE=PCLXL<CR>\n"
            ") HP-PCL XL;2;0\n"
            "BeginPage MediaSize=\"LETTER\" Orientation=eLandscapeOrientation\n"
            "SetColorSpace ColorSpace=eRGB\n"
            "SetCursor Point=(10, -10)\n"
            "SetClipMode ClipMode=9\n"
            "LineRelPath NumberOfPoints=1 PointType=eSint16\n"
            "EndPage\n"
            "<ESC>%-12345X@PJL EOJ<CR>\n");
}

TEST(XLListing, EndsWithTheDecodingError) {
  const std::string listing = ListXLJob(") HP-PCL XL;2;0\n" + Bytes({0xC0, 0x01, 0x43, 0x44}));
  EXPECT_NE(listing.find("error: value without attribute"), std::string::npos) << listing;
  EXPECT_EQ(ListXLJob("@PJL\r\n"), "@PJL<CR>\nerror: no stream header\n");
}

}  // namespace
