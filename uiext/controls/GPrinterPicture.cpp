/*
 * Draws the printer with its installed accessories on an owner-drawn button and, when interactive,
 * turns a click on the picture into a setting value. The adapter translates accessory settings
 * into flags; Show keeps these and the selection and invalidates the button. A paint request then
 * composes a base bitmap and its overlays in a memory context, copies the result to the button and
 * floods the selected spot with the highlight. Controls on one document can share that surface:
 * its handles are kept as registered ids in the status settings, with a use count deciding who
 * frees it. OnAttach must run before painting, since it fixes the picture's size and origin.
 */
#include "uiext/controls/GPrinterPicture.h"

#include <iterator>

#include "device/GAttributeIds.h"
#include "device/GValueAttribute.h"
#include "uiext/framework/GLiveObjects.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

// Setting texts that GetAccessoryFlags compares as a whole, so a different spelling in the setting
// means the accessory is not drawn.
constexpr const char* kDeepInputDrawer = "Deep Input Drawer";
constexpr const char* kInputAccessoryModel = "AX211";
constexpr const char* kBulkOutputModule = "BULK OUTPUT MODULE";

// The output accessories drawn over the printer, and the flags each sets.
struct GOutputModelFlags {
  const char* model;
  uint32_t flags;
};
constexpr GOutputModelFlags kOutputModels[] = {
    {"AX205", GPrinterPictureAdapter::kFinisherAX205 | GPrinterPictureAdapter::kAnyAccessory},
    {"AX206", GPrinterPictureAdapter::kFinisherAX206 | GPrinterPictureAdapter::kAnyAccessory},
    {"AX207", GPrinterPictureAdapter::kFinisherAX207 | GPrinterPictureAdapter::kAnyAccessory},
    {"AX203", GPrinterPictureAdapter::kEightBins | GPrinterPictureAdapter::kAnyAccessory},
    {"MBX-12", GPrinterPictureAdapter::kMailbox | GPrinterPictureAdapter::kAnyAccessory},
    {"PILEMAX 20", GPrinterPictureAdapter::kPileMax20 | GPrinterPictureAdapter::kAnyAccessory},
    {"PILEMAX 30", GPrinterPictureAdapter::kPileMax30 | GPrinterPictureAdapter::kAnyAccessory},
};

// The overlays in drawing order with the flags that call for each.
struct GOverlay {
  uint32_t flags;
  uint16_t bitmapId;
};
// Later entries are painted over earlier ones, so the order decides what stays visible where
// overlays overlap. An entry applies when it shares at least one bit with the flags, which lets a
// combined mask serve several accessories with one bitmap.
constexpr GOverlay kOverlays[] = {
    {GPrinterPictureAdapter::kAnyAccessory, 2109},
    {GPrinterPictureAdapter::kExtraTray, 2108},
    {GPrinterPictureAdapter::kInputAccessory, 2103},
    {GPrinterPictureAdapter::kEightBins, 2104},
    {GPrinterPictureAdapter::kFinishers, 2119},
    {GPrinterPictureAdapter::kMailbox, 2113},
    {GPrinterPictureAdapter::kBulkModule, 2114},
    {GPrinterPictureAdapter::kBulkModuleTall, 2115},
    {GPrinterPictureAdapter::kPileMax20, 2116},
    {GPrinterPictureAdapter::kPileMax30, 2117},
};

// An overlay's background is flooded with this colour so that a copy to a
// one-bit mask turns it white and everything drawn black; the pictures never
// use it.
constexpr COLORREF kMaskKey = RGB(128, 128, 0);
// The highlight, matched against the palette on a palette device.
constexpr COLORREF kHighlight = PALETTERGB(0, 255, 0);

GLiveObjects::Kind KindOf(int kind) { return static_cast<GLiveObjects::Kind>(kind); }

