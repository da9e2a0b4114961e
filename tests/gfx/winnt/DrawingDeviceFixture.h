// What the drawing tests of the printer device share: a device inside a page
// (so that drawing calls pass the call-order check) that keeps every command
// it submits instead of playing it, engine paths built from points in pixels,
// and the brush hook through which the engine asks the device to realize a
// brush.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiClip.h"
#include "ddi/DdiHost.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiPrinter.h"
#include "ddi/DdiSurface.h"
#include "foundation/GColorBase.h"
#include "graphics/GCommandBase.h"
#include "graphics/GGraphicBase.h"
#include "graphics/GGraphicBundle.h"
#include "rw/RWWString.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GPdevRecord.h"

namespace drawing {

// A driver entry point as a function-table entry (through the generic
// function type, which any function pointer converts to and from).
template <typename Function>
PFN Entry(Function* function) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

// A device in a document and a page; submitted commands are kept (not
// played, so borrowed pixels stay borrowed) and answered with
// `submitStatus`.
class DrawingDevice : public GNTPrinterDevice {
 public:
  DrawingDevice()
      : GNTPrinterDevice(nullptr, RWWString(u"Drawing Printer"), RWWString(u"KQ Model 5"),
                         RWWString(u"LPT1:")) {
    SetJobState(kJobInDocument);
    SetPageStarted(1);
  }

  int16_t SubmitCommand(GCommandBase* command) override {
    if (command != nullptr) submitted.emplace_back(command);
    return submitStatus;
  }

  // The one submitted command as `T`; null (and a failure) otherwise.
  template <class T>
  T* Only() {
    EXPECT_EQ(submitted.size(), 1u);
    if (submitted.size() != 1) return nullptr;
    auto* command = dynamic_cast<T*>(submitted[0].get());
    EXPECT_NE(command, nullptr);
    return command;
  }

  // The bundle of a drawing command (null when it has none).
  static GGraphicBundle* BundleOf(GCommandBase* command) {
    return command != nullptr ? dynamic_cast<GGraphicBundle*>(command->GetAttachedObject())
                              : nullptr;
  }

  // Plays the submitted commands into `peripheral` the way the printer
  // object plays them: the bundle's attributes first, then the command.
  void PlayInto(GPeripheralBase* peripheral) {
    for (const auto& command : submitted) {
      if (GGraphicBundle* bundle = BundleOf(command.get())) bundle->ApplyTo(peripheral);
      EXPECT_EQ(command->Play(peripheral), 0);
    }
  }

  std::vector<std::unique_ptr<GCommandBase>> submitted;
  int16_t submitStatus = 0;
};

// A device behind a device surface of its own, in graphics mode `mode`,
// whose commands play into `peripheral` as they come, the way the printer
// object plays them (so borrowed pixels are read while they are there).
class PlayingDevice : public DrawingDevice {
 public:
  PlayingDevice(GPeripheralBase* peripheral, int32_t mode) : peripheral_(peripheral) {
    record_.device = this;
    SetPdevRecord(&record_);
    surface.iType = STYPE_DEVICE;
    surface.dhpdev = &record_;
    SetGraphicsMode(mode);
  }
  int16_t SubmitCommand(GCommandBase* command) override {
    std::unique_ptr<GCommandBase> owned(command);
    if (command == nullptr) return 0;
    if (GGraphicBundle* bundle = BundleOf(command)) bundle->ApplyTo(peripheral_);
    return command->Play(peripheral_);
  }

  SURFOBJ surface{};

 private:
  GPdevRecord record_{};
  GPeripheralBase* peripheral_;
};

// A colour's red, green and blue, comparable and printable.
struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
  bool operator==(const Rgb&) const = default;
};
inline void PrintTo(const Rgb& color, std::ostream* out) {
  *out << "(" << color.red << ", " << color.green << ", " << color.blue << ")";
}
inline Rgb RgbOf(const GColorBase* color) {
  GRGBColor rgb;
  if (color != nullptr) color->ToRGB(rgb);
  return Rgb{rgb.GetRed(), rgb.GetGreen(), rgb.GetBlue()};
}
inline Rgb RgbOf(const GRGBColor& color) { return RgbOf(&color); }

