// GPagePreviewControl: the owner-drawn picture of the printed sheet. It
// draws the sheet at the paper's proportions with the pages laid out on it
// (pages per sheet and their order, borders, booklet, scaling and fitting
// onto another paper, envelopes), sketched text, a picture mark and a bar
// chart, the watermark, binding marks and icons, staples, and a box with
// the paper size under it; mirror, negative and toner-saving printing
// change its look. Every value comes from its GPagePreviewAdapter.
//
// A click on the sheet turns the orientation; a click on the paper-size box
// switches its unit. Items: 0 the owner-drawn static control. An item whose
// smaller side is 15 pixels or less draws nothing, and without a medium for
// the paper only the background is drawn.
//
// The finishing preview derives from this control: it overrides Show and
// the two staple marks, and reads the protected fields below.
#pragma once

#include <cstdint>
#include <string>

#include "uiext/controls/GPagePreviewAdapter.h"
#include "uiext/framework/GDialogControlBase.h"
#include "winui/WinWindows.h"

class GPagePreviewControl : public GDialogControlBase {
 public:
  // Owns `adapter`; loads the hand cursor 11270.
  GPagePreviewControl(GPagePreviewAdapter* adapter, const GItemHelp* items);
  ~GPagePreviewControl() override;

  // When forced, when the adapter reports a change or when the selected
  // watermark looks otherwise than when it was read last (a Cancel in the
  // watermark details puts values back without a change to report): Show,
  // then item 0 is invalidated without erasing.
  void Update(int32_t force) override;
  int32_t OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Lets the adapter attach, clears both hit regions and takes the largest
  // paper size.
  void OnAttach() override;
  // Reads every value the picture shows from the adapter.
  void Show(int32_t force) override;
  void Store() override;
  void RefreshState() override;
  // The staple marks, drawn in the sheet's logical units on `dc`.
  virtual void DrawStapleA(HDC dc);
  virtual void DrawStapleB(HDC dc);

  // The colour transform of negative (each channel 255 - c) and toner-saving
  // printing ((c - 255) / 2 - 1 modulo 256) for the flags read last.
  COLORREF Transform(BYTE red, BYTE green, BYTE blue) const;
  static COLORREF TransformColour(BYTE red, BYTE green, BYTE blue, bool negative, bool tonerSaving);

  // Hit regions in the item's pixels (empty before the first paint).
  const RECT& GetPageHitRegion() const { return pageHit_; }
  const RECT& GetInfoHitRegion() const { return infoHit_; }

  static constexpr uint16_t kHandCursorId = 11270;
  static constexpr uint16_t kBindingLeftId = 11260;
  static constexpr uint16_t kBindingTopId = 11261;
  static constexpr uint16_t kBindingRightId = 11262;
  static constexpr uint16_t kBindingTopRightToLeftId = 11263;
  static constexpr uint16_t kBindingMaskId = 11264;

 protected:
  // What Show reads.
  struct Values {
    int16_t pagesPerSheet = 1;
    bool grey = false;
    bool tonerSaving = false;
    bool negative = false;
    bool mirror = false;
    bool stapleA = false;
    bool stapleB = false;
    bool envelope = false;
    int16_t orientation = 0;
    int16_t scale = 100;
    bool borders = false;
    int16_t bindingEdge = 0;
    bool firstPageOnly = false;
    int16_t dotsPerInch = 0;
    bool targetPaper = false;
    int16_t bookletPaper = 0;
    bool fit = false;
    GPaperDots paper;
  };

  // Logical lengths of device pixels at the current mapping.
  int Pixels(HDC dc, int count) const;

  GPagePreviewAdapter* adapter_;
  HCURSOR handCursor_ = nullptr;
  RECT pageHit_{};
  RECT infoHit_{};
  RECT pageRect_{};
  RECT sheetRect_{};
  RECT cellRect_{};
  int16_t margin_ = 0;
  int16_t innerMargin_ = 0;
  int16_t linePitch_ = 0;
  Values values_;
  // What the watermark drawn looks like: the selected entry's text, face and
  // drawing values, as the picture reads them.
  struct WatermarkLook {
    bool empty = true;
    std::u16string text;
    std::u16string face;
    int16_t charset = 0, size = 0, style = 0, shade = 0, angle = 0;
    COLORREF colour = 0;
    bool operator==(const WatermarkLook&) const = default;
  };
  // Reads the look, the selected entry loaded again unless an edit is in
  // progress (GetWatermarkState).
  WatermarkLook ReadWatermarkLook();
  WatermarkLook watermarkShown_;
  int32_t largestSize_ = 0;
  bool sameSize_ = false;
  int16_t scale_ = 100;

 private:
  struct Grid;
  void Paint(const DRAWITEMSTRUCT& item);
  void DrawSheet(HDC dc);
  void DrawTextPage(HDC dc, int number);
  void DrawEnvelope(HDC dc, int number);
  void DrawTargetOutline(HDC dc);
  void DrawSketch(HDC dc, int number);
  void DrawPictureMark(HDC dc);
  void DrawBarChart(HDC dc);
  void DrawWatermark(HDC dc);
  // The watermark's character height in logical units for `points` on the
  // cell drawn now: its size on the document's page, scaled as the page is
  // into the cell.
  int WatermarkHeight(int points);
  void DrawPageNumber(HDC dc, int number);
  void DrawBinding(HDC dc, HWND item);
  void DrawBindingMarks(HDC dc);
  void DrawInfoBox(HDC dc, const RECT& client);
  void DrawStaple(HDC dc, int length);
  void MirrorSheet(HDC dc);
  // Clips to `rect` shrunk by the given device pixels on each side.
  void ClipTo(HDC dc, const RECT& rect, int topLeft, int bottomRight);
  bool IsBooklet() const { return values_.bookletPaper != 0; }
  bool IsHalfSheetBooklet() const {
    return values_.bookletPaper == 21 || values_.bookletPaper == 22;
  }
  bool IsLandscape() const { return values_.orientation == 90 || values_.orientation == 270; }
  bool PagesRightToLeft();
  int ShiftBelowFullScale() const;
};
