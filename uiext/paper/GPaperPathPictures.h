// The two clickable printer pictures: GPaperSourcePicture picks the paper
// source (258, and 263 for the other pages) on the paper page and shows it
// on the device page; GOutputBinPicture picks the output bin (248) on the
// output page. Each knows, for the accessories installed, the hot spot where
// a value's highlight starts and the regions a click selects a value with,
// in the picture's own pixels from its top-left corner. The pictures of the
// resource module are drawn so that every hot spot lies in an area of one
// colour that its region covers.
#pragma once

#include <cstdint>

#include "uiext/controls/GPrinterPicture.h"

class GOutputBinPicture : public GPrinterPictureAdapter {
 public:
  // The mode of the eight-bin accessory whose bins are separate mailboxes.
  static constexpr int16_t kMailboxMode = 2;

  using GPrinterPictureAdapter::GPrinterPictureAdapter;

  int32_t IsChanged() override;
  POINT GetHotSpot(int16_t value) override;
  uint16_t HitTest(int x, int y) override;
  int16_t GetValue() override;
  // A mailbox bin (above 6) outside the mailbox mode becomes bin 4 and is
  // stored so; bin 4 with the eight-bin accessory is marked by a bracket
  // beside its bins, everything else by the base's highlight.
  void Draw(const DRAWITEMSTRUCT& item) override;
  void SetValue(int16_t value) override;

 private:
  void DrawBracket(HDC dc);
};

class GPaperSourcePicture : public GPrinterPictureAdapter {
 public:
  using GPrinterPictureAdapter::GPrinterPictureAdapter;

  int32_t IsChanged() override;
  POINT GetHotSpot(int16_t value) override;
  uint16_t HitTest(int x, int y) override;
  // 258, or 263 while the other pages are edited.
  int16_t GetValue() override;
  // Subtracts the origin.
  void ToPictureCoordinates(POINT* point) override;
  // The first page's source also becomes the other pages' unless they have
  // one of their own (264).
  void SetValue(int16_t value) override;

 private:
  bool EditsOtherPages();
};
