// The printer device's PDEV operations: enabling (the job's DEVMODE, the job
// reset and the engine's capability records), completing, resetting (handing
// a running job to a new PDEV) and disabling.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "ddi/DdiSurface.h"
#include "device/GAttributeBase.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GMedia.h"
#include "device/GValueAttribute.h"
#include "driver/DevModeLayout.h"
#include "driver/GPrinterDevMode.h"
#include "graphics/GFontObjectRegistry.h"
#include "winnt/GNTPrinterDevice.h"

namespace {

// Device configuration: the capability sets.
constexpr int32_t kTextCapabilitiesId = 126;
// Job attributes.
constexpr int32_t kTwoColourOptionId = 518;

// Application flags.
constexpr uint32_t kAppGeometricWide = 0x4;
// Only consulted when the print mode is not 1; the surface is then reported with 8 bits per pixel
// instead of 1.
constexpr uint32_t kAppEightBitSurface = 0x80000;
constexpr uint32_t kAppSingleBand = 0x2000000;

constexpr ULONG kDevicePelsDpi = 600;

// Text capability bits of the chosen set and what they report.
struct GTextCapabilityBit {
  // A capability number as HasBit takes it, not a mask; `caps` is the mask ORed into the reported
  // text flags.
  uint32_t bit;
  FLONG caps;
};
// Bit 3 (TC_VA_ABLE) is left out on purpose: FillGdiInfo reads it from kTextCapabilitiesId,
// whichever set it chooses for these entries.
constexpr GTextCapabilityBit kTextCapabilityBits[] = {
    {4, TC_CR_90},      {5, TC_CR_ANY},        {6, TC_SF_X_YINDEP}, {7, TC_SA_DOUBLE},
    {8, TC_SA_INTEGER}, {9, TC_SA_CONTIN},     {11, TC_IA_ABLE},    {12, TC_UA_ABLE},
    {13, TC_SO_ABLE},   {14, TC_OP_CHARACTER}, {15, TC_CP_STROKE},  {16, TC_OP_STROKE},
};

// The device's palettes: black and white, and 256 grey levels.
const uint32_t kTwoColours[2] = {0x000000, 0xFFFFFF};
// Must outlive the call that fills it, because colorTable_ keeps pointing here in 256-grey mode.
// Devices share it, and each refill writes the same values.
uint32_t greyRamp[256];

// Equal red, green and blue bytes give a grey: index 0x80 becomes 0x808080.
void FillGreyRamp() {
  for (uint32_t i = 0; i < 256; ++i) greyRamp[i] = i | i << 8 | i << 16;
}

// `sets` must not be null. An id that is not found, or an object of another type, counts as the
// capability being absent.
bool HasBit(GObjectBase* sets, int32_t id, uint32_t bit) {
  auto* capabilities = dynamic_cast<GCapabilities*>(sets->FindById(id));
  return capabilities != nullptr && capabilities->HasCapability(bit);
}

// The record is cleared first and the copy stops one short of the face name's size, so the name
// stays zero-terminated even when it has to be cut.
void SetFont(LOGFONTW& font, LONG height, BYTE pitchAndFamily, const char16_t* face) {
  font = LOGFONTW{};
  font.lfHeight = height;
  font.lfWeight = FW_NORMAL;
  font.lfPitchAndFamily = pitchAndFamily;
  for (size_t i = 0; face[i] != 0 && i + 1 < std::size(font.lfFaceName); ++i) {
    font.lfFaceName[i] = face[i];
  }
}

// The device's colours in units of 0.0001.
COLORINFO DeviceColours() {
  // Each colour is x, y and luminance, so 6810 means 0.6810; a gamma of 10000 is 1.0, which asks
  // for no correction.
  COLORINFO info{};
  info.Red = {6810, 3050, 0};
  info.Green = {2260, 6550, 0};
  info.Blue = {1810, 500, 0};
  info.Cyan = {2000, 2450, 0};
  info.Magenta = {5210, 2100, 0};
  info.Yellow = {4750, 5100, 0};
  info.AlignmentWhite = {3324, 3474, 10000};
  info.RedGamma = 10000;
  info.GreenGamma = 10000;
  info.BlueGamma = 10000;
  info.MagentaInCyanDye = 1422;
  info.YellowInCyanDye = 952;
  info.CyanInMagentaDye = 787;
  info.YellowInMagentaDye = 495;
  info.CyanInYellowDye = 324;
  info.MagentaInYellowDye = 248;
  return info;
}

// Two registries exchange their entries.
void ExchangeRegistries(GFontObjectRegistry* a, GFontObjectRegistry* b) {
  // One registry given twice must not be moved through itself, and with either one missing nothing
  // moves at all.
  if (a == nullptr || b == nullptr || a == b) return;
  // The temporary empties `a` before the entries of `b` arrive; moving them straight across would
  // mix both sets in one registry.
  GFontObjectRegistry held(nullptr);
  a->MoveAllTo(held);
  b->MoveAllTo(*a);
  held.MoveAllTo(*b);
}

}  // namespace

