// Cursors: loaded from a module's cursor resources or the system's, set and
// read back, decided by the page under the pointer (WM_SETCURSOR) or by the
// window's class; and the focus frame and item state of owner-drawn items.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ResourceModules.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinDib.h"
#include "win32/WinResourceFile.h"
#include "winui/WinWindows.h"

namespace {

// Control 31 is owner-drawn (type 0xB), so painting it sends WM_DRAWITEM to the dialog. Cursor 7
// names a bitmap and the hot spot 2, 1; the bytes of that bitmap come from the callback in SetUp,
// not from a file.
constexpr const char* kSource = R"(dialog 300 "Cursors" 0 0 120 80
control 31 "button" 0x5000000B "" 10 10 12 12
control 32 "button" 0x50010000 "Other" 40 10 40 14
cursor 7 "hand.bmp" 2 1
)";

// What the dialog procedure heard, and whether it takes WM_SETCURSOR.
struct Heard {
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Counts WM_SETCURSOR only. WM_DRAWITEM changes nothing but the item state.
  int count = 0;
  UINT itemState = 0;
};
Heard gHeard;
bool gTakeCursor = false;
HCURSOR gPageCursor = nullptr;

// Records what the dialog hears in the globals above. It sets the page's cursor in either case,
// and gTakeCursor decides whether that ends the search or the class cursor may still replace it.
INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    // The structure is read during the message, and only the state is copied out of it.
    gHeard.itemState = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->itemState;
    return TRUE;
  }
  if (message != WM_SETCURSOR) return FALSE;
  gHeard.wParam = wParam;
  gHeard.lParam = lParam;
  ++gHeard.count;
  SetCursor(gPageCursor);
  if (!gTakeCursor) return FALSE;
  // The TRUE a dialog procedure returns says only that it handled the message. The message's own
  // result travels through DWLP_MSGRESULT, so it is stored before returning.
  SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
  return TRUE;
}

class WinCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WinDibImage hand;
    hand.width = 3;
    hand.height = 2;
    // Six pixels for 3 x 2, alternately black and white.
    hand.pixels = {0, 0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF};
    const std::vector<uint8_t> bmp = WinEncodeBmpFile(hand);
    std::string error;
    // The callback ignores the name it is asked for and hands out the same bitmap bytes each time,
    // which is enough for a source with a single cursor.
    ASSERT_TRUE(WriteResourceModule(kSource, directory_.Path() / "cursors.res", &error,
                                    [&](const std::string&, std::vector<uint8_t>* bytes) {
                                      *bytes = bmp;
                                      return true;
                                    }))
        << error;
    // The bare file name matches the resource written just above, in the directory that drivers_
    // has put into ZR_DRIVER_DIR.
    module_ = LoadLibraryW(u"cursors.res");
    ASSERT_NE(module_, nullptr);
    dialog_ = CreateDialogParamW(module_, MAKEINTRESOURCEW(300), nullptr, Procedure, 0);
    ASSERT_NE(dialog_, nullptr);
    // Creating the dialog may already have sent messages to Procedure, so the globals are cleared
    // after it and each test counts from zero.
    gHeard = Heard();
    gTakeCursor = false;
    gPageCursor = nullptr;
    UiResetRecords();
  }
  void TearDown() override {
    // The dialog was made from the module's template, so it goes before the module does.
    DestroyWindow(dialog_);
    FreeLibrary(module_);
    UiResetRecords();
  }

  // Declared before drivers_, whose initializer needs the path. Destruction runs the other way, so
  // the variable is dealt with before the directory.
  ScopedTemporaryDirectory directory_;
  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR", directory_.Path().c_str()};
  HMODULE module_ = nullptr;
  HWND dialog_ = nullptr;
};

TEST_F(WinCursorTest, CursorsComeFromTheModuleOrTheSystemAndAreShared) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  const HCURSOR hand = LoadCursorW(module_, MAKEINTRESOURCEW(7));
  ASSERT_TRUE(arrow != nullptr && wait != nullptr && hand != nullptr);
  EXPECT_NE(arrow, wait);
  // Loading the same resource twice gives the same handle, and nothing here destroys a cursor.
  EXPECT_EQ(LoadCursorW(module_, MAKEINTRESOURCEW(7)), hand) << "shared";
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  UiCursorInfo info;
  ASSERT_TRUE(UiGetCursorInfo(hand, &info));
  // A cursor from a module reports its resource id and a system id of 0; a system cursor reports
  // its system id, 32514 for IDC_WAIT.
  EXPECT_EQ(info.resourceId, 7);
  EXPECT_EQ(info.systemId, 0);
  EXPECT_EQ(info.hotSpot.x, 2);
  EXPECT_EQ(info.hotSpot.y, 1);
  EXPECT_EQ(info.image.width, 3);
  ASSERT_TRUE(UiGetCursorInfo(wait, &info));
  EXPECT_EQ(info.systemId, 32514);

  EXPECT_EQ(LoadCursorW(module_, MAKEINTRESOURCEW(8)), nullptr) << "no such cursor";
  EXPECT_EQ(LoadCursorW(module_, MAKEINTRESOURCEW(300)), nullptr) << "a dialog, not a cursor";
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)), nullptr) << "a system cursor not kept";
  EXPECT_FALSE(UiGetCursorInfo(nullptr, &info));

  EXPECT_EQ(UiCurrentCursor(), arrow) << "at the start";
  // SetCursor answers the cursor it replaces, so the calls chain: arrow, then hand, then none. A
  // null cursor is a valid setting and reads back as null.
  EXPECT_EQ(SetCursor(hand), arrow);
  EXPECT_EQ(SetCursor(nullptr), hand);
  EXPECT_EQ(UiCurrentCursor(), nullptr);
}

