// Download commands: the face a GDownloadFace owns (copies, replacement,
// glyph preparation before keeping and storing, persistence), the face-type
// tables, and the download-header command's equality.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/GState.h"
#include "foundation/GStreamWrappers.h"
#include "graphics/GDownloadFace.h"
#include "graphics/GDownloadHeaderCommand.h"
#include "graphics/GFontBase.h"

namespace {

// A font handle for the tests: a kind and a name, persisted; it logs every
// glyph preparation and its own destruction.
class FakeFont : public GFontBase {
 public:
  // Both isA and the registration use this ID. A stored font can be recreated only if the two
  // agree.
  static constexpr RWClassID kFakeClassId = 0x7E51;

  struct Log {
    std::vector<std::pair<int32_t, int32_t>> realized;  // (mode, download ID)
    int destroyed = 0;
  };

  FakeFont() = default;
  // The log is borrowed and must outlive the font and every copy of it, since their destructors
  // write to it.
  FakeFont(int16_t kind, int32_t name, Log* log) : kind_(kind), name_(name), log_(log) {}
  ~FakeFont() override {
    // Fonts made by the factory or newSpecies have no log, so restored fonts do not affect the
    // counts.
    if (log_ != nullptr) ++log_->destroyed;
  }

  RWCollectable* newSpecies() const override { return new FakeFont; }
  // The copy constructor also copies the log pointer, so a clone's destruction is counted along
  // with the original's.
  RWCollectable* copy() const override { return new FakeFont(*this); }
  RWClassID isA() const override { return kFakeClassId; }
  // The 6 is two bytes for the kind plus four for the name. It must change together with saveGuts,
  // or the claimed size no longer matches the bytes written.
  RWspace binaryStoreSize() const override { return GFontBase::binaryStoreSize() + 6; }
  void saveGuts(RWvostream& stream) const override {
    GFontBase::saveGuts(stream);
    stream << kind_ << name_;
  }
  void restoreGuts(RWvistream& stream) override {
    GFontBase::restoreGuts(stream);
    // Reads the fields in the order saveGuts wrote them, after the base class part.
    stream >> kind_ >> name_;
  }
  using GFontBase::restoreGuts;
  using GFontBase::saveGuts;
  // The log is left out of the comparison, so a restored font, which has none, can still equal the
  // one that was stored.
  int IsSame(const GObjectBase& other) const override {
    const auto* font = dynamic_cast<const FakeFont*>(&other);
    return font != nullptr && font->kind_ == kind_ && font->name_ == name_;
  }

  int16_t GetFontKind() const override { return kind_; }
  // Records the request and reports success without preparing anything, which lets a test see the
  // mode and ID the command chose.
  int32_t RealizeAllGlyphs(int32_t mode, int32_t downloadId) override {
    if (log_ != nullptr) log_->realized.push_back({mode, downloadId});
    return 1;
  }