// --- Enabling ---------------------------------------------------------------------

int32_t GNTPrinterDevice::EnablePDEV(GPdevRecord* record, DEVMODEW* devMode, LPWSTR logicalAddress,
                                     ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                                     GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                                     HDEV /*hdev*/, LPWSTR /*deviceName*/, HANDLE /*printer*/) {
  if (CheckCallState(kOpEnablePdev) != kCallAllowed) return 0;

  // Only the address is replaced; the printer and model names are passed back as they are. Without
  // an address all three stay.
  if (logicalAddress != nullptr)
    SetNames(GetPrinterName(), GetModelName(), RWWString(logicalAddress));
  pdevRecord_ = record;
  RebuildDevMode(devMode);
  // When no settings can be built, the ones already in place remain in use.
  if (GAttributeBase* settings = BuildJobSettings()) ReplaceJobSettings(settings);
  // The job's printer language is in the chain before anything reads the
  // back end; a language the model does not offer fails the PDEV.
  if (ApplyPrinterLanguageSelection() == 0) return 0;
  ResetForJob();
  SetLastCapabilityFlag(GetCapabilityFlag());
  vdp_.Clear();
  ApplyInstalledOptions(nullptr);

  // Only the entry's existence matters. The lookup hands over ownership, so the object is deleted
  // as soon as that is known.
  GObjectBase* entry = LookUpJobListEntry();
  const bool listed = entry != nullptr;
  delete entry;
  if (listed || (GetAppFlags() & kAppSingleBand) != 0) {
    singleBand_ = 1;
  } else {
    singleBand_ = GetGraphicsMode() == kRasterTextMode ? 1 : 0;
  }

  // singleBand_ has to be settled by now, since FillDevInfo derives a capability flag from it. The
  // surface and job states advance only after both records are filled, so a failure here does not
  // leave the PDEV marked enabled.
  if (!FillGdiInfo(gdiInfoSize, gdiInfo)) return 0;
  if (!FillDevInfo(devInfoSize, devInfo)) return 0;
  if (patterns != nullptr) {
    // Null handles tell the engine that the driver supplies no halftone pattern surfaces of its
    // own.
    for (ULONG i = 0; i < patternCount; ++i) patterns[i] = nullptr;
  }
  surfaceState_ = kSurfacePdevEnabled;
  SetJobState(kJobEnabled);
  return 1;
}

// Returns false, with the outputs untouched, when the job's paper code yields no media. The media
// object belongs to this method and is deleted once its sizes are copied.
bool GNTPrinterDevice::GetPageGeometry(SIZEL* imageable, SIZEL* paper, POINTL* offset,
                                       ULONG* widthMm, ULONG* heightMm) {
  GMedia* media =
      GetMediaForPaperCode(IntegerValueIn(GetJobSettings(), AttributeId::kPaperSize, 0));
  if (media == nullptr) return false;
  imageable->cx = media->GetImageableSize().GetX();
  imageable->cy = media->GetImageableSize().GetY();
  paper->cx = media->GetSize().GetX();
  paper->cy = media->GetSize().GetY();
  offset->x = media->GetImageableOrigin().GetX();
  offset->y = media->GetImageableOrigin().GetY();
  // Millimetres are pixels * 25.4 / dpi, kept in integers by scaling both sides by 10: 4800 pixels
  // at 600 dpi give 4800 * 254 / 6000 = 203. A resolution of zero reports a size of 0 instead of
  // dividing by it.
  const uint32_t xDivisor = static_cast<uint32_t>(media->GetXResolution()) * 10;
  const uint32_t yDivisor = static_cast<uint32_t>(media->GetYResolution()) * 10;
  *widthMm = xDivisor != 0 ? static_cast<ULONG>(imageable->cx) * 254 / xDivisor : 0;
  *heightMm = yDivisor != 0 ? static_cast<ULONG>(imageable->cy) * 254 / yDivisor : 0;
  delete media;
  return true;
}

