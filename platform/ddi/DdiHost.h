// What the driver host uses of the engine beside the driver's calls: engine
// devices with the driver's function table, the surfaces' hooks and banding
// marks, and a log of the engine drawing functions the driver hands calls
// back to.
#pragma once

#include <cstdint>

#include "ddi/DdiObjects.h"

// A new engine device (the `hdev` a driver receives); null when out of
// memory. Deleting it drops what the host set for it.
HDEV DdiCreateDevice();
void DdiDeleteDevice(HDEV device);
// The driver's PDEV handle for the device; the surfaces associated with the
// device report it in SURFOBJ::dhpdev.
void DdiSetDevicePdev(HDEV device, DHPDEV pdev);
// The function table of the driver behind the device (what its
// DrvEnableDriver handed back), copied; an index listed twice keeps its
// first entry. The engine calls the driver through the table of the device
// a surface is associated with: DrvBitBlt to paint a device surface that
// hooked HOOK_BITBLT, DrvRealizeBrush for a brush made for such a surface.
// So devices of different drivers in one process each reach their own.
// A null table or no entries leaves the device without one. FALSE for an
// unknown device or when out of memory.
BOOL DdiSetDeviceFunctions(HDEV device, const DRVFN* table, ULONG count);

// The style step the driver reported in its GDIINFO (xStyleStep,
// yStyleStep, denStyleStep): a pixel of an x-major cosmetic line advances
// its style by x / den style units, of a y-major one by y / den. The
// engine's styled cosmetic lines on the device's surfaces follow it. A
// device without one (or with a step that is not positive) styles one style
// unit per pixel.
void DdiSetDeviceStyleStep(HDEV device, LONG x, LONG y, LONG den);

// The hooks a surface was associated with (EngAssociateSurface); 0 for an
// unknown surface.
FLONG DdiGetSurfaceHooks(HSURF surface);
// TRUE when EngMarkBandingSurface marked the surface.
BOOL DdiIsBandingSurface(HSURF surface);

// The engine drawing functions record each call that they do not carry out
// on an engine bitmap.
enum class DdiDrawingCall {
  kStrokePath,
  kFillPath,
  kStrokeAndFillPath,
  kPaint,
  kBitBlt,
  kCopyBits,
  kStretchBlt,
  kTextOut,
  kEraseSurface,
  kCount,
};
// The bytes of bits the engine holds for its bitmaps (those it allocated
// itself), now and at most since the last reset of the peak.
struct DdiBitmapTotals {
  uint64_t liveBytes = 0;
  uint64_t peakBytes = 0;
};
DdiBitmapTotals DdiBitmapMemory();
void DdiResetBitmapPeak();

// Calls of that function since the last reset, whether carried out or not.
ULONG DdiDrawingCallCount(DdiDrawingCall call);
void DdiResetDrawingCalls();

// Makes ready, before a job's first page, what the engine would otherwise
// take memory for in the middle of one where a refusal cannot be answered:
// the calling thread's thread-local scratch of paths and clip regions (the
// C library registers their destructors with memory it asks for when they
// are first used, and ends the process when it gets none) and the reserve
// FreeType's requests are served from when the heap refuses them. FALSE
// when out of memory (the process's out-of-memory state then marked). Once
// for each thread that prints; again is cheap.
BOOL DdiPrepareForJob();