// The size of a bitmap of the resource module; false when it is missing.
bool BitmapSize(uint16_t id, int16_t* width, int16_t* height) {
  // The bitmap is loaded just to be measured and is deleted again before returning. On failure the
  // outputs stay untouched, so the caller has to supply its own fallback.
  HGDIOBJ bitmap = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(id));
  if (bitmap == nullptr) return false;
  BITMAP info{};
  const bool known = GetObjectW(bitmap, sizeof info, &info) == static_cast<int>(sizeof info);
  DeleteObject(bitmap);
  if (!known) return false;
  *width = static_cast<int16_t>(info.bmWidth);
  *height = static_cast<int16_t>(info.bmHeight);
  return true;
}

// Floods the area of one colour around (x, y) with a solid brush of `colour`.
void FloodArea(HDC dc, int x, int y, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ previous = SelectObject(dc, brush);
  // The colour found at the start point defines the area: filling spreads through connected pixels
  // of exactly that colour. Places of the same colour that are cut off by a drawn outline keep it.
  ExtFloodFill(dc, x, y, GetPixel(dc, x, y), FLOODFILLSURFACE);
  // The brush has to leave the context before it is deleted, as GDI does not delete an object that
  // is still selected.
  SelectObject(dc, previous);
  DeleteObject(brush);
}

}  // namespace

// --- GPrinterPictureAdapter -------------------------------------------------

GPrinterPictureAdapter::GPrinterPictureAdapter(GSettingsDocument* document)
    : GSettingAdapterBase(document) {}

uint32_t GPrinterPictureAdapter::GetAccessoryFlags() {
  const GSettingsAccess settings = document_->GetSettings();
  const RWCString input = ReadSettingText(settings, AttributeId::kInputAccessory);
  const RWCString output = ReadSettingText(settings, AttributeId::kOutputAccessory);
  const int extraTray = ReadSettingValue(settings, AttributeId::kInputDrawerOption);
  // A deep drawer has its own base picture, so its flag is returned alone and the output accessory
  // is not looked at. BaseBitmapFor relies on this, because it compares the flags for equality.
  if (input == RWCString(kDeepInputDrawer)) return extraTray != 0 ? kDeepDrawer : kDeepDrawerNoTray;
  const bool inputAccessory = input == RWCString(kInputAccessoryModel);
  uint32_t flags = 0;
  if (extraTray == 1) flags |= kExtraTray;
  if (inputAccessory) flags |= kInputAccessory | kAnyAccessory;
  // The bulk module has a second picture for use together with the input accessory. With AX211 and
  // BULK OUTPUT MODULE set, the result is kInputAccessory, kAnyAccessory and kBulkModuleTall;
  // without AX211 it is kBulkModule, plus kExtraTray if the drawer option is 1.
  if (output == RWCString(kBulkOutputModule))
    flags |= inputAccessory ? kBulkModuleTall : kBulkModule;
  for (const GOutputModelFlags& model : kOutputModels)
    if (output == RWCString(model.model)) flags |= model.flags;
  return flags;
}

int16_t GPrinterPictureAdapter::GetBinMode() {
  return static_cast<int16_t>(
      ReadSettingValue(document_->GetSettings(), AttributeId::kOutputAccessoryMode));
}

POINT GPrinterPictureAdapter::GetOrigin() { return POINT{originX_, originY_}; }

void GPrinterPictureAdapter::Draw(const DRAWITEMSTRUCT& item) {
  DrawHighlight(item.hDC, GetValue());
}

void GPrinterPictureAdapter::DrawHighlight(HDC dc, int16_t value) {
  const POINT spot = GetHotSpot(value);
  // A hot spot of (0, 0) means that the value has no place in the picture, and nothing is
  // highlighted.
  if (spot.x == 0 && spot.y == 0) return;
  // Hot spots are relative to the picture, while `dc` is the button's. With an origin of (20, 10),
  // a spot at (35, 50) is flooded from (55, 60).
  FloodArea(dc, originX_ + spot.x, originY_ + spot.y, kHighlight);
}