bool GNTPrinterDevice::FillGdiInfo(ULONG size, GDIINFO* gdiInfo) {
  GConfiguration* configuration = GetDeviceConfiguration();
  GObjectBase* sets =
      configuration != nullptr ? configuration->FindById(AttributeId::kCapabilitySets) : nullptr;
  GPrinterDevMode* record = GetDevMode();
  if (sets == nullptr || record == nullptr || gdiInfo == nullptr) return false;

  // Built in a local record: fields the engine filled stay as it gave them,
  // and no more than the engine's record is written back.
  GDIINFO info{};
  const size_t held = std::min<size_t>(size, sizeof(GDIINFO));
  std::memcpy(&info, gdiInfo, held);

  const uint8_t* bytes = record->GetBuffer();
  // Both resolutions pass through an unsigned 16-bit type, so a stored value of 32768 or more does
  // not turn negative.
  const int32_t x =
      static_cast<uint16_t>(DevModeLayout::ReadI16(bytes, DevModeLayout::kPrintQuality));
  const int32_t y =
      static_cast<uint16_t>(DevModeLayout::ReadI16(bytes, DevModeLayout::kYResolution));

  SIZEL imageable{};
  SIZEL paper{};
  POINTL offset{};
  ULONG widthMm = 0;
  ULONG heightMm = 0;
  if (!GetPageGeometry(&imageable, &paper, &offset, &widthMm, &heightMm)) return false;

  info.ulVersion = record->GetSpecVersion();
  info.ulTechnology = DT_RASPRINTER;
  info.flRaster = 0;
  FLONG text = HasBit(sets, kTextCapabilitiesId, 3) ? TC_VA_ABLE : 0;
  const int32_t chosen = GetOutlineFontsAsBitmaps() != 0 ? AttributeId::kBitmapTextCapabilities
                                                         : AttributeId::kTextCapabilities;
  for (const GTextCapabilityBit& entry : kTextCapabilityBits) {
    if (HasBit(sets, chosen, entry.bit)) text |= entry.caps;
  }
  info.flTextCaps = text;

  if (GetPrintMode() == 1) {
    info.cBitsPixel = 24;
  } else {
    info.cBitsPixel = (GetAppFlags() & kAppEightBitSurface) != 0 ? 8 : 1;
  }
  info.cPlanes = 1;
  GObjectBase* options = GetJobSettings() != nullptr
                             ? GetJobSettings()->FindById(AttributeId::kInstalledOptions)
                             : nullptr;
  if (IntegerValueIn(options, kTwoColourOptionId, 0) == 1 || GetTextInBlack() != 0) {
    info.ulNumColors = 2;
  } else {
    // The modulo keeps the shift within 32 bits. One bit gives 2, raised to 256; 8 bits give 256;
    // 24 bits give 0x1000000, whose low 16 bits are zero, so it drops to 0xFFFFFF.
    ULONG colours = 1u << ((info.cBitsPixel * info.cPlanes) % 32);
    if (colours < 256) colours = 256;
    if ((colours & 0xFFFF) == 0) colours -= 1;
    info.ulNumColors = colours;
  }

  info.ulLogPixelsX = static_cast<ULONG>(x);
  info.ulLogPixelsY = static_cast<ULONG>(y);
  info.ulAspectX = static_cast<ULONG>(x);
  info.ulAspectY = static_cast<ULONG>(y);
  // The diagonal of a square pixel, with 1.414 for the root of two: 600 gives 848.
  info.ulAspectXY = static_cast<ULONG>(x) * 1414u / 1000u;
  info.ulDACRed = 0;
  info.ulDACGreen = 0;
  info.ulDACBlue = 0;
  // A pixel advances a cosmetic line's style by 1 / den style units: one
  // style unit is as long as in the dashes the driver sends itself.
  info.xStyleStep = 1;
  info.yStyleStep = 1;
  info.denStyleStep = CosmeticStyleUnit(x, y);

  info.ulHorzRes = static_cast<ULONG>(imageable.cx);
  info.ulVertRes = static_cast<ULONG>(imageable.cy);
  info.ulHorzSize = widthMm;
  info.ulVertSize = heightMm;
  info.szlPhysSize = paper;
  info.ptlPhysOffset = offset;

  info.ulDevicePelsDPI = kDevicePelsDpi;
  info.ulPrimaryOrder = PRIMARY_ORDER_ABC;
  info.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  if (!IsRasterMode()) {
    info.ulHTOutputFormat = HT_FORMAT_4BPP;
    info.ulHTPatternSize = HT_PATSIZE_6x6_M;
  } else {
    info.ulHTPatternSize = HT_PATSIZE_16x16_M;
    if (GetPrintMode() == 1) {
      info.ulHTOutputFormat = HT_FORMAT_24BPP;
      info.ulNumPalReg = 0;
    } else if (GetPageScalingQuery() != 0 && GetPrintMode() != 0) {
      info.ulHTOutputFormat = HT_FORMAT_1BPP;
      info.ulNumPalReg = 2;
    } else {
      info.ulHTOutputFormat = HT_FORMAT_8BPP;
      info.ulNumPalReg = 256;
    }
    info.ciDevice = DeviceColours();
    // Both counts take the smaller value: a two-colour job on the 256-grey surface reports 2 for
    // each, a 24-bit surface 0 for each.
    const ULONG smaller = std::min(info.ulNumColors, info.ulNumPalReg);
    info.ulNumColors = smaller;
    info.ulNumPalReg = smaller;
  }
  // Reached only on success, so a failed call leaves the engine's record as it was.
  std::memcpy(gdiInfo, &info, held);
  return true;
}

