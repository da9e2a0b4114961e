// The device's text output: one engine glyph string in one engine font
// becomes one text command (an optional opaque rectangle, one text run, the
// underline and strike-out bars), submitted through the recorder.
//
// The run's font object decides how the printer gets the glyphs: a
// printer-resident font the back end reports as matching, a downloaded
// TrueType font, or downloaded glyph bitmaps. Font objects are kept per
// engine font and charset slot in the device's font-object registry; the
// question "does the printer have this font" is asked once per slot and kept
// in the engine font's consumer record.
//
// Everything read from the engine's font file (its name table) is checked
// against the file's size.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiFont.h"
#include "ddi/DdiText.h"
#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GDeviceFontDescription.h"
#include "device/GOSFactory.h"
#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GTTFont.h"
#include "fonts/GTTFontImp.h"
#include "foundation/GClassIds.h"
#include "foundation/GOSVersion.h"
#include "foundation/GPoint16.h"
#include "foundation/GRect16.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPointListGraphicBase.h"
#include "graphics/GRasterOperation.h"
#include "graphics/GTextGraphic.h"
#include "pdl/GPdlDeviceBase.h"
#include "winnt/GFontObjectRegistryNT.h"
#include "winnt/GNTFontRecords.h"
#include "winnt/GNTPrinterDevice.h"
#include "winnt/GTTFontPoolNT.h"

namespace {

// Windows character sets.
constexpr uint8_t kSymbolCharset = 2;
constexpr uint8_t kNoCharset = 255;

// Charset codes of the font model.
constexpr int32_t kGlyphIndexCode = 1;
constexpr int32_t kSymbolCode = 3;
constexpr int32_t kUnicodeCode = 16;

// Back-end answers to the resident-font question.
constexpr int32_t kResidentMatch = GPdlDeviceBase::kFontResidentMatch;
constexpr int32_t kMassStorageMatch = GPdlDeviceBase::kFontFromMassStorage;
constexpr int32_t kNoResidentFont = GPdlDeviceBase::kFontNotPrintable;

// Capability sets of the device configuration (under the sets, 112): what
// the printer does to its own fonts, and the size rule for downloads.
constexpr uint32_t kEmboldens = 10;
constexpr uint32_t kSlants = 11;
constexpr uint32_t kRotates = 19;
constexpr uint32_t kScalesUnevenly = 20;
constexpr uint32_t kBitmapsWhenSmall = 21;

constexpr uint32_t kWeightBoldStep = 300;
constexpr uint32_t kHeaviestWeight = 1000;
constexpr uint32_t kBoldSimulationLimit = 400;

// The background code of a text run's raster operation.
constexpr uint32_t kTextBackgroundRop2 = 9;
constexpr ROP4 kOpaqueRop = 0xF0;
constexpr ROP4 kBarRop = 0xFC;

std::atomic<int32_t> gOSMajorVersion{0};

// The engine's 16-byte charset array of the font; a font without one
// supports its own charset only.
std::array<uint8_t, 16> CharsetsOf(const IFIMETRICS& metrics) {
  std::array<uint8_t, 16> charsets;
  charsets.fill(kNoCharset);
  if (metrics.dpCharSets > 0 &&
      static_cast<uint64_t>(metrics.dpCharSets) + charsets.size() <= metrics.cjThis) {
    std::memcpy(charsets.data(), reinterpret_cast<const uint8_t*>(&metrics) + metrics.dpCharSets,
                charsets.size());
  } else {
    charsets[0] = metrics.jWinCharSet;
  }
  return charsets;
}

// The family name as the engine gives it, or null.
const WCHAR* FamilyNameOf(const IFIMETRICS& metrics) {
  if (metrics.dpwszFamilyName <= 0 ||
      static_cast<uint64_t>(metrics.dpwszFamilyName) + sizeof(WCHAR) > metrics.cjThis) {
    return nullptr;
  }
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const uint8_t*>(&metrics) +
                                        metrics.dpwszFamilyName);
}

// The family name in the ANSI code page (a leading "@" kept).
RWCString MultiByteFamilyName(const IFIMETRICS& metrics) {
  const WCHAR* wide = FamilyNameOf(metrics);
  if (wide == nullptr) return RWCString();
  const auto* end = reinterpret_cast<const uint8_t*>(&metrics) + metrics.cjThis;
  size_t length = 0;
  while (reinterpret_cast<const uint8_t*>(wide + length + 1) <= end && wide[length] != 0) ++length;
  std::vector<char> bytes(length * 2 + 1, 0);
  ULONG written = 0;
  EngUnicodeToMultiByteN(bytes.data(), static_cast<ULONG>(bytes.size() - 1), &written, wide,
                         static_cast<ULONG>(length * sizeof(WCHAR)));
  return RWCString(bytes.data(), written);
}

// A font-unit vector through the font's transform.
POINTL Transform(XFORMOBJ* transform, LONG x, LONG y) {
  POINTL in{x, y};
  POINTL out = in;
  if (transform != nullptr && !XFORMOBJ_bApplyXform(transform, XF_LTOL, 1, &in, &out)) out = in;
  return out;
}

uint16_t HeightThrough(XFORMOBJ* transform, LONG value) {
  const POINTL p = Transform(transform, 0, value);
  return static_cast<uint16_t>(GNTPrinterDevice::VectorLength(p.x, p.y));
}

uint16_t WidthThrough(XFORMOBJ* transform, LONG value) {
  const POINTL p = Transform(transform, value, 0);
  return static_cast<uint16_t>(GNTPrinterDevice::VectorLength(p.x, p.y));
}

