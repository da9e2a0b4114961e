// The conflict indicator on the fixture's page 900: when the rules' pair of
// UI-state values shows it, what a click explains, the pictures it paints
// (released and pressed, group and page-wide) and the hand over it.
#include <gtest/gtest.h>

#include "tests/uiext/UIExtPageSupport.h"
#include "uiext/controls/GConflictIndicator.h"
#include "uiext/framework/GPropertyPage.h"

namespace {

using namespace uiext_test;

// Drives a conflict indicator through a real page window. The tests put a lock value and a message
// value into the document as status children, have the page update its controls, and then check
// visibility, message box, cursor or pixels. Painting is compared with an image that Expected
// builds on its own from the bitmap resource, so the drawing code is not measured against itself.
// Both status values are looked up by ID, and the fixture hands the adapter the same two IDs that
// SetStatus writes.
constexpr uint16_t kIndicatorPage = 900;
constexpr uint16_t kIndicatorItem = 901;
constexpr int32_t kLockId = 0x4000001C;
constexpr int32_t kMessageId = 0x4000001D;

class GConflictIndicatorTest : public PageTestBase {
 protected:
  GConflictIndicatorTest() {
    // Only the size and the parameters are set here; GPropertyPage supplies the template, module
    // and dialog procedure that Open passes on.
    record_.dwSize = sizeof(PROPSHEETPAGEW);
    record_.lParam = reinterpret_cast<LPARAM>(&parameters_);
  }
  ~GConflictIndicatorTest() override {
    // The window is destroyed while its page object still exists, because its dialog procedure
    // works on that page.
    if (window_ != nullptr) DestroyWindow(window_);
    delete page_;
  }

  // The page with one indicator of `kind`, its window made as the sheet
  // makes it (which shows the controls once).
  void Open(int32_t kind) {
    page_ = new GPropertyPage(&record_, GetResourceModule(), kIndicatorPage, &Document(), 1, 300);
    const GItemHelp items[] = {{kIndicatorItem, kNoHelp}, {0, 0}};
    page_->AddControl(new GConflictIndicatorControl(
        new GConflictIndicatorAdapter(&Document(), kLockId, kMessageId), items, kind));
    window_ = CreateDialogParamW(record_.hInstance, record_.pszTemplate, nullptr,
                                 record_.pfnDlgProc, reinterpret_cast<LPARAM>(&record_));
    ASSERT_NE(window_, nullptr);
  }
  // Puts a UI-state value as a rule leaves it.
  void SetStatus(int32_t id, int16_t value) {
    // The old value is removed first, so there is one value per ID. Removing hands the object to
    // the caller, who deletes it; with nothing to remove, deleting null does nothing.
    delete Document().RemoveStatusChild(id);
    Document().AddStatusChild(Value(id, value));
  }
  HWND Indicator() { return GetDlgItem(window_, kIndicatorItem); }

  GUIPageParameters parameters_{
      sizeof(GUIPageParameters), nullptr, nullptr, &block_.info, 0, 0, nullptr};
  PROPSHEETPAGEW record_{};
  GPropertyPage* page_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(GConflictIndicatorTest, ThePairAndThePermissionsDecideWhetherItShows) {
  struct Case {
    const char* edge;
    // The -1 is only a mark in this table. It is never stored; the loop skips SetStatus for it.
    int16_t lock;  // -1: absent
    int16_t message;
    uint32_t permissions;
    bool shown;
  };
  // With lock 1 an explanation such as 5154 shows, and with lock 0 only a note does: 5399 is still
  // one, 5400 is not. Lock 2 hides the indicator for both kinds. Permission bit 0 hides it as
  // well, so 1 and 3 do while 2 does not.
  const Case cases[] = {
      {"nothing to tell", -1, 0, 0, false},
      {"locked with an explanation", 1, 5154, 0, true},
      {"locked without one", 1, 11902, 0, false},
      {"a note while shown", 0, 5305, 0, true},
      {"the last note", 0, 5399, 0, true},
      {"past the notes", 0, 5400, 0, false},
      {"an explanation that is no note", 0, 5154, 0, false},
      {"hidden controls, an explanation", 2, 5154, 0, false},
      {"hidden controls, a note", 2, 5305, 0, false},
      {"no permission", 1, 5154, 1, false},
      {"no permission, a note", 0, 5305, 3, false},
      {"bit 1 only (written back elsewhere)", 1, 5154, 2, true},
  };
  Open(kGroupIndicator);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // Written straight into the block while the page stays open, so the permissions have to be
    // read again at each update.
    block_.info.permissions = c.permissions;
    if (c.lock >= 0) SetStatus(kLockId, c.lock);
    SetStatus(kMessageId, c.message);
    page_->UpdateControls(1);
    // IsWindowVisible also requires the parent windows to be visible, so a true result covers the
    // page too. It returns a BOOL, which the comparison turns into a plain bool.
    EXPECT_EQ(IsWindowVisible(Indicator()) != FALSE, c.shown);
    // Takes the lock away so that a case marked -1 would find none, wherever it stands in the
    // table. The message needs no such step, since each pass replaces it.
    delete Document().RemoveStatusChild(kLockId);
  }
}

TEST_F(GConflictIndicatorTest, AClickExplainsAndChangesNothing) {
  Open(kGroupIndicator);
  SetStatus(kLockId, 0);
  SetStatus(kMessageId, 5305);
  page_->UpdateControls(1);
  ASSERT_TRUE(IsWindowVisible(Indicator()));
  ASSERT_TRUE(UiClick(Indicator()));
  const std::vector<UiMessageBox> boxes = UiMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"A note that shows whatever the lock.");
  EXPECT_EQ(boxes[0].caption, u"Why");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONINFORMATION);
  // LoadCursorW returns the same shared handle for the same cursor, so comparing handles is
  // enough.
  EXPECT_EQ(UiCurrentCursor(), LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(11270)));
  EXPECT_EQ(Document().IsModified(), 0);
  EXPECT_EQ(SettingValue(11), 1);
}

