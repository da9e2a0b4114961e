// The UI extension's resource source (uiext/resources/zruiext.rc): the
// page builders bind their controls to dialog items by number, so every
// template must hold every item they name, with a window class the control
// can work with, and the sheets draw the templates as laid out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinDib.h"
#include "win32/WinResourceFile.h"
#include "win32/WinVersion.h"

namespace {

struct TemplateItems {
  uint16_t id;
  const char* purpose;
  std::vector<uint16_t> items;
};

// The items of the common tail of the document pages: logo, preview, quick
// sets and the page-wide indicator.
const std::vector<uint16_t> kTail = {11525, 1070, 1011, 1012, 1013};

std::vector<uint16_t> WithTail(std::vector<uint16_t> items) {
  items.insert(items.end(), kTail.begin(), kTail.end());
  return items;
}

// Every template the page set builds and the items its controls address.
const std::vector<TemplateItems>& Templates() {
  static const std::vector<TemplateItems> templates = {
      {1000, "basics page", WithTail({1021, 1022, 1024, 1023, 1031, 1032, 1033, 1050})},
      {2000, "paper page",
       WithTail({2010, 2011, 2022, 2023, 2015, 2014, 2024, 2016, 2018, 2020, 2021, 2025})},
      {3000, "finishing page",
       WithTail({3010, 3030, 3011, 3012, 3013, 3024, 3025, 3026, 3028, 3043, 3015, 3016,
                 3017, 3019, 3040, 3041, 3018, 3027, 3042, 3029, 3031, 3032, 3033, 3034})},
      {4000, "destination page", WithTail({4017, 4018, 4019, 4009, 4021, 4022, 4023, 4024, 2021})},
      {6500, "PostScript page", WithTail({6528, 6514, 6529, 6515, 6527, 6523, 6041, 6042, 6530})},
      {6000, "effects page",
       WithTail({6019, 6021, 6022, 6023, 6025, 6024, 6033, 6034, 6026, 6012, 6011, 6014, 6013})},
      // The colour page has no page-wide indicator.
      {14000,
       "colour page",
       {14002, 14003, 14001, 14004, 14116, 13526, 13525, 13528, 13530, 13527, 11525, 1070, 1011,
        1012}},
      {12000, "paper trays page", {12003, 12006, 12008, 12009, 11525}},
      {7000,
       "device settings page",
       {7021, 7022, 7023, 7033, 7036, 7035, 7037, 7038, 7049, 7051, 7052, 2021, 11525}},
      {8000,
       "custom size",
       {2050, 2051, 8, 11421, 11422, 11431, 11433, 11411, 11412, 11430, 11432, 2052}},
      {3500, "accessory options", {3502, 3503, 3504, 3505, 3506, 3507, 1070, 1014}},
      {9000,
       "quality details, PCL",
       {9002, 3021, 3023, 9020, 9021, 9022, 9023, 9024, 9016, 9030, 3037, 6044, 9032, 3039, 9008,
        9009, 9031, 3038}},
      {13000,
       "quality details, PostScript",
       {9002, 9016, 9030, 3037, 6044, 9032, 3039, 9008, 9009, 9031, 3038}},
      {11000,
       "job retention",
       {11003, 11004, 11005, 11006, 11007, 11018, 11009, 11010, 11011, 11019, 11012, 11013}},
      {6700, "PostScript options", {6707, 6704, 6705, 6706, 6701, 6702}},
      {5000,
       "watermark details",
       {5012, 5014, 5019, 5027, 5002, 5003, 5004, 5006, 5016, 5017, 5008, 5009, 5021, 5022, 5028,
        5020, 1070}},
      {14501, "colour settings", {13506, 13508, 13511, 13513, 13516, 13518, 13523}},
      {7500, "device options", {7046, 7061, 7062, 7071, 7047, 7048}},
      {7100, "font DIMMs", {7105, 7106, 7109, 7107, 7110, 1, 2}},
      {7200, "new font DIMM", {7204, 7205, 7201, 1}},
      {7300, "installation report", {7303, 7306, 7309, 1}},
      {11511, "name prompt", {11513, 11514, 1, 2}},
      {11520, "about", {11521, 11522, 11523, 11524, 11525, 11526, 1}},
  };
  return templates;
}

bool IsSubDialog(uint16_t id) {
  static const std::set<uint16_t> pages = {1000, 2000, 3000, 4000, 6500, 6000, 14000, 12000, 7000};
  return pages.count(id) == 0;
}

// What a control needs of its item to work at all: a combo-box wrapper
// sends CB_ messages, a list-box wrapper LB_ messages, the drawing controls
// get WM_DRAWITEM only from owner-drawn items, the number fields are edits
// with an up-down beside them.
enum class Kind {
  kComboBox,
  kListBox,
  kEdit,
  kUpDown,
  kOwnerDrawn,
  kCheckBox,
  kRadioButton,
  kPush
};

const std::map<uint16_t, Kind>& ExpectedKinds() {
  static const std::map<uint16_t, Kind> kinds = [] {
    std::map<uint16_t, Kind> map;
    auto set = [&map](Kind kind, std::initializer_list<uint16_t> ids) {
      for (uint16_t id : ids) map[id] = kind;
    };
    set(Kind::kComboBox,
        {1011, 2015, 2018, 2020,  3025,  3041,  4018,  4022,  4024,  6011,  6033,
         6514, 6515, 6523, 13525, 12003, 12006, 12008, 7033,  7035,  7037,  2050,
         9009, 5012, 5014, 5019,  5027,  13506, 13508, 13511, 13513, 13516, 13518});
    set(Kind::kListBox, {5002, 7105, 7109, 7303, 7306, 7309, 11522});
    set(Kind::kEdit,
        {1021, 3015, 6021, 11411, 11421, 11018, 11009, 11011, 5006, 5016, 5022, 7204, 11514});
    set(Kind::kUpDown, {1022, 3016, 11412, 11422, 5017, 5028});
    // Indicators, pictures, previews, the logo and the tab strip.
    set(Kind::kOwnerDrawn,
        {1013, 1014, 2024, 2025, 3013, 3018, 3023,  3026, 3028, 3037, 3038, 3039, 3043, 6014,
         6025, 6026, 6707, 7021, 7051, 5020, 11525, 1070, 2010, 2011, 2021, 6019, 14001});
    set(Kind::kCheckBox, {1033, 2022, 3011,  3012,  3019, 3027, 3042, 3021, 9016, 9030, 6044,
                          9032, 9031, 3503,  6024,  6034, 6012, 6041, 6042, 6704, 6705, 6706,
                          6701, 6702, 14116, 13526, 7022, 7023, 7046, 7061, 7062, 7047, 11004});
    set(Kind::kRadioButton,
        {1031, 1032, 3031,  3032,  3033,  3502,  3504,  3505, 3506, 3507, 9021,  9022,
         9023, 9024, 11003, 11005, 11006, 11007, 11013, 5008, 5009, 5021, 14002, 14003});
    set(Kind::kPush, {1050, 1012, 2016, 3029, 3034, 4019, 6013, 6530, 14004, 12009, 7049,
                      7052, 2051, 2052, 7048, 7106, 7107, 7110, 7201, 5003,  5004});
    return map;
  }();
  return kinds;
}

bool HasKind(const WinDialogItem& item, Kind kind) {
  const uint32_t buttonType = item.style & 0xF;
  const uint32_t staticType = item.style & 0x1F;
  switch (kind) {
    case Kind::kComboBox:
      return item.className == "combobox";
    case Kind::kListBox:
      return item.className == "listbox";
    case Kind::kEdit:
      return item.className == "edit";
    case Kind::kUpDown:
      return item.className == "msctls_updown32";
    case Kind::kOwnerDrawn:
      return (item.className == "button" && buttonType == 0xB) ||
             (item.className == "static" && staticType == 0xD);
    case Kind::kCheckBox:
      // Two-state (3) or three-state (6) automatic check boxes.
      return item.className == "button" && (buttonType == 0x3 || buttonType == 0x6);
    case Kind::kRadioButton:
      return item.className == "button" && buttonType == 0x9;
    case Kind::kPush:
      return item.className == "button" && buttonType <= 0x1;
  }
  return false;
}

bool IsGroupBox(const WinDialogItem& item) {
  return item.className == "button" && (item.style & 0xF) == 0x7;
}

// Items that only ever show one at a time and so share their place: the
// singular and plural copies labels, and the inch and millimetre labels of
// the custom size edits.
bool AreAlternates(uint16_t a, uint16_t b) {
  static const std::set<std::pair<uint16_t, uint16_t>> pairs = {
      {1023, 1024}, {11430, 11432}, {11431, 11433}};
  return pairs.count({a, b}) != 0 || pairs.count({b, a}) != 0;
}

bool Intersect(const WinDialogItem& a, const WinDialogItem& b) {
  return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
}

bool Contains(const WinDialogItem& outer, const WinDialogItem& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.cx <= outer.x + outer.cx &&
         inner.y + inner.cy <= outer.y + outer.cy;
}

// Group boxes frame the items inside them; the paper page's tab frame 2011
// carries the controls of the tab shown.
bool MayHold(const WinDialogItem& outer, const WinDialogItem& inner) {
  return (IsGroupBox(outer) || outer.id == 2011) && Contains(outer, inner);
}

std::string Describe(const WinDialogItem& item) {
  std::ostringstream out;
  out << "item " << item.id << " (" << item.className << " " << item.x << "," << item.y << " "
      << item.cx << "x" << item.cy << ")";
  return out.str();
}

class UiExtResourceModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::ifstream in(ZR_UIEXT_RESOURCE_SOURCE, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << ZR_UIEXT_RESOURCE_SOURCE;
    std::ostringstream text;
    text << in.rdbuf();
    table_ = new WinResourceTable;
    std::string error;
    // Pictures are named relative to the source's folder.
    const std::filesystem::path folder =
        std::filesystem::path(ZR_UIEXT_RESOURCE_SOURCE).parent_path();
    const auto readFile = [&folder](const std::string& name, std::vector<uint8_t>* bytes) {
      std::ifstream file(folder / name, std::ios::binary);
      if (!file) return false;
      bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      return true;
    };
    ASSERT_TRUE(WinParseResourceSource(text.str(), table_, &error, readFile)) << error;
  }
  static void TearDownTestSuite() {
    delete table_;
    table_ = nullptr;
  }

