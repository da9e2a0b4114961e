// PCL XL text: the character attributes and SetFont written only when they
// change (exact bytes), the Text operator's spacing arrays, the choice of a
// printer-resident font, the two font queries, and DejaVu text end to end,
// with the soft font checked against the font file by fontTools in another
// process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GStringAttribute.h"
#include "fonts/GDownloadedFontBase.h"
#include "fonts/GTextEscapements.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/MPersistentComposite.h"
#include "tests/core/pdl/OcelinFontFixture.h"
#include "tests/support/TestPrograms.h"

using namespace ocelintext;

namespace {

// Reading the bytes as unsigned char keeps values from 0x80 up from being sign-extended by %02X.
// The buffer holds two digits, a space and the terminator; the last space is dropped, which is
// skipped for empty input because pop_back needs a character.
std::string Hex(const std::string& bytes) {
  std::string text;
  char pair[4];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X ", c);
    text += pair;
  }
  if (!text.empty()) text.pop_back();
  return text;
}

// Adds to the shared text fixture a way to look at the stream piece by piece: Written() hands out
// the new bytes, and Names() turns such a piece into operator names for comparison.
class GOcelinTextTest : public OcelinTextTest {
 protected:
  // The bytes written since the last call.
  std::string Written() {
    // Bytes still buffered in the stream would otherwise be missing here and turn up in the next
    // call's result.
    XLStream::Flush(backEnd_.GetStream());
    std::string bytes = channel_.bytes.substr(seen_);
    seen_ = channel_.bytes.size();
    return bytes;
  }
  // The operator names in `bytes`.
  static std::string Names(const std::string& bytes) {
    // The decoder reads a whole stream, so a piece cut from the middle of a job gets a minimal
    // header put in front.
    const XLJob job = DecodeXL(") HP-PCL XL;2;0\n" + bytes);
    EXPECT_EQ(job.error, "");
    return Codes(job.operators);
  }

  // Adds a list of resident fonts to the back end's own device font lists.
  void AddResidentFonts(const std::vector<GDeviceFontDescription>& fonts,
                        MAssociationList* fontNumberNames = nullptr) {
    // Each call adds a separate list, so a test can give one list a fontNumberNames table and
    // leave another without.
    auto* list = new GDeviceFontList(0);
    for (const GDeviceFontDescription& font : fonts) list->Add(font);
    list->SetFontNumberNames(fontNumberNames);
    backEnd_.GetDeviceFontList()->AddList(list);
  }

  // Offset into channel_.bytes up to which Written() has reported. It starts at 0, so tests call
  // Written() once after the page start to discard the setup bytes.
  size_t seen_ = 0;
};

// Exposes just the fields these tests vary. The last two parameters stand in the opposite order
// from the constructor's, which takes fontNumber before sourceKind; both are integers, so a mix-up
// would compile.
GDeviceFontDescription Resident(const char* face, const char* deviceName, int32_t primary,
                                std::vector<int32_t> sets, int32_t technology = 1,
                                int32_t sourceKind = 0, uint16_t fontNumber = 0) {
  return GDeviceFontDescription(face, deviceName, primary, sets, 400, 0, 0, 0, technology, 0,
                                fontNumber, sourceKind);
}