int32_t FamilyClassOf(uint8_t pitchAndFamily) {
  if (pitchAndFamily < 16 || pitchAndFamily >= 96) return FontDescription::kFamilyDontCare;
  const int32_t family = pitchAndFamily & 0xF0;
  switch (family) {
    case FontDescription::kFamilySwiss:
    case FontDescription::kFamilyModern:
    case FontDescription::kFamilyScript:
    case FontDescription::kFamilyDecorative:
      return family;
    default:
      return FontDescription::kFamilyRoman;
  }
}

uint16_t ReadBig16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

uint32_t ReadBig32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The number of glyphs of the face ('maxp'); 0 without the table.
uint16_t GlyphCountOf(const NTFontConsumerRecord* record) {
  if (record == nullptr || record->fileView == nullptr) return 0;
  uint32_t length = 0;
  const int64_t offset =
      FindTable(record->fileView, record->fileSize, record->faceOffset, SfntTag("maxp"), &length);
  if (offset == kSfntTableMissing || length < 6) return 0;
  return ReadBig16(record->fileView + offset + 4);
}

// The printer's abilities with its own fonts; missing sets count as a
// printer that does all of it and never asks for bitmaps by size.
struct GTextCapabilities {
  bool emboldens = true;
  bool slants = true;
  bool rotates = true;
  bool scalesUnevenly = true;
  bool bitmapsWhenSmall = false;
};

GTextCapabilities CapabilitiesOf(GConfiguration* configuration) {
  GTextCapabilities capabilities;
  GObjectBase* sets =
      configuration != nullptr ? configuration->FindById(AttributeId::kCapabilitySets) : nullptr;
  if (sets == nullptr) return capabilities;
  if (auto* text = dynamic_cast<GCapabilities*>(sets->FindById(AttributeId::kTextCapabilities))) {
    capabilities.emboldens = text->HasCapability(kEmboldens);
    capabilities.slants = text->HasCapability(kSlants);
    capabilities.rotates = text->HasCapability(kRotates);
    capabilities.scalesUnevenly = text->HasCapability(kScalesUnevenly);
  }
  if (auto* download =
          dynamic_cast<GCapabilities*>(sets->FindById(AttributeId::kBitmapTextCapabilities))) {
    capabilities.bitmapsWhenSmall = download->HasCapability(kBitmapsWhenSmall);
  }
  return capabilities;
}

// Weight and italic as the resident-font question asks them.
struct GQueryStyle {
  int32_t italic;
  int32_t weight;
};

GQueryStyle QueryStyleOf(const FontDescription& description, const FONTOBJ* font) {
  GQueryStyle style{description.italic, description.weight};
  if (font != nullptr) {
    if ((font->flFontType & FO_SIM_ITALIC) != 0 && style.italic == 0) style.italic = 1;
    if ((font->flFontType & FO_SIM_BOLD) != 0 &&
        style.weight <= static_cast<int32_t>(kBoldSimulationLimit))
      style.weight += static_cast<int32_t>(kWeightBoldStep);
  }
  return style;
}

// The escapement (with its mirror flags) and the rotation of the font's
// transform.
struct GFontAngles {
  int32_t escapement = 0;
  bool mirrorX = false;
  bool mirrorY = false;
  int32_t rotation = 0;
};

GFontAngles AnglesOf(XFORMOBJ* transform) {
  constexpr LONG kUnit = 5760;
  const POINTL p0 = Transform(transform, 0, kUnit);
  const POINTL p1 = Transform(transform, kUnit, 0);
  GFontAngles angles;
  angles.rotation = GNTPrinterDevice::AngleFromVector(p0.x, p0.y);
  if (p0.x == 0) {
    angles.escapement = 0;
    angles.mirrorX = p1.x < 0;
    angles.mirrorY = p0.y < 0;
  } else if (p0.y == 0) {
    angles.escapement = 90;
    angles.mirrorX = p1.y > 0;
    angles.mirrorY = p0.x < 0;
  } else {
    angles.escapement = GNTPrinterDevice::AngleFromVector(p0.x, p0.y);
  }
  return angles;
}

// Horizontal over vertical scale of a TrueType font's transform.
float HorizontalScaleOf(XFORMOBJ* transform) {
  constexpr LONG kLimit = 40000;
  LONG across = 10000;
  LONG down = 10000;
  POINTL a = Transform(transform, across, 0);
  POINTL b = Transform(transform, 0, down);
  auto tooLong = [&] {
    return std::max({std::labs(a.x), std::labs(a.y), std::labs(b.x), std::labs(b.y)}) > kLimit;
  };
  while (tooLong() && (across > 1 || down > 1)) {
    across = std::max<LONG>(across / 2, 1);
    down = std::max<LONG>(down / 2, 1);
    a = Transform(transform, across, 0);
    b = Transform(transform, 0, down);
  }
  const auto width = static_cast<int16_t>(GNTPrinterDevice::VectorLength(a.x, a.y));
  const auto height = static_cast<int16_t>(GNTPrinterDevice::VectorLength(b.x, b.y));
  return height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0F;
}

// Normalised, each coordinate cut to 16 bits.
GRect16 RectFromEngine(const RECTL& rect) {
  const auto left = static_cast<int16_t>(std::min(rect.left, rect.right));
  const auto right = static_cast<int16_t>(std::max(rect.left, rect.right));
  const auto top = static_cast<int16_t>(std::min(rect.top, rect.bottom));
  const auto bottom = static_cast<int16_t>(std::max(rect.top, rect.bottom));
  return GRect16(left, top, right, bottom);
}