// Points in sixteenths of a pixel (28.4).
inline POINTFIX Fix(LONG x, LONG y) { return POINTFIX{x, y}; }
inline POINTFIX Pixel(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

// An engine path deleted with the scope.
class ScopedPath {
 public:
  ScopedPath() : path_(EngCreatePath()) {}
  ~ScopedPath() { EngDeletePath(path_); }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

  PATHOBJ* get() const { return path_; }
  ScopedPath& MoveTo(POINTFIX point) {
    EXPECT_TRUE(PATHOBJ_bMoveTo(path_, point));
    return *this;
  }
  ScopedPath& LinesTo(std::vector<POINTFIX> points) {
    EXPECT_TRUE(PATHOBJ_bPolyLineTo(path_, points.data(), static_cast<ULONG>(points.size())));
    return *this;
  }
  ScopedPath& CurvesTo(std::vector<POINTFIX> points) {
    EXPECT_TRUE(PATHOBJ_bPolyBezierTo(path_, points.data(), static_cast<ULONG>(points.size())));
    return *this;
  }
  ScopedPath& Close() {
    EXPECT_TRUE(PATHOBJ_bCloseFigure(path_));
    return *this;
  }

 private:
  PATHOBJ* path_;
};

// A clip region of rectangles, deleted with the scope.
class ScopedClip {
 public:
  explicit ScopedClip(std::vector<RECTL> rects)
      : clip_(DdiCreateRegionClip(rects.data(), static_cast<ULONG>(rects.size()))) {}
  ~ScopedClip() { EngDeleteClip(clip_); }
  ScopedClip(const ScopedClip&) = delete;
  ScopedClip& operator=(const ScopedClip&) = delete;
  CLIPOBJ* get() const { return clip_; }

 private:
  CLIPOBJ* clip_;
};

// An engine bitmap, locked for the scope.
class ScopedSurface {
 public:
  ScopedSurface(LONG width, LONG height, ULONG format, FLONG flags = 0, void* bits = nullptr)
      : bitmap_(EngCreateBitmap(SIZEL{width, height}, 0, format, flags, bits)),
        surface_(bitmap_ != nullptr ? EngLockSurface(bitmap_) : nullptr) {}
  ~ScopedSurface() {
    if (surface_ != nullptr) EngUnlockSurface(surface_);
    if (bitmap_ != nullptr) EngDeleteSurface(bitmap_);
  }
  ScopedSurface(const ScopedSurface&) = delete;
  ScopedSurface& operator=(const ScopedSurface&) = delete;
  SURFOBJ* get() const { return surface_; }
  SURFOBJ* operator->() const { return surface_; }

 private:
  HBITMAP bitmap_;
  SURFOBJ* surface_;
};

// A colour translation deleted with the scope.
class ScopedXlate {
 public:
  ScopedXlate(USHORT sourceType, USHORT targetType, std::vector<ULONG> vector, bool expose = true)
      : xlate_(DdiCreateXlate(XO_TABLE, sourceType, targetType, vector.data(),
                              static_cast<ULONG>(vector.size()), expose ? TRUE : FALSE, nullptr, 0,
                              nullptr, 0)) {}
  ~ScopedXlate() { DdiDeleteXlate(xlate_); }
  ScopedXlate(const ScopedXlate&) = delete;
  ScopedXlate& operator=(const ScopedXlate&) = delete;
  XLATEOBJ* get() const { return xlate_; }

 private:
  XLATEOBJ* xlate_;
};

// Routes the engine's requests to realize a brush to `device` for the scope:
// brushes made for Target() (a device surface of an engine device whose
// driver table holds DrvRealizeBrush) are realized by the device.
class ScopedRealizeHook {
 public:
  explicit ScopedRealizeHook(GNTPrinterDevice* device)
      : hdev_(DdiCreateDevice()),
        handle_(EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP)) {
    Device() = device;
    EXPECT_TRUE(EngAssociateSurface(handle_, hdev_, 0));
    Target() = EngLockSurface(handle_);
    const DRVFN table[] = {{INDEX_DrvRealizeBrush, Entry(&Realize)}};
    EXPECT_TRUE(DdiSetDeviceFunctions(hdev_, table, 1));
  }
  ~ScopedRealizeHook() {
    if (Target() != nullptr) EngUnlockSurface(Target());
    EngDeleteSurface(handle_);
    DdiDeleteDevice(hdev_);
    Target() = nullptr;
    Device() = nullptr;
  }
  ScopedRealizeHook(const ScopedRealizeHook&) = delete;
  ScopedRealizeHook& operator=(const ScopedRealizeHook&) = delete;

  // The surface brushes are made for.
  static SURFOBJ*& Target() {
    static SURFOBJ* target = nullptr;
    return target;
  }

 private:
  static GNTPrinterDevice*& Device() {
    static GNTPrinterDevice* device = nullptr;
    return device;
  }
  static BOOL Realize(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ* mask,
                      XLATEOBJ* translation, ULONG hatch) {
    return Device() != nullptr ? Device()->RealizeBrush(brush, pattern, mask, translation, hatch)
                               : FALSE;
  }
  HDEV hdev_;
  HSURF handle_;
};

}  // namespace drawing