// The steps build on one another: each selection is compared with the state the previous one left
// in the back end, so reordering or removing a step changes what the later ones should write.
TEST_F(GOcelinTextTest, TextStateWritesOnlyWhatChanged) {
  StartPage();
  Written();
  using State = GOcelin::TextState;
  State base;
  base.fontName = "F";
  base.charSize = 12;
  base.symbolSet = 590;
  // names is checked for every step, and an empty one means that nothing may be written; bytes is
  // compared only where it is filled in.
  struct Step {
    const char* edge;
    State selection;
    std::string names;
    std::string bytes;  // exact, when given
  };
  State bigger = base;
  bigger.charSize = 14;
  State bold = bigger;
  bold.boldValue = GOcelin::kSimulatedBold;
  State slanted = bold;
  slanted.shearX = GOcelin::kSimulatedItalicShear;
  State notANumber = slanted;
  // A plain != is true for NaN against any number and would write the angle, so this step holds
  // only if the back end compares in a form that NaN makes false, such as a difference greater
  // than a limit.
  notANumber.angle = std::nanf("");
  // Starts from slanted rather than notANumber, so the angle is a number again; the step still
  // expects no SetCharAngle.
  State vertical = slanted;
  vertical.subMode = 1;
  vertical.writingMode = 1;
  State empty = vertical;
  empty.charSize = 0;
  const Step steps[] = {
      {"from the reset state only the font", base, "SetFont",
       "C8 C1 01 00 46 F8 A8 C5 00 00 40 41 F8 A6 C1 4E 02 F8 AA 6F"},
      {"the same again writes nothing", base, "", ""},
      {"a new size alone writes SetFont alone", bigger, "SetFont", ""},
      {"simulated bold", bold, "SetCharBoldValue", "C5 8F C2 75 3C F8 B1 7D"},
      {"simulated italic writes shear, scale and angle together", slanted,
       "SetCharShear SetCharScale SetCharAngle",
       "D5 E6 E8 A1 3E 00 00 00 00 F8 A5 66 D5 00 00 80 3F 00 00 80 3F F8 A4 65 "
       "C5 00 00 00 00 F8 A1 64"},
      {"an angle that is not a number never differs", notANumber, "", ""},
      {"vertical writing", vertical, "SetCharSubMode SetCharAttributes",
       "C8 C1 01 00 01 F8 AC 81 C0 01 F8 AD 56"},
      {"size 0 goes as 0.000001", empty, "SetFont",
       "C8 C1 01 00 46 F8 A8 C5 BD 37 86 35 F8 A6 C1 4E 02 F8 AA 6F"},
  };
  for (const Step& step : steps) {
    backEnd_.SetTextState(step.selection);
    const std::string bytes = Written();
    EXPECT_EQ(Names(bytes), step.names) << step.edge;
    if (!step.bytes.empty()) {
      EXPECT_EQ(Hex(bytes), step.bytes) << step.edge;
    }
  }
  // The 0.000001 is a matter of the output only; later selections are compared with the 0 that was
  // asked for.
  EXPECT_EQ(backEnd_.GetTextState().charSize, 0.0f) << "the state keeps the size given";

  // The font leaves the printer: the next selection writes SetFont again.
  backEnd_.RemoveDownloadedFont("F");
  EXPECT_EQ(backEnd_.GetTextState().fontName, RWCString(GOcelin::kNoFont));
  // Drops anything the removal itself wrote, so the next check sees the selection alone.
  Written();
  // This is the state selected last, so the forgotten font name is the one difference left. The
  // bold, shear and writing mode values must stay remembered, or their operators would appear
  // beside SetFont.
  backEnd_.SetTextState(empty);
  EXPECT_EQ(Names(Written()), "SetFont");
}

