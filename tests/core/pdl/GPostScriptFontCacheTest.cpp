// The PostScript downloaded-font cache (the shared lookup's kind rules, the
// request-word-B rule, the walk and the number set) and the PostScript code
// allocator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/GDeviceFontDescription.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GBitmapFontImp.h"
#include "pdl/pcl5e/GPcl5eFontCache.h"
#include "pdl/postscript/GPostScriptFontCache.h"

namespace {

// A font implementation answering the download kinds it is given.
class KindsFontImp : public GBitmapFontImp {
 public:
  KindsFontImp(const FontDescription& description, const FontRequest& request, int32_t kinds)
      : GBitmapFontImp(1, description, request), kinds_(kinds) {}
  // Overrides the base so that each case sets the answer itself. The tests use 0 (nothing can be
  // downloaded), 1 (bitmap only) and 3 (TrueType-capable as well).
  int32_t GetDownloadKinds() const override { return kinds_; }

 private:
  int32_t kinds_;
};

// The face that records and cases have in common. A case changes a copy of it, so a failed lookup
// can be put down to the changed field. Height 20 is also the height given to fixedDevice_.
FontDescription Serif() {
  FontDescription description;
  description.faceName = RWCString("Serif");
  description.weight = 400;
  description.charsetCode = 16;
  description.height = 20;
  return description;
}

FontRequest DeviceRequest() {
  FontRequest request;
  request.requestFlags = FontRequest::kDeviceFont;
  return request;
}

// Find reads the description, request and kinds. The tests that call Find with a case written in
// place leave `expected` empty and compare the result themselves, so "" there does not mean that
// no record should be found.
struct FontCase {
  const char* edge;
  FontDescription description;
  FontRequest request;
  int32_t kinds;
  const char* expected;  // the name of the record found, "" for none
};

// A cache holding one record of each kind for the same face.
class DownloadedFontLookupTest : public ::testing::Test {
 protected:
  // The two descriptions differ in three arguments: 0, 20, 1 for the fixed font against 1, 0, 2
  // for the scalable one. Face, charset list and weight agree with Serif(), so these do not decide
  // a lookup.
  DownloadedFontLookupTest()
      : fixedDevice_(RWCString("Serif"), RWCString("Serif"), 0, {16}, 400, 0, 0, 0, 0, 20, 1, 0),
        scalableDevice_(RWCString("Serif"), RWCString("Serif"), 0, {16}, 400, 0, 0, 0, 1, 0, 2, 0) {
  }

  // Adds a record named `name` of `kind`, made for `description` and
  // `request`, to `cache`.
  static void AddRecord(GDownloadedFontCacheBase& cache, const char* name, int32_t kind,
                        const FontDescription& description, const FontRequest& request,
                        const GDeviceFontDescription* device = nullptr) {
    // The record goes to the cache through Add and no test deletes it. The typed null stands for
    // the device, which the lookups here do not need.
    auto* font = new GPostScriptDownloadedFont(static_cast<GPdlDevice*>(nullptr));
    font->SetName(RWCString(name));
    font->SetKind(kind);
    // `device` points at a fixture member, and the caches are locals of the test bodies, so the
    // description outlives the cache that refers to it.
    font->SetDeviceFont(device);
    cache.Add(description, request, font);
  }

  void FillWithEveryKind(GDownloadedFontCacheBase& cache) {
    AddRecord(cache, "device", GDownloadedFontImpBase::kKindDeviceFont, Serif(), DeviceRequest(),
              &fixedDevice_);
    AddRecord(cache, "bitmap", GDownloadedFontImpBase::kKindBitmap, Serif(), FontRequest());
    // Word B 0: the PostScript styles rule has a test of its own.
    FontRequest plain;
    // With the default of 4, the PostScript cache would tie this record to its effective styles.
    // The "other styles" case, which asks for weight 700, would then miss in PostScript and still
    // match in PCL 5e, and one expected name could not serve both.
    plain.wordB = 0;
    AddRecord(cache, "truetype", GDownloadedFontImpBase::kKindTrueType, Serif(), plain);
  }

  // The name of what `cache` finds for the case's font ("" for nothing);
  // checks that a match is a new reference stored in the font.
  static std::string Find(GDownloadedFontCacheBase& cache, const FontCase& c) {
    // The font is a local so that its clone is released on return. Several cases find the same
    // record (the first two both find "device"), and a reference left over from one would make the
    // use count 3 in the next.
    GBitmapFont font(new KindsFontImp(c.description, c.request, c.kinds), nullptr);
    GDownloadedFontBase* found = cache.Lookup(font);
    if (found == nullptr) return "";
    EXPECT_EQ(font.GetDownloadedFont(), found);
    EXPECT_EQ(found->GetUseCount(), 2) << "the cache's reference and the font's clone";
    // The name is copied into a std::string before `font`, which holds `found`, goes out of scope.
    return found->GetName().data();
  }

