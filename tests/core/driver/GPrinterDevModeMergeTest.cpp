// Validation and merge of callers' DEVMODEs: version gates, each group's
// acceptance rule, the private part's take-over, and random or truncated
// records handed in as an application would.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "device/GCapabilities.h"
#include "device/GFormToTrayDatabase.h"
#include "tests/core/driver/GPrinterDevModeTestFixture.h"

using namespace devmode_test;
using namespace DevModeLayout;

namespace {

// Most tests share driver_ with the configuration below. Tests that need other capabilities build
// a driver of their own and pass it to Held, so that the record is checked against that printer.
class GPrinterDevModeMergeTest : public DevModeTest {
 protected:
  void SetUp() override { ConfigurePrinter(driver_); }

  // Copies 1..99, bindings 0..2, resolutions 300 x 300 and 600 x 600, and
  // collation.
  static void ConfigurePrinter(DevModeTestDriver& driver) {
    driver.Configure(Range(199, 1, 99));
    driver.Configure(Range(203, 0, 2));
    auto* resolutions = new GAttributeComposite(206);
    resolutions->AddChild(ResolutionEntry(300, 300, 1));
    resolutions->AddChild(ResolutionEntry(600, 600, 2));
    driver.Configure(resolutions);
    driver.Configure(Value(231, 1));
  }

  // A held record with every group bit, portrait, 300 x 300, one copy.
  std::unique_ptr<GPrinterDevMode> Held(DevModeTestDriver& driver) {
    // Values go straight into the buffer and bypass the merge rules, so each test starts from a
    // known state. Several tests recognise a refused group by these values: 300 x 300, one copy,
    // source 257 and intent 1.
    auto record = std::make_unique<GPrinterDevMode>(&driver);
    uint8_t* bytes = record->GetBuffer();
    WriteU32(bytes, kFields, kAllGroups);
    WriteI16(bytes, kOrientation, kPortrait);
    WriteI16(bytes, kPrintQuality, 300);
    WriteI16(bytes, kYResolution, 300);
    WriteI16(bytes, kCopies, 1);
    WriteI16(bytes, kDefaultSource, 257);
    WriteU32(bytes, kICMMethod, 1);
    WriteU32(bytes, kICMIntent, 1);
    return record;
  }
  std::unique_ptr<GPrinterDevMode> Held() { return Held(driver_); }

