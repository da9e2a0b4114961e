// The printer picture control: the base bitmap and the accessories' overlays
// it composes, the shared drawing surface kept through live-object ids in
// the status settings, the hand cursor, and the pictures of the resource
// module with the pages' picture items.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/uiext/UIExtPrinterPictureSupport.h"
#include "uiext/framework/GLiveObjects.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/sheets/GPageSet.h"

namespace {

using namespace uiext_test;

constexpr uint16_t kDevicePage = 7000;
constexpr uint16_t kOutputPage = 4000;

using Adapter = GPrinterPictureAdapter;

// The fixture adds helpers for the status settings, where a 32-bit live-object id takes two
// neighbouring 16-bit values: the low word under lowId and the high word under lowId + 1. StoredId
// and StoreId have to agree on that layout.
class GPrinterPictureTest : public PrinterPictureTest {
 protected:
  // Joins the two halves, high word first. The casts to uint16_t undo sign extension: a low word
  // of 0x8001 comes back as the int -32767 and must be 0x8001 again before it is joined.
  uint32_t StoredId(int32_t lowId) {
    int low = 0, high = 0;
    Document().GetStatusSettings().GetValue(lowId, low);
    Document().GetStatusSettings().GetValue(lowId + 1, high);
    return GLiveObjects::Join(static_cast<uint16_t>(high), static_cast<uint16_t>(low));
  }
  // The reverse of StoredId. The words are cast to int16_t because the settings take signed
  // values, so 0xFFFF is stored as -1.
  void StoreId(int32_t lowId, uint32_t id) {
    SetStatus(lowId, static_cast<int16_t>(GLiveObjects::LowWord(id)));
    SetStatus(lowId + 1, static_cast<int16_t>(GLiveObjects::HighWord(id)));
  }
  // Starting from -99 keeps a read that leaves the variable alone from passing for a use count of
  // 0, 1 or 2.
  int Status(int32_t id) {
    int value = -99;
    Document().GetStatusSettings().GetValue(id, value);
    return value;
  }
};

// Each case installs a set of accessories, opens the device page and compares what was painted
// with a reference composed from the listed bitmaps. An empty Difference means that the two images
// agree.
TEST_F(GPrinterPictureTest, TheAccessoriesChooseTheBaseAndTheOverlaysInTheirOrder) {
  struct Case {
    const char* edge;
    PrinterSetup setup;
    uint16_t base;
    // Listed in drawing order, so a later bitmap covers an earlier one where they meet.
    std::vector<uint16_t> overlays;
  };
  // The deep input drawer swaps the base and drops the overlays. Otherwise the base is 2100 and
  // the floor 2109 comes first, then the input side (2103 or 2108), then the output. AX211 with
  // MBX-12 thus gives 2109, 2103, 2113. The bulk module alone gets 2114 without a floor, and 2115
  // once AX211 stands beside it.
  const Case cases[] = {
      {"the deep input drawer without its tray: no overlay, whatever the output accessory",
       {.input = "Deep Input Drawer", .output = "MBX-12", .extraTray = 0},
       2123,
       {}},
      {"the deep input drawer with its tray",
       {.input = "Deep Input Drawer", .output = "AX203", .extraTray = 1},
       2122,
       {}},
      {"AX211 and MBX-12", {.input = "AX211", .output = "MBX-12"}, 2100, {2109, 2103, 2113}},
      {"the bulk module alone is no accessory of the floor",
       {.output = "BULK OUTPUT MODULE"},
       2100,
       {2114}},
      {"the bulk module on AX211 stands taller",
       {.input = "AX211", .output = "BULK OUTPUT MODULE"},
       2100,
       {2109, 2103, 2115}},
      {"the extra tray and AX203", {.output = "AX203", .extraTray = 1}, 2100, {2109, 2108, 2104}},
      {"a 320 other than 1 draws no extra tray", {.extraTray = 2}, 2100, {}},
      {"AX205", {.output = "AX205"}, 2100, {2109, 2119}},
      {"AX206 shares the finisher picture", {.output = "AX206"}, 2100, {2109, 2119}},
      {"PILEMAX 20", {.output = "PILEMAX 20"}, 2100, {2109, 2116}},
      {"PILEMAX 30", {.output = "PILEMAX 30"}, 2100, {2109, 2117}},
      {"AX201 sets no flag", {.output = "AX201"}, 2100, {}},
      {"names compare exactly", {.input = "ax211", .output = "MBX-12 "}, 2100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Install(c.setup);
    OpenPicture(kDevicePage, true, 0);
    EXPECT_EQ(Difference(PaintedPicture(), Composed(c.base, c.overlays)), "");
  }
}

// Without this check the order asserted for the accessories could be meaningless: if the three
// bitmaps never overlapped, any order would give the same pixels. The reversed list must therefore
// give a different image.
TEST_F(GPrinterPictureTest, TheOverlaysOrderShowsWhereTheyMeet) {
  Install({.input = "AX211", .output = "MBX-12"});
  OpenPicture(kDevicePage, true, 0);
  const WinDibImage painted = PaintedPicture();
  EXPECT_EQ(Difference(painted, Composed(2100, {2109, 2103, 2113})), "");
  EXPECT_NE(Difference(painted, Composed(2100, {2113, 2103, 2109})), "")
      << "the floor drawn last would cover the feet of the accessories";
}

TEST_F(GPrinterPictureTest, ThePictureSitsCentredAndTheRestIsTheButtonFace) {
  Install({});
  OpenPicture(kOutputPage, false, 0);
  const WinDibImage button = Painted();
  const POINT origin = Origin();
  // Integer division rounds the margin down: a button 11 pixels wider than the picture puts it at
  // x = 5. Only x is checked by formula; a wrong y would show in the pixel comparison below.
  ASSERT_EQ(origin.x, (button.width - kPictureWidth) / 2);
  // The copy only supplies the button's dimensions. Every pixel is overwritten before the
  // reference picture is laid in, so nothing that was painted can leak into the expected image.
  WinDibImage want = button;
  std::fill(want.pixels.begin(), want.pixels.end(), GetSysColor(COLOR_BTNFACE));
  const WinDibImage picture = Composed(2100, {});
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x)
      At(want, origin.x + x, origin.y + y) = At(picture, x, y);
  EXPECT_EQ(Difference(button, want), "");
}

// Follows the use count through 1, 2, 1 and 0. The surface must survive each step but the last,
// where its objects leave the live-object table and the stored id returns to zero.
TEST_F(GPrinterPictureTest, PicturesShareOneSurfaceThatTheLastOneFrees) {
  Install({});
  OpenPicture(kOutputPage, false, 1);
  Painted();
  EXPECT_EQ(Status(UiStateId::kPictureUseCount), 1);
  const uint32_t context = StoredId(UiStateId::kPictureMemoryContextLow);
  const uint32_t bitmap = StoredId(UiStateId::kPictureBitmapLow);
  ASSERT_NE(GLiveObjects::Find(GLiveObjects::Kind::kSurfaceContext, context), nullptr);
  ASSERT_NE(GLiveObjects::Find(GLiveObjects::Kind::kSurfaceBitmap, bitmap), nullptr);
  EXPECT_EQ(StoredId(UiStateId::kPictureMemoryContextLow) >> 16, context >> 16)
      << "ids, not addresses, are split into the two words";

  const GItemHelp items[] = {{kPictureItem, 0}, {0, 0}};
  {
    // This control is never put on a page or painted, yet the count rises to 2, so constructing it
    // is what takes a share. The share is given back when the unique_ptr leaves the scope.
    auto second =
        std::make_unique<GPrinterPictureControl>(new GPaperSourcePicture(&Document()), items, 1);
    EXPECT_EQ(Status(UiStateId::kPictureUseCount), 2);
    EXPECT_EQ(StoredId(UiStateId::kPictureMemoryContextLow), context)
        << "a second picture keeps it";
  }
  EXPECT_EQ(Status(UiStateId::kPictureUseCount), 1);
  EXPECT_NE(GLiveObjects::Find(GLiveObjects::Kind::kSurfaceContext, context), nullptr)
      << "one picture is still alive";
  // The bitmap id is read afresh, since only the context's id is required to have stayed the same
  // while the second picture lived.
  const uint32_t composed = StoredId(UiStateId::kPictureBitmapLow);

  Close();
  EXPECT_EQ(Status(UiStateId::kPictureUseCount), 0);
  EXPECT_EQ(GLiveObjects::Find(GLiveObjects::Kind::kSurfaceContext, context), nullptr);
  EXPECT_EQ(GLiveObjects::Find(GLiveObjects::Kind::kSurfaceBitmap, composed), nullptr);
  EXPECT_EQ(StoredId(UiStateId::kPictureMemoryContextLow), 0u);
}

// Values that were never ours, or that name objects given up since: the
// picture makes a new surface where it needs one, frees only what it finds
// live, and never touches what a foreign id names.
TEST_F(GPrinterPictureTest, AStoredIdThatIsNotLiveCountsAsAbsent) {
  // Its address stands in for an object under both ids. It is a plain int, so code that took it
  // for a surface would be working on the wrong memory.
  int foreign = 0;
  // Two ways for a lookup to fail: this id is live but of the wrong kind, while the next one has
  // the right kind but is no longer registered.
  const uint32_t watermark = GLiveObjects::Register(GLiveObjects::Kind::kWatermarkState, &foreign);
  const uint32_t gone = GLiveObjects::Register(GLiveObjects::Kind::kSurfaceContext, &foreign);
  GLiveObjects::Unregister(gone);
  const std::vector<int32_t> all = {UiStateId::kPictureMemoryContextLow,
                                    UiStateId::kPictureSavedObjectLow,
                                    UiStateId::kPictureBitmapLow};
  struct Case {
    const char* edge;
    uint32_t id;
    std::vector<int32_t> values;
    // Decides when the bad ids are planted: before the page opens, so that attaching meets them,
    // or after a first paint, when a working surface already exists and just one of its values is
    // spoilt.
    bool beforeAttach;
  };
  const Case cases[] = {
      {"ids given up, before the page opens", gone, all, true},
      {"ids of another kind, before the page opens", watermark, all, true},
      {"the saved object given up, after a paint",
       gone,
       {UiStateId::kPictureSavedObjectLow},
       false},
      {"the surface bitmap of another kind, after a paint",
       watermark,
       {UiStateId::kPictureBitmapLow},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Install({.output = "AX206"});
    if (c.beforeAttach) {
      for (int32_t id : c.values) StoreId(id, c.id);
    }
    OpenPicture(kDevicePage, true, 0);
    if (!c.beforeAttach) {
      // This paint makes the surface and its stored ids exist, so that the planted id replaces a
      // good one.
      Painted();
      for (int32_t id : c.values) StoreId(id, c.id);
    }
    EXPECT_EQ(Difference(PaintedPicture(), Composed(2100, {2109, 2119})), "");
    // All three values are checked, not just the planted ones, so a bad id can neither stay nor be
    // copied into another slot.
    for (int32_t id : all) EXPECT_NE(StoredId(id), c.id);
    EXPECT_NE(GLiveObjects::Find(GLiveObjects::Kind::kSurfaceContext,
                                 StoredId(UiStateId::kPictureMemoryContextLow)),
              nullptr);
    EXPECT_EQ(GLiveObjects::Find(GLiveObjects::Kind::kWatermarkState, watermark), &foreign)
        << "another object's id is left alone";
    Close();
  }
  // The table outlives the test, and this entry points at a local variable, so it must go before
  // the function returns.
  GLiveObjects::Unregister(watermark);
}

// In these cases the hand needs both an interactive control and a 579 other than 0. Either one
// missing leaves the arrow, even over a tray.
TEST_F(GPrinterPictureTest, TheHandShowsOverRegionsOnlyWhereClicksCount) {
  struct Case {
    const char* edge;
    int16_t printerFeatures;
    int32_t interactive;
    bool hand;
  };
  const Case cases[] = {
      {"over tray 3", -1, 1, true},
      {"579 = 1", 1, 1, true},
      {"579 = 0 takes no clicks", 0, 1, false},
      {"the device page takes no clicks", -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Install({.printerFeatures = c.printerFeatures});
    OpenPicture(kDevicePage, true, c.interactive);
    // A class cursor would be put back by Windows whenever the mouse moves, undoing the control's
    // own choice.
    EXPECT_EQ(GetClassLongPtrW(Picture(), GCL_HCURSOR), 0u) << "the control sets the cursor";
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    // The handles can be compared directly because LoadCursorW returns the existing handle for a
    // cursor resource that is already loaded.
    HCURSOR hand = LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(11270));
    const POINT onTray = PagePoint({120, 108});
    ASSERT_TRUE(UiMoveTo(Window(), onTray.x, onTray.y));
    ASSERT_TRUE(UiSetCursorOver(Picture()));
    EXPECT_EQ(UiCurrentCursor(), c.hand ? hand : arrow);
    // A point outside the regions must give the arrow in the interactive cases too, which shows
    // that the hand belongs to the regions and not to the whole button.
    const POINT outside = PagePoint({5, 5});
    ASSERT_TRUE(UiMoveTo(Window(), outside.x, outside.y));
    ASSERT_TRUE(UiSetCursorOver(Picture()));
    EXPECT_EQ(UiCurrentCursor(), arrow);
  }
}

// The pictures the control loads, and the buttons it paints them into.
TEST_F(GPrinterPictureTest, EveryPictureIsAsLargeAsThePrinterAndFitsItsButtons) {
  // These are the bases and overlays that the accessory cases above expect; a bitmap added there
  // belongs here as well.
  for (uint16_t id :
       {2100, 2122, 2123, 2103, 2104, 2108, 2109, 2113, 2114, 2115, 2116, 2117, 2119}) {
    SCOPED_TRACE(id);
    const WinDibImage picture = ModuleBitmap(id);
    EXPECT_EQ(picture.width, kPictureWidth);
    EXPECT_EQ(picture.height, kPictureHeight);
    // The mask drops the top byte of the 32-bit pixel, which is no part of the colour. The loop
    // stops at the first hit, so a bad picture reports one failure and not one per pixel.
    for (DWORD pixel : picture.pixels)
      if ((pixel & 0xFFFFFF) == RGB(128, 128, 0)) {
        ADD_FAILURE() << "the overlays' mask colour is drawn";
        break;
      }
  }
  Install({});
  // The explicit uint16_t is needed because the elements of a braced list in a range-for must all
  // have the same type.
  for (uint16_t page : {uint16_t{2000}, kOutputPage, kDevicePage}) {
    SCOPED_TRACE(page);
    OpenPicture(page, true, 0);
    RECT client{};
    ASSERT_TRUE(GetClientRect(Picture(), &client));
    EXPECT_GE(client.right, kPictureWidth);
    EXPECT_GE(client.bottom, kPictureHeight);
    Close();
  }
}

// Where the page builders put the pictures, and whether they take clicks.
TEST_F(GPrinterPictureTest, ThePaperOutputAndDevicePagesHoldAPicture) {
  struct Case {
    const char* page;
    GPropertyPage* (*build)(const GPageBuildContext&);
    DWORD help;
    const char* before;  // the control's item just before the picture
    bool source;
    bool interactive;
  };
  // The flags cover three combinations, and only the paper page has both. The output page takes
  // clicks but has no paper source adapter, and the device page has the adapter but takes no
  // clicks.
  const Case cases[] = {
      {"paper", BuildPaperPage, 210, "2020", true, true},
      {"output", BuildDestinationPage, 401, "4009", false, true},
      {"device", BuildDevicePage, 606, "7052", true, false},
  };
  Install({.input = "Deep Input Drawer", .extraTray = 1, .source = 3});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    GPageBuildContext context;
    context.page = Record();
    context.resources = GetResourceModule();
    context.document = &Document();
    Open(c.build(context));
    const auto& controls = Page()->GetControls();
    size_t at = 0;
    while (at < controls.size() &&
           dynamic_cast<GPrinterPictureControl*>(controls[at].get()) == nullptr)
      ++at;
    ASSERT_LT(at, controls.size());
    // With the picture at index 0, at - 1 below would wrap around to the largest size_t and read
    // far outside the vector.
    ASSERT_GT(at, 0u);
    auto* picture = static_cast<GPrinterPictureControl*>(controls[at].get());
    EXPECT_EQ(std::to_string(controls[at - 1]->GetHelpTable()[0].itemId), c.before);
    EXPECT_EQ(picture->GetHelpTable()[0].itemId, kPictureItem);
    EXPECT_EQ(picture->GetHelpTable()[0].helpId, c.help);
    EXPECT_EQ(dynamic_cast<GPaperSourcePicture*>(picture->GetAdapter()) != nullptr, c.source);
    // A click on source 13 of the deep input drawer.
    ASSERT_TRUE(ClickAt({150, 100}));
    // The condition groups as (interactive && source) ? 13 : 3, so the click moves the source from
    // 3 to 13 on the paper page alone.
    EXPECT_EQ(SettingValue(258), c.interactive && c.source ? 13 : 3);
    Close();
    // The paper case leaves 13 behind; without the reset the next pages would start from it and
    // fail their check for 3.
    SetSetting(258, 3);
  }
}

}  // namespace