  // The decoded template; a failure names it when it is missing.
  static bool Dialog(uint16_t id, WinDialogTemplate* dialog) {
    const auto found = table_->find({kWinResourceDialog, id});
    return found != table_->end() && WinDecodeDialog(found->second, dialog);
  }

  static WinResourceTable* table_;
};

WinResourceTable* UiExtResourceModuleTest::table_ = nullptr;

TEST_F(UiExtResourceModuleTest, EveryTemplateHoldsTheItemsItsControlsAddress) {
  for (const TemplateItems& entry : Templates()) {
    SCOPED_TRACE(testing::Message() << "template " << entry.id << " (" << entry.purpose << ")");
    WinDialogTemplate dialog;
    ASSERT_TRUE(Dialog(entry.id, &dialog));
    EXPECT_FALSE(dialog.caption.empty());
    std::map<uint16_t, const WinDialogItem*> items;
    for (const WinDialogItem& item : dialog.items) items[item.id] = &item;
    for (uint16_t id : entry.items) {
      const auto found = items.find(id);
      if (found == items.end()) {
        ADD_FAILURE() << "no item " << id;
        continue;
      }
      const auto kind = ExpectedKinds().find(id);
      if (kind != ExpectedKinds().end()) {
        EXPECT_TRUE(HasKind(*found->second, kind->second))
            << Describe(*found->second) << " style 0x" << std::hex << found->second->style
            << " is not the kind its control works with";
      }
    }
    // A sub-dialog can always be closed with a button in the browser.
    if (IsSubDialog(entry.id)) {
      EXPECT_TRUE(items.count(1) != 0) << "no OK button";
    }
  }
}