bool IsZeroRect(const RECTL& rect) {
  return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

// The font's consumer record, refreshed for this use: a TrueType font's file
// view every time, its face in a collection once.
NTFontConsumerRecord* PrepareRecord(FONTOBJ* font, int32_t kind) {
  const bool fresh = GetConsumerRecord(font) == nullptr;
  NTFontConsumerRecord* record = EnsureConsumerRecord(font);
  if (record == nullptr || kind != 1) return record;
  ULONG size = 0;
  record->fileView = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  record->fileSize = record->fileView != nullptr ? size : 0;
  if (fresh && record->fileView != nullptr) {
    uint32_t offset = 0;
    if (FindCollectionFace(font, record->fileView, record->fileSize, &offset) == 0 &&
        record->fileSize >= 16) {
      // No face of that name in the collection: its first face.
      offset = ReadBig32(record->fileView + 12);
    }
    record->faceOffset = offset <= record->fileSize ? offset : 0;
  }
  return record;
}

GFontObjectRegistryNT* RegistryOf(GNTPrinterDevice& device) {
  return dynamic_cast<GFontObjectRegistryNT*>(device.GetFontObjectRegistry());
}

}  // namespace

// --- Fixed answers -----------------------------------------------------------------------------

int32_t GNTPrinterDevice::GetFontKind(const FONTOBJ* font) {
  if (font == nullptr) return -1;
  if ((font->flFontType & FO_TYPE_TRUETYPE) != 0 && font->iTTUniq != 0) return 1;
  if ((font->flFontType & FO_TYPE_RASTER) != 0) return 0;
  return -1;
}

int32_t GNTPrinterDevice::CharsetToCharsetCode(uint8_t charset, const char* faceName) {
  switch (charset) {
    case 0:
      return 4;
    case 2:
      return kSymbolCode;
    case 128:
      return 17;
    case 129:
      return 21;
    case 130:
      return 22;
    case 136:
      return 23;
    case 161:
      return 7;
    case 162:
      return 6;
    case 177:
      return 8;
    case 178:
      return 9;
    case 186:
      return 12;
    case 204:
      return 14;
    case 222:
      return 15;
    case 238:
      return 5;
    case 134:
      break;
    default:
      return 0;
  }
  // Simplified Chinese: 18 when the face names GB2312 (in ASCII or in
  // full-width letters and digits), else 19.
  if (faceName == nullptr) return 19;
  const auto* text = reinterpret_cast<const uint8_t*>(faceName);
  size_t length = std::strlen(faceName);
  if (length > 0 && text[0] == '@') {
    ++text;
    --length;
  }
  static constexpr uint8_t kWideGB[] = {0xA3, 0xC7, 0xA3, 0xC2};
  static constexpr uint8_t kDigits[] = {0x32, 0x33, 0x31, 0x32};
  static constexpr uint8_t kWideDigits[] = {0xA3, 0xB2, 0xA3, 0xB3, 0xA3, 0xB1, 0xA3, 0xB2};
  static constexpr uint8_t kGB2312[] = {0x47, 0x42, 0x32, 0x33, 0x31, 0x32};
  auto at = [&](size_t position, const uint8_t* bytes, size_t count) {
    return position + count <= length && std::memcmp(text + position, bytes, count) == 0;
  };
  for (size_t i = 0; i < length; ++i) {
    if (at(i, kWideGB, sizeof kWideGB)) {
      const size_t next = i + sizeof kWideGB;
      return at(next, kDigits, sizeof kDigits) || at(next, kWideDigits, sizeof kWideDigits) ? 18
                                                                                            : 19;
    }
    if (at(i, kGB2312, sizeof kGB2312)) return 18;
  }
  return 19;
}

uint8_t GNTPrinterDevice::CodePageToCharset(uint32_t codePage) {
  switch (codePage) {
    case 932:
      return 128;
    case 874:
      return 222;
    case 936:
      return 134;
    case 949:
      return 129;
    case 950:
      return 136;
    case 1250:
      return 238;
    case 1251:
      return 204;
    case 1252:
      return 0;
    case 1253:
      return 161;
    case 1254:
      return 162;
    case 1255:
      return 177;
    case 1256:
      return 178;
    case 1257:
      return 186;
    case 1361:
      return 130;
    default:
      return kNoCharset;
  }
}

namespace {

// T[k] = floor(tan((k - 0.5) degrees) * 65536), T[0] = 0.
const std::array<int64_t, 91>& TangentTable() {
  static const std::array<int64_t, 91> table = [] {
    std::array<int64_t, 91> t{};
    const double degree = std::acos(-1.0) / 180.0;
    for (int k = 1; k <= 90; ++k) {
      t[k] = static_cast<int64_t>(std::floor(std::tan((k - 0.5) * degree) * 65536.0));
    }
    return t;
  }();
  return table;
}

bool IsDoubleByteCodePage(uint32_t codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

}  // namespace

int32_t GNTPrinterDevice::AngleFromVector(int64_t x, int64_t y) {
  while (x < -32768 || x > 32767 || y < -32768 || y > 32767) {
    x /= 2;
    y /= 2;
  }
  const int64_t c = x < 0 ? -x : x;
  const int64_t e = y < 0 ? -y : y;
  int quadrant = 1;
  if (x >= 0) {
    quadrant = y >= 0 ? 1 : 2;
  } else {
    quadrant = y <= 0 ? 3 : 4;
  }
  int32_t low = 0;
  if (c == 0) {
    low = 0;
  } else if (e == 0) {
    low = 90;
  } else {
    const auto& table = TangentTable();
    for (int k = 90; k >= 0; --k) {
      if (table[k] * e < c * 65536) {
        low = k;
        break;
      }
    }
  }
  switch (quadrant) {
    case 1:
      return low;
    case 2:
      return 180 - low;
    case 3:
      return 180 + low;
    default:
      return low == 0 ? 0 : 360 - low;
  }
}

int64_t GNTPrinterDevice::VectorLength(int64_t x, int64_t y) {
  const int64_t ax = x < 0 ? -x : x;
  const int64_t ay = y < 0 ? -y : y;
  if (ax == 0) return ay;
  if (ay == 0) return ax;
  const int64_t square = ax * ax + ay * ay;
  auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(square)));
  r = std::max({r, ax, ay});
  while (r > 0 && (r - 1) * (r - 1) >= square && r - 1 >= std::max(ax, ay)) --r;
  while (r * r < square) ++r;
  return r;
}

