// The stored forms of the three back ends stay byte for byte what they were:
// files saved by each back end (every stored value away from its default:
// document started, job value, path depth, clip-path flag, the marker or
// brush word, pending status, channel good, both resolutions, the colour
// output or mode) restore with each value in place and save again to the
// same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/GStreamWrappers.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/postscript/GPostScript.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadStoredForm(const char* name) {
  std::ifstream in(std::string(ZR_STORED_FORMS_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "stored form '" << name << "' is missing";
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class BackEnd>
void Restore(BackEnd& device, const Bytes& bytes) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  device.restoreGuts(*reader.GetStream());
  ASSERT_TRUE(reader.GetStream()->good());
  EXPECT_EQ(reader.GetPosition(), bytes.size()) << "the whole stored form is read";
}

template <class BackEnd>
Bytes Save(const BackEnd& device) {
  Bytes bytes(device.binaryStoreSize());
  GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
  device.saveGuts(*writer.GetStream());
  EXPECT_TRUE(writer.GetStream()->good());
  EXPECT_EQ(writer.GetPosition(), bytes.size()) << "the stored size is what is written";
  return bytes;
}

// The values the device base keeps for every back end, as the files hold
// them.
void ExpectBaseValues(const GPdlDeviceBase& device, const GOutputSink& sink) {
  EXPECT_EQ(device.IsDocumentStarted(), 1);
  EXPECT_EQ(device.GetJobValue(), 0x12345678);
  EXPECT_TRUE(device.IsInsidePath()) << "path depth 3";
  EXPECT_EQ(device.IsBuildingClipPath(), 1);
  EXPECT_EQ(sink.PeekPendingStatus(), 617);
  EXPECT_EQ(sink.IsChannelGood(), 0);
}

// Restores `file`, checks the values through `check`, then saves again.
template <class BackEnd, class Check>
void RoundTrip(const char* file, Check check) {
  SCOPED_TRACE(file);
  const Bytes stored = ReadStoredForm(file);
  ASSERT_FALSE(stored.empty());
  BackEnd device;
  Restore(device, stored);
  ExpectBaseValues(device, device);
  check(device);
  EXPECT_EQ(Save(device), stored) << "saved again, the bytes are the file's";

  BackEnd fresh;
  EXPECT_FALSE(fresh.IsSame(device));
  BackEnd twin;
  Restore(twin, stored);
  EXPECT_TRUE(twin.IsSame(device));

  // Cut inside the shared state (two bytes before the end): nothing of the
  // back end's part is taken, so the resolutions stay the defaults.
  const Bytes cut(stored.begin(), stored.end() - 2);
  BackEnd shortened;
  GStreamReader reader(cut.data(), cut.size(), kStreamPortable);
  shortened.restoreGuts(*reader.GetStream());
  EXPECT_EQ(shortened.GetXResolution(), 600);
  EXPECT_EQ(shortened.GetYResolution(), 600);
  EXPECT_EQ(shortened.PeekPendingStatus(), 0);
  EXPECT_EQ(shortened.IsChannelGood(), 1);
}

TEST(GPdlStoredForms, PclXlRestoresAndSavesTheSameBytes) {
  RoundTrip<GOcelin>("GOcelin.bin", [](const GOcelin& device) {
    EXPECT_EQ(device.GetMarker(), 0x0102);
    EXPECT_EQ(device.GetXResolution(), 300);
    EXPECT_EQ(device.GetYResolution(), 1200);
    EXPECT_EQ(device.IsColorOutput(), 1);
  });
}

TEST(GPdlStoredForms, PostScriptRestoresAndSavesTheSameBytes) {
  RoundTrip<GPostScript>("GPostScript.bin", [](const GPostScript& device) {
    EXPECT_EQ(device.GetMarker(), 0x0102);
    EXPECT_EQ(device.GetXResolution(), 300);
    EXPECT_EQ(device.GetYResolution(), 1200);
    EXPECT_EQ(device.IsColorOutput(), 1);
  });
}

TEST(GPdlStoredForms, Pcl5eRestoresAndSavesTheSameBytes) {
  RoundTrip<GPcl5e>("GPcl5e.bin", [](const GPcl5e& device) {
    EXPECT_EQ(device.GetXResolution(), 1200);
    EXPECT_EQ(device.GetYResolution(), 300);
    EXPECT_EQ(device.GetColorMode(), GPcl5e::kColorModeColor);
  });
}

}  // namespace