// The element type is chosen for an array as a whole. The x advances 3, 200, 7 fit 0 to 255 and go
// as ubytes; a single -1, or 256 in y, makes the array sint16. When both x and y are given, both
// go as sint16 even though 1 to 6 would fit a byte.
TEST_F(GOcelinTextTest, TextCarriesItsCodesAndSpacingArrays) {
  StartPage();
  struct Case {
    const char* edge;
    int32_t charSize;
    std::vector<int16_t> x, y;
    std::string bytes;  // after SetCursor
  } const cases[] = {
      {"advances 3, 200, 7 as ubytes",
       2,
       {3, 200, 7},
       {},
       "C9 C1 03 00 41 00 42 00 43 00 F8 AB C8 C1 03 00 03 C8 07 F8 AF A8"},
      {"a negative advance: sint16",
       2,
       {3, -1, 7},
       {},
       "C9 C1 03 00 41 00 42 00 43 00 F8 AB CB C1 03 00 03 00 FF FF 07 00 F8 AF A8"},
      {"y alone",
       1,
       {},
       {0, 5, 256},
       "C8 C1 03 00 41 42 43 F8 AB CB C1 03 00 00 00 05 00 00 01 F8 B0 A8"},
      {"both arrays are sint16",
       1,
       {1, 2, 3},
       {4, 5, 6},
       "C8 C1 03 00 41 42 43 F8 AB CB C1 03 00 01 00 02 00 03 00 F8 AF CB C1 03 00 04 00 05 "
       "00 06 00 F8 B0 A8"},
      {"no escapements", 1, {}, {}, "C8 C1 03 00 41 42 43 F8 AB A8"},
  };
  // The same three letters in both widths; a case's charSize decides which array is used and so
  // whether the codes go out as 16-bit values or bytes.
  const uint16_t wide[] = {'A', 'B', 'C'};
  const uint8_t narrow[] = {'A', 'B', 'C'};
  for (const Case& c : cases) {
    // Discards earlier output so that the comparison covers this one WriteText call.
    Written();
    GTextString text = c.charSize == 2 ? GTextString(new GCharArray(wide, 3), 3, 2, 16)
                                       : GTextString(new GCharArray(narrow, 3), 3, 1, 4);
    // An empty vector becomes a null array, which stands for no escapements on that axis. A filled
    // one must have three entries, one per character, since the count is fixed at 3.
    GTextEscapements escapements(c.x.empty() ? nullptr : new GEscapementArray(c.x.data(), 3),
                                 c.y.empty() ? nullptr : new GEscapementArray(c.y.data(), 3), 3);
    backEnd_.WriteText(GPoint16(10, -20), text, &escapements);
    // The common prefix is SetCursor with the point (10, -20): 10 is 0x000A and -20 is 0xFFEC,
    // each sent low byte first.
    EXPECT_EQ(Hex(Written()), "D3 0A 00 EC FF F8 4C 6B " + c.bytes) << c.edge;
  }
}

struct ResidentCase {
  const char* edge;
  int32_t encoding;  // of the text
  int32_t charset;   // of the font
  uint32_t requestFlags;
  int32_t technology;
  // The device name for a resident font; for a downloaded one, a number, "TT" and the face, as in
  // "0TTResident Sans".
  std::string fontName;  // selected
  uint16_t symbolSet;
  bool downloaded;
  std::string attributes;  // character attribute operators written
};

// Each case runs on a fresh fixture, so no resident list or downloaded font carries over from
// another case.
class GOcelinResidentFont : public GOcelinTextTest,
                            public ::testing::WithParamInterface<ResidentCase> {};

// The request weighs 700, which is why simulated bold is expected except with technology 2. Glyph
// indices mean something only within their own font file, so such text cannot use a resident font,
// whatever its face.
INSTANTIATE_TEST_SUITE_P(
    Selection, GOcelinResidentFont,
    ::testing::Values(ResidentCase{"a matching face goes by its device name", 16, 16, 0, 1, "RSANS",
                                   590, false, "SetCharBoldValue"},
                      ResidentCase{"symbol text on primary set 53 keeps its codes", 3, 3, 0, 1,
                                   "RSYM", 18540, false, "SetCharBoldValue"},
                      ResidentCase{"glyph indices are always sent", 1, 16, 0, 1, "0TTResident Sans",
                                   2, true, "SetCharBoldValue"},
                      ResidentCase{"a request for glyphs never matches", 16, 16,
                                   FontRequest::kDownloadedGlyphs, 1, "0TTResident Sans", 2, true,
                                   "SetCharBoldValue"},
                      ResidentCase{"technology 2 takes no simulated bold", 16, 16, 0, 2, "RSANS",
                                   590, false, ""}));