uint32_t GNTPrinterDevice::CodePageFromNameTable(const uint8_t* table, uint32_t length) {
  if (table == nullptr || length < 6) return 0;
  const uint16_t format = ReadBig16(table);
  const uint16_t count = ReadBig16(table + 2);
  const uint16_t strings = ReadBig16(table + 4);
  if (format != 0 || count == 0 || strings > length || strings < 12u * count + 6) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = table + 6 + 12 * i;
    if (ReadBig16(record) != 3) continue;
    switch (ReadBig16(record + 4)) {
      case 0x0411:
        return 932;
      case 0x0404:
      case 0x0C04:
        return 950;
      case 0x0804:
      case 0x1004:
        return 936;
      case 0x0412:
        return 949;
      default:
        break;
    }
  }
  return 0;
}

uint32_t GNTPrinterDevice::DetectCodePageFromNames(const uint8_t* file, uint32_t size) {
  if (file == nullptr || size < 12) return 0;
  auto fromFace = [&](uint32_t faceOffset) -> uint32_t {
    uint32_t length = 0;
    const int64_t offset = FindTable(file, size, faceOffset, SfntTag("name"), &length);
    if (offset == kSfntTableMissing || length == 0) return 0;
    return CodePageFromNameTable(file + offset, length);
  };
  if (ReadBig32(file) != 0x74746366) return fromFace(0);  // not 'ttcf'
  const uint32_t faces = ReadBig32(file + 8);
  if (faces > (size - 12) / 4) return 0;
  for (uint32_t i = 0; i < faces; ++i) {
    const uint32_t faceOffset = ReadBig32(file + 12 + 4 * i);
    if (faceOffset >= size) continue;
    if (const uint32_t codePage = fromFace(faceOffset)) return codePage;
  }
  return 0;
}

bool GNTPrinterDevice::IsCharCovered(uint16_t character, const uint16_t* coverage) {
  if (coverage == nullptr) return false;
  const uint32_t length = coverage[0];
  if (length < 5) return false;
  const uint32_t segments = coverage[1] / 2;
  if (5 + 2 * segments + 1 > length) return false;
  const uint16_t* ends = coverage + 5;
  const uint16_t* starts = ends + segments + 1;
  for (uint32_t i = 0; i < segments; ++i) {
    if (ends[i] >= character) return starts[i] <= character;
  }
  return false;
}

int32_t GNTPrinterDevice::GetOSMajorVersion() {
  int32_t version = gOSMajorVersion.load();
  if (version != 0) return version;
  GOSFactory* services = GetOSFactory();
  version = services != nullptr ? services->GetVersionRecord().GetMajor() : 0;
  if (version == 0) version = 4;
  gOSMajorVersion.store(version);
  return version;
}

void GNTPrinterDevice::ForgetOSMajorVersion() { gOSMajorVersion.store(0); }

// --- Font choice -------------------------------------------------------------------------------

bool GNTPrinterDevice::FillFontDescription(FontDescription* out, FONTOBJ* font, uint32_t slot) {
  const IFIMETRICS* metrics = FONTOBJ_pifi(font);
  if (metrics == nullptr) return false;
  XFORMOBJ* transform = FONTOBJ_pxoGetXform(font);
  FontDescription description;
  description.resolutionY = static_cast<int16_t>(font->sizLogResPpi.cy);
  description.resolutionX = static_cast<int16_t>(font->sizLogResPpi.cx);
  description.ascent = static_cast<int16_t>(HeightThrough(transform, metrics->fwdWinAscender));
  description.internalLeading = static_cast<int16_t>(HeightThrough(
      transform, metrics->fwdWinAscender + metrics->fwdWinDescender - metrics->fwdUnitsPerEm));
  description.height = static_cast<int16_t>(HeightThrough(transform, metrics->fwdUnitsPerEm));
  const int32_t gap = metrics->fwdMacAscender - metrics->fwdMacDescender + metrics->fwdMacLineGap -
                      metrics->fwdWinAscender - metrics->fwdWinDescender;
  if (gap > 0 && metrics->fwdUnitsPerEm > 0) {
    const int64_t scaled = static_cast<int64_t>(static_cast<uint16_t>(description.height)) * gap;
    description.externalLeading =
        static_cast<int16_t>((scaled + metrics->fwdUnitsPerEm - 1) / metrics->fwdUnitsPerEm);
  }
  description.italic = metrics->fsSelection & 1;
  description.underline = (metrics->fsSelection >> 1) & 1;
  description.strikeOut = (metrics->fsSelection >> 4) & 1;
  description.weight = metrics->usWinWeight;
  const RWCString family = MultiByteFamilyName(*metrics);
  const std::array<uint8_t, 16> charsets = CharsetsOf(*metrics);
  if (slot < 16) {
    description.charsetCode = metrics->jWinCharSet == kSymbolCharset
                                  ? kSymbolCode
                                  : CharsetToCharsetCode(charsets[slot], family.data());
  } else if (slot == kUnicodeSlot) {
    description.charsetCode = metrics->jWinCharSet == kSymbolCharset && GetOSMajorVersion() < 5
                                  ? kSymbolCode
                                  : kUnicodeCode;
  } else if (slot == kUnicodeDeviceSlot) {
    description.charsetCode = kUnicodeCode;
  } else {
    description.charsetCode = kGlyphIndexCode;
  }
  const int32_t kind = GetFontKind(font);
  description.horizontalScale = RealFromFloat(kind == 1 ? HorizontalScaleOf(transform) : 1.0F);
  description.verticalScale = RealFromFloat(1.0F);
  description.fixedPitch = (metrics->flInfo & FM_INFO_CONSTANT_WIDTH) != 0 ? 1 : 0;
  description.family = FamilyClassOf(metrics->jWinPitchAndFamily);
  description.averageWidth =
      static_cast<int16_t>(WidthThrough(transform, metrics->fwdAveCharWidth));
  description.maximumWidth = static_cast<int16_t>(WidthThrough(transform, metrics->fwdMaxCharInc));
  description.firstChar = metrics->wcFirstChar;
  description.lastChar = metrics->wcLastChar;
  description.defaultChar = metrics->wcDefaultChar;
  description.breakChar = metrics->wcBreakChar;
  if (slot == kGlyphIndexSlot && kind == 1) {
    description.firstChar = 0;
    description.lastChar = static_cast<uint16_t>(GlyphCountOf(GetConsumerRecord(font)) - 1);
  }
  description.SetFaceName(family);
  description.unitsPerEm = metrics->fwdUnitsPerEm;
  *out = description;
  return true;
}