void GPrinterPictureAdapter::ToPictureCoordinates(POINT* /*point*/) {}

HGDIOBJ GPrinterPictureAdapter::GetSurfaceBitmap() {
  return static_cast<HGDIOBJ>(FindObject(UiStateId::kPictureBitmapLow,
                                         UiStateId::kPictureBitmapHigh,
                                         static_cast<int>(GLiveObjects::Kind::kSurfaceBitmap)));
}

HGDIOBJ GPrinterPictureAdapter::GetSavedObject() {
  return static_cast<HGDIOBJ>(FindObject(UiStateId::kPictureSavedObjectLow,
                                         UiStateId::kPictureSavedObjectHigh,
                                         static_cast<int>(GLiveObjects::Kind::kSurfaceOldObject)));
}

HDC GPrinterPictureAdapter::GetMemoryContext() {
  return static_cast<HDC>(FindObject(UiStateId::kPictureMemoryContextLow,
                                     UiStateId::kPictureMemoryContextHigh,
                                     static_cast<int>(GLiveObjects::Kind::kSurfaceContext)));
}

int16_t GPrinterPictureAdapter::GetUseCount() { return ReadStatus(UiStateId::kPictureUseCount, 0); }

// A value of -1 tells that no composition has been recorded yet; reading it also stores that -1.
int16_t GPrinterPictureAdapter::GetLastFlags() {
  return ReadStatus(UiStateId::kPictureLastFlags, -1);
}

void GPrinterPictureAdapter::SetSurfaceBitmap(HGDIOBJ bitmap) {
  StoreObject(UiStateId::kPictureBitmapLow, UiStateId::kPictureBitmapHigh,
              static_cast<int>(GLiveObjects::Kind::kSurfaceBitmap), bitmap);
}

void GPrinterPictureAdapter::SetSavedObject(HGDIOBJ object) {
  StoreObject(UiStateId::kPictureSavedObjectLow, UiStateId::kPictureSavedObjectHigh,
              static_cast<int>(GLiveObjects::Kind::kSurfaceOldObject), object);
}

void GPrinterPictureAdapter::SetMemoryContext(HDC context) {
  StoreObject(UiStateId::kPictureMemoryContextLow, UiStateId::kPictureMemoryContextHigh,
              static_cast<int>(GLiveObjects::Kind::kSurfaceContext), context);
}

void GPrinterPictureAdapter::SetUseCount(int16_t count) {
  WriteStatus(UiStateId::kPictureUseCount, count);
}

void GPrinterPictureAdapter::SetLastFlags(uint32_t flags) {
  // The status value holds 16 bits, so higher flag bits are dropped: 0x12345 would be kept as
  // 0x2345.
  WriteStatus(UiStateId::kPictureLastFlags, static_cast<int16_t>(flags & 0xFFFF));
}

void GPrinterPictureAdapter::SetOrigin(int x, int y) {
  originX_ = static_cast<int16_t>(x);
  originY_ = static_cast<int16_t>(y);
}

// Without a job header setting the selection is free; where the setting exists, it must be 1.
bool GPrinterPictureAdapter::IsSelectionAllowed() {
  const GSettingsAccess settings = document_->GetSettings();
  return settings.Exists(AttributeId::kJobHeader) == 0 ||
         ReadSettingValue(settings, AttributeId::kJobHeader) == 1;
}

int16_t GPrinterPictureAdapter::ReadStatus(int32_t id, int16_t missing) {
  GSettingsAccess status = document_->GetStatusSettings();
  // Reading a value that does not exist creates it with the default, so later reads and
  // WriteStatus find it in place.
  if (status.Exists(id) == 0) status.AddValue(missing, id);
  return static_cast<int16_t>(ReadSettingValue(status, id));
}