TEST_P(GOcelinResidentFont, IsChosenAndSelected) {
  const ResidentCase& c = GetParam();
  // The first font shares set 16 but not the face, so it must be passed over although it comes
  // first. The other two share the face and differ in their sets: charset 16 should find RSANS and
  // charset 3 RSYM.
  AddResidentFonts({Resident("Other", "ROTHER", 16, {16}),
                    Resident("Resident Sans", "RSANS", 16, {2, 16}, c.technology),
                    Resident("Resident Sans", "RSYM", 53, {3}, c.technology)});
  StartPage();
  FontRequest request;
  request.effectiveWeight = 700;
  request.requestFlags = c.requestFlags;
  ScriptedTrueTypeFont font(Description("Resident Sans", 32, 126, c.charset), request);
  font.map[0x41] = 3;  // glyph index text names glyph 0x41 directly
  font.map[3] = 3;
  const uint8_t bytes[] = {0x41, 0x42};
  const uint16_t codes[] = {0x41, 0x42};
  const int16_t advances[] = {10, 10};
  // The command reads bytes or 16-bit codes depending on the encoding, so the matching array must
  // be passed; both hold 0x41 and 0x42.
  const bool single = GTextString::IsSingleByteEncoding(c.encoding) != 0;
  // The command gets a copy of the font, since the local one lives on the stack. The cast to const
  // void* gives the two branches a common type, which pointers to uint8_t and uint16_t lack.
  GTextStringGraphic command(static_cast<GFontBase*>(font.copy()), c.encoding,
                             single ? static_cast<const void*>(bytes) : codes, advances, 2,
                             GPoint16(5, 6), nullptr, nullptr);
  ASSERT_EQ(backEnd_.PlayTextString(&command), 0);
  const XLJob job = Finish();
  // A font header in the stream is the sign of a download; a resident font is selected by name
  // without one.
  EXPECT_EQ(All(job, xl::kBeginFontHeader).size(), c.downloaded ? 1u : 0u);
  const std::vector<XLOperator> fonts = All(job, xl::kSetFont);
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(XLFontName(fonts[0]), c.fontName);
  EXPECT_EQ(fonts[0].Number(xl::kSymbolSet), c.symbolSet);
  EXPECT_EQ(fonts[0].Number(xl::kCharSize), 50);
  // Gathers the four simulation operators in stream order, so an unwanted shear, scale or angle
  // fails the case just as a missing bold does.
  std::string attributes;
  for (const XLOperator& op : job.operators) {
    if (op.code == xl::kSetCharBoldValue || op.code == xl::kSetCharShear ||
        op.code == xl::kSetCharScale || op.code == xl::kSetCharAngle) {
      attributes +=
          (attributes.empty() ? "" : " ") + std::string(xl_decoder::OperatorName(op.code));
    }
  }
  EXPECT_EQ(attributes, c.attributes);
  const std::vector<XLOperator> texts = All(job, xl::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].attributes.at(xl::kTextData).numbers, (std::vector<double>{0x41, 0x42}))
      << "the codes go unconverted";
}

struct QueryCase {
  const char* edge;
  int32_t kinds;
  uint32_t requestFlags;
  int32_t sourceKind;  // of the matching resident font; -1: none matches
  // Bit 8 stands for a resident match: 8 for a built-in font and 0x48 for one on a DIMM. The other
  // answers in the table do not have it.
  int32_t answer;
};

class GOcelinFontQuery : public GOcelinTextTest, public ::testing::WithParamInterface<QueryCase> {};

// The first two cases do install a font with the right face, so an answer without bit 8 shows that
// kinds 2 and 0 never get as far as a search. The last case has a match too, which the glyph
// request rules out.
INSTANTIATE_TEST_SUITE_P(Support, GOcelinFontQuery,
                         ::testing::Values(QueryCase{"TrueType only: no search", 2, 0, 0, 0x14},
                                           QueryCase{"no download kind", 0, 0, 0, 4},
                                           QueryCase{"both kinds, no match", 3, 0, -1, 0x30},
                                           QueryCase{"bitmap, built-in match", 1, 0, 0, 8},
                                           QueryCase{"both kinds, DIMM match", 3, 0, 4, 0x48},
                                           QueryCase{"a match asked as glyphs does not count", 3,
                                                     FontRequest::kDownloadedGlyphs, 0, 0x30}));

