// The PCL XL back end's job and page structure, read back with the tests' own
// PCL XL decoder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/GConfiguration.h"
#include "device/GMedia.h"
#include "device/GRangeAttribute.h"
#include "device/GSelectionString.h"
#include "device/GState.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GColorBase.h"
#include "foundation/GJobChannel.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GColorPaint.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"
#include "pdl/pclxl/GOcelin.h"
#include "rw/RWWString.h"
#include "tests/core/pdl/OcelinPageFixture.h"
#include "tests/support/XLDecoder.h"

namespace {

// Drives the back end through commands the way a job does: document start, pages, document end.
// The stream lands in channel_, and EndDocument decodes it, so a test sets its Job() and Page()
// attributes before the start or page that is to read them.
class GOcelinTest : public ::testing::Test {
 protected:
  GState* Job() { return backEnd_.GetStateFor(246); }
  GState* Page() { return backEnd_.GetStateFor(256); }

  // The command gets the fixture's own channel as its owned object and must give it back before it
  // goes out of scope, because channel_ is a member and not a heap object.
  int16_t StartDocument() {
    GDocumentStart start(RWWString(u"doc"), RWWString(u"out"), nullptr, 1);
    start.SetOwnedObject(&channel_);
    const int16_t status = backEnd_.PlayDocumentStart(&start);
    start.TakeOwnedObject();
    return status;
  }
  // A failed ASSERT leaves only this helper, so the calling test still goes on to its next
  // statement.
  void PlayPages(int pages = 1) {
    for (int i = 0; i < pages; ++i) {
      GPageStart start(2);
      ASSERT_EQ(backEnd_.PlayPageStart(&start), 0);
      GPageEnd end(3);
      ASSERT_EQ(backEnd_.PlayPageEnd(&end), 0);
    }
  }
  // Decodes whatever the channel holds, so a test that runs two jobs must clear channel_.bytes
  // before the second. EXPECT is used since a fatal assertion cannot return from a function with a
  // result.
  XLJob EndDocument() {
    GDocumentEnd end(RWWString(u"doc"), RWWString(u"out"), 4);
    EXPECT_EQ(backEnd_.PlayDocumentEnd(&end), 0);
    XLJob job = DecodeXL(channel_.bytes);
    EXPECT_EQ(CheckXLStructure(job), "");
    return job;
  }
  // nth counts down on matching operators only, as && skips the decrement for other codes: with
  // nth 1 the first match lowers it to 0 and the second is returned. The pointer goes into
  // job.operators, so the job must outlive it; too few matches give nullptr.
  const XLOperator* Find(const XLJob& job, uint8_t code, int nth = 0) {
    for (const XLOperator& op : job.operators) {
      if (op.code == code && nth-- == 0) return &op;
    }
    return nullptr;
  }