void GPrinterPictureAdapter::WriteStatus(int32_t id, int16_t value) {
  GSettingsAccess status = document_->GetStatusSettings();
  // Replacing needs an existing entry, so the first write adds one instead.
  if (status.Exists(id) == 0) {
    status.AddValue(value, id);
    return;
  }
  status.ReplaceById(id, GValueAttribute(value, id));
}

void* GPrinterPictureAdapter::FindObject(int32_t lowId, int32_t highId, int kind) {
  // The id is split over two signed 16-bit settings. The casts to uint16_t bring back the original
  // bits before joining: a low word of 0xF234 is stored as -3532 and becomes 0xF234 again, without
  // sign extension spilling into the high word.
  const uint32_t id = GLiveObjects::Join(static_cast<uint16_t>(ReadStatus(highId, 0)),
                                         static_cast<uint16_t>(ReadStatus(lowId, 0)));
  return GLiveObjects::Find(KindOf(kind), id);
}

void GPrinterPictureAdapter::StoreObject(int32_t lowId, int32_t highId, int kind, void* object) {
  const uint32_t old = GLiveObjects::Join(static_cast<uint16_t>(ReadStatus(highId, 0)),
                                          static_cast<uint16_t>(ReadStatus(lowId, 0)));
  // Only an id this value really held for that kind is given up; a stale
  // or foreign one names nothing of ours.
  if (GLiveObjects::Find(KindOf(kind), old) != nullptr) GLiveObjects::Unregister(old);
  // Registration yields a new id, so both halves must be written; a mix of an old and a new half
  // would name a different object.
  const uint32_t id = GLiveObjects::Register(KindOf(kind), object);
  WriteStatus(lowId, static_cast<int16_t>(GLiveObjects::LowWord(id)));
  WriteStatus(highId, static_cast<int16_t>(GLiveObjects::HighWord(id)));
}

// --- GPrinterPictureControl -------------------------------------------------

GPrinterPictureControl::GPrinterPictureControl(GPrinterPictureAdapter* adapter,
                                               const GItemHelp* items, int32_t interactive)
    : GDialogControlBase(adapter, items), adapter_(adapter), interactive_(interactive) {
  // The count lives in the document's status settings and so covers other controls on the same
  // document. The first one starts without a memory context, whatever the settings still hold,
  // which makes Compose build a new surface if OnAttach has not.
  const int16_t count = static_cast<int16_t>(adapter_->GetUseCount() + 1);
  adapter_->SetUseCount(count);
  if (count == 1) adapter_->SetMemoryContext(nullptr);
}

GPrinterPictureControl::~GPrinterPictureControl() {
  const int16_t count = static_cast<int16_t>(adapter_->GetUseCount() - 1);
  adapter_->SetUseCount(count);
  // Only the last user frees the surface, since the others still paint from it. The adapter is
  // deleted afterwards because ReleaseSurface reads the handles through it.
  if (count <= 0) ReleaseSurface();
  delete adapter_;
}

HWND GPrinterPictureControl::Button() { return GetDlgItem(dialog_, GetItemId(0)); }

uint16_t GPrinterPictureControl::BaseBitmapFor(uint32_t flags) {
  // Equality rather than a bit test: a deep drawer's flag is never combined with others by
  // GetAccessoryFlags.
  if (flags == GPrinterPictureAdapter::kDeepDrawer) return kDeepDrawerBitmap;
  if (flags == GPrinterPictureAdapter::kDeepDrawerNoTray) return kDeepDrawerNoTrayBitmap;
  return kPrinterBitmap;
}

int GPrinterPictureControl::OverlaysFor(uint32_t flags, uint16_t* ids, int capacity) {
  int count = 0;
  // Matches beyond `capacity` are dropped, so the returned count never exceeds the array.
  for (const GOverlay& overlay : kOverlays)
    if ((flags & overlay.flags) != 0 && count < capacity) ids[count++] = overlay.bitmapId;
  return count;
}