TEST_P(GOcelinFontQuery, AnswersQueryFontSupport) {
  const QueryCase& c = GetParam();
  // For "none matches" the list still holds a font, only under another face, so the search runs
  // and fails instead of finding nothing to look at. std::max turns the marker -1 into a plain
  // source kind of 0.
  AddResidentFonts({Resident(c.sourceKind >= 0 ? "Face" : "Elsewhere", "R", 16, {16}, 1,
                             std::max(c.sourceKind, 0))});
  FontRequest request;
  request.requestFlags = c.requestFlags;
  ScriptedTrueTypeFont font(Description("Face", 32, 126), request);
  font.kinds = c.kinds;
  EXPECT_EQ(backEnd_.QueryFontSupport(&font), c.answer);
}

TEST_F(GOcelinTextTest, FindDeviceFontAnswersByModeAndGivesTheCoverage) {
  // Ties font number 7 to the string "ABCD"; the matching font below has that number, so its
  // coverage should be the four-character string.
  auto* names = new MAssociationList;
  names->Insert(
      new MPersistentAssociation(new GPersistableULong(7), new GStringAttribute("ABCD", 0)));
  // The first list has neither the face nor a names table. The search has to go on to the second
  // list and take the coverage from the list in which it found the font.
  AddResidentFonts({Resident("Elsewhere", "E", 16, {16})});
  AddResidentFonts({Resident("Face", "F7", 16, {16}, 1, 5, 7)}, names);
  FontDescription wanted = Description("Face", 32, 126);
  FontDescription missing = Description("Missing", 32, 126);
  const RWCString* coverage = nullptr;
  const GDeviceFontDescription* match = nullptr;
  struct Case {
    const char* edge;
    const FontDescription* description;
    int32_t mode, coverageKind, answer;
    bool covered;
  } const cases[] = {
      {"mode 3: no search", &wanted, 3, 0, 4, false},
      {"mode 0 without a match", &missing, 0, 0, 0x20, false},
      {"mode 2 without a match", &missing, 2, 0, 0x30, false},
      {"a flash match by font number", &wanted, 1, 0, 0x48, true},
      {"coverage kind 1: no alternate table", &wanted, 0, 1, 0x48, false},
  };
  for (const Case& c : cases) {
    // Both outputs start as a non-null dummy, so a call that returns without setting them fails
    // the null checks. Even mode 3, which does not search, has to clear both.
    coverage = reinterpret_cast<const RWCString*>(1);
    match = reinterpret_cast<const GDeviceFontDescription*>(1);
    EXPECT_EQ(
        backEnd_.FindDeviceFont(*c.description, c.mode, c.coverageKind, &coverage, 0, 400, &match),
        c.answer)
        << c.edge;
    EXPECT_EQ(coverage != nullptr, c.covered) << c.edge;
    if (c.covered) {
      EXPECT_EQ(coverage->length(), 4u) << c.edge;
    }
    // A description comes back exactly when the answer has bit 8. It does not depend on the
    // coverage: with coverage kind 1 the match is set while the coverage stays null.
    EXPECT_EQ(match != nullptr, (c.answer & 8) != 0) << c.edge;
    if (match != nullptr) {
      EXPECT_EQ(match->GetDeviceName(), RWCString("F7")) << c.edge;
    }
  }
}

// A Python that has fontTools, or nothing.
std::optional<std::filesystem::path> PythonWithFontTools() {
  // The system interpreter is tried before the one on the path, as either may lack fontTools.
  std::vector<std::filesystem::path> candidates = {"/usr/bin/python3"};
  if (const auto onPath = FindOnPath("python3")) candidates.push_back(*onPath);
  for (const auto& python : candidates) {
    if (!std::filesystem::exists(python)) continue;
    // Python exits with a non-zero status when an import fails, so 0 means the module is there.
    // The first argument is the program's own name.
    if (RunProgram(python, {"python3", "-c", "import fontTools.ttLib"}) == 0) return python;
  }
  return std::nullopt;
}