TEST_F(UiExtResourceModuleTest, ItemsHaveTheirOwnIdAndPlaceInsideTheirDialog) {
  for (const TemplateItems& entry : Templates()) {
    SCOPED_TRACE(testing::Message() << "template " << entry.id << " (" << entry.purpose << ")");
    WinDialogTemplate dialog;
    ASSERT_TRUE(Dialog(entry.id, &dialog));
    std::set<uint16_t> ids;
    for (const WinDialogItem& item : dialog.items) {
      EXPECT_TRUE(ids.insert(item.id).second) << "item " << item.id << " is given twice";
      EXPECT_TRUE(item.cx > 0 && item.cy > 0 && item.x >= 0 && item.y >= 0 &&
                  item.x + item.cx <= dialog.cx && item.y + item.cy <= dialog.cy)
          << Describe(item) << " is not inside the dialog of " << dialog.cx << "x" << dialog.cy;
    }
    for (size_t i = 0; i < dialog.items.size(); ++i) {
      for (size_t j = i + 1; j < dialog.items.size(); ++j) {
        const WinDialogItem& a = dialog.items[i];
        const WinDialogItem& b = dialog.items[j];
        if (!Intersect(a, b) || MayHold(a, b) || MayHold(b, a) || AreAlternates(a.id, b.id)) {
          continue;
        }
        ADD_FAILURE() << Describe(a) << " overlaps " << Describe(b);
      }
    }
  }
}