int32_t GNTPrinterDevice::QueryDeviceFont(const FontDescription& description, int32_t mode,
                                          FONTOBJ* font, int32_t* flags) {
  *flags = 1;
  GPdlDeviceBase* backEnd = GetBackEnd();
  if (backEnd == nullptr) return 0;
  const GQueryStyle style = QueryStyleOf(description, font);
  const RWCString* coverage = nullptr;
  const GDeviceFontDescription* match = nullptr;
  *flags =
      backEnd->FindDeviceFont(description, mode, 0, &coverage, style.italic, style.weight, &match);
  NTFontConsumerRecord* record = GetConsumerRecord(font);
  if (coverage != nullptr && record != nullptr && record->coverage == nullptr &&
      coverage->length() >= 2) {
    // The table's text read as 16-bit words, the first its length in words;
    // never past the text.
    const size_t available = coverage->length() / 2;
    uint16_t words = 0;
    std::memcpy(&words, coverage->data(), 2);
    const size_t count = std::min<size_t>(words, available);
    if (count > 0) {
      auto* copy = new uint16_t[count];
      std::memcpy(copy, coverage->data(), count * 2);
      copy[0] = static_cast<uint16_t>(count);
      record->coverage = copy;
    }
  }
  return (*flags & kResidentMatch) != 0 ? 1 : 0;
}

uint32_t GNTPrinterDevice::ChooseCharsetSlot(FONTOBJ* font, STROBJ* string) {
  const IFIMETRICS* metrics = FONTOBJ_pifi(font);
  NTFontConsumerRecord* record = GetConsumerRecord(font);
  if (metrics == nullptr || record == nullptr) return kUnicodeSlot;
  const std::array<uint8_t, 16> charsets = CharsetsOf(*metrics);
  const int32_t kind = GetFontKind(font);
  uint32_t doubleByteCodePage = 0;
  uint8_t charset = kSymbolCharset;
  if (metrics->jWinCharSet != kSymbolCharset) {
    uint32_t codePage = STROBJ_dwGetCodePage(string);
    if (codePage == 0 && kind == 1 && record->fileView != nullptr) {
      codePage = DetectCodePageFromNames(record->fileView, record->fileSize);
      doubleByteCodePage = codePage;
    }
    if (IsDoubleByteCodePage(codePage)) doubleByteCodePage = codePage;
    charset = CodePageToCharset(codePage);
  }
  uint32_t slot = kUnicodeSlot;
  if (charset != kNoCharset) {
    const auto found = std::find(charsets.begin(), charsets.end(), charset);
    if (found != charsets.end()) slot = static_cast<uint32_t>(found - charsets.begin());
  }
  const FLONG accel = string != nullptr ? string->flAccel : 0;
  if ((accel & SO_GLYPHINDEX_TEXTOUT) != 0) return kGlyphIndexSlot;
  if ((accel & SO_DO_NOT_SUBSTITUTE_DEVICE_FONT) != 0) {
    return doubleByteCodePage != 0 ? slot : kUnicodeSlot;
  }

  NTFontSlotState& entry = record->slots[slot];
  NTFontSlotState& unicode = record->slots[kUnicodeSlot];
  if (entry.asked == 0) {
    entry.asked = 1;
    const bool qualifies = kind == 1 || ((metrics->flInfo & FM_INFO_TECH_TYPE1) != 0 &&
                                         (metrics->flInfo & FM_INFO_DSIG) != 0);
    FontDescription description;
    if (qualifies && FillFontDescription(&description, font, slot)) {
      entry.deviceMatch = QueryDeviceFont(description, 1, font, &entry.backEndFlags);
      if (slot < 16 && unicode.asked == 0) {
        unicode.asked = 1;
        description.charsetCode = kUnicodeCode;
        unicode.deviceMatch = QueryDeviceFont(description, 1, font, &unicode.backEndFlags);
      }
    }
    if (unicode.deviceMatch == 1 && charset != kSymbolCharset) record->unicodeDeviceFont = 1;
  }

  if (entry.deviceMatch == 1) {
    if (record->unicodeDeviceFont == 0) return slot;
    bool covered = true;
    if (record->coverage != nullptr) {
      for (ULONG i = 0; covered && i < string->cGlyphs; ++i) {
        covered = string->pwszOrg != nullptr &&
                  IsCharCovered(static_cast<uint16_t>(string->pwszOrg[i]), record->coverage);
      }
    }
    if (covered) {
      record->slots[kUnicodeDeviceSlot].backEndFlags = unicode.backEndFlags;
      return kUnicodeDeviceSlot;
    }
    return slot >= kUnicodeSlot || doubleByteCodePage != 0 ? slot : kUnicodeSlot;
  }
  if (GetOSMajorVersion() < 5 && charset == kSymbolCharset) return slot;
  return doubleByteCodePage != 0 ? slot : kUnicodeSlot;
}