bool GNTPrinterDevice::FillDevInfo(ULONG size, DEVINFO* devInfo) {
  GPrinterDevMode* record = GetDevMode();
  if (record == nullptr || devInfo == nullptr) return false;
  const int32_t y = static_cast<uint16_t>(
      DevModeLayout::ReadI16(record->GetBuffer(), DevModeLayout::kYResolution));

  DEVINFO info{};
  if (!IsRasterMode()) {
    info.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE |
                          GCAPS_OPAQUERECT | GCAPS_DONTJOURNAL;
    if ((GetAppFlags() & kAppGeometricWide) != 0) info.flGraphicsCaps |= GCAPS_GEOMETRICWIDE;
  } else {
    info.flGraphicsCaps = GCAPS_HALFTONE | GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER;
    if (singleBand_ != 0) info.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  }
  // Ten points in pixels, rounded by adding half of 72 before the division: y = 600 gives -6036 /
  // 72 = -83, y = 300 gives -42. The negative sign asks for character height rather than cell
  // height.
  const LONG height = (-36 - 10 * y) / 72;
  SetFont(info.lfDefaultFont, height, FIXED_PITCH | FF_MODERN, u"Courier");
  SetFont(info.lfAnsiVarFont, height, VARIABLE_PITCH | FF_SWISS, u"Helvetica");
  SetFont(info.lfAnsiFixFont, height, FIXED_PITCH | FF_MODERN, u"Courier");
  info.cFonts = 0;

  if (!IsRasterMode()) {
    info.iDitherFormat = BMF_24BPP;
    info.cxDither = 0;
    info.cyDither = 0;
    info.hpalDefault = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    colorTable_ = nullptr;
    colorTableCount_ = 0;
  } else {
    // Matches the 16x16 halftone pattern that FillGdiInfo reports for raster mode. The branches
    // below test the same modes in the same order as there; the dither format, palette and output
    // format must keep agreeing.
    info.cxDither = 16;
    info.cyDither = 16;
    // Has to run before EngCreatePalette reads the ramp in the last branch.
    FillGreyRamp();
    if (GetPrintMode() == 1) {
      colorTable_ = nullptr;
      colorTableCount_ = 0;
      info.iDitherFormat = BMF_24BPP;
      info.hpalDefault = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    } else if (GetPageScalingQuery() != 0 && GetPrintMode() != 0) {
      colorTable_ = kTwoColours;
      colorTableCount_ = 2;
      info.iDitherFormat = BMF_1BPP;
      info.hpalDefault = EngCreatePalette(PAL_INDEXED, 2, const_cast<ULONG*>(kTwoColours), 0, 0, 0);
    } else {
      colorTable_ = greyRamp;
      colorTableCount_ = 256;
      info.iDitherFormat = BMF_8BPP;
      info.hpalDefault = EngCreatePalette(PAL_INDEXED, 256, greyRamp, 0, 0, 0);
    }
  }
  // Nothing has been written to the engine's record yet, so a failed palette leaves it untouched.
  if (info.hpalDefault == nullptr) return false;
  std::memcpy(devInfo, &info, std::min<size_t>(size, sizeof(DEVINFO)));
  // A record too short to take the palette handle would lose the palette.
  if (size < offsetof(DEVINFO, hpalDefault) + sizeof(HPALETTE)) EngDeletePalette(info.hpalDefault);
  return true;
}