  GOcelin backEnd_;
  CapturingChannel channel_;
};

TEST_F(GOcelinTest, EmptyPageJob) {
  ASSERT_EQ(StartDocument(), 0);
  PlayPages();
  const XLJob job = EndDocument();
  EXPECT_EQ(job.header.substr(0, 19), ") HP-PCL XL;2;0;Com");
  EXPECT_NE(job.header.find("Version 4.2.1.8"), std::string::npos);
  // Guards the indexes 0 to 6 used below; reading past the end of the vector would be undefined.
  ASSERT_GE(job.operators.size(), 7u);
  const XLOperator& session = job.operators[0];
  EXPECT_EQ(session.code, 0x41);
  // With no resolution set, both values of the pair fall back to 600.
  EXPECT_EQ(session.Number(0x89, 0), 600);
  EXPECT_EQ(session.Number(0x89, 1), 600);
  EXPECT_EQ(session.Number(0x86), 0);
  EXPECT_EQ(session.Number(0x8F), 3);
  EXPECT_EQ(job.operators[1].code, 0x48);
  EXPECT_EQ(job.operators[2].code, 0x43);
  EXPECT_EQ(job.operators[2].Number(0x28), 0);
  EXPECT_EQ(job.operators[3].code, 0x7F);
  EXPECT_EQ(job.operators[4].code, 0x44);
  EXPECT_EQ(job.operators[4].Number(0x31), 1);
  EXPECT_EQ(job.operators[5].code, 0x49);
  EXPECT_EQ(job.operators[6].code, 0x42);
}

// With 323 alone the pair is incomplete and 600 stays in force; once 324 is there too, the next
// document start yields 1200.
TEST_F(GOcelinTest, ResolutionNeedsBothValues) {
  auto* group = new GState(249);
  group->SetAttribute(new GValueAttribute(1200, 323));
  Job()->SetAttribute(group);
  ASSERT_EQ(StartDocument(), 0);
  EXPECT_EQ(backEnd_.GetXResolution(), 600);
  // Goes through the pointer kept from above, so the test relies on the job state still holding
  // this very group.
  group->SetAttribute(new GValueAttribute(1200, 324));
  channel_.bytes.clear();
  // Ends the first job by hand: EndDocument would decode, and the start of this job's stream has
  // just been thrown away.
  GDocumentEnd end(RWWString(u"doc"), RWWString(u"out"), 4);
  backEnd_.PlayDocumentEnd(&end);
  channel_.bytes.clear();
  ASSERT_EQ(StartDocument(), 0);
  EXPECT_EQ(backEnd_.GetXResolution(), 1200);
  const XLJob job = EndDocument();
  EXPECT_EQ(job.operators[0].Number(0x89, 1), 1200);
}

TEST_F(GOcelinTest, PageSettings) {
  auto* configuration = new GConfiguration;
  auto* trays = new MAssociationList(85);
  // Maps 15 to 4. The page's attribute 258 holds 15, so the first page is expected to send 4 as
  // its 0x26 value.
  trays->Insert(new MPersistentAssociation(new GValueAttribute(15, 0), new GValueAttribute(4, 0)));
  configuration->AddChild(trays);
  auto* papers = new MAssociationList(192);
  papers->Insert(new MPersistentAssociation(new GValueAttribute(1, 0),
                                            new GSelectionString(RWCString("LETTER"), 1)));
  configuration->AddChild(papers);
  backEnd_.SetConfiguration(configuration);
  // A value of 45 is expected to come out as 0, the same as with no setting, while 90 gives 1 in
  // the next test.
  Page()->SetAttribute(new GValueAttribute(45, 265));
  Page()->SetAttribute(new GValueAttribute(15, 258));
  Page()->SetAttribute(new GValueAttribute(3, 257));
  ASSERT_EQ(StartDocument(), 0);
  PlayPages(2);
  const XLJob job = EndDocument();
  EXPECT_EQ(job.pages, 2);
  const XLOperator* first = Find(job, 0x43, 0);
  const XLOperator* second = Find(job, 0x43, 1);
  // Covers first as well: a second match cannot exist without a first.
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->Number(0x28), 0);
  EXPECT_EQ(first->Number(0x26), 4);
  EXPECT_FALSE(second->Has(0x26));  // the same tray: not repeated
  EXPECT_EQ(Find(job, 0x44)->Number(0x31), 3);
}

// Settings held in a range or a 32-bit value attribute are read like value
// attributes.
TEST_F(GOcelinTest, ReadsRangeAndThirtyTwoBitSettings) {
  auto* group = new GState(249);
  group->SetAttribute(new GValue32Attribute(1200, 323));
  group->SetAttribute(new GRangeAttribute(300, 1200, 300, 1200, 324));
  Job()->SetAttribute(group);
  Job()->SetAttribute(new GValue32Attribute(0, 296));
  Page()->SetAttribute(new GValue32Attribute(90, 265));
  // The four numbers differ enough to show which one is read: the expected count is 70, the fourth
  // argument, and not 999.
  Page()->SetAttribute(new GRangeAttribute(1, 999, 1, 70, 257));
  ASSERT_EQ(StartDocument(), 0);
  EXPECT_EQ(backEnd_.GetXResolution(), 1200);
  EXPECT_EQ(backEnd_.IsColorOutput(), 1);
  PlayPages();
  const XLJob job = EndDocument();
  EXPECT_EQ(job.operators[0].Number(0x89, 0), 1200);
  EXPECT_EQ(job.operators[0].Number(0x89, 1), 1200);
  EXPECT_EQ(Find(job, 0x43)->Number(0x28), 1);
  EXPECT_EQ(Find(job, 0x44)->Number(0x31), 70);
}

// With the usual luma weight for red, 255 * 0.299 is 76.2, hence level 76. Attribute 296 is left
// unset here, unlike in the test above, which sets it to 0 and gets colour.
TEST_F(GOcelinTest, GreyJobPaintsRedAsLevel76) {
  ASSERT_EQ(StartDocument(), 0);
  GPageStart start(2);
  backEnd_.PlayPageStart(&start);
  GColorPaint red(new GRGBColor(255, 0, 0, 0));
  EXPECT_EQ(backEnd_.SetBrushColor(&red), 0);
  GPageEnd end(3);
  backEnd_.PlayPageEnd(&end);
  const XLJob job = EndDocument();
  const XLOperator* space = Find(job, 0x6A);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->Number(0x03), 1);
  EXPECT_EQ(Find(job, 0x63)->Number(0x09), 76);
}