  GDeviceFontDescription fixedDevice_;
  GDeviceFontDescription scalableDevice_;
};

// Both caches must give the same answer for each case. A request with the device flag finds the
// device record even when the font is TrueType-capable. Without the flag, kinds 3 reaches the
// TrueType record whatever the height or effective weight, while kinds 1 needs a bitmap record of
// the same rendering.
TEST_F(DownloadedFontLookupTest, EachFontFindsOnlyTheRecordOfItsKind) {
  // Applies one change to a fresh Serif(), so changes do not add up from case to case.
  const auto with = [](auto change) {
    FontDescription description = Serif();
    change(description);
    return description;
  };
  FontRequest deviceTurned = DeviceRequest();
  deviceTurned.orientation = GAngle(90.0f);
  FontRequest bolder;
  bolder.effectiveWeight = 700;
  FontRequest turned;
  turned.orientation = GAngle(90.0f);
  // At height 30 a font of kinds 3 finds "truetype", but one of kinds 1 finds nothing: the bitmap
  // record is for height 20 and the TrueType record is not open to it. "Sarif" and "Seri" catch a
  // face comparison that looks at the length alone or stops at the shorter name.
  const FontCase cases[] = {
      {"device font, same rendering", Serif(), DeviceRequest(), 1, "device"},
      {"device font, TrueType-capable", Serif(), DeviceRequest(), 3, "device"},
      {"fixed device font, other height", with([](auto& d) { d.height = 30; }), DeviceRequest(), 1,
       ""},
      {"fixed device font, other orientation", Serif(), deviceTurned, 1, ""},
      {"bitmap font, same rendering", Serif(), FontRequest(), 1, "bitmap"},
      {"TrueType-capable font, other height", with([](auto& d) { d.height = 30; }), FontRequest(),
       3, "truetype"},
      {"TrueType-capable font, other styles", Serif(), bolder, 3, "truetype"},
      {"TrueType-capable font, vertical", with([](auto& d) { d.vertical = 1; }), FontRequest(), 3,
       ""},
      {"bitmap font, other height", with([](auto& d) { d.height = 30; }), FontRequest(), 1, ""},
      {"bitmap font, other effective weight", Serif(), bolder, 1, ""},
      {"bitmap font, other orientation", Serif(), turned, 1, ""},
      {"bitmap font, other horizontal scale",
       with([](auto& d) { d.horizontalScale = RealFromFloat(2.0f); }), FontRequest(), 1, ""},
      {"bitmap font, other vertical scale",
       with([](auto& d) { d.verticalScale = RealFromFloat(0.5f); }), FontRequest(), 1, ""},
      {"bitmap font, vertical", with([](auto& d) { d.vertical = 1; }), FontRequest(), 1, ""},
      {"no download kinds", Serif(), FontRequest(), 0, ""},
      {"other face, same length", with([](auto& d) { d.faceName = RWCString("Sarif"); }),
       FontRequest(), 3, ""},
      {"face name prefix", with([](auto& d) { d.faceName = RWCString("Seri"); }), FontRequest(), 3,
       ""},
      {"italic", with([](auto& d) { d.italic = 1; }), FontRequest(), 3, ""},
      {"other weight", with([](auto& d) { d.weight = 700; }), FontRequest(), 3, ""},
      {"other charset code", with([](auto& d) { d.charsetCode = 17; }), FontRequest(), 3, ""},
  };
  GPostScriptFontCache postScript;
  GPcl5eFontCache pcl5e;
  // Each call creates its own records, so a lookup in one cache does not raise the use counts seen
  // in the other.
  FillWithEveryKind(postScript);
  FillWithEveryKind(pcl5e);
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(Find(postScript, c), c.expected);
    EXPECT_EQ(Find(pcl5e, c), c.expected);
  }
}

// Height 72 against 20, scale 1.5, a turn of 270 degrees and effective weight 700 all still match.
// Italic belongs to the face itself, so changing it on the same font loses the match.
TEST_F(DownloadedFontLookupTest, AScalableDeviceFontServesAnyHeightAndAngle) {
  GPostScriptFontCache cache;
  AddRecord(cache, "scalable", GDownloadedFontImpBase::kKindDeviceFont, Serif(), DeviceRequest(),
            &scalableDevice_);
  FontDescription larger = Serif();
  larger.height = 72;
  larger.horizontalScale = RealFromFloat(1.5f);
  FontRequest turned = DeviceRequest();
  turned.orientation = GAngle(270.0f);
  turned.effectiveWeight = 700;
  EXPECT_EQ(Find(cache, {"larger, turned", larger, turned, 1, ""}), "scalable");
  FontDescription italic = larger;
  italic.italic = 1;
  EXPECT_EQ(Find(cache, {"italic face", italic, turned, 1, ""}), "");
}