// --- Completing, resetting, disabling ------------------------------------------------

void GNTPrinterDevice::CompletePDEV(HDEV hdev) {
  if (CheckCallState(kOpCompletePdev) != kCallAllowed) return;
  surfaceState_ = kSurfacePdevCompleted;
  hdev_ = hdev;
}

// Runs on the old device and hands its job to `newDevice`. Returns 1 on success and 0 when a call
// is refused or a DEVMODE cannot be applied.
int32_t GNTPrinterDevice::ResetPDEV(GNTPrinterDevice* newDevice) {
  if (newDevice == nullptr || newDevice == this) return 0;
  if (CheckCallState(kOpResetOldPdev) != kCallAllowed) return 0;
  if (newDevice->CheckCallState(kOpResetNewPdev) != kCallAllowed) return 0;

  // The DEVMODEs change owners first; a record that cannot be applied ends
  // the reset there, before any PDEV changes hands.
  ExchangeDevMode(*newDevice);
  // Each device applies the record it has just received from the other.
  if (GetDevMode() == nullptr || GetDevMode()->ApplyTo(this) == 0) return 0;
  if (newDevice->GetDevMode() == nullptr || newDevice->GetDevMode()->ApplyTo(newDevice) == 0) {
    return 0;
  }

  // The surface moves rather than being shared: clearing the old pointer leaves one device holding
  // it.
  newDevice->surface_ = surface_;
  surface_ = nullptr;
  hdev_ = newDevice->hdev_;
  ExchangeRegistries(newDevice->GetFontObjectRegistry(), GetFontObjectRegistry());
  newDevice->banding_.CopySetup(banding_);
  // Runs against the banding setup: the graphics mode comes from the new device to this one.
  SetGraphicsMode(newDevice->GetGraphicsMode());

  GPdevRecord* oldRecord = pdevRecord_;
  GPdevRecord* newRecord = newDevice->pdevRecord_;
  if (oldRecord != nullptr && newRecord != nullptr) {
    // The records' contents are swapped here and the devices' record pointers below. Together they
    // cancel out for each device: if record A named this device, its handle and device now sit in
    // record B, and pdevRecord_ then points to B. Doing only one of the two would leave a device
    // pointing at a record that names the other.
    std::swap(oldRecord->deviceHandle, newRecord->deviceHandle);
    std::swap(oldRecord->device, newRecord->device);
  }
  std::swap(pdevRecord_, newDevice->pdevRecord_);

  surfaceState_ = kSurfacePdevCompleted;
  // A job already in a document continues on the surface just moved, so the new device counts as
  // surface-enabled at once; otherwise it still waits for its surface to be enabled.
  if (GetJobState() == kJobInDocument) {
    newDevice->SetJobState(kJobSurfaceHandedOver);
    newDevice->surfaceState_ = kSurfaceEnabled;
  } else {
    newDevice->SetJobState(kJobEnabled);
    newDevice->surfaceState_ = kSurfacePdevEnabled;
  }
  RefreshJobSettings();
  return 1;
}

void GNTPrinterDevice::DisablePDEV() {
  // A refused call leaves the job, its data and its state alone.
  if (CheckCallState(kOpDisablePdev) != kCallAllowed) return;
  ResetForJob();
  vdp_.Clear();
  SetJobState(kJobNotEnabled);
}