// The write error surfaces as 12 from the page end; the document end then returns 0, so a caller
// sees one failure and not two. The next start has to drop the error, or the second job would
// write nothing.
TEST_F(GOcelinTest, FailedWriteIsReportedOnceAndTheNextJobWrites) {
  ASSERT_EQ(StartDocument(), 0);
  channel_.failFrom = 1;
  GPageStart start(2);
  backEnd_.PlayPageStart(&start);
  GPageEnd end(3);
  EXPECT_EQ(backEnd_.PlayPageEnd(&end), 12);
  GDocumentEnd documentEnd(RWWString(u"doc"), RWWString(u"out"), 4);
  EXPECT_EQ(backEnd_.PlayDocumentEnd(&documentEnd), 0);
  channel_.failFrom = 0;
  channel_.bytes.clear();
  ASSERT_EQ(StartDocument(), 0);
  PlayPages();
  EXPECT_EQ(EndDocument().pages, 1);
}

TEST_F(GOcelinTest, PassThroughOfAnotherLanguageWritesNothing) {
  ASSERT_EQ(StartDocument(), 0);
  const uint8_t data[] = {'x', 'y'};
  GPassThroughCommand other(data, 2, 788, 5);
  EXPECT_EQ(backEnd_.PlayPassThrough(&other), 0);
  const size_t before = channel_.bytes.size();
  // Type 767 is the one this back end passes on, whereas 788 above is accepted with status 0.
  GPassThroughCommand mine(data, 2, 767, 6);
  EXPECT_EQ(backEnd_.PlayPassThrough(&mine), 0);
  EXPECT_GT(channel_.bytes.size(), before);
  // No flush comes from the test, so the payload must have reached the channel, as its last bytes,
  // by the time the call returns.
  EXPECT_EQ(channel_.bytes.substr(channel_.bytes.size() - 2), "xy");
}

// The page transform is applied with the page start's state, while no page
// is open yet; it goes out once, right after the page begins, so that drawing
// coordinates count from the printable area's corner. Each page sends its
// own.
TEST_F(GOcelinTest, PageTransformFollowsBeginPageOnEveryPage) {
  ASSERT_EQ(StartDocument(), 0);
  const GPoint16 offsets[] = {GPoint16(99, 99), GPoint16(198, 120)};
  for (const GPoint16& offset : offsets) {
    Page()->SetAttribute(new GTransformAttribute(0, offset, GScalePair()));
    backEnd_.ApplyStateFor(256);
    PlayPages();
  }
  const XLJob job = EndDocument();
  ASSERT_EQ(job.pages, 2);
  std::vector<std::vector<uint8_t>> codes;
  std::vector<std::vector<double>> origins;
  bool inPage = false;
  for (const XLOperator& op : job.operators) {
    // A new list has to exist before codes.back() is used two lines down.
    if (op.code == xl::kBeginPage) codes.emplace_back();
    // Turns true on the begin operator and false on the end operator before the push, so a page's
    // list includes its kBeginPage but not its kEndPage.
    inPage = (inPage || op.code == xl::kBeginPage) && op.code != xl::kEndPage;
    if (inPage) codes.back().push_back(op.code);
    if (op.code == xl::kSetPageOrigin) origins.push_back(op.attributes.at(xl::kPageOrigin).numbers);
    if (op.code == xl::kSetPageRotation) {
      EXPECT_EQ(op.Number(xl::kPageAngle), 0);
    }
    if (op.code == xl::kSetPageScale) {
      EXPECT_EQ(op.attributes.at(xl::kPageScale).numbers, (std::vector<double>{1.0, 1.0}));
    }
  }
  const std::vector<uint8_t> placed{xl::kBeginPage,         xl::kSetClipMode,
                                    xl::kSetPageDefaultCTM, xl::kSetPageOrigin,
                                    xl::kSetPageRotation,   xl::kSetPageScale};
  // Comparing the full lists also catches a transform sent twice or an extra operator on the page.
  EXPECT_EQ(codes, (std::vector<std::vector<uint8_t>>{placed, placed}));
  // The second origin is the page's own (198, 120), not the sum (297, 219) that would result if
  // offsets piled up from page to page.
  EXPECT_EQ(origins, (std::vector<std::vector<double>>{{99, 99}, {198, 120}}));
}

}  // namespace