// Checks, with fontTools, that every "glyph" line's outline bytes equal the
// font's "glyf" entry and its advance and left side bearing the font's
// "hmtx", and that every "table" line's bytes are the font's table padded
// with zeros.
const char kFontToolsCheck[] = R"(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
glyf = font.reader['glyf']
loca = font['loca']
hmtx = font['hmtx']
order = font.getGlyphOrder()
problems = []
for line in open(sys.argv[2]):
    kind, name, data, *rest = line.split()
    got = bytes.fromhex(data) if data != '-' else b''
    if kind == 'table':
        tag = name.replace('_', ' ')
        want = font.reader[tag]
        if got[:len(want)] != want or any(got[len(want):]) or len(got) % 4:
            problems.append('table %s differs' % tag)
    else:
        g = int(name)
        want = glyf[loca[g]:loca[g + 1]]
        if got != want:
            problems.append('glyph %d outline differs' % g)
        advance, bearing = hmtx[order[g]]
        if (int(rest[0]), int(rest[1])) != (advance, bearing):
            problems.append('glyph %d metrics %s %s, font %d %d' % (g, rest[0], rest[1], advance, bearing))
if problems:
    sys.stderr.write('\n'.join(problems) + '\n')
    sys.exit(1)
)";

// An empty run becomes "-" because the Python check splits each line on white space: an empty
// field would vanish and shift the metrics after it. The script turns "-" back into no bytes,
// which suits glyphs without an outline, such as a space.
std::string HexRun(const uint8_t* data, size_t length) {
  if (length == 0) return "-";
  std::string text;
  char pair[3];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", data[i]);
    text += pair;
  }
  return text;
}