TEST_F(DownloadedFontLookupTest, TrueTypeRecordsForRequestWordBFourKeepTheirSimulatedStyles) {
  FontRequest simulated;
  simulated.effectiveWeight = 700;
  simulated.effectiveItalic = 1;
  // The rest of the test depends on this default, so it stops here if the value changes.
  ASSERT_EQ(simulated.wordB, 4u) << "the graphics driver's default";
  FontRequest plain = simulated;
  plain.wordB = 0;
  GPostScriptFontCache postScript;
  GPcl5eFontCache pcl5e;
  // The casts give both list elements one type; with two different pointer types the loop's list
  // could not be deduced.
  for (GDownloadedFontCacheBase* cache : {static_cast<GDownloadedFontCacheBase*>(&postScript),
                                          static_cast<GDownloadedFontCacheBase*>(&pcl5e)}) {
    AddRecord(*cache, "word B 4", GDownloadedFontImpBase::kKindTrueType, Serif(), simulated);
  }
  // This record has the same styles, 700 and italic, but word B 0. The font looked up in it below
  // still carries word B 4, copied from `simulated`, so the font's own word B is not enough to
  // make the styles count.
  GPostScriptFontCache plainCache;
  AddRecord(plainCache, "word B 0", GDownloadedFontImpBase::kKindTrueType, Serif(), plain);

  // Each of these changes one style, which shows that weight and italic are compared separately.
  FontRequest lighter = simulated;
  lighter.effectiveWeight = 400;
  FontRequest upright = simulated;
  upright.effectiveItalic = 0;
  EXPECT_EQ(Find(postScript, {"same styles", Serif(), simulated, 3, ""}), "word B 4");
  EXPECT_EQ(Find(postScript, {"other effective weight", Serif(), lighter, 3, ""}), "");
  EXPECT_EQ(Find(postScript, {"other effective italic", Serif(), upright, 3, ""}), "");
  EXPECT_EQ(Find(plainCache, {"word B 0, other weight", Serif(), lighter, 3, ""}), "word B 0");
  EXPECT_EQ(Find(pcl5e, {"PCL 5e ignores word B", Serif(), lighter, 3, ""}), "word B 4");
}

TEST(GPostScriptFontCache, WalkVisitsEveryNodeAndStopsAtTheEnd) {
  GPostScriptFontCache cache;
  EXPECT_EQ(cache.First(), nullptr);
  EXPECT_EQ(cache.Next(), nullptr) << "no cursor yet";
  std::vector<GDownloadedFontBase*> added;
  // The three records have equal descriptions and requests: Add keeps duplicates as separate
  // nodes, in the order they were added.
  for (int i = 0; i < 3; ++i) {
    added.push_back(new GPostScriptDownloadedFont(static_cast<GPdlDevice*>(nullptr)));
    cache.Add(FontDescription{}, FontRequest{}, added.back());
  }
  EXPECT_EQ(cache.Next(), nullptr) << "the cursor stays null until First";
  EXPECT_EQ(cache.First(), added[0]);
  EXPECT_EQ(cache.Next(), added[1]);
  EXPECT_EQ(cache.Next(), added[2]);
  EXPECT_EQ(cache.Next(), nullptr);
  EXPECT_EQ(cache.Next(), nullptr) << "the cursor stays on the last node";
  // The cursor still rests on added[2], so the new node becomes its successor and the walk goes on
  // without another First.
  added.push_back(new GPostScriptDownloadedFont(static_cast<GPdlDevice*>(nullptr)));
  cache.Add(FontDescription{}, FontRequest{}, added.back());
  EXPECT_EQ(cache.Next(), added[3]) << "a node added at the end is visited";
  EXPECT_EQ(cache.First(), added[0]) << "First starts over";
}

TEST(GPostScriptFontCache, ReleaseAllReleasesEveryRecordAndForgetsTheMarks) {
  GPostScriptFontCache cache;
  // The raw pointer stays usable after Add because the cache keeps the record, even through
  // ReleaseAll; the checks at the end read the record through it.
  auto* font = new GPostScriptDownloadedFont(static_cast<GPdlDevice*>(nullptr));
  font->AddReservedBytes(500);
  font->MarkCharDownloaded(65);
  cache.Add(FontDescription{}, FontRequest{}, font);
  cache.Mark(5);
  // 70000 lies above 65535, so the number set must take values wider than 16 bits.
  cache.Mark(70000);
  EXPECT_TRUE(cache.IsMarked(5));
  EXPECT_TRUE(cache.IsMarked(70000));
  EXPECT_FALSE(cache.IsMarked(6));
  cache.ReleaseAll();
  EXPECT_FALSE(cache.IsMarked(5));
  EXPECT_FALSE(cache.IsMarked(70000));
  EXPECT_EQ(font->GetReservedBytes(), 0u);
  EXPECT_EQ(font->IsCharDownloaded(65), 0);
  EXPECT_EQ(cache.First(), font) << "released records stay in the cache";
}