// The strings the option lists and the rules show: none may be missing or
// empty, or the list leaves the value out and the message box is blank.
TEST_F(UiExtResourceModuleTest, TheListAndMessageTextsAreThere) {
  std::vector<uint16_t> ids = {11301, 11302, 11150, 11155, 11157, 11158, 11159, 12120, 12121,
                               12122, 12123, 13524, 13525, 11047, 11048, 11049, 11050, 11351,
                               11352, 5154,  11901, 11902, 13720, 13721, 13722, 13724, 13725};
  for (uint16_t id = 13000; id <= 13005; ++id) ids.push_back(id);
  for (uint16_t id = 11032; id <= 11040; ++id) ids.push_back(id);
  for (uint16_t id = 12001; id <= 12006; ++id) ids.push_back(id);
  for (uint16_t id : ids) {
    const auto found = table_->find({kWinResourceString, id});
    EXPECT_TRUE(found != table_->end() && !found->second.empty()) << "string " << id;
  }
}

// The conflict indicators' pictures fit their 12 x 12 unit (24 x 24 pixel)
// buttons, each pressed picture as large as its released one, and the hand
// cursor is there.
TEST_F(UiExtResourceModuleTest, TheIndicatorPicturesFitTheirButtons) {
  for (const uint16_t released : {11280, 11282}) {
    WinDibImage pictures[2];
    for (int pressed = 0; pressed < 2; ++pressed) {
      const auto found =
          table_->find({kWinResourceBitmap, static_cast<uint16_t>(released + pressed)});
      ASSERT_TRUE(found != table_->end()) << "bitmap " << released + pressed;
      std::string why;
      ASSERT_TRUE(
          WinDecodeDib(found->second.data(), found->second.size(), &pictures[pressed], &why));
      EXPECT_LE(pictures[pressed].width, 24);
      EXPECT_LE(pictures[pressed].height, 24);
    }
    EXPECT_EQ(pictures[0].width, pictures[1].width);
    EXPECT_EQ(pictures[0].height, pictures[1].height);
    EXPECT_NE(pictures[0].pixels, pictures[1].pixels) << "pressed looks like released";
  }
  EXPECT_EQ(table_->count({kWinResourceCursor, 11270}), 1u);
}