TEST_F(WinCursorTest, ThePageDecidesFirstThenTheClassCursor) {
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  HWND indicator = GetDlgItem(dialog_, 31);
  HWND other = GetDlgItem(dialog_, 32);
  // The page uses the wait cursor and the class the arrow, so the current cursor shows which of
  // the two decided.
  gPageCursor = wait;

  // The page sets a cursor but leaves the decision: the class's arrow wins.
  ASSERT_TRUE(UiSetCursorOver(indicator));
  EXPECT_EQ(gHeard.count, 1);
  EXPECT_EQ(gHeard.wParam, reinterpret_cast<WPARAM>(indicator));
  // The low word of lParam is the hit-test code and the high word the mouse message behind it.
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(gHeard.lParam)), HTCLIENT);
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(gHeard.lParam)), WM_MOUSEMOVE);
  EXPECT_EQ(UiCurrentCursor(), arrow);

  // Without a class cursor the page's stays; the class is every button's.
  EXPECT_EQ(GetClassLongPtrW(indicator, GCL_HCURSOR), reinterpret_cast<ULONG_PTR>(arrow));
  // The old value comes back. The cursor is cleared through one button and read as 0 through the
  // other, because it belongs to the class and not to the window.
  EXPECT_EQ(SetClassLongPtrW(indicator, GCL_HCURSOR, 0), reinterpret_cast<ULONG_PTR>(arrow));
  EXPECT_EQ(GetClassLongPtrW(other, GCL_HCURSOR), 0u);
  ASSERT_TRUE(UiSetCursorOver(other));
  EXPECT_EQ(UiCurrentCursor(), wait);

  // A page that answers TRUE ends the search, class cursor or not.
  SetClassLongPtrW(indicator, GCL_HCURSOR, reinterpret_cast<LONG_PTR>(arrow));
  // The class cursor is back in place by now, so only the page's TRUE can keep the wait cursor.
  gTakeCursor = true;
  ASSERT_TRUE(UiSetCursorOver(indicator));
  EXPECT_EQ(UiCurrentCursor(), wait);

  EXPECT_EQ(GetClassLongPtrW(indicator, 0), 0u) << "other indexes";
  EXPECT_FALSE(UiSetCursorOver(nullptr));
}

TEST_F(WinCursorTest, OwnerDrawnItemsHearTheirStateAndTheFocusFrameInverts) {
  HWND indicator = GetDlgItem(dialog_, 31);
  ASSERT_TRUE(UiPaintItem(indicator, ODS_SELECTED | ODS_FOCUS, nullptr));
  EXPECT_EQ(gHeard.itemState, ODS_SELECTED | ODS_FOCUS);
  // A plain paint sends WM_DRAWITEM again with no state, which replaces the flags recorded from
  // UiPaintItem.
  ASSERT_TRUE(UiPaint(indicator, nullptr));
  EXPECT_EQ(gHeard.itemState, 0u);

  // A white 6 x 5 surface: every other edge pixel inverted, twice restored.
  HGDIOBJ bitmap = CreateBitmap(6, 5, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  // The bitmap selected before is kept, so that it can be put back before the DC and the test's
  // bitmap are deleted.
  HGDIOBJ previous = SelectObject(dc, bitmap);
  const RECT all{0, 0, 6, 5};
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  FillRect(dc, &all, white);
  ASSERT_TRUE(DrawFocusRect(dc, &all));
  // The top and bottom rows are inverted at even x and the sides between them at even y. Both
  // right corners follow their row, x = 5, and stay white.
  const char* expected[] = {"x.x.x.", "......", "x....x", "......", "x.x.x."};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(GetPixel(dc, x, y), expected[y][x] == 'x' ? 0u : 0xFFFFFFu) << x << "," << y;
  DrawFocusRect(dc, &all);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(dc, x, y), 0xFFFFFFu);
  EXPECT_FALSE(DrawFocusRect(nullptr, &all));
  // The bitmap is taken out of the DC first, since a bitmap still selected into a DC cannot be
  // deleted.
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(bitmap);
  DeleteObject(white);
}

}  // namespace