  // An input: the held record's public part with only `fields` set.
  static Record Input(const GDevModeBase& held, uint32_t fields) {
    Record input(held.GetBuffer(), kPublicSize);
    input.Fields(fields);
    return input;
  }
};

TEST_F(GPrinterDevModeMergeTest, OldRecordsMergeOnlyTheGroupsTheirVersionHas) {
  auto held = Held();
  // Below 0x300: nothing at all.
  Record ancient = Input(*held, kAllGroups);
  // 0x2FF is the last version below the limit. The total starts at 77 to prove that the call
  // writes 0 itself and does not merely leave the variable alone.
  ancient.Set16(kSpecVersionField, 0x2FF).Set16(kOrientation, kLandscape);
  uint32_t total = 77;
  EXPECT_EQ(held->MergePublic(ancient.Input(), &total), 0);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(Held16(*held, kOrientation), kPortrait);

  // A 148-byte record of version 0x30A, exactly as long as it says.
  Record old(148);
  std::copy(held->GetBuffer(), held->GetBuffer() + 148, old.data());
  old.Set16(kSpecVersionField, 0x30A).Set16(kSize, 148).Set16(kDriverExtra, 0);
  old.Fields(kAllGroups)
      .Set16(kOrientation, kLandscape)
      .Set16(kPrintQuality, 600)
      .Set16(kYResolution, 600)
      .Set16(kCopies, 5)
      .Set16(kColor, kMonochrome)
      .Set16(kDuplex, kDuplexVertical)
      .Set16(kCollate, 1);
  held->SetCallerAppFlags(0);
  // The return value of MergePublic is about the private part, not about success: it is 0 here as
  // well as for the ancient record. The total tells them apart, 148 against 0. MergeFrom answers 1
  // for the same input.
  EXPECT_EQ(held->MergePublic(old.Input(), &total), 0) << "private part not taken";
  EXPECT_EQ(total, 148u);
  EXPECT_EQ(held->MergeFrom(old.Input()), 1);
  EXPECT_EQ(Held16(*held, kOrientation), kLandscape);
  EXPECT_EQ(Held16(*held, kPrintQuality), 600);
  EXPECT_EQ(Held16(*held, kYResolution), 600);
  EXPECT_EQ(Held16(*held, kCopies), 5);
  EXPECT_EQ(Held16(*held, kColor), kMonochrome);
  EXPECT_EQ(Held16(*held, kDuplex), kDuplexVertical);
  // The input asks for collation and has its bit set, and the printer offers it. The held 0
  // therefore stays only because 0x30A is below 0x400.
  EXPECT_EQ(Held16(*held, kCollate), 0) << "collate needs a 0x400 record";
  EXPECT_EQ(NameAt(*held, kFormName), RWWString(u"Letter"));
  EXPECT_EQ(held->GetCallerAppFlags(), 0u);
}

TEST_F(GPrinterDevModeMergeTest, ResolutionFromPairs) {
  struct Case {
    const char* edge;
    int16_t x;
    int16_t y;
    bool yBit;
    int16_t heldX;
    int16_t heldY;
  };
  // Without the y bit the input's 1200 is ignored and 600 is used for both directions. With the
  // bit, 600 x 1200 is not in the list, so 600 x 600 is taken instead. For 1200 neither pair
  // exists, and the held 300 x 300 stays.
  const std::vector<Case> cases = {
      {"600 without y resolution: 600 x 600", 600, 1200, false, 600, 600},
      {"600 x 1200 unknown, 600 x 600 known", 600, 1200, true, 600, 600},
      {"1200: refused", 1200, 1200, true, 300, 300},
  };
  for (const Case& c : cases) {
    auto held = Held();
    Record input = Input(*held, kPrintQualityBit | (c.yBit ? kYResolutionBit : 0));
    input.Set16(kPrintQuality, c.x).Set16(kYResolution, c.y);
    // A refused group does not make the merge fail: the result is 1 in the third case too.
    EXPECT_EQ(held->MergeFrom(input.Input()), 1) << c.edge;
    EXPECT_EQ(Held16(*held, kPrintQuality), c.heldX) << c.edge;
    EXPECT_EQ(Held16(*held, kYResolution), c.heldY) << c.edge;
  }
}

// The quality codes count from the best quality (-4) down to draft (-1)
// through the resolution list taken best first, whichever way the printer
// lists it; a list shorter than four repeats its last (lowest) entry. An
// entry without a readable pair (0 below) has no rank: draft still prints.
TEST_F(GPrinterDevModeMergeTest, QualityCodesCountFromTheHighestResolution) {
  constexpr int16_t kUntouched = 150;  // the held resolution a refusal leaves
  const struct {
    const char* list;
    std::vector<int16_t> resolutions;  // in the printer's order
    // Sorted from best to lowest, the mixed list is 2400, 1200, 600, 300, 150. The four codes
    // reach only the first four, so 150 is never selected there and cannot be mistaken for the
    // untouched value.
    std::vector<int16_t> byCode;       // what -4, -3, -2, -1 select
  } lists[] = {
      {"best first", {600, 300}, {600, 300, 300, 300}},
      {"lowest first", {300, 600}, {600, 300, 300, 300}},
      {"three, lowest first", {300, 600, 1200}, {1200, 600, 300, 300}},
      {"five, mixed", {600, 300, 2400, 1200, 150}, {2400, 1200, 600, 300}},
      {"two and an unreadable entry", {300, 0, 600}, {600, 300, 300, 300}},
      {"three and two unreadable entries", {0, 1200, 300, 0, 600}, {1200, 600, 300, 300}},
      {"only unreadable entries", {0, 0}, {kUntouched, kUntouched, kUntouched, kUntouched}},
  };
  int printer = 0;
  for (const auto& l : lists) {
    SCOPED_TRACE(l.list);
    // Each list gets a printer name of its own, ending in A, B and so on.
    const std::u16string name = u"Quality Printer " + std::u16string(1, u'A' + printer++);
    DevModeTestDriver driver(name.c_str());
    auto* resolutions = new GAttributeComposite(206);
    // A 0 becomes an entry with a single child, 325, and no resolution values. It still counts as
    // a list entry, so the ranking has to skip it.
    for (int16_t dpi : l.resolutions)
      resolutions->AddChild(dpi != 0 ? ResolutionEntry(dpi, dpi, 1)
                                     : Composite(0, {Value(325, 1)}));
    driver.Configure(resolutions);
    // Runs one step past each end: -5 and 0 are not quality codes and must be refused like an
    // unknown resolution.
    for (int16_t code = -5; code <= 0; ++code) {
      auto held = Held(driver);
      // Held starts at 300 x 300, which is also a possible result of the merge. Setting 150 first
      // makes a refusal visible.
      WriteI16(held->GetBuffer(), kPrintQuality, kUntouched);
      WriteI16(held->GetBuffer(), kYResolution, kUntouched);
      Record input = Input(*held, kPrintQualityBit);
      input.Set16(kPrintQuality, code).Set16(kYResolution, 0);
      EXPECT_EQ(held->MergeFrom(input.Input()), 1);
      // The code plus 4 is the index into byCode: -4 gives 0 and -1 gives 3.
      const int16_t expected =
          code >= -4 && code <= -1 ? l.byCode[static_cast<size_t>(code + 4)] : kUntouched;
      EXPECT_EQ(Held16(*held, kPrintQuality), expected) << "code " << code;
      EXPECT_EQ(Held16(*held, kYResolution), expected) << "code " << code;
      uint32_t mask = 0;
      // Validation and merge must agree: a code is valid exactly when the merge took a resolution
      // for it.
      EXPECT_EQ(held->Validate(input.Input(), 1, &mask), expected != kUntouched ? 1 : 0)
          << "code " << code;
    }
  }
}

// Every case starts from a good input with 600 x 600 and three copies and then overwrites one
// 16-bit field. In the cases that set copies to 3 again, the write changes nothing, and the result
// depends on the field bits alone.
TEST_F(GPrinterDevModeMergeTest, ValidateNamesTheBadFields) {
  struct Case {
    const char* edge;
    uint32_t fields;
    size_t offset;
    int16_t value;
    int32_t mode;
    int32_t valid;
    uint32_t mask;
  };
  constexpr uint32_t kGood = kOrientationBit | kPrintQualityBit | kYResolutionBit | kCopiesBit |
                             kColorBit | kDuplexBit | kCollateBit;
  // Some results are not obvious. A 600 without the y bit is invalid here, although the merge
  // accepts it. A paper length reports the width bit too, even though only the length was set. An
  // unlisted pair names both resolution bits. Version 0x300 fails the record as a whole, so the
  // mask is 0.
  const std::vector<Case> cases = {
      {"all good", kGood, kCopies, 3, 1, 1, 0},
      {"orientation 3", kGood, kOrientation, 3, 1, 0, kOrientationBit},
      {"600 without y resolution", kPrintQualityBit, kPrintQuality, 600, 1, 0, kPrintQualityBit},
      {"pair not configured", kGood, kYResolution, 1200, 1, 0, kPrintQualityBit | kYResolutionBit},
      {"quality code -3", kPrintQualityBit, kPrintQuality, -3, 1, 1, 0},
      {"paper length", kGood | kPaperLengthBit, kCopies, 3, 1, 0, kPaperLengthBit | kPaperWidthBit},
      {"copies 0", kGood, kCopies, 0, 1, 0, kCopiesBit},
      {"colour 3", kGood, kColor, 3, 1, 0, kColorBit},
      {"duplex 4", kGood, kDuplex, 4, 1, 0, kDuplexBit},
      {"collate 2", kGood, kCollate, 2, 1, 0, kCollateBit},
      {"dmSpecVersion 0x300", kGood, kSpecVersionField, 0x300, 1, 0, 0},
  };
  for (const Case& c : cases) {
    auto held = Held();
    Record input = Input(*held, c.fields);
    input.Set16(kPrintQuality, 600).Set16(kYResolution, 600).Set16(kCopies, 3);
    input.Set16(c.offset, c.value);
    // Starts with all bits set, so that an expected mask of 0 proves the call has cleared it.
    uint32_t mask = 0xFFFFFFFF;
    EXPECT_EQ(held->Validate(input.Input(), c.mode, &mask), c.valid) << c.edge;
    EXPECT_EQ(mask, c.mask) << c.edge;
  }

  // Mode 1 goes on after a failure; mode 0 stops after the orientation.
  auto held = Held();
  Record twoBad = Input(*held, kOrientationBit | kCopiesBit);
  twoBad.Set16(kOrientation, 7).Set16(kCopies, 0);
  uint32_t mask = 0;
  EXPECT_EQ(held->Validate(twoBad.Input(), GDevMode::kValidateAll, &mask), 0);
  EXPECT_EQ(mask, kOrientationBit | kCopiesBit);
  EXPECT_EQ(held->Validate(twoBad.Input(), GDevMode::kValidateFirst, &mask), 0);
  EXPECT_EQ(mask, kOrientationBit);

  // Form names: a usable built-in form passes, an unknown name does not.
  Record form = Input(*held, kFormNameBit);
  // The name is in lower case on purpose: form names match without regard to case.
  form.Name(kFormName, u"legal");
  EXPECT_EQ(held->Validate(form.Input(), 1, &mask), 1);
  form.Name(kFormName, u"No Such Form");
  EXPECT_EQ(held->Validate(form.Input(), 1, &mask), 0);
  EXPECT_EQ(mask, kFormNameBit);
}

// Which edge a duplex mode binds depends on the orientation. This printer binds only the short
// edge, so horizontal duplex fits in portrait and is refused in landscape.
TEST_F(GPrinterDevModeMergeTest, DuplexBindingFollowsTheHeldOrientation) {
  DevModeTestDriver driver(u"Short Edge Printer");
  driver.Configure(Range(203, 1, 1));  // short-edge binding only
  struct Case {
    const char* edge;
    int16_t orientation;
    int16_t heldDuplex;
  };
  const std::vector<Case> cases = {
      {"portrait: horizontal is short edge", kPortrait, kDuplexHorizontal},
      {"landscape: horizontal is long edge", kLandscape, kSimplex},
  };
  for (const Case& c : cases) {
    auto held = Held(driver);
    WriteI16(held->GetBuffer(), kOrientation, c.orientation);
    WriteI16(held->GetBuffer(), kDuplex, kSimplex);
    Record input = Input(*held, kDuplexBit);
    // The input says portrait in both cases, but its orientation bit is not set. The held
    // orientation has to decide, otherwise the landscape case would be accepted.
    input.Set16(kDuplex, kDuplexHorizontal).Set16(kOrientation, kPortrait);
    held->MergeFrom(input.Input());
    EXPECT_EQ(Held16(*held, kDuplex), c.heldDuplex) << c.edge;
    uint32_t mask = 0;
    EXPECT_EQ(held->Validate(input.Input(), 1, &mask), c.heldDuplex == kSimplex ? 0 : 1) << c.edge;
  }
}

// Capabilities 0, 1 and 2 stand for methods 2, 3 and 4. A method the printer lacks is replaced by
// one it has: 4 with only capability 0 becomes 2, with 0 and 1 it becomes 3, and 3 with only
// capability 2 goes up to 4. If nothing fits, the result is 1.
TEST_F(GPrinterDevModeMergeTest, IcmMethodIsFittedToTheCapabilitySet) {
  struct Case {
    const char* edge;
    bool available;
    std::vector<uint32_t> capabilities;  // empty with `set` false: no set at all
    bool set;
    uint32_t method;
    uint32_t held;
  };
  const std::vector<Case> cases = {
      {"4 with only system: 2", true, {0}, true, 4, 2},
      {"4 with driver: 3", true, {0, 1}, true, 4, 3},
      {"4 with device: stays", true, {2}, true, 4, 4},
      {"3 with device only: 4", true, {2}, true, 3, 4},
      {"2 with nothing: none", true, {}, true, 2, 1},
      {"no capability set: none", true, {}, false, 4, 1},
      {"5 refused: none", true, {0, 1, 2}, true, 5, 1},
      {"ICM not available: none", false, {0, 1, 2}, true, 3, 1},
  };
  int printer = 0;
  for (const Case& c : cases) {
    const std::u16string name = u"ICM Printer " + std::u16string(1, u'A' + printer++);
    DevModeTestDriver driver(name.c_str());
    if (c.available) driver.Configure(Value(298, 1));
    // Leaving out the set and adding an empty one are different configurations, although both end
    // in method 1.
    if (c.set) {
      auto* holder = new GConfiguration(112);
      auto* capabilities = new GCapabilities(137, 8);
      for (uint32_t bit : c.capabilities) capabilities->SetCapability(bit);
      holder->AddChild(capabilities);
      driver.Configure(holder);
    }
    auto held = Held(driver);
    // The held method starts at 3, so a result of 1 shows that it was overwritten. Unlike a
    // refused resolution, a refused method does not leave the held value in place.
    WriteU32(held->GetBuffer(), kICMMethod, 3);
    Record input = Input(*held, kICMMethodBit | kICMIntentBit);
    input.Set32(kICMMethod, c.method).Set32(kICMIntent, 3);
    held->MergeFrom(input.Input());
    EXPECT_EQ(Held32(*held, kICMMethod), c.held) << c.edge;
    // The intent is merged on its own: 3 is taken in every case, even when the method falls back
    // to 1 or ICM is not available.
    EXPECT_EQ(Held32(*held, kICMIntent), 3u) << c.edge;
  }
  // An intent outside 1..4 is refused.
  auto held = Held();
  Record input = Input(*held, kICMIntentBit);
  input.Set32(kICMIntent, 9);
  held->MergeFrom(input.Input());
  EXPECT_EQ(Held32(*held, kICMIntent), 1u);
}

// Whether a source is acceptable turns around with the form assignments: 15 is valid only with
// them, and 16700 only without. In the first case 15 is accepted but not written, so the held 257
// alone cannot tell acceptance from refusal.
TEST_F(GPrinterDevModeMergeTest, DefaultSourceWithAndWithoutFormAssignments) {
  struct Case {
    const char* edge;
    bool assignments;
    int16_t source;
    int16_t held;
  };
  const std::vector<Case> cases = {
      {"assignments: 15 accepted, held unchanged", true, 15, 257},
      {"assignments: a named source refused", true, 16700, 257},
      {"no assignments: 15 refused", false, 15, 257},
      {"no assignments: a form mapping taken", false, 16700, 16700},
      {"no assignments: unknown refused", false, 999, 257},
  };
  int printer = 0;
  for (const Case& c : cases) {
    const std::u16string name = u"Source Printer " + std::u16string(1, u'A' + printer++);
    DevModeTestDriver driver(name.c_str());
    if (c.assignments) {
      // A single association is enough to make the printer one with form assignments. The database
      // must carry the id 510 to be found in the configuration.
      auto* database = new GFormToTrayDatabase;
      database->SetId(510);
      database->SetAssociation(1, 5, 11913);
      driver.Configure(database);
    }
    auto held = Held(driver);
    Record input = Input(*held, kDefaultSourceBit);
    input.Set16(kDefaultSource, c.source);
    held->MergeFrom(input.Input());
    EXPECT_EQ(Held16(*held, kDefaultSource), c.held) << c.edge;
  }
}

TEST_F(GPrinterDevModeMergeTest, FormNameMerges) {
  // An unknown form refuses only its own group.
  auto held = Held();
  // Two groups are set so that the orientation can show that the merge goes on after the form name
  // was refused.
  Record unknown = Input(*held, kFormNameBit | kOrientationBit);
  unknown.Name(kFormName, u"No Such Form").Set16(kOrientation, kLandscape);
  held->MergeFrom(unknown.Input());
  EXPECT_EQ(NameAt(*held, kFormName), RWWString(u"Letter"));
  EXPECT_EQ(Held16(*held, kOrientation), kLandscape);

  // A form name without a paper size: the held paper size bit goes, the name
  // is taken.
  held = Held();
  Record legal = Input(*held, kFormNameBit);
  legal.Name(kFormName, u"Legal");
  held->MergeFrom(legal.Input());
  EXPECT_EQ(NameAt(*held, kFormName), RWWString(u"Legal"));
  // Only one of the two bits may remain, so that the record does not describe its paper in two
  // ways. The masked value equals the form name bit, which means the paper size bit is clear.
  EXPECT_EQ(Held32(*held, kFields) & (kPaperSizeBit | kFormNameBit), kFormNameBit);

  // A paper size that is refused and a form that differs: the form wins.
  held = Held();
  Record both = Input(*held, kFormNameBit | kPaperSizeBit);
  both.Name(kFormName, u"Legal").Set16(kPaperSize, 9);
  held->MergeFrom(both.Input());
  EXPECT_EQ(NameAt(*held, kFormName), RWWString(u"Legal"));
  // The held size follows the form and not the input: 5 is the Windows paper number for Legal,
  // while the input asked for 9. The number is updated even though its bit is cleared.
  EXPECT_EQ(Held16(*held, kPaperSize), 5);
  EXPECT_EQ(Held32(*held, kFields) & (kPaperSizeBit | kFormNameBit), kFormNameBit);

  // GDevMode on its own takes no form names.
  class BareDevMode : public GDevMode {
   public:
    using GDevMode::GDevMode;
    int32_t IsUsable() override { return 1; }
    uint16_t GetSpecVersion() const override { return 0x401; }
  } bare(&driver_);
  EXPECT_EQ(bare.MergeFormName(legal.Input(), nullptr), 0);
}

TEST_F(GPrinterDevModeMergeTest, PrivatePartIsTakenOnlyFromAMatchingRecord) {
  auto source = Held();
  source->SetCallerAppFlags(0x80);
  source->SetTimeZoneBias(-60);
  // Copies the source's whole record, private part included. Ten known data bytes, 0xA0 to 0xA9,
  // then stand in the settings area, with the used length set to match.
  Record own(source->GetBuffer());
  own.Set16(kUsedLength, 10);
  for (size_t i = 0; i < 10; ++i) own.data()[kData + i] = static_cast<uint8_t>(0xA0 + i);

  struct Case {
    const char* edge;
    size_t offset;
    uint16_t value;
    bool flags;
    bool data;
  };
  // The private part is taken in two steps with different conditions. Flags and time zone bias
  // come over whenever there is a private part, even from another model or format version. The
  // settings data also needs the same model and format version and a used length within the
  // capacity. With a private size of 0, neither is taken.
  const std::vector<Case> cases = {
      {"matching record", kCopies, 4, true, true},
      {"other model name", kModelName, 'Z', true, false},
      {"other format version", kFormatVersion, 49, true, false},
      {"used length past the capacity", kUsedLength, 903, true, false},
      {"public part only", kDriverExtra, 0, false, false},
  };
  for (const Case& c : cases) {
    auto held = Held();
    Record input(own.data());
    // One 16-bit write makes each case. For the model name it replaces only the first character,
    // which is enough to make it another model. The first case changes the copies, which has no
    // effect on the private part.
    WriteU16(input.data(), c.offset, c.value);
    // Taken from the used length to the end of the record before the merge, so a refusal that had
    // already changed some of these bytes would be noticed.
    const std::vector<uint8_t> before(held->GetBuffer() + kUsedLength,
                                      held->GetBuffer() + kTotalSize);
    EXPECT_EQ(held->MergeFrom(input.Input()), 1) << c.edge;
    EXPECT_EQ(held->GetCallerAppFlags(), c.flags ? 0x80u : 0u) << c.edge;
    EXPECT_EQ(held->GetTimeZoneBias(), c.flags ? -60 : 0) << c.edge;
    if (c.data) {
      EXPECT_EQ(Held16(*held, kUsedLength), 10) << c.edge;
      EXPECT_EQ(held->GetBuffer()[kData + 9], 0xA9) << c.edge;
    } else {
      EXPECT_EQ(
          std::vector<uint8_t>(held->GetBuffer() + kUsedLength, held->GetBuffer() + kTotalSize),
          before)
          << c.edge;
    }
  }
  auto held = Held();
  // The cast picks the overload that takes a bare pointer. A null record is answered with 0 and
  // not read.
  EXPECT_EQ(held->MergeFrom(static_cast<const void*>(nullptr)), 0);
}

// The held record stays the driver's own whatever an application hands in.
void ExpectValidRecord(GPrinterDevMode& held, const std::string& what) {
  ASSERT_EQ(GPrinterDevMode::IsOwnDevMode(held.GetBuffer()), 1) << what;
  EXPECT_LE(DevModeLayout::ReadU16(held.GetBuffer(), kUsedLength),
            DevModeLayout::ReadU16(held.GetBuffer(), kCapacity))
      << what;
  delete held.RestoreSettings();
}

TEST_F(GPrinterDevModeMergeTest, RandomAndTruncatedRecordsNeverBreakTheHeldRecord) {
  auto held = Held();
  // Gives the held record real settings, so that the truncated copies below break off inside
  // actual data as well as inside the headers.
  std::unique_ptr<GAttributeComposite> settings(Composite(
      360, {Value(265, 0), Value(291, 2), Composite(249, {Value(323, 600), Value(324, 600)})}));
  ASSERT_EQ(held->StoreSettings(settings.get()), 1);
  // A separate copy, since the held record changes with the inputs it accepts. All truncations and
  // the private headers of kind 1 come from these same bytes.
  const Record own(held->GetBuffer());

  // Every truncation of a well-formed record, as bytes that may be read.
  for (size_t length = 0; length <= kTotalSize; length += 7) {
    // The vector has exactly the cut length, so that reading beyond it leaves the allocation and a
    // memory checker can report it.
    const std::vector<uint8_t> cut(own.bytes().begin(), own.bytes().begin() + length);
    held->MergeFrom(GDevModeInput(cut.data(), cut.size()));
    uint32_t mask = 0;
    held->Validate(GDevModeInput(cut.data(), cut.size()), 1, &mask);
    ExpectValidRecord(*held, "truncated to " + std::to_string(length));
  }

  // The fixed seed makes each run produce the same rounds, so a failure reported as "round 123"
  // can be repeated. Adding or removing a draw shifts all the records after it.
  std::mt19937 random(20261214);
  const auto byte = [&] { return static_cast<uint8_t>(random()); };
  // The held record is not reset between rounds, so whatever one round leaves in it is carried
  // into the next.
  for (int round = 0; round < 400; ++round) {
    // Random bytes, with a plausible header on most rounds so that the
    // deeper paths run: the driver's own sizes and versions, or a short
    // record that claims to be long.
    Record header(kHeaderBytes);
    for (size_t i = 0; i < kHeaderBytes; ++i) header.data()[i] = byte();
    // Kind 0 keeps the random header, and 1 has the driver's own version and sizes. Kind 2 has a
    // dmSize from 0 to 239 with a random private size, and 3 has the old version 0x30A with random
    // sizes.
    const int kind = round % 4;
    if (kind != 0) header.Set16(kSpecVersionField, kind == 3 ? 0x30A : 0x401);
    if (kind == 1) header.Set16(kSize, 220).Set16(kDriverExtra, 952).Set16(kDriverVersionField, 24);
    if (kind == 2) header.Set16(kSize, static_cast<int16_t>(random() % 240));
    // As an application hands it in: exactly dmSize + dmDriverExtra bytes.
    const size_t claimed = std::max<size_t>(
        kHeaderBytes, ReadU16(header.data(), kSize) + size_t{ReadU16(header.data(), kDriverExtra)});
    std::vector<uint8_t> record(claimed);
    for (uint8_t& b : record) b = byte();
    std::copy(header.bytes().begin(), header.bytes().end(), record.begin());
    if (kind == 1) {
      // The driver's own private header with random settings data.
      std::copy(own.bytes().begin() + kPublicSize, own.bytes().begin() + kData,
                record.begin() + kPublicSize);
      // Values from 0 to 999 fall on both sides of the capacity, so both the refusal and the
      // reading of random data are exercised.
      WriteU16(record.data(), kUsedLength, static_cast<uint16_t>(random() % 1000));
    }
    held->MergeFrom(record.data());
    uint32_t mask = 0;
    // The mode alternates with the round, and so does the kind: kinds 0 and 2 are validated in
    // mode 0, kinds 1 and 3 in mode 1, which checks all groups.
    held->Validate(record.data(), static_cast<int32_t>(round % 2), &mask);
    ExpectValidRecord(*held, "round " + std::to_string(round));
  }
}

}  // namespace