void GPrinterPictureControl::OnAttach() {
  hand_ = LoadCursorW(GetResourceModule(), MAKEINTRESOURCEW(kHandCursor));
  // Without a class cursor the button keeps the one the control sets.
  SetClassLongPtrW(Button(), GCL_HCURSOR, 0);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  handShown_ = 0;
  Show(1);
  // The plain printer's size is used for all copying, including overlays and the deep drawer
  // pictures. If it cannot be read, the zero size keeps CreateSurface from making anything.
  if (!BitmapSize(kPrinterBitmap, &width_, &height_)) width_ = height_ = 0;
  RECT client{};
  GetClientRect(Button(), &client);
  // Centres the picture in the button: a client width of 200 and a picture width of 160 give x =
  // 20. A picture larger than the button gets a negative origin and is cut on both sides.
  adapter_->SetOrigin((client.right - client.left - width_) / 2,
                      (client.bottom - client.top - height_) / 2);
  // Another control on the document may already have made the surface; creating a second one here
  // would overwrite its handles.
  if (adapter_->GetMemoryContext() != nullptr || adapter_->GetSurfaceBitmap() != nullptr ||
      adapter_->GetSavedObject() != nullptr)
    return;
  CreateSurface();
}

void GPrinterPictureControl::CreateSurface() {
  if (width_ <= 0 || height_ <= 0) return;
  // The bitmap must be made from the screen's context. A new memory context holds a monochrome
  // bitmap of one pixel, and a bitmap compatible with that would have no colours.
  HDC screen = GetDC(dialog_);
  HDC memory = CreateCompatibleDC(screen);
  // A bitmap as deep as the screen's: the first composition replaces it.
  HGDIOBJ bitmap = CreateCompatibleBitmap(screen, width_, height_);
  ReleaseDC(dialog_, screen);
  // If one of the two could not be made, the other is freed and nothing is stored, so Compose
  // still finds no surface and returns false.
  if (memory == nullptr || bitmap == nullptr) {
    if (memory != nullptr) DeleteDC(memory);
    if (bitmap != nullptr) DeleteObject(bitmap);
    return;
  }
  adapter_->SetMemoryContext(memory);
  adapter_->SetSurfaceBitmap(bitmap);
  // SelectObject returns the context's original bitmap. It is kept because it must go back in
  // before the drawn bitmap can be deleted.
  adapter_->SetSavedObject(SelectObject(memory, bitmap));
  adapter_->SetLastFlags(0);
}

void GPrinterPictureControl::ReleaseSurface() {
  // All three handles are fetched first, as the setters below give up the ids by which they are
  // found.
  HDC memory = adapter_->GetMemoryContext();
  HGDIOBJ saved = adapter_->GetSavedObject();
  HGDIOBJ bitmap = adapter_->GetSurfaceBitmap();
  if (memory != nullptr) {
    // Putting the original bitmap back releases ours, which can then be deleted; the context goes
    // before the bitmap.
    if (saved != nullptr) SelectObject(memory, saved);
    DeleteDC(memory);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  adapter_->SetMemoryContext(nullptr);
  adapter_->SetSavedObject(nullptr);
  adapter_->SetSurfaceBitmap(nullptr);
}

bool GPrinterPictureControl::Compose() {
  HDC memory = adapter_->GetMemoryContext();
  HGDIOBJ saved = adapter_->GetSavedObject();
  if (memory == nullptr || saved == nullptr) {
    // What was stored is gone (or was never made): start over.
    ReleaseSurface();
    CreateSurface();
    memory = adapter_->GetMemoryContext();
    saved = adapter_->GetSavedObject();
    if (memory == nullptr || saved == nullptr) return false;
  }
  // The new base is loaded before the old surface is touched, so a failed load leaves the previous
  // picture and its handles intact. A new copy is needed for each composition because the overlays
  // are drawn straight onto it.
  HGDIOBJ base = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(BaseBitmapFor(flags_)));
  if (base == nullptr) return false;
  // Selecting the saved object hands back the bitmap of the last composition, which is now free to
  // be deleted. Selecting the new base then returns the saved object once more, and it is stored
  // again.
  DeleteObject(SelectObject(memory, saved));
  adapter_->SetSurfaceBitmap(base);
  adapter_->SetSavedObject(SelectObject(memory, base));

  // The base picture's background, reached from its top left corner, takes the dialog's face
  // colour so that it blends with its surroundings. This comes before the overlays, which might
  // otherwise cover the corner or divide the background.
  FloodArea(memory, 0, 0, GetSysColor(COLOR_BTNFACE));
  // As long as the overlay table, so OverlaysFor has room for all entries.
  uint16_t overlays[sizeof kOverlays / sizeof kOverlays[0]];
  const int count = OverlaysFor(flags_, overlays, static_cast<int>(std::size(overlays)));
  for (int i = 0; i < count; ++i) DrawOverlay(memory, overlays[i]);
  adapter_->SetLastFlags(flags_);
  return true;
}