namespace {

// The request of a font for its description and transform; the mirror
// flags negate the description's scales.
FontRequest RequestFor(FONTOBJ* font, FontDescription* description, GFontAngles* anglesOut) {
  const GFontAngles angles = AnglesOf(FONTOBJ_pxoGetXform(font));
  if (angles.mirrorX) {
    description->horizontalScale = RealFromFloat(-RealToFloat(description->horizontalScale));
  }
  if (angles.mirrorY) {
    description->verticalScale = RealFromFloat(-RealToFloat(description->verticalScale));
  }
  FontRequest request;
  request.escapement = GAngle(angles.escapement);
  request.orientation = GAngle(angles.escapement);
  request.rotation = GAngle(angles.rotation);
  uint32_t weight = description->weight;
  if ((font->flFontType & FO_SIM_BOLD) != 0)
    weight = std::min(weight + kWeightBoldStep, kHeaviestWeight);
  request.effectiveWeight = static_cast<uint16_t>(weight);
  request.effectiveItalic = (font->flFontType & FO_SIM_ITALIC) != 0 ? 1 : description->italic;
  request.effectiveUnderline = description->underline;
  request.effectiveStrikeOut = description->strikeOut;
  request.wordA = FontRequest::kDefaultWordA;
  request.wordB = FontRequest::kDefaultWordB;
  request.requestFlags = FontRequest::kDownloadedGlyphs;
  if (anglesOut != nullptr) *anglesOut = angles;
  return request;
}

// A TrueType font object whose reader comes from the driver's pool by the
// engine font's face (the reader then reaches the file through the font's
// consumer record); without the driver's pool or a reader it cannot be
// downloaded as TrueType data.
GTTFont* NewTrueTypeFont(FONTOBJ* font, int32_t fontId, const FontDescription& description,
                         const FontRequest& request, GCommandRecorder* owner) {
  auto* pool = dynamic_cast<GTTFontPoolNT*>(&GTTFontPoolBase::Instance());
  GTTFontFile* file = pool != nullptr ? pool->GetFontFile(font) : nullptr;
  return new GTTFont(new GTTFontImp(fontId, description, request, file), owner);
}

}  // namespace

GFontBase* GNTPrinterDevice::RealizeTextFont(FONTOBJ* font, uint32_t slot,
                                             int32_t trueTypeAsBitmap) {
  NTFontConsumerRecord* record = GetConsumerRecord(font);
  const IFIMETRICS* metrics = FONTOBJ_pifi(font);
  FontDescription description;
  if (record == nullptr || metrics == nullptr || !FillFontDescription(&description, font, slot))
    return nullptr;
  bool useBitmap = trueTypeAsBitmap != 0;
  int32_t deviceMatch = 0;
  if (slot < 16) {
    deviceMatch = record->slots[slot].deviceMatch;
  } else if (slot == kUnicodeDeviceSlot || slot == kSlotCount - 1) {
    deviceMatch = 1;
  }
  const int32_t backEndFlags = slot < kSlotCount ? record->slots[slot].backEndFlags : 1;
  const bool bitmapFont = GetFontKind(font) == 0;

  GFontAngles angles;
  FontRequest request = RequestFor(font, &description, &angles);
  request.requestFlags =
      slot == kUnicodeDeviceSlot ? FontRequest::kDeviceFont : FontRequest::kDownloadedGlyphs;

  const GTextCapabilities capabilities = CapabilitiesOf(GetDeviceConfiguration());
  const float horizontal = RealToFloat(description.horizontalScale);
  const float vertical = RealToFloat(description.verticalScale);
  if (!capabilities.scalesUnevenly && (horizontal != vertical || horizontal < 0 || vertical < 0))
    useBitmap = true;
  if (GetPostScriptOption(1) == 1) {
    deviceMatch = 0;
    request.requestFlags = FontRequest::kDownloadedGlyphs;
  } else if (deviceMatch != 0) {
    request.requestFlags = FontRequest::kDeviceFont;
  }
  if ((backEndFlags & kNoResidentFont) != 0)
    request.requestFlags |= FontRequest::kUnusableDeviceFont;

  bool sizeRule = capabilities.bitmapsWhenSmall;
  if (deviceMatch == 0) {
    if ((angles.escapement != 0 && !capabilities.rotates) ||
        ((font->flFontType & FO_SIM_ITALIC) != 0 && !capabilities.slants) ||
        ((font->flFontType & FO_SIM_BOLD) != 0 && !capabilities.emboldens) ||
        (request.requestFlags & FontRequest::kUnusableDeviceFont) != 0) {
      useBitmap = true;
      sizeRule = false;
    }
  }
  if (description.vertical != 0) {
    useBitmap = true;
    sizeRule = false;
  }
  if (sizeRule && deviceMatch == 0) {
    const auto resolution = static_cast<uint32_t>(static_cast<uint16_t>(description.resolutionY));
    const auto height = static_cast<uint32_t>(static_cast<uint16_t>(description.height));
    useBitmap =
        static_cast<uint16_t>(resolution * 10 / 72) >= height ||
        (GetPostScriptOption(0) == 1 && static_cast<uint16_t>(resolution * 50 / 72) >= height) ||
        metrics->jWinCharSet == kSymbolCharset;
  }

  const int32_t fontId = static_cast<int32_t>(FontIdOfNT(font));
  if ((useBitmap || bitmapFont) && (deviceMatch == 0 || (backEndFlags & kMassStorageMatch) == 0)) {
    if (!bitmapFont) {
      request.requestFlags =
          (request.requestFlags & ~FontRequest::kDeviceFont) | FontRequest::kDownloadedGlyphs;
    }
    return new GBitmapFont(fontId, description, request, this);
  }
  auto* trueType = NewTrueTypeFont(font, fontId, description, request, this);
  if ((request.requestFlags & FontRequest::kDeviceFont) == 0 && trueType->IsDownloadable() == 0) {
    delete trueType;
    request.requestFlags =
        (request.requestFlags & ~FontRequest::kDeviceFont) | FontRequest::kDownloadedGlyphs;
    return new GBitmapFont(fontId, description, request, this);
  }
  return trueType;
}

