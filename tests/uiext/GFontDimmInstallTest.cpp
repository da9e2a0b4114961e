// Installing a new font DIMM: PFM files into the first free DIMM source,
// ready-made .kqd files copied into the driver directory, and the lists of
// files that could not be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "assembly/GOSFactoryUser.h"
#include "device/GMassStorageFonts.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/PfmBuilder.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/GFontDescriptionWriter.h"
#include "uiext/GFontDimmInstall.h"

using namespace pfmbuild;
using namespace uiext_test;

namespace {

namespace fs = std::filesystem;

class DirectoryServices : public GOSFactoryUser {
 public:
  RWWString GetDriverFilePath() override { return directory; }
  RWWString directory;
};

// A driver whose printer speaks PCL 5.
class Pcl5Driver : public FakeDriver {
 public:
  Pcl5Driver() { GetDevicePeripheral()->AddChild(new GPcl5e); }
};

class GFontDimmInstallTest : public testing::Test {
 protected:
  GFontDimmInstallTest() : previous_(GetOSFactory()) {
    services_.directory = RWWString(drivers_.Path().u16string().c_str());
    SetOSFactory(&services_);
    GPfmFontConverter::ResetConverterNotice();
  }
  ~GFontDimmInstallTest() override { SetOSFactory(previous_); }

  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(files_.Path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  static std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  RWWString Folder() const { return RWWString(files_.Path().u16string().c_str()); }
  // Gives the source a file, as an earlier installation would.
  void UseSource(int32_t source, const std::string& name) {
    std::ofstream(drivers_.Path() / name) << "old file KQD";
    SetMassStorageFontPath(&driver_, source, RWWString(fs::path(name).u16string().c_str()));
  }

  ScopedSettingsRoot root_;
  ScopedTemporaryDirectory drivers_;
  ScopedTemporaryDirectory files_;
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", drivers_.Path().c_str()};
  DirectoryServices services_;
  GOSFactory* previous_;
  Pcl5Driver driver_;
  Block block_{Composite(360, {}), &driver_};
  GSettingsDocument document_{block_.info};
};

TEST_F(GFontDimmInstallTest, PfmFilesGoToTheFirstFreeSource) {
  UseSource(6, "kqdimA01.kqd");
  UseSource(7, "kqdimB02.kqd");
  PfmSpec spec;
  spec.face = "Office Mono";
  Write("ARIAL.PFM", BuildPfm(spec));
  Write("times.pfm", Bytes(40, 0));         // no font: unreadable
  Write("other.pfm", BuildPfm(PfmSpec()));  // not picked

  GFontDimmInstallAdapter adapter(&document_);
  EXPECT_EQ(adapter.GetTargetSource(), 8);
  adapter.SetTitle(RWWString(u"Office DIMM"));
  adapter.AddSelectedName(RWWString(u"ARIAL.PFM"));
  adapter.AddSelectedName(RWWString(u"times.pfm"));
  EXPECT_EQ(adapter.IsSelected(RWWString(u"Times.PFM")), 1);
  EXPECT_EQ(adapter.Install(Folder(), RWWString(u"*.pfm")), 1);
  EXPECT_EQ(adapter.GetTargetSource(), 9);
  EXPECT_EQ(IsMassStorageDeviceDisabled(&driver_, 8), 0);
  ASSERT_EQ(adapter.Unreadable().size(), 1u);
  EXPECT_NE(adapter.Unreadable()[0].str().find(u"times.pfm"), std::u16string::npos);
  ASSERT_EQ(adapter.NoScreenFont().size(), 1u) << "installed and listed";
  EXPECT_EQ(adapter.NoScreenFont()[0], RWWString(u"Office Mono"));

  GFontDescriptionWriter reader(&driver_, 8);
  reader.ReadHeader(nullptr);
  EXPECT_EQ(reader.GetDescription(), RWWString(u"Office DIMM"));
  EXPECT_EQ(reader.Contains(RWWString(u"Office Mono")), 1);
  EXPECT_EQ(reader.RecordCount(), 1u);
}

TEST_F(GFontDimmInstallTest, KqdFilesAreCopiedWithoutReplacingAnotherDimmsFile) {
  UseSource(6, "shared.kqd");
  const std::string theirs = Contents(drivers_.Path() / "shared.kqd");
  Write("shared.kqd", {'n', 'e', 'w', ' ', 'K', 'Q', 'D'});
  Write("second.kqd", {'K', 'Q', 'D'});
  Write("foreign.kqd", {'K', 'Q', 'X'});
  Bytes tooLong(64535, 0);
  std::copy_n("KQD", 3, tooLong.end() - 3);
  Write("toolong.kqd", tooLong);

  GFontDimmInstallAdapter adapter(&document_);
  ASSERT_EQ(adapter.GetTargetSource(), 7);
  for (const char16_t* name : {u"shared.kqd", u"second.kqd", u"foreign.kqd", u"toolong.kqd"}) {
    adapter.AddSelectedName(RWWString(name));
  }
  EXPECT_EQ(adapter.Install(Folder(), RWWString(u"*.kqd")), 1);
  EXPECT_EQ(Contents(drivers_.Path() / "shared.kqd"), theirs) << "the other DIMM's file stays";
  // In scan order (by name): second.kqd takes source 7 under its own name,
  // shared.kqd source 8 under a fresh one.
  const fs::path seventh(GetMassStorageFontPath(&driver_, 7).str());
  EXPECT_EQ(seventh.filename(), "second.kqd");
  EXPECT_EQ(Contents(seventh), "KQD");
  const fs::path eighth(GetMassStorageFontPath(&driver_, 8).str());
  EXPECT_EQ(Contents(eighth), "new KQD");
  EXPECT_EQ(eighth.filename().string().rfind("kqdim", 0), 0u) << eighth;
  EXPECT_EQ(adapter.GetTargetSource(), 9);
  EXPECT_EQ(adapter.Unreadable().size(), 2u) << "no trailer, and 64535 bytes";
}

}  // namespace