TEST_F(GConflictIndicatorTest, TheHandShowsOverTheIndicatorOnly) {
  Open(kGroupIndicator);
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  EXPECT_EQ(UiCurrentCursor(), arrow) << "set when attached";
  // A cursor in the window class would be put back by the default handling whenever the mouse
  // moves over the button, replacing the hand.
  EXPECT_EQ(GetClassLongPtrW(Indicator(), GCL_HCURSOR), 0u)
      << "the button's class leaves the cursor to the page";

  ASSERT_TRUE(UiSetCursorOver(Indicator()));
  const HCURSOR hand = UiCurrentCursor();
  UiCursorInfo info;
  ASSERT_TRUE(UiGetCursorInfo(hand, &info));
  EXPECT_EQ(info.resourceId, 11270);
  EXPECT_EQ(info.hotSpot.x, 6);
  EXPECT_EQ(info.hotSpot.y, 0);
  EXPECT_EQ(info.image.width, 16);

  // Over the page itself its class's arrow comes back.
  ASSERT_TRUE(UiSetCursorOver(window_));
  EXPECT_EQ(UiCurrentCursor(), arrow);
}

// The window's pixels as the drawing should leave them: the button face,
// the picture centred on it with its background (the area of its top-left
// colour, 4-connected) turned into the face.
WinDibImage Expected(HWND window, uint16_t bitmapId) {
  // The window's own pixels supply only the size; their colours are overwritten with the face
  // further down.
  WinDibImage window_pixels, picture;
  EXPECT_TRUE(UiGetWindowPixels(window, &window_pixels));
  HGDIOBJ bitmap = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(bitmapId));
  EXPECT_TRUE(bitmap != nullptr && WinGetBitmapImage(bitmap, &picture));
  // The image has been copied out, so the bitmap handle can be released here.
  DeleteObject(bitmap);
  const DWORD face = GetSysColor(COLOR_BTNFACE);
  const int w = picture.width, h = picture.height;
  std::vector<bool> background(static_cast<size_t>(w * h), false);
  std::vector<std::pair<int, int>> todo{{0, 0}};
  const DWORD corner = picture.pixels[0];
  // Flood fill with an explicit stack. Neighbours are pushed unchecked and tested when popped, and
  // a pixel already marked is skipped, which ends the loop. Pixels of the corner colour that are
  // enclosed by other colours are not reached and keep their colour.
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    const size_t at = static_cast<size_t>(y * w + x);
    if (background[at] || picture.pixels[at] != corner) continue;
    background[at] = true;
    todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
  }
  WinDibImage expected = window_pixels;
  std::fill(expected.pixels.begin(), expected.pixels.end(), face);
  // A picture 16 wide in a window 24 wide would start at column 4. The picture must fit into the
  // window, otherwise the indexes below leave the image.
  const int left = (expected.width - w) / 2, top = (expected.height - h) / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t from = static_cast<size_t>(y * w + x);
      expected.pixels[static_cast<size_t>((top + y) * expected.width + left + x)] =
          background[from] ? face : picture.pixels[from];
    }
  return expected;
}

TEST_F(GConflictIndicatorTest, PaintsItsPictureReleasedAndPressed) {
  struct Case {
    int32_t kind;
    UINT state;
    uint16_t bitmap;
  };
  const Case cases[] = {{kPageIndicator, 0, 11282},
                        {kPageIndicator, ODS_SELECTED, 11283},
                        {kGroupIndicator, 0, 11280},
                        {kGroupIndicator, ODS_SELECTED, 11281}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", bitmap " << c.bitmap);
    // The kind is fixed when the control is made, so each case needs a page of its own.
    Open(c.kind);
    ASSERT_TRUE(UiPaintItem(Indicator(), c.state, nullptr));
    WinDibImage painted;
    ASSERT_TRUE(UiGetWindowPixels(Indicator(), &painted));
    EXPECT_EQ(painted.width, 24);
    EXPECT_TRUE(painted.pixels == Expected(Indicator(), c.bitmap).pixels);
    // Open overwrites both pointers, so the old window and page are released here first. Setting
    // them to null keeps the destructor from releasing them again if a later step fails.
    DestroyWindow(window_);
    window_ = nullptr;
    delete page_;
    page_ = nullptr;
  }
}

TEST_F(GConflictIndicatorTest, WithTheFocusADottedFrameIsInverted) {
  Open(kPageIndicator);
  ASSERT_TRUE(UiPaintItem(Indicator(), ODS_FOCUS, nullptr));
  WinDibImage focused;
  ASSERT_TRUE(UiGetWindowPixels(Indicator(), &focused));
  const WinDibImage plain = Expected(Indicator(), 11282);
  ASSERT_EQ(focused.pixels.size(), plain.pixels.size());
  const auto at = [&](const WinDibImage& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y * image.width + x)];
  };
  // The complement is cut to 24 colour bits: a face of 0xC0C0C0 would become 0x3F3F3F. Only every
  // other dot is inverted, so the next pixel has to be unchanged.
  EXPECT_EQ(at(focused, 0, 0), ~at(plain, 0, 0) & 0xFFFFFF) << "the corner dot";
  EXPECT_EQ(at(focused, 1, 0), at(plain, 1, 0)) << "the gap after it";
  EXPECT_EQ(at(focused, 12, 12), at(plain, 12, 12)) << "the inside";
}

}  // namespace