// The use count of 2 is what shows sharing, since copied words would read the same. The clone is
// declared after `font` and so is destroyed first.
TEST(GPostScriptDownloadedFont, ClonesShareTheRecordAndItsWords) {
  GPostScriptDownloadedFont font(static_cast<GPdlDevice*>(nullptr));
  EXPECT_EQ(font.GetUserWord(), 0);
  font.SetUserWord(-7);
  font.SetUserShort(-2);
  std::unique_ptr<GDownloadedFontBase> clone(font.Clone());
  auto* same = dynamic_cast<GPostScriptDownloadedFont*>(clone.get());
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->GetUserWord(), -7);
  EXPECT_EQ(same->GetUserShort(), -2);
  EXPECT_EQ(font.GetUseCount(), 2);
}

TEST(GPostScriptCodeAllocator, HandsOutLowBytes21ToFFOfEachBlock) {
  GPostScriptCodeAllocator allocator;
  // These codes use up nothing: the first code outside the range still gets 0x121.
  for (uint16_t code : {0x0000, 0x0041, 0x00FF}) EXPECT_EQ(allocator.MapCode(code), code);
  EXPECT_EQ(allocator.MapCode(0x0416), 0x121);
  EXPECT_EQ(allocator.MapCode(0x2013), 0x122) << "only 0x00-0xFF pass through";
  EXPECT_EQ(allocator.MapCode(0xFFFF), 0x123) << "the last code has an entry";
  // Repeated codes get their earlier answer and take no new one, which the count below relies on.
  EXPECT_EQ(allocator.MapCode(0x0416), 0x121);
  EXPECT_EQ(allocator.MapCode(0xFFFF), 0x123);
  // 0x124-0x1FF for the next 0xDC codes, then the next block from 0x21.
  uint16_t last = 0;
  // A block offers 0x21 to 0xFF, 223 codes. Three are taken, leaving 220 (0xDC), so the last one
  // here is 0x124 + 0xDB = 0x1FF.
  for (uint16_t code = 0x3000; code < 0x3000 + 0xDC; ++code) last = allocator.MapCode(code);
  EXPECT_EQ(last, 0x1FF);
  EXPECT_EQ(allocator.MapCode(0x4000), 0x221);
  allocator.Reset();
  // The counter restarts at 0x100, yet the next mapping is 0x121: the unusable low bytes are
  // skipped when a code is handed out, not by Reset.
  EXPECT_EQ(allocator.GetNextCode(), 256);
  EXPECT_EQ(allocator.MapCode(0x4000), 0x121);
  EXPECT_EQ(allocator.MapCode(0x0416), 0x122) << "Reset forgot the earlier mapping";
}

// Exposes the next code so the jump at 0x80 can be reached.
template <typename Allocator>
class SettableAllocator : public Allocator {
 public:
  using Allocator::SetNextCode;
};

TEST(GPostScriptCodeAllocator, AdvanceJumpsFrom0x80To0x8000OnlyWithHighCodes) {
  SettableAllocator<GPostScriptCodeAllocator> postScript;
  SettableAllocator<GPcl5eCodeAllocator> pcl5e;
  // The allocators are reused, so each pass sets both the flag and the starting code again.
  for (int32_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    postScript.SetHighCodes(flag);
    pcl5e.SetHighCodes(flag);
    postScript.SetNextCode(0x7F);
    pcl5e.SetNextCode(0x7F);
    // The answer is the increased value, 0x7F + 1. With high codes on, the jump then changes what
    // is stored, so 0x80 is returned while 0x8000 comes next.
    EXPECT_EQ(postScript.AdvanceNextCode(), 0x80) << "answers the value before the jump";
    EXPECT_EQ(pcl5e.AdvanceNextCode(), 0x80);
    EXPECT_EQ(postScript.GetNextCode(), flag != 0 ? 0x8000 : 0x80);
    EXPECT_EQ(pcl5e.GetNextCode(), flag != 0 ? 0x8000 : 0x80);
  }
  // High codes are still on from the last pass; 0xFFFF + 1 does not meet the jump at 0x80 and
  // becomes 0.
  postScript.SetNextCode(0xFFFF);
  EXPECT_EQ(postScript.AdvanceNextCode(), 0) << "wraps at 16 bits";
}

}  // namespace
