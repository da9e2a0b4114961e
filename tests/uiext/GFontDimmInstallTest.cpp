// Installing a new font DIMM: PFM files into the first free DIMM source,
// ready-made .kqd files copied into the driver directory, and the lists of
// files that could not be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "device/GMassStorageFonts.h"
#include "tests/support/Files.h"
#include "tests/uiext/PfmBuilder.h"
#include "tests/uiext/UIExtFontDimmSupport.h"
#include "uiext/GFontDescriptionWriter.h"
#include "uiext/GFontDimmInstall.h"

using namespace pfmbuild;
using namespace uiext_test;

namespace {

namespace fs = std::filesystem;

// Installs font files from a folder through GFontDimmInstallAdapter and checks where they end up.
// Each test first occupies sources with UseSource, writes the candidate files, selects names and
// calls Install with a pattern. The results are then read back apart from the adapter, through a
// description reader or the files on disk. GetTargetSource is asked before and after, since it
// moves on as sources fill up.
class GFontDimmInstallTest : public FontDimmTestBase {};

TEST_F(GFontDimmInstallTest, PfmFilesGoToTheFirstFreeSource) {
  UseSource(6, "kqdimA01.kqd");
  UseSource(7, "kqdimB02.kqd");
  PfmSpec spec;
  spec.face = "Office Mono";
  Write("ARIAL.PFM", BuildPfm(spec));
  // 40 bytes are fewer than the 117 of a PFM header, so no font can be read from them.
  Write("times.pfm", Bytes(40, 0));         // no font: unreadable
  Write("other.pfm", BuildPfm(PfmSpec()));  // not picked

  GFontDimmInstallAdapter adapter(&document_);
  EXPECT_EQ(adapter.GetTargetSource(), 8);
  adapter.SetTitle(RWWString(u"Office DIMM"));
  adapter.AddSelectedName(RWWString(u"ARIAL.PFM"));
  adapter.AddSelectedName(RWWString(u"times.pfm"));
  // The name was added as times.pfm, so this shows that selected names match without regard to
  // case.
  EXPECT_EQ(adapter.IsSelected(RWWString(u"Times.PFM")), 1);
  // Install reports 1 although one of the two selected files is unreadable; the bad file shows up
  // only in the Unreadable list.
  EXPECT_EQ(adapter.Install(Folder(), RWWString(u"*.pfm")), 1);
  EXPECT_EQ(adapter.GetTargetSource(), 9);
  EXPECT_EQ(IsMassStorageDeviceDisabled(&driver_, 8), 0);
  ASSERT_EQ(adapter.Unreadable().size(), 1u);
  EXPECT_NE(adapter.Unreadable()[0].str().find(u"times.pfm"), std::u16string::npos);
  // Lacking a screen font does not keep a font out: the face is reported here and is also found in
  // source 8 below.
  ASSERT_EQ(adapter.NoScreenFont().size(), 1u) << "installed and listed";
  EXPECT_EQ(adapter.NoScreenFont()[0], RWWString(u"Office Mono"));

  GFontDescriptionWriter reader(&driver_, 8);
  reader.ReadHeader(nullptr);
  EXPECT_EQ(reader.GetDescription(), RWWString(u"Office DIMM"));
  EXPECT_EQ(reader.Contains(RWWString(u"Office Mono")), 1);
  // One record means that neither the unreadable file nor other.pfm, which matches the pattern but
  // was not selected, was installed.
  EXPECT_EQ(reader.RecordCount(), 1u);
}

TEST_F(GFontDimmInstallTest, KqdFilesAreCopiedWithoutReplacingAnotherDimmsFile) {
  // This puts shared.kqd into the driver directory, so the new file of the same name collides with
  // it.
  UseSource(6, "shared.kqd");
  const std::string theirs = ReadWholeFile(drivers_.Path() / "shared.kqd");
  Write("shared.kqd", {'n', 'e', 'w', ' ', 'K', 'Q', 'D'});
  Write("second.kqd", {'K', 'Q', 'D'});
  Write("foreign.kqd", {'K', 'Q', 'X'});
  Bytes tooLong(64535, 0);
  // The last three bytes are a valid trailer, so the length of 64535 is the one thing that can get
  // this file refused.
  std::copy_n("KQD", 3, tooLong.end() - 3);
  Write("toolong.kqd", tooLong);

  GFontDimmInstallAdapter adapter(&document_);
  ASSERT_EQ(adapter.GetTargetSource(), 7);
  for (const char16_t* name : {u"shared.kqd", u"second.kqd", u"foreign.kqd", u"toolong.kqd"}) {
    adapter.AddSelectedName(RWWString(name));
  }
  EXPECT_EQ(adapter.Install(Folder(), RWWString(u"*.kqd")), 1);
  EXPECT_EQ(ReadWholeFile(drivers_.Path() / "shared.kqd"), theirs) << "the other DIMM's file stays";
  // In scan order (by name): second.kqd takes source 7 under its own name,
  // shared.kqd source 8 under a fresh one.
  const fs::path seventh(GetMassStorageFontPath(&driver_, 7).str());
  EXPECT_EQ(seventh.filename(), "second.kqd");
  EXPECT_EQ(ReadWholeFile(seventh), "KQD");
  const fs::path eighth(GetMassStorageFontPath(&driver_, 8).str());
  EXPECT_EQ(ReadWholeFile(eighth), "new KQD");
  // A result of 0 from rfind with start 0 means that the name begins with kqdim.
  EXPECT_EQ(eighth.filename().string().rfind("kqdim", 0), 0u) << eighth;
  EXPECT_EQ(adapter.GetTargetSource(), 9);
  EXPECT_EQ(adapter.Unreadable().size(), 2u) << "no trailer, and 64535 bytes";
}

}  // namespace