// The about logo and its mask are one size, fit the pages' logo buttons
// (40 x 22 units, 80 x 44 pixels), and the mask is black and white only;
// the title line's texts are there.
TEST_F(UiExtResourceModuleTest, TheAboutLogoFitsItsButtonsWithItsMask) {
  WinDibImage pictures[2];
  for (int i = 0; i < 2; ++i) {
    const auto found = table_->find({kWinResourceBitmap, static_cast<uint16_t>(11251 + i)});
    ASSERT_TRUE(found != table_->end()) << "bitmap " << 11251 + i;
    std::string why;
    ASSERT_TRUE(WinDecodeDib(found->second.data(), found->second.size(), &pictures[i], &why));
  }
  EXPECT_LE(pictures[0].width, 80);
  EXPECT_LE(pictures[0].height, 44);
  EXPECT_EQ(pictures[0].width, pictures[1].width);
  EXPECT_EQ(pictures[0].height, pictures[1].height);
  size_t shown = 0;
  for (DWORD pixel : pictures[1].pixels) {
    pixel &= 0xFFFFFF;
    EXPECT_TRUE(pixel == 0 || pixel == 0xFFFFFF) << std::hex << pixel;
    shown += pixel == 0 ? 1 : 0;
  }
  EXPECT_GT(shown, pictures[1].pixels.size() / 2) << "the logo shows over most of its area";
  for (uint16_t id : {11015, 11016, 11018, 11019}) {
    const auto found = table_->find({kWinResourceString, id});
    EXPECT_TRUE(found != table_->end() && !found->second.empty()) << "string " << id;
  }
}

}  // namespace

namespace {

// The module's version block, written to a file as zrres writes it and read
// back through the version functions: the reader of the watermark font finds
// US English with code page 1252, and the strings describe the module.
TEST_F(UiExtResourceModuleTest, TheVersionBlockGivesUsEnglishWithCodePage1252) {
  ASSERT_EQ(table_->count({kWinResourceVersion, kWinVersionResourceId}), 1u);
  ScopedTemporaryDirectory directory;
  const std::filesystem::path path = directory.Path() / "zruiext.res";
  const std::vector<uint8_t> file = WinWriteResourceFile(*table_);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const std::u16string widePath = RWUtf8ToUtf16(path.string());

  const DWORD size = GetFileVersionInfoSizeW(widePath.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(widePath.c_str(), 0, size, block.data()));

  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  const auto* pair = static_cast<const uint8_t*>(value);
  EXPECT_EQ(pair[0] | pair[1] << 8, 0x0409);
  EXPECT_EQ(pair[2] | pair[3] << 8, 1252);

  // The version follows the project's.
  const std::string projectVersion = ZR_PROJECT_VERSION;
  std::string expected = projectVersion;
  for (size_t parts = std::count(expected.begin(), expected.end(), '.') + 1; parts < 4; ++parts)
    expected += ".0";
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  const std::string fixedVersion = std::to_string(fixed.dwFileVersionMS >> 16) + "." +
                                   std::to_string(fixed.dwFileVersionMS & 0xFFFF) + "." +
                                   std::to_string(fixed.dwFileVersionLS >> 16) + "." +
                                   std::to_string(fixed.dwFileVersionLS & 0xFFFF);
  EXPECT_EQ(fixedVersion, expected);
  EXPECT_EQ(fixed.dwProductVersionMS, fixed.dwFileVersionMS);
  EXPECT_EQ(fixed.dwProductVersionLS, fixed.dwFileVersionLS);

  const auto text = [&](const char16_t* name) {
    const std::u16string key = std::u16string(u"\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueW(block.data(), key.c_str(), &value, &length)) return std::string("<none>");
    return RWUtf16ToUtf8(static_cast<const char16_t*>(value));
  };
  EXPECT_EQ(text(u"FileVersion"), expected);
  EXPECT_EQ(text(u"ProductVersion"), expected);
  for (const char16_t* name : {u"CompanyName", u"FileDescription", u"InternalName",
                               u"OriginalFilename", u"ProductName", u"Comments"}) {
    const std::string found = text(name);
    EXPECT_NE(found, "<none>") << RWUtf16ToUtf8(name);
    EXPECT_FALSE(found.empty()) << RWUtf16ToUtf8(name);
  }
  EXPECT_EQ(text(u"OriginalFilename"), "zruiext.res");
}

}  // namespace