 private:
  int16_t kind_ = 0;
  int32_t name_ = 0;
  Log* log_ = nullptr;
};

RWCollectable* CreateFakeFont() { return new FakeFont; }

// Storing a GDownloadFace also prepares its glyphs, so calling this has a side effect that the
// first test counts. The buffer has 16 bytes beyond the claimed size and is cut to the position
// reached.
std::vector<unsigned char> Save(const GObjectBase& object) {
  std::vector<unsigned char> buffer(object.recursiveStoreSize() + 16);
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  *writer.GetStream() << &object;
  buffer.resize(writer.GetPosition());
  return buffer;
}

// The caller owns the result. It is null if nothing was read or if the object is of another class,
// which is then deleted. A face inside the command can be rebuilt only while its class is
// registered with the factory.
std::unique_ptr<GDownloadFace> RestoreFace(const std::vector<unsigned char>& bytes, bool* ok) {
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  *ok = reader.GetStream()->good();
  auto* typed = dynamic_cast<GDownloadFace*>(restored);
  if (typed == nullptr) delete restored;
  return std::unique_ptr<GDownloadFace>(typed);
}

TEST(GDownloadFace, PreparesAllGlyphsBeforeItIsKeptOrStored) {
  FakeFont::Log log;
  GDownloadFace bitmap(new FakeFont(GFontBase::kBitmapFont, 1, &log), 41);
  bitmap.Retain();
  GDownloadFace trueType(new FakeFont(GFontBase::kTrueTypeFont, 2, &log), 42);
  trueType.Retain();
  // The bytes are thrown away; the call is made for the glyph preparation that storing sets off.
  Save(trueType);
  using Call = std::pair<int32_t, int32_t>;
  // Bitmap fonts are prepared with mode 1 and TrueType fonts with mode 2, each under its command's
  // download ID. The first two entries come from the Retain calls and the third from Save, so a
  // face already prepared is prepared again.
  EXPECT_EQ(log.realized, (std::vector<Call>{{1, 41}, {2, 42}, {2, 42}}));

  GDownloadFace none(nullptr, 43);
  none.Retain();
  Save(none);
  EXPECT_EQ(log.realized.size(), 3u) << "nothing to prepare without a face";
}

// The count of destroyed fonts carries through the whole test: 1 when source goes, 2 when SetFace
// replaces kept, 3 when ReplaceFace replaces second, and 4 when null replaces third. The clone
// inside copied stays alive to the end.
TEST(GDownloadFace, OwnsItsFaceThroughCopiesAndReplacement) {
  FakeFont::Log log;
  auto* face = new FakeFont(GFontBase::kTrueTypeFont, 7, &log);
  auto source = std::make_unique<GDownloadFace>(face, 5, 9);
  source->Attach(new GState(3));
  const GDownloadFace copied(*source);
  ASSERT_NE(copied.GetFace(), nullptr);
  EXPECT_NE(copied.GetFace(), face) << "a deep copy of the face";
  EXPECT_TRUE(copied.GetFace()->IsSame(*face));
  EXPECT_EQ(copied.GetDownloadId(), 5);
  // The root ID 9 is not copied; the copy starts at 0, while the download ID 5 comes along.
  EXPECT_EQ(copied.GetId(), 0);
  // The attached state is shared between the two commands, unlike the face, which is cloned.
  EXPECT_EQ(copied.GetAttachedObject(), source->GetAttachedObject());
  // This destroys the original font, so the raw pointer face must not be used from here on. A copy
  // that merely shared the font would now be dangling.
  source.reset();
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(copied.GetFace()->GetFontKind(), GFontBase::kTrueTypeFont) << "still intact";

  GDownloadFace command(new FakeFont(1, 1, &log), 1);
  GFontBase* kept = command.GetFace();
  // Releasing the old face before noticing that it is also the new one would leave the command
  // holding a destroyed font.
  EXPECT_EQ(command.SetFace(kept), 1);
  EXPECT_EQ(log.destroyed, 1) << "setting the same face keeps it";
  auto* second = new FakeFont(1, 2, &log);
  EXPECT_EQ(command.SetFace(second), 1);
  EXPECT_EQ(log.destroyed, 2) << "SetFace releases the face it replaces";
  auto* third = new FakeFont(1, 3, &log);
  // Releases the old face as SetFace does, but returns the new face instead of a success value.
  EXPECT_EQ(command.ReplaceFace(third), third);
  EXPECT_EQ(log.destroyed, 3);
  EXPECT_EQ(command.ReplaceFace(nullptr), nullptr);
  EXPECT_EQ(log.destroyed, 4);
}

TEST(GDownloadFace, StoresItsFaceAndDownloadId) {
  // The fake handle is known to the factory only inside this test.
  const GClassRegistration registration(&CreateFakeFont, FakeFont::kFakeClassId, "FakeFont");
  FakeFont::Log log;
  GDownloadFace withFace(new FakeFont(GFontBase::kTrueTypeFont, 12, &log), -3, 8);
  GDownloadFace withoutFace(nullptr, -3, 8);
  const auto stored = Save(withFace);
  EXPECT_EQ(stored.size(), withFace.recursiveStoreSize());
  // Both commands have equal IDs, so their sizes differ by the face alone. If the rest takes R
  // bytes and the face F, the sizes are R + F and R + 6; adding F to the second gives the first
  // plus 6.
  EXPECT_EQ(withoutFace.recursiveStoreSize() + withFace.GetFace()->recursiveStoreSize(),
            stored.size() + 6)
      << "a missing face is stored as a 6-byte nil";

  bool ok = false;
  const auto restored = RestoreFace(stored, &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(restored, nullptr);
  ASSERT_NE(restored->GetFace(), nullptr);
  EXPECT_TRUE(restored->GetFace()->IsSame(*withFace.GetFace()));
  EXPECT_EQ(restored->GetDownloadId(), -3);
  EXPECT_TRUE(restored->IsSame(withFace));

  // A missing face is a valid value: the nil reads back as null and the stream stays good.
  const auto empty = RestoreFace(Save(withoutFace), &ok);
  ASSERT_TRUE(ok);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetFace(), nullptr);
}

TEST(GDownloadFace, IsSameComparesDownloadIdAndFacesOnly) {
  FakeFont::Log log;
  const GDownloadFace base(new FakeFont(1, 1, &log), 4, 1);
  struct Case {
    const char* name;
    GDownloadFace* other;
    bool same;
  };
  // Built outside the table because it needs a state attached first. Its root ID 99 and its state
  // both differ from base, and neither may count.
  auto* withState = new GDownloadFace(new FakeFont(1, 1, &log), 4, 99);
  withState->Attach(new GState);
  const std::vector<Case> cases = {
      {"equal face, other root ID and state", withState, true},
      {"other download ID", new GDownloadFace(new FakeFont(1, 1, &log), 5, 1), false},
      {"other face", new GDownloadFace(new FakeFont(1, 2, &log), 4, 1), false},
      {"no face", new GDownloadFace(nullptr, 4, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base.IsSame(*c.other) != 0, c.same);
    EXPECT_EQ(c.other->IsSame(base) != 0, c.same);
    // The table holds plain pointers, so each command is freed once its row has been checked.
    delete c.other;
  }
  // Two missing faces count as equal, and the root IDs 1 and 7 are again ignored.
  EXPECT_TRUE(GDownloadFace(nullptr, 2, 1).IsSame(GDownloadFace(nullptr, 2, 7)));
  EXPECT_FALSE(base.IsSame(GDownloadHeaderCommand(4, 1)));
}

TEST(GDownloadFace, FaceTypeTables) {
  struct Bytes {
    int16_t type;
    int32_t bytesPerCharacter;
  };
  // The rows stand on both sides of each change: types 1 and 16 use one byte, 17 and 23 two, and
  // types outside the table, such as 24 and -1, give 0.
  for (const Bytes& row : {Bytes{0, 0}, Bytes{1, 1}, Bytes{2, 0}, Bytes{15, 0}, Bytes{16, 1},
                           Bytes{17, 2}, Bytes{23, 2}, Bytes{24, 0}, Bytes{-1, 0}}) {
    EXPECT_EQ(GDownloadFace::GetBytesPerCharacter(row.type), row.bytesPerCharacter)
        << "type " << row.type;
  }
  struct Lead {
    const char* edge;
    int16_t type;
    uint8_t byte;
    bool lead;
  };
  // Most rows sit on or just beside the edge of a range, where an off-by-one error would show.
  // Type 17 has two ranges, 129 to 159 and 224 to 252, so 160 must fail although larger bytes
  // pass. Type 16 has no lead bytes, so 200 fails there.
  const std::vector<Lead> leads = {
      {"17: below the first range", 17, 128, false},
      {"17: first range starts", 17, 129, true},
      {"17: first range ends", 17, 159, true},
      {"17: between the ranges", 17, 160, false},
      {"17: second range starts", 17, 224, true},
      {"17: second range ends", 17, 252, true},
      {"17: above", 17, 253, false},
      {"18: starts", 18, 161, true},
      {"18: below", 18, 160, false},
      {"20: ends", 20, 254, true},
      {"20: above", 20, 255, false},
      {"19: starts", 19, 129, true},
      {"21: ends", 21, 254, true},
      {"23: below", 23, 128, false},
      {"22: starts", 22, 132, true},
      {"22: below", 22, 131, false},
      {"22: ends", 22, 249, true},
      {"22: above", 22, 250, false},
      {"single-byte type", 16, 200, false},
  };
  for (const Lead& row : leads) {
    EXPECT_EQ(GDownloadFace::IsLeadByte(row.type, row.byte), row.lead) << row.edge;
  }
}

TEST(GDownloadFace, FaceNameKeepsAtMost128Characters) {
  GDownloadFace command;
  const std::u16string longName(200, u'x');
  command.SetFaceName(longName.c_str());
  // The extra element is for the terminating null. GetFaceName is told no size, so the buffer has
  // to fit the longest name the command can keep.
  char16_t buffer[GDownloadFace::kMaxFaceNameLength + 1];
  command.GetFaceName(buffer);
  EXPECT_EQ(std::u16string(buffer), longName.substr(0, 128));
  // Setting a short name after a long one shows that nothing of the old name is left behind it.
  command.SetFaceName(u"Courier");
  command.GetFaceName(buffer);
  EXPECT_EQ(std::u16string(buffer), u"Courier");
  // Null clears the name instead of leaving "Courier" in place.
  command.SetFaceName(nullptr);
  command.GetFaceName(buffer);
  EXPECT_EQ(std::u16string(buffer), u"");
  EXPECT_EQ(command.SetFaceType(17), 1);
  EXPECT_EQ(command.GetFaceType(), 17);
}

TEST(GDownloadHeaderCommand, IsSameNeedsTheSameHeaderAndCommandPart) {
  const GDownloadHeaderCommand base(6, 2);
  EXPECT_TRUE(base.IsSame(GDownloadHeaderCommand(6, 2)));
  EXPECT_FALSE(base.IsSame(GDownloadHeaderCommand(7, 2)));
  // Unlike GDownloadFace, this command compares the root ID as well, so 3 against 2 is enough to
  // make the two differ.
  EXPECT_FALSE(base.IsSame(GDownloadHeaderCommand(6, 3))) << "root IDs differ";
  const GDownloadHeaderCommand copied(base);
  EXPECT_EQ(copied.GetHeader(), 6);
  // The copy keeps header 6 but not root ID 2, so by the rule above it would not be the same as
  // its source.
  EXPECT_EQ(copied.GetId(), 0);
}

}  // namespace
