// The printer picture: a drawing of the printer with its installed
// accessories in an owner-drawn button, where the paper and output pages let
// the user pick a paper path by clicking into it.
//
// GPrinterPictureAdapter is the picture's side of the settings: it works out
// which accessories to draw, keeps where the picture sits in its button,
// draws the highlight of the selected value, and keeps the drawing surface
// (a memory device context with its bitmap) that every picture of one sheet
// shares. Its subclasses (GPaperPathPictures.h) add the geometry: where each
// value is highlighted from and which region of the picture selects it.
// GPrinterPictureControl composes the picture from its bitmaps, paints it
// and turns clicks into values through the adapter.
//
// The surface is shared through status settings 0x40000061 to 0x40000068.
// Those hold 16-bit values, so the device context and the bitmaps are stored
// as ids of GLiveObjects, never as addresses; an id that is no longer live
// counts as absent, and the controls then make a new surface. The values are
// written without entering the change log: undoing a user's action must not
// take the pictures' surface away from them.
#pragma once

#include <cstdint>

#include "uiext/framework/GDialogControlBase.h"
#include "uiext/framework/GSettingAdapterBase.h"
#include "win32/WinGdi.h"

class GPrinterPictureAdapter : public GSettingAdapterBase {
 public:
  // Accessory flags: which pictures make up the drawing.
  static constexpr uint32_t kExtraTray = 0x2;       // 320 = 1
  static constexpr uint32_t kInputAccessory = 0x4;  // AX211 under the printer
  static constexpr uint32_t kEightBins = 0x8;       // AX203
  static constexpr uint32_t kAnyAccessory =
      0x100;                                   // AX211 or an output accessory but the bulk module
  static constexpr uint32_t kMailbox = 0x800;  // MBX-12
  static constexpr uint32_t kBulkModule = 0x1000;      // the bulk output module without AX211
  static constexpr uint32_t kBulkModuleTall = 0x2000;  // the bulk output module with AX211
  static constexpr uint32_t kPileMax20 = 0x4000;
  static constexpr uint32_t kPileMax30 = 0x8000;
  static constexpr uint32_t kFinisherAX205 = 0x10000;
  static constexpr uint32_t kFinisherAX206 = 0x20000;
  static constexpr uint32_t kFinisherAX207 = 0x80000;
  static constexpr uint32_t kFinishers = kFinisherAX205 | kFinisherAX206 | kFinisherAX207;
  static constexpr uint32_t kPileMax = kPileMax20 | kPileMax30;
  static constexpr uint32_t kBulkModules = kBulkModule | kBulkModuleTall;
  // With the deep input drawer nothing else is drawn: the flags are exactly one of these.
  static constexpr uint32_t kDeepDrawer = 0x100000;        // with its extra tray (320 != 0)
  static constexpr uint32_t kDeepDrawerNoTray = 0x200000;  // without it
  static constexpr uint32_t kDeepDrawers = kDeepDrawer | kDeepDrawerNoTray;

  // What HitTest answers for a point in no region.
  static constexpr uint16_t kNoHit = 0xFFFF;

  explicit GPrinterPictureAdapter(GSettingsDocument* document);

  // One of the settings the picture shows changed in the current user action.
  virtual int32_t IsChanged() = 0;
  // The flags above, from the input accessory (315), the output accessory
  // (316) and the extra tray (320); model names compare exactly.
  virtual uint32_t GetAccessoryFlags();
  // The output accessory's mode (213), 0 when absent.
  virtual int16_t GetBinMode();
  // Where the highlight of `value` starts, in picture units; (0, 0): none.
  virtual POINT GetHotSpot(int16_t value) = 0;
  // The value the point (in the button's client pixels) selects, or kNoHit.
  virtual uint16_t HitTest(int x, int y) = 0;
  virtual POINT GetOrigin();
  virtual int16_t GetValue() = 0;
  // Highlights the selected value in the item's device context: the area of
  // one colour around its hot spot is flooded with green.
  virtual void Draw(const DRAWITEMSTRUCT& item);
  // Nothing here.
  virtual void ToPictureCoordinates(POINT* point);

  // The shared surface; null when nothing live is stored.
  virtual HGDIOBJ GetSurfaceBitmap();
  virtual HGDIOBJ GetSavedObject();
  virtual HDC GetMemoryContext();
  virtual int16_t GetUseCount();
  // The low 16 bits of the flags of the last composition; -1 before any.
  virtual int16_t GetLastFlags();
  // Each forgets the id stored before and stores one for `object` (0 for null).
  virtual void SetSurfaceBitmap(HGDIOBJ bitmap);
  virtual void SetSavedObject(HGDIOBJ object);
  virtual void SetMemoryContext(HDC context);
  virtual void SetUseCount(int16_t count);
  virtual void SetLastFlags(uint32_t flags);
  virtual void SetOrigin(int x, int y);
  // Stores the value the user picked.
  virtual void SetValue(int16_t value) = 0;

  // The printer features (579) are absent or on: a paper path may be picked.
  bool IsSelectionAllowed();

 protected:
  // The flood fill of the base highlight from the hot spot of `value`.
  void DrawHighlight(HDC dc, int16_t value);

 private:
  int16_t ReadStatus(int32_t id, int16_t missing);
  void WriteStatus(int32_t id, int16_t value);
  void* FindObject(int32_t lowId, int32_t highId, int kind);
  void StoreObject(int32_t lowId, int32_t highId, int kind, void* object);

  int16_t originX_ = 0;
  int16_t originY_ = 0;
};

// Items: 0 the owner-drawn button.
class GPrinterPictureControl : public GDialogControlBase {
 public:
  // Bitmaps of the resource module: the printer alone, on the deep input
  // drawer with and without its extra tray.
  static constexpr uint16_t kPrinterBitmap = 2100;
  static constexpr uint16_t kDeepDrawerBitmap = 2122;
  static constexpr uint16_t kDeepDrawerNoTrayBitmap = 2123;
  static constexpr uint16_t kHandCursor = 11270;
  // No highlight is drawn for this value.
  static constexpr int16_t kUnmarkedValue = 19;

  // Owns `adapter`; `interactive` 0 shows the picture without taking clicks.
  GPrinterPictureControl(GPrinterPictureAdapter* adapter, const GItemHelp* items,
                         int32_t interactive);
  ~GPrinterPictureControl() override;

  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnAttach() override;
  // Reads the value and the accessories again and repaints, when forced or
  // when a setting the picture shows changed.
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;

  int16_t GetSelectedValue() const { return selected_; }
  uint32_t GetFlags() const { return flags_; }
  GPrinterPictureAdapter* GetAdapter() const { return adapter_; }

  // The overlays drawn over the base picture for `flags`, in drawing order;
  // the count.
  static int OverlaysFor(uint32_t flags, uint16_t* ids, int capacity);
  static uint16_t BaseBitmapFor(uint32_t flags);

 private:
  HWND Button();
  // Makes the shared surface when no live one is stored.
  void CreateSurface();
  // Frees what is live of the shared surface and forgets it.
  void ReleaseSurface();
  // Draws base picture and overlays into the surface; false without one.
  bool Compose();
  void DrawOverlay(HDC surface, uint16_t bitmapId);
  int32_t Click();
  uint16_t HitTestAtCursor();
  void UpdateCursor();

  GPrinterPictureAdapter* adapter_;
  int32_t interactive_;
  HCURSOR hand_ = nullptr;
  int32_t handShown_ = 0;
  int16_t selected_ = 0;
  uint32_t flags_ = 0;
  int16_t width_ = 0;
  int16_t height_ = 0;
};