GFontBase* GNTPrinterDevice::RealizeDownloadFont(FONTOBJ* font, uint32_t slot,
                                                 int32_t forceBitmap) {
  FontDescription description;
  if (!FillFontDescription(&description, font, slot)) return nullptr;
  FontRequest request = RequestFor(font, &description, nullptr);
  const int32_t fontId = static_cast<int32_t>(FontIdOfNT(font));
  if (forceBitmap != 0 || GetFontKind(font) == 0) {
    return new GBitmapFont(fontId, description, request, this);
  }
  auto* trueType = NewTrueTypeFont(font, fontId, description, request, this);
  if (trueType->IsDownloadable() != 0) return trueType;
  delete trueType;
  return new GBitmapFont(fontId, description, request, this);
}

// --- Text runs ---------------------------------------------------------------------------------

GTextStringGraphic* GNTPrinterDevice::BuildTextString(STROBJ* string, GFontBase* font) {
  const ULONG count = string->cGlyphs;
  if (count == 0 || count > kMaxGlyphs) return nullptr;
  // The glyph positions: the engine's array, or its batches gathered.
  std::vector<GLYPHPOS> gathered;
  const GLYPHPOS* glyphs = string->pgp;
  if (glyphs == nullptr) {
    gathered.reserve(count);
    STROBJ_vEnumStart(string);
    BOOL more = TRUE;
    while (more == TRUE && gathered.size() < count) {
      ULONG batch = 0;
      GLYPHPOS* positions = nullptr;
      more = STROBJ_bEnum(string, &batch, &positions);
      if (more == static_cast<BOOL>(DDI_ERROR)) return nullptr;
      const size_t take = std::min<size_t>(batch, count - gathered.size());
      if (positions != nullptr) gathered.insert(gathered.end(), positions, positions + take);
    }
    if (gathered.size() < count) return nullptr;
    glyphs = gathered.data();
  }

  // The codes: glyph indices when the font takes them (glyph-index text,
  // bitmap glyphs, a description no resident font prints); a symbol font's
  // characters in its own page, or on the older system its glyph handles;
  // otherwise the string's own Unicode characters, borrowed.
  const int32_t downloadKinds = font->GetDownloadKinds();
  const uint32_t requestFlags = font->GetRequestFlags();
  const int32_t charsetCode = font->GetCharsetCode();
  const bool indexCodes =
      (string->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0 || downloadKinds == 0 || downloadKinds == 1 ||
      (requestFlags & FontRequest::kUnusableDeviceFont) != 0 || string->pwszOrg == nullptr;
  const bool symbol = !indexCodes && charsetCode == kSymbolCode;
  uint16_t* codes = nullptr;
  int32_t ownCodes = 0;
  if (indexCodes || (symbol && GetOSMajorVersion() < 5)) {
    codes = new uint16_t[count];
    ownCodes = 1;
    for (ULONG i = 0; i < count; ++i) codes[i] = static_cast<uint16_t>(glyphs[i].hg);
  } else if (symbol) {
    codes = new uint16_t[count];
    ownCodes = 1;
    for (ULONG i = 0; i < count; ++i) codes[i] = static_cast<uint16_t>(string->pwszOrg[i] & 0x0FFF);
  } else {
    codes = reinterpret_cast<uint16_t*>(string->pwszOrg);
  }

  // The positions.
  std::vector<GPoint16> positions(count);
  const bool horizontal = (string->flAccel & SO_HORIZONTAL) != 0;
  const bool vertical = (string->flAccel & SO_VERTICAL) != 0;
  if (string->ulCharInc != 0) {
    int64_t step = string->ulCharInc;
    if ((string->flAccel & SO_REVERSED) != 0) step = -step;
    int64_t x = glyphs[0].ptl.x;
    int64_t y = glyphs[0].ptl.y;
    for (ULONG i = 0; i < count; ++i) {
      positions[i] = GPoint16(static_cast<int16_t>(x), static_cast<int16_t>(y));
      if (horizontal) {
        x += step;
      } else {
        y += step;
      }
    }
  } else {
    for (ULONG i = 0; i < count; ++i) {
      const LONG x = vertical && !horizontal ? glyphs[0].ptl.x : glyphs[i].ptl.x;
      const LONG y = horizontal ? glyphs[0].ptl.y : glyphs[i].ptl.y;
      positions[i] = GPoint16(static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
  }

  int32_t codeKind = charsetCode == kSymbolCode ? kSymbolCode : kUnicodeCode;
  if (indexCodes && requestFlags != FontRequest::kDeviceFont) codeKind = kGlyphIndexCode;
  return new GTextStringGraphic(font, codes, ownCodes, codeKind, positions.data(),
                                static_cast<uint16_t>(count), nullptr);
}

// --- Text output -------------------------------------------------------------------------------

BOOL GNTPrinterDevice::TextOut(STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extraRects,
                               RECTL* opaqueRect, BRUSHOBJ* foreground, BRUSHOBJ* opaque, POINTL*,
                               MIX mix) {
  if (CheckCallState(kOpDraw) != kCallAllowed) return TRUE;
  if (GetIgnoreOutput() != 0) return TRUE;
  GetOSMajorVersion();
  const int32_t kind = GetFontKind(font);
  if (kind < 0 || string == nullptr) return FALSE;
  if (string->cGlyphs > kMaxGlyphs) return FALSE;
  if (PrepareRecord(font, kind) == nullptr) return FALSE;
  const uint32_t slot = ChooseCharsetSlot(font, string);

  // The font object of the font and slot, made once.
  std::unique_ptr<GFontBase> handle;
  const auto key = static_cast<GFontObjectRegistry::Key>(reinterpret_cast<uintptr_t>(font));
  GFontObjectRegistryNT* registry = RegistryOf(*this);
  if (registry != nullptr) handle.reset(registry->QueryFont(key, slot));
  if (handle == nullptr) {
    GFontBase* realized = RealizeTextFont(font, slot, kind == 1 ? GetOutlineFontsAsBitmaps() : 0);
    if (realized == nullptr) return FALSE;
    if (registry != nullptr) {
      registry->AddFont(key, realized, slot);
      handle.reset(registry->QueryFont(key, slot));
    } else {
      handle.reset(realized);
    }
    if (handle == nullptr) return FALSE;
  }

  if (string->cGlyphs == 0) return TRUE;
  GTextStringGraphic* run = BuildTextString(string, handle.get());
  if (run == nullptr) return FALSE;
  handle.release();  // the run has it
  GGraphicBundle* textBundle = BuildTextBundle(clip, foreground);
  if (GetWatermarkMode() == 0) {
    textBundle->SetRasterOperation(
        RasterOperationFromMixForBackEnd((mix & 0xFF) | kTextBackgroundRop2 << 8));
  }
  run->Attach(textBundle);

  auto* text = new GTextGraphic(0);
  if (opaqueRect != nullptr) {
    GGraphicBundle* bundle =
        BuildDrawingBundle(clip, opaque, nullptr, nullptr, nullptr, nullptr, nullptr, kNoMix);
    bundle->SetRasterOperation(RasterOperationFromRop4(kOpaqueRop));
    text->AddChild(new GRectangleGraphic(RectFromEngine(*opaqueRect), bundle));
  }
  text->AddChild(run);
  if (extraRects != nullptr) {
    for (const RECTL* bar = extraRects; !IsZeroRect(*bar); ++bar) {
      GGraphicBundle* bundle = BuildTextBundle(clip, foreground);
      bundle->SetRasterOperation(RasterOperationFromRop4(kBarRop));
      text->AddChild(new GRectangleGraphic(RectFromEngine(*bar), bundle));
    }
  }
  const int16_t status = SubmitCommand(text);
  if (status != 0) {
    SetEngineError(status);
    SetJobState(kJobFailed);
    return -1;
  }
  return TRUE;
}

// --- Font management ---------------------------------------------------------------------------

GFontBase* GNTPrinterDevice::GetManagedFont(FONTOBJ* font, int32_t* bitmapFont,
                                            const GDeviceFontDescription** match) {
  if (bitmapFont != nullptr) *bitmapFont = 0;
  if (match != nullptr) *match = nullptr;
  const int32_t kind = GetFontKind(font);
  if (kind < 0 || PrepareRecord(font, kind) == nullptr) return nullptr;
  const auto key = static_cast<GFontObjectRegistry::Key>(reinterpret_cast<uintptr_t>(font));
  GFontObjectRegistryNT* registry = RegistryOf(*this);
  GFontBase* managed = registry != nullptr ? registry->QueryFont(key, kUnicodeSlot) : nullptr;
  if (managed == nullptr) {
    GFontBase* realized = RealizeDownloadFont(font, kUnicodeSlot, 0);
    if (realized == nullptr || registry == nullptr) {
      delete realized;
      return nullptr;
    }
    registry->AddFont(key, realized, kUnicodeSlot);
    managed = registry->QueryFont(key, kUnicodeSlot);
    if (managed == nullptr) return nullptr;
    if (managed->GetUseWord() == 0) {
      managed->SetUseWord(static_cast<int16_t>(registry->GetUseCount()));
      registry->IncrementUseCount();
    }
    managed->SetUserValue(0);
  }
  if (GPdlDeviceBase* backEnd = GetBackEnd()) {
    const FontDescription& description = managed->GetDescription();
    const GQueryStyle style = QueryStyleOf(description, font);
    const RWCString* coverage = nullptr;
    const GDeviceFontDescription* found = nullptr;
    const int32_t flags =
        backEnd->FindDeviceFont(description, 1, 0, &coverage, style.italic, style.weight, &found);
    if (match != nullptr && (flags & kResidentMatch) != 0) *match = found;
  }
  if (bitmapFont != nullptr) *bitmapFont = managed->isA() == ClassId::GBitmapFont ? 1 : 0;
  return managed;
}
