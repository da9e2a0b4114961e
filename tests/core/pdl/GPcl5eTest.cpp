// The PCL 5e back end's job and page commands, byte-exact and read back with
// the tests' PCL tokenizer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GSelectionString.h"
#include "device/GStringAttribute.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GPassThroughCommand.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/PclStream.h"
#include "tests/core/pdl/Pcl5ePageFixture.h"

namespace {

using namespace std::string_literals;

// Scripts whole jobs against backEnd_ and checks what reaches channel_.bytes, either raw or as the
// token list that EndDocument returns. Tests needing tables call Configure before StartDocument,
// then set job, page and medium values between pages; page values stay in force until set again.
// Tests that skip Configure check the defaults.
class GPcl5eTest : public Pcl5eJobTest {
 protected:
  // A configuration with the paper table (192) and whatever `more` adds.
  GConfiguration* Configure(std::vector<GObjectBase*> more = {},
                            std::vector<std::pair<int16_t, GSelectionString*>> papers = {}) {
    auto* configuration = new GConfiguration;
    auto* list = new MAssociationList(192);
    for (auto& [id, text] : papers) {
      list->Insert(new MPersistentAssociation(new GValueAttribute(id, 0), text));
    }
    // The table goes in even when `papers` is empty, so a configured back end then meets papers
    // without an entry.
    configuration->AddChild(list);
    for (GObjectBase* object : more) configuration->AddChild(object);
    backEnd_.SetConfiguration(configuration);
    return configuration;
  }
  // Each number in `bits` switches on one option: 1 and 2 turn on centred pixel placement and
  // logical operations, while the text option stays off when 0 is left out.
  static GObjectBase* DeviceOptions(std::vector<uint32_t> bits) {
    auto* sets = new MPersistentComposite(112);
    sets->AddChild(new GCapabilities(136, 8, bits.data(), static_cast<uint16_t>(bits.size())));
    return sets;
  }
};

TEST_F(GPcl5eTest, AnEmptyPageJobIsExact) {
  ASSERT_EQ(StartDocument(), 0);
  PlayPages();
  EndDocument();
  // The literal is split between \x1B and E because a hex escape swallows every hex digit after
  // it, and E is one.
  EXPECT_EQ(channel_.bytes,
            "\x1B"
            "E\x1B&u600D\x1B*t600R"               // reset, unit of measure, raster resolution
            "\x1B&l0O\x1B&l0E\x1B*p1x14Y\x1B*pR"  // orientation, margin, cursor, pattern origin
            "\x1B&l1X\x0C"s);                     // copies and form feed
}

TEST_F(GPcl5eTest, JobStartFollowsResolutionOptionsAndJobSettings) {
  Configure({DeviceOptions({1, 2})});
  auto* group = new GState(249);
  group->SetAttribute(new GValueAttribute(1200, 323));
  group->SetAttribute(new GValueAttribute(1200, 324));
  // The two 1200 values must reach both the unit of measure and the raster resolution; the
  // defaults would give 600.
  Job()->SetAttribute(group);
  SetJob(901, 3);
  SetJob(900, 1);
  ASSERT_EQ(StartDocument(), 0);
  EXPECT_EQ(backEnd_.IsPixelPlacementCentred(), 1);
  EXPECT_EQ(backEnd_.AreLogicalOperationsEnabled(), 1);
  EXPECT_EQ(backEnd_.GetTextOption(), 0);
  const PclJob job = EndDocument();
  EXPECT_EQ(Texts(job, 0, 6),
            (std::vector<std::string>{"E", "*l1R", "&u1200D", "*t1200R", "*o3M", "&b1F"}));
}

TEST_F(GPcl5eTest, OrientationGoesOutOnEveryPageAndTheTrayOnlyWhenItChanges) {
  auto* trays = new MAssociationList(85);
  trays->Insert(new MPersistentAssociation(new GValueAttribute(15, 0), new GValueAttribute(4, 0)));
  Configure({trays});
  ASSERT_EQ(StartDocument(), 0);
  SetPage(265, 90);
  SetPage(258, 15);
  SetPage(257, 3);
  PlayPages();
  // Only the orientation changes here. The tray still maps from 15 to 4, so &l4H must not be
  // repeated, while &l0O and the three copies go out again.
  SetPage(265, 0);
  PlayPages();
  // Without an entry the tray falls back to &l7H, and the unchanged orientation is still written,
  // which makes the second &l0O.
  SetPage(258, 2);  // not in the tray table
  PlayPages();
  const PclJob job = EndDocument();
  EXPECT_EQ(job.pages, 3);
  EXPECT_EQ(job.Count("&l1O"), 1);
  EXPECT_EQ(job.Count("&l0O"), 2);
  EXPECT_EQ(job.Count("&l4H"), 1);
  EXPECT_EQ(job.Count("&l7H"), 1);
  EXPECT_EQ(job.Count("&l3X"), 3);
  EXPECT_LT(job.Find("&l1O"), job.Find("&l4H"));
}

// The paper table's texts are templates; the same paper is selected once, a
// custom size (entry value 0x4000 and up) or a paper without an entry also
// gets the custom paper commands.
TEST_F(GPcl5eTest, PageSizeIsWrittenWhenThePaperChanges) {
  Configure({}, {{1, new GSelectionString(RWCString("#1B&l2A"), 1)},
                 {26, new GSelectionString(RWCString("#1B&l101A"), 0x4000)}});
  ASSERT_EQ(StartDocument(), 0);
  SetMedium(Letter());
  PlayPages(2);
  SetMedium(Letter(0, 26));
  PlayPages();
  // Paper 99 has no template, yet it is selected with &l101A as well, so that command is counted
  // twice: once from the entry for 26 and once from the fallback.
  SetMedium(Letter(0, 99));
  PlayPages();
  const PclJob job = EndDocument();
  EXPECT_EQ(job.Count("&l2A"), 1);
  EXPECT_EQ(job.Count("&l101A"), 2);
  // Letter at 600 dpi, front side, half offsets: 6120 decipoints wide, 7680
  // imageable high, left offset (6120 - 6240) / 2.
  EXPECT_EQ(job.Count("&f7680F"), 2) << job.Listing();
  const int custom = job.Find("&f7680F");
  EXPECT_EQ(Texts(job, custom, custom + 4),
            (std::vector<std::string>{"&f7680F", "&f6120G", "&l-60U", "&l0Z"}));
}

TEST_F(GPcl5eTest, MediaTypeNamesGoOutLiterallyWithTheirTrueCount) {
  Configure();
  ASSERT_EQ(StartDocument(), 0);
  SetMedium(Letter(0, 1, "100% Recycled"));
  PlayPages(2);
  SetMedium(Letter(0, 1, "#1B%%B"));
  PlayPages();
  const PclJob job = EndDocument();
  // The count covers the leading "d" as well as the name: 1 + 13 = 14 here, and 1 + 6 = 7 for the
  // next one. Two pages on the same medium write it once.
  EXPECT_EQ(job.Count("&n14Wd100% Recycled"), 1);
  EXPECT_EQ(job.Count("&n7Wd#1B%%B"), 1);
  // Were "#1B" expanded as it is in the paper templates, the name would put an escape before
  // "%%B", close to the command that enters HP-GL/2.
  EXPECT_EQ(job.vectorEntries, 0);
}

TEST_F(GPcl5eTest, MediaTypeCodesComeFromTheConfiguration) {
  // The table is searched by name and yields the key, so "Bond" becomes &l2M. With the table
  // present, "Glossy", which has no entry, is not sent by name either.
  auto* codes = new MAssociationList(196);
  codes->Insert(new MPersistentAssociation(new GValueAttribute(2, 0),
                                           new GStringAttribute(RWCString("Bond"), 0)));
  Configure({codes});
  ASSERT_EQ(StartDocument(), 0);
  SetMedium(Letter(0, 1, "Bond"));
  PlayPages();
  SetMedium(Letter(0, 1, "Glossy"));
  PlayPages();
  const PclJob job = EndDocument();
  EXPECT_EQ(job.Count("&l2M"), 1);
  EXPECT_EQ(job.Find("&n"), -1);
}

TEST_F(GPcl5eTest, DuplexPaperChangeStartsAFrontSide) {
  Configure({}, {{1, new GSelectionString(RWCString("#1B&l2A"), 1)},
                 {26, new GSelectionString(RWCString("#1B&l26A"), 26)}});
  SetJob(253, 2);
  ASSERT_EQ(StartDocument(), 0);
  SetMedium(Letter());
  PlayPages();
  SetMedium(Letter(0, 26));
  StartPage();
  // The first page took the front of its sheet. The new paper cannot start on that sheet's back,
  // so the counter skips 2 and stands at 3, a front side. It is read while the page is still open.
  EXPECT_EQ(backEnd_.GetPageCounter(), 3);
  EndPage();
  EndDocument();
}

TEST_F(GPcl5eTest, LogicalPageDefinitionCarriesTenDataBytes) {
  Configure();
  SetJob(442, 1);
  ASSERT_EQ(StartDocument(), 0);
  SetPage(265, 90);
  SetMedium(Letter(90));
  PlayPages();
  const PclJob job = EndDocument();
  // The last four bytes are two big-endian numbers, 0x16F8 = 5880 and 0x1E00 = 7680. The s suffix
  // keeps the zero bytes; a plain literal would end at the first one.
  const int at = job.Find("&a10W\0\0\0\0\x01\0\x16\xF8\x1E\x00"s);
  ASSERT_GE(at, 0) << job.Listing();
  EXPECT_EQ(Texts(job, at + 1, at + 3), (std::vector<std::string>{"&l0E", "&a0L"}));
}

TEST_F(GPcl5eTest, CursorMovesWriteOnlyWhatChanged) {
  ASSERT_EQ(StartDocument(), 0);
  StartPage();
  // Output is buffered, so the page start must be pushed to the channel before its size is taken;
  // otherwise those bytes would count as cursor moves.
  PclStream::Flush(backEnd_.GetStream());
  const size_t before = channel_.bytes.size();
  // The page start already left the cursor at (1, 14), so this move writes nothing. The next two
  // write one axis each, and the fourth writes both in one command.
  backEnd_.MoveCursor(1, 14, false, false);
  backEnd_.MoveCursor(300, 14, false, false);
  backEnd_.MoveCursor(300, 50, false, false);
  backEnd_.MoveCursor(7, 8, false, false);
  // The position is unchanged, but the third argument forces the x move out again. The four
  // commands take 7 + 6 + 7 + 5 = 25 bytes, the length compared below.
  backEnd_.MoveCursor(7, 8, true, false);
  EndPage();
  EndDocument();
  EXPECT_EQ(channel_.bytes.substr(before, 25), "\x1B*p300X\x1B*p50Y\x1B*p7x8Y\x1B*p7X"s);
}

TEST_F(GPcl5eTest, AFailedWriteIsReportedOnceAndLaterOutputDropped) {
  ASSERT_EQ(StartDocument(), 0);
  // Set after the document start, whose bytes are still in the buffer, so not even the job start
  // reaches the channel.
  channel_.failFrom = 1;
  StartPage();
  GPageEnd end(3);
  // The page end returns the error, 12. The calls after it return 0 and drop their output, so a
  // caller must act on the first nonzero result.
  EXPECT_EQ(backEnd_.PlayPageEnd(&end), 12);
  GPageStart start(2);
  EXPECT_EQ(backEnd_.PlayPageStart(&start), 0);
  EXPECT_EQ(backEnd_.PlayPageEnd(&end), 0);
  EXPECT_TRUE(channel_.bytes.empty());
  GDocumentEnd documentEnd(RWWString(u"doc"), RWWString(u"out"), 4);
  EXPECT_EQ(backEnd_.PlayDocumentEnd(&documentEnd), 0);
  // With writes working again, a new document start clears the failed state and the next job goes
  // out normally.
  channel_.failFrom = 0;
  ASSERT_EQ(StartDocument(), 0);
  PlayPages();
  EXPECT_EQ(EndDocument().pages, 1);
}

TEST_F(GPcl5eTest, PassThroughTakesOnlyItsOwnKind) {
  ASSERT_EQ(StartDocument(), 0);
  const uint8_t data[] = {'x', 'y'};
  GPassThroughCommand other(data, 2, 767, 5);
  EXPECT_EQ(backEnd_.PlayPassThrough(&other), 0);
  // A command of kind 767 is ignored without an error, and it does not flush the waiting job start
  // either.
  EXPECT_TRUE(channel_.bytes.empty());
  GPassThroughCommand mine(data, 2, 788, 6);
  // Kind 788 is what the back end's own isA returns. Its data follows the buffered job start
  // unchanged, which keeps the reset ahead of it.
  EXPECT_EQ(backEnd_.PlayPassThrough(&mine), 0);
  EXPECT_EQ(channel_.bytes,
            "\x1B"
            "E\x1B&u600D\x1B*t600Rxy");
}

TEST_F(GPcl5eTest, EscapeIsTheReservedCharacter) {
  EXPECT_EQ(backEnd_.HasReservedCharacter(RWCString("Courier")), 0);
  // An escape in the middle of the text counts too, not just one at its start.
  EXPECT_EQ(backEnd_.HasReservedCharacter(RWCString("a\x1B"
                                                    "E")),
            1);
  EXPECT_TRUE(backEnd_.IsKindOf(788));
  EXPECT_EQ(backEnd_.isA(), 788);
}

}  // namespace