// The order of the calls matters: sans twice, serif, sans again, then sans on a new page. That
// separates what is sent once per job (headers and glyphs) from what is repeated (SetFont after a
// font change or a page start).
TEST_F(GOcelinTextTest, DejaVuTextEndToEnd) {
  StartPage();
  GTTFont sans(0x7E00A001, Description("DejaVu Sans", 32, 0xFFFD), FontRequest(), nullptr,
               RWWString(RWUtf8ToUtf16(kSans)));
  GTTFont serif(0x7E00A002, Description("DejaVu Serif", 32, 0xFFFD), FontRequest(), nullptr,
                RWWString(RWUtf8ToUtf16(kSerifBold)));
  // Stops early, naming the path, if a font file could not be read; the later checks would fail in
  // less obvious ways.
  ASSERT_NE(sans.GetTableLength(GTTFontFileImpBase::kHead), 0u) << kSans;
  ASSERT_NE(serif.GetTableLength(GTTFontFileImpBase::kHead), 0u) << kSerifBold;
  ASSERT_EQ(Draw(sans, u"Hello, \u00C4 world"), 0);
  // Eleven advances for eleven characters, all within 0 to 255, so that the spacing array can go
  // as ubytes.
  ASSERT_EQ(Draw(sans, u"Hello again", 100, 300, {3, 200, 7, 9, 9, 9, 9, 9, 9, 9, 9}), 0);
  ASSERT_EQ(Draw(serif, u"Bold \u0416"), 0);
  ASSERT_EQ(Draw(sans, u"lo", 100, 500), 0);
  GPageEnd end(3);
  ASSERT_EQ(backEnd_.PlayPageEnd(&end), 0);
  GPageStart page(2);
  ASSERT_EQ(backEnd_.PlayPageStart(&page), 0);
  ASSERT_EQ(Draw(sans, u"Hello"), 0);
  const XLJob job = Finish();

  // One header per face, each character once per job, and SetFont only
  // where the font changes or a page begins.
  const auto fonts = ListXLSoftFonts(job);
  ASSERT_EQ(fonts.count("0TTDejaVu Sans"), 1u);
  ASSERT_EQ(fonts.count("1TTDejaVu Serif"), 1u);
  for (const auto& [name, soft] : fonts) {
    EXPECT_EQ(soft.headers.size(), 1u) << name;
    for (const auto& [code, sent] : soft.chars) {
      // Code 0xFFFF is exempt from the once-per-job rule.
      if (code != 0xFFFF) {
        EXPECT_EQ(sent.size(), 1u) << name << " " << code;
      }
    }
  }
  const std::u16string sansText = u"Helo, \u00C4wrdagin";
  // The four sans texts use 14 different characters: ten in the first, then a, g, i and n from the
  // second. The one added makes room for the 0xFFFF entry.
  EXPECT_EQ(fonts.at("0TTDejaVu Sans").chars.size(), sansText.size() + 1);
  std::vector<std::string> selected;
  for (const XLOperator& op : All(job, xl::kSetFont)) selected.push_back(XLFontName(op));
  // Four selections for five texts: the second sans text follows the first on the same page and
  // needs none, while the last one repeats the font because a new page has begun.
  EXPECT_EQ(selected, (std::vector<std::string>{"0TTDejaVu Sans", "1TTDejaVu Serif",
                                                "0TTDejaVu Sans", "0TTDejaVu Sans"}));
  const std::vector<XLOperator> texts = All(job, xl::kText);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0].attributes.at(xl::kTextData).tag, 0xC8) << "Latin-1 text as bytes";
  EXPECT_EQ(texts[2].attributes.at(xl::kTextData).tag, 0xC9) << "16-bit download codes";
  EXPECT_EQ(texts[2].attributes.at(xl::kTextData).numbers,
            (std::vector<double>{'B', 'o', 'l', 'd', ' ', 0x100}))
      << "a code past 0xFF gets the first download code";
  EXPECT_EQ(texts[1].attributes.at(xl::kXSpacingData).tag, 0xC8) << "advances as ubytes";

  // Both fonts checked against their files, outside this program.
  const auto python = PythonWithFontTools();
  // Skips only the outside comparison; the expectations above have already been evaluated.
  if (!python) GTEST_SKIP() << "no python3 with fontTools";
  const std::filesystem::path directory = ::testing::TempDir();
  for (const auto& [name, path] : {std::pair<std::string, const char*>{"0TTDejaVu Sans", kSans},
                                   {"1TTDejaVu Serif", kSerifBold}}) {
    const XLSoftFont& soft = fonts.at(name);
    const std::filesystem::path listing = directory / "ocelin-fonttools.txt";
    std::ofstream out(listing);
    const XLFontHeader header = ReadXLFontHeader(soft.headers.at(0));
    ASSERT_EQ(header.error, "") << name;
    const std::vector<uint8_t>* gt = header.Segment("GT");
    ASSERT_NE(gt, nullptr);
    // The segment is laid out like a TrueType table directory: the table count at byte 4, then
    // from byte 12 on 16-byte entries with the tag first, the offset at 8 and the length at 12.
    // Entry 2, for example, starts at 12 + 32 = 44.
    const uint32_t tables = XLBig16(gt->data() + 4);
    EXPECT_EQ(tables, 6u) << name << ": DejaVu has \"cvt \", \"fpgm\" and \"prep\"";
    for (uint32_t k = 0; k < tables; ++k) {
      const uint8_t* entry = gt->data() + 12 + 16 * k;
      std::string tag(reinterpret_cast<const char*>(entry), 4);
      const uint32_t offset = XLBig32(entry + 8);
      const uint32_t length = XLBig32(entry + 12);
      // The count of six includes this entry, but the font file has no table of that name to
      // compare with, so five lines are written.
      if (tag == "gdir") continue;
      ASSERT_LE(offset + length, gt->size());
      // A space inside a tag would break the script's split, so "cvt " is written as "cvt_" and
      // turned back there.
      for (char& c : tag) c = c == ' ' ? '_' : c;
      out << "table " << tag << " " << HexRun(gt->data() + offset, length) << "\n";
    }
    for (const auto& [code, sent] : soft.chars) {
      for (const std::vector<uint8_t>& data : sent) {
        // The offsets used next depend on this class: left side bearing at 4, advance at 6, glyph
        // number at 8 and the outline from 10 on. The bearing is signed, hence the cast: 0xFFFE
        // has to print as -2.
        ASSERT_EQ(data[1], 1) << "class 1";
        out << "glyph " << XLBig16(&data[8]) << " " << HexRun(data.data() + 10, data.size() - 10)
            << " " << XLBig16(&data[6]) << " " << static_cast<int16_t>(XLBig16(&data[4])) << "\n";
      }
    }
    // Has to come before the script runs, or the end of the listing might still sit in the
    // stream's buffer.
    out.close();
    const std::filesystem::path errors = directory / "ocelin-fonttools.err";
    // With -c, the font path arrives as sys.argv[1] and the listing as sys.argv[2].
    const int status = RunProgramCapturingErrors(
        *python, {"python3", "-c", kFontToolsCheck, path, listing.string()}, errors);
    std::ifstream in(errors);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string problems((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    EXPECT_EQ(status, 0) << name << ": " << problems;
  }
}

// Draws the same 50 lines on two pages. The first page bears the cost of the header and the
// glyphs, so the second shows what the text alone takes.
TEST_F(GOcelinTextTest, BodyTextCostsAboutThreeBytesACharacterOnceItsGlyphsAreOn) {
  StartPage();
  GTTFont sans(0x7E00A003, Description("DejaVu Sans", 32, 0xFFFD), FontRequest(), nullptr,
               RWWString(RWUtf8ToUtf16(kSans)));
  // 50 lines of 60 characters, one text call a line, as a page of body text.
  std::vector<std::u16string> lines;
  const std::u16string words = u"the quick brown fox jumps over a lazy dog, then rests. ";
  for (int line = 0; line < 50; ++line) {
    // Shifting the start by 7 characters a line makes the lines differ while the alphabet stays
    // the same, so the second page needs no new glyph.
    std::u16string text;
    while (text.size() < 60) text += words[(text.size() + line * 7) % words.size()];
    lines.push_back(text);
  }
  for (size_t line = 0; line < lines.size(); ++line) {
    ASSERT_EQ(Draw(sans, lines[line], 300, static_cast<int16_t>(300 + 100 * line)), 0);
  }
  GPageEnd end(3);
  ASSERT_EQ(backEnd_.PlayPageEnd(&end), 0);
  // Sizes are read from the channel, so buffered bytes must be pushed out before each reading or
  // they would count towards the wrong part.
  XLStream::Flush(backEnd_.GetStream());
  const size_t before = channel_.bytes.size();
  GPageStart page(2);
  ASSERT_EQ(backEnd_.PlayPageStart(&page), 0);
  XLStream::Flush(backEnd_.GetStream());
  // Taken after the page start is flushed, so its operators stay out of the measurement; the
  // page's one SetFont comes with the first line and is included.
  const size_t pageStart = channel_.bytes.size();
  for (size_t line = 0; line < lines.size(); ++line) {
    ASSERT_EQ(Draw(sans, lines[line], 300, static_cast<int16_t>(300 + 100 * line)), 0);
  }
  XLStream::Flush(backEnd_.GetStream());
  const size_t text = channel_.bytes.size() - pageStart;
  // 50 lines of 60 characters are 3,000, so the limit allows about 3.7 bytes a character, with
  // each line's cursor and spacing data included.
  EXPECT_LE(text, 11000u) << "3,000 characters";
  EXPECT_GT(pageStart, before);
  const XLJob job = Finish();
  // One hundred text calls but two selections, because a page start makes the font be selected
  // again, while the single header below serves both pages.
  EXPECT_EQ(All(job, xl::kSetFont).size(), 2u) << "once a page";
  EXPECT_EQ(All(job, xl::kBeginFontHeader).size(), 1u);
}

}  // namespace