void GPrinterPictureControl::DrawOverlay(HDC surface, uint16_t bitmapId) {
  // The bitmap is loaded twice: one copy keeps its colours for drawing, the other has its
  // background flooded and serves to make the mask.
  HGDIOBJ picture = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(bitmapId));
  HGDIOBJ keyed = LoadBitmapW(GetResourceModule(), MAKEINTRESOURCEW(bitmapId));
  HGDIOBJ mask = CreateBitmap(width_, height_, 1, 1, nullptr);
  HDC pictureContext = CreateCompatibleDC(surface);
  HDC keyedContext = CreateCompatibleDC(surface);
  HDC maskContext = CreateCompatibleDC(surface);
  // If any object is missing, this overlay is left out, Compose goes on with the next, and
  // whatever was created is still freed below.
  if (picture != nullptr && keyed != nullptr && mask != nullptr && pictureContext != nullptr &&
      keyedContext != nullptr && maskContext != nullptr) {
    HGDIOBJ oldPicture = SelectObject(pictureContext, picture);
    HGDIOBJ oldKeyed = SelectObject(keyedContext, keyed);
    HGDIOBJ oldMask = SelectObject(maskContext, mask);
    // The mask: white where the overlay's background is, black elsewhere.
    FloodArea(keyedContext, 0, 0, kMaskKey);
    // When a colour bitmap is copied to a one-bit one, pixels equal to the source's background
    // colour become white and the rest black.
    SetBkColor(keyedContext, kMaskKey);
    BitBlt(maskContext, 0, 0, width_, height_, keyedContext, 0, 0, SRCCOPY);
    // surface ^ overlay, kept only where the mask is black, ^ overlay: the
    // overlay where it draws, the surface where its background was.
    const COLORREF text = SetTextColor(surface, RGB(0, 0, 0));
    // Copying the one-bit mask to a colour surface paints its black pixels in the text colour and
    // its white ones in the background colour. Pure black and white are needed for the AND to
    // clear or keep all bits.
    const COLORREF background = SetBkColor(surface, RGB(255, 255, 255));
    // Take a surface channel of 0xC0 and an overlay channel of 0x30: the first XOR gives 0xF0.
    // Under white the AND keeps 0xF0 and the last XOR restores 0xC0, the surface; under black it
    // leaves 0, and the XOR gives 0x30, the overlay.
    BitBlt(surface, 0, 0, width_, height_, pictureContext, 0, 0, SRCINVERT);
    BitBlt(surface, 0, 0, width_, height_, maskContext, 0, 0, SRCAND);
    BitBlt(surface, 0, 0, width_, height_, pictureContext, 0, 0, SRCINVERT);
    SetTextColor(surface, text);
    SetBkColor(surface, background);
    // The bitmaps are taken out of their contexts so that the deletions below succeed.
    SelectObject(pictureContext, oldPicture);
    SelectObject(keyedContext, oldKeyed);
    SelectObject(maskContext, oldMask);
  }
  for (HDC context : {pictureContext, keyedContext, maskContext})
    if (context != nullptr) DeleteDC(context);
  for (HGDIOBJ object : {picture, keyed, mask})
    if (object != nullptr) DeleteObject(object);
}

void GPrinterPictureControl::Show(int32_t force) {
  // Without force, the settings are read again only after the adapter reports a change.
  if (force == 0 && adapter_->IsChanged() == 0) return;
  selected_ = adapter_->GetValue();
  flags_ = adapter_->GetAccessoryFlags();
  // Before the control is attached there is no button to repaint. No erasing is asked for, as the
  // picture is copied over the old one.
  if (dialog_ != nullptr) InvalidateRect(Button(), nullptr, FALSE);
}

void GPrinterPictureControl::Store() { adapter_->SetValue(selected_); }

void GPrinterPictureControl::RefreshState() { ApplyLockState(adapter_->GetLockState()); }

int32_t GPrinterPictureControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Requests for a mere focus or selection change are ignored, because the picture does not
      // show these states.
      if (item == nullptr || item->CtlID != GetItemId(0) || item->itemAction != ODA_DRAWENTIRE)
        return 0;
      if (!Compose()) return 0;
      const POINT origin = adapter_->GetOrigin();
      BitBlt(item->hDC, origin.x, origin.y, width_, height_, adapter_->GetMemoryContext(), 0, 0,
             SRCCOPY);
      // The highlight goes on the button after the copy: the flood needs the picture's pixels to
      // find its limits, and the shared surface stays free of one control's selection.
      if (interactive_ != 0 && selected_ != kUnmarkedValue) adapter_->Draw(*item);
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != GetItemId(0) || HIWORD(wParam) != BN_CLICKED) return 0;
      return Click();
    case WM_LBUTTONUP:
      // A click at a point of the page reaches the control owning that point
      // as the page's own mouse message.
      return Click();
    case WM_SETCURSOR:
      if (interactive_ != 0 && adapter_->IsSelectionAllowed()) UpdateCursor();
      return 0;
    default:
      return 0;
  }
}

int32_t GPrinterPictureControl::Click() {
  if (interactive_ == 0 || !adapter_->IsSelectionAllowed()) return 0;
  int32_t changed = 0;
  // A read-only setting keeps its value, but the cursor is still brought up to date below.
  if ((adapter_->IsReadOnly() & 1) == 0) {
    const uint16_t hit = HitTestAtCursor();
    if (hit != GPrinterPictureAdapter::kNoHit) {
      selected_ = static_cast<int16_t>(hit);
      Store();
      InvalidateRect(Button(), nullptr, FALSE);
      // Reported for a hit even if that value was selected already.
      changed = 1;
    }
  }
  UpdateCursor();
  return changed;
}

uint16_t GPrinterPictureControl::HitTestAtCursor() {
  // The position is taken from the system rather than from the message, because WM_COMMAND carries
  // none; clicks and cursor updates thus share one test.
  POINT cursor{};
  if (!GetCursorPos(&cursor) || !ScreenToClient(Button(), &cursor))
    return GPrinterPictureAdapter::kNoHit;
  return adapter_->HitTest(cursor.x, cursor.y);
}

void GPrinterPictureControl::UpdateCursor() {
  const uint16_t hit = HitTestAtCursor();
  // `handShown_` remembers which cursor was set last, so SetCursor is called just when the pointer
  // enters or leaves a hit area. Read-only blocks the change to the hand but not the way back to
  // the arrow.
  if (handShown_ != 0 && hit == GPrinterPictureAdapter::kNoHit) {
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    handShown_ = 0;
  } else if (handShown_ == 0 && hit != GPrinterPictureAdapter::kNoHit &&
             (adapter_->IsReadOnly() & 1) == 0) {
    SetCursor(hand_);
    handShown_ = 1;
  }
}
