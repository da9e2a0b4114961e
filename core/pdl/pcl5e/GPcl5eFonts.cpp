// Fonts in the PCL 5e back end: the resident font that matches a text's
// font, the record of a font it downloads, and the soft-font formats: bitmap
// fonts (header format 20, or 16 with the text option) with their format-4
// characters, and TrueType fonts (header format 15, or 16 with 32-bit
// segment sizes) whose "GT" segment carries the font's own tables, with
// their format-15 characters. All values inside headers and characters are
// big-endian.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GDeviceFontListComposite.h"
#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GDownloadedFontBase.h"
#include "fonts/GScaledFont.h"
#include "fonts/GTTFont.h"
#include "fonts/GTTFontFileImpBase.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"
#include "graphics/GFontBase.h"
#include "pdl/GFontRecords.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pcl5e/GPcl5eFontCache.h"
#include "pdl/pcl5e/PclCommands.h"
#include "pdl/pcl5e/PclStream.h"

namespace {

using Table = GTTFontFileImpBase;

// The glyph-ID marks of the downloaded set sit above every character code.
constexpr uint32_t kGlyphMark = 0x10000;
// Glyph 0 is sent under this code when the text option is on, and so are the component glyphs of
// composites, which no text asks for by code.
constexpr uint16_t kMissingGlyphCode = 0xFFFF;
constexpr uint32_t kHeaderOverhead = 1674;
// Bytes asked of MakeRoom for each missing TrueType character, as the real glyph sizes are not
// known yet: 4 missing characters ask for 1000.
constexpr int64_t kTrueTypeCharWait = 250;
constexpr uint32_t kMaxBitmapChars = 1024;
// A bitmap character's descriptor, and what one command carries of a
// larger one: 16384 bitmap bytes after the descriptor, then pieces of 16400
// bytes after the two continuation bytes.
constexpr uint32_t kCharDescriptor = 16;
constexpr uint32_t kFirstPiece = 16384;
constexpr uint32_t kPiece = 16400;

// Builds headers and characters byte by byte, high byte first, so field offsets follow purely from
// the order of the calls. Adding or dropping one call shifts every later field.
struct Bytes {
  std::vector<uint8_t> v;
  void U8(uint32_t x) { v.push_back(static_cast<uint8_t>(x)); }
  void U16(uint32_t x) {
    U8(x >> 8);
    U8(x);
  }
  void U32(uint32_t x) {
    U16(x >> 16);
    U16(x & 0xFFFF);
  }
  // Always writes 16 bytes: a longer name is cut and a shorter one filled with zeros, which keeps
  // the fields after it in place.
  void Name(const RWCString& name) {
    for (size_t i = 0; i < 16; ++i) U8(i < name.length() ? static_cast<uint8_t>(name[i]) : 0);
  }
  void Tag(const char* tag) { v.insert(v.end(), tag, tag + 2); }
};

uint32_t Big16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t Big32(const uint8_t* p) { return Big16(p) << 16 | Big16(p + 2); }
// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
uint32_t Padded(uint32_t length) { return (length + 3) & ~3u; }

// A whole table of the font, or an empty vector.
std::vector<uint8_t> TableCopy(GTTFont* font, uint32_t index) {
  const uint32_t length = font->GetTableLength(index);
  if (length == 0) return {};
  GByteBuffer* buffer = nullptr;
  const uint32_t got = font->GetTable(index, 0, &buffer);
  std::unique_ptr<GByteBuffer> owned(buffer);
  // Sized by the table length, not by what was read, so after a short read the tail stays zero and
  // callers can rely on size() matching the directory length.
  std::vector<uint8_t> bytes(length, 0);
  if (buffer != nullptr) {
    std::copy_n(buffer->GetData(), std::min({got, length, buffer->GetLength()}), bytes.begin());
  }
  return bytes;
}

// The cast is unchecked, so the record must be a GPcl5eDownloadedFont, the type that both
// FindResidentFont and CreateDownloadedFont create.
GPcl5eDownloadedFont& Pcl(GDownloadedFontBase& record) {
  return static_cast<GPcl5eDownloadedFont&>(record);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables and small values.

int32_t GPcl5e::SymbolSetFor(int32_t encoding) {
  struct Entry {
    int32_t encoding;
    int32_t value;
  };
  // clang-format off
  static constexpr Entry kValues[] = {
      { 1,     1}, { 2,     2}, { 3,   621}, { 4,   629}, { 5,   293}, { 6,   180},
      { 7,   295}, { 8,   296}, { 9,   310}, {12,   620}, {14,   306}, {15,   628},
      {16,   590}, {17,   619}, {18,   579}, {19,   643}, {20,   616}, {21,   616},
      {22,   584}, {23,   596}, {53, 18540}, {54, 18604}, {55,   460},
  };
  // clang-format on
  for (const Entry& entry : kValues) {
    if (entry.encoding == encoding) return entry.value;
  }
  // An encoding that is not in the table answers 0.
  return 0;
}

int32_t GPcl5e::DownloadEncodingFor(int32_t encoding) {
  return encoding == 1 || (encoding >= 16 && encoding <= 23) ? GTextString::kEncodingDownloadCode
                                                             : encoding;
}

// Only the exact weights listed count: 400, 500 and a value such as 650 all give 0. The headers
// store the result as one byte in two's complement, so -3 goes out as 0xFD.
int8_t GPcl5e::StrokeWeight(int32_t weight) {
  switch (weight) {
    case 100:
      return -5;
    case 200:
      return -4;
    case 300:
      return -3;
    case 600:
      return 1;
    case 700:
      return 3;
    case 800:
      return 4;
    case 900:
      return 5;
    default:
      return 0;
  }
}

// Chosen so that the bytes and the checksum add up to 0 modulo 256: a sum of 0x1F0 leaves 0xF0,
// and the checksum is 0x10.
uint8_t GPcl5e::HeaderChecksum(const uint8_t* bytes, size_t count) {
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<uint8_t>(-static_cast<int32_t>(sum & 0xFF));
}

uint32_t GPcl5e::TableChecksum(const uint8_t* table, uint32_t length) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < length; i += 4) {
    // The last word may be short; its missing bytes count as zero, and the copy never reads past
    // the table. The sum wraps at 32 bits.
    uint8_t word[4] = {};
    std::memcpy(word, table + i, std::min<uint32_t>(4, length - i));
    sum += Big32(word);
  }
  return sum;
}

// Stays at INT32_MAX once it gets there, because a wrap would make the newest fonts look like the
// oldest.
int32_t GPcl5e::NextUseStamp() { return useStamp_ == INT32_MAX ? useStamp_ : useStamp_++; }

void GPcl5e::MakeRoom(int64_t bytes) {
  MakeRoomForFonts(GetPrinterMemory(), fontCache_.get(), bytes);
}

// ---------------------------------------------------------------------------
// Resident fonts.

int32_t GPcl5e::MatchDeviceFont(const GDeviceFontDescription& device,
                                const FontDescription& description) {
  // Names must agree in length and in every byte, case included; there is no family or alias
  // matching.
  const RWCString& names = device.GetFaceNames();
  if (names.length() != description.faceName.length() ||
      std::memcmp(names.data(), description.faceName.data(), names.length()) != 0) {
    return 0;
  }
  if (device.GetWeight() != description.weight) return 0;
  if (device.GetStyle() != description.italic) return 0;
  if (device.GetSymbolSets().IndexOf(description.charsetCode) < 0) return 0;
  // A font that does not scale fits only at its own height and with no stretching in either
  // direction. For a scalable one, size plays no part.
  if (device.GetScalability() == 0 && (device.GetHeight() != description.height ||
                                       RealToFloat(description.horizontalScale) != 1.0f ||
                                       RealToFloat(description.verticalScale) != 1.0f)) {
    return 0;
  }
  return 1;
}

GDownloadedFontBase* GPcl5e::FindResidentFont(GFontBase* font) {
  if ((font->GetRequestFlags() & FontRequest::kDownloadedGlyphs) != 0) return nullptr;
  GDeviceFontListComposite* lists = GetDeviceFontList();
  const FontDescription& description = font->GetDescription();
  // The first match in list order wins, so the order of the lists and of the fonts in them decides
  // between equal candidates.
  for (uint32_t i = 0; lists != nullptr && i < lists->GetCount(); ++i) {
    const GDeviceFontList* list = lists->GetList(i);
    for (uint32_t j = 0; list != nullptr && j < list->GetCount(); ++j) {
      const GDeviceFontDescription* found = list->At(j);
      if (found == nullptr || MatchDeviceFont(*found, description) == 0) continue;
      auto* record = new GPcl5eDownloadedFont(this);
      record->SetKind(GDownloadedFontImpBase::kKindDeviceFont);
      record->SetDeviceFont(found);
      // Both ends count. Characters 32 to 255 span 224, giving one block and (1 + 0 + 1) * 1024 =
      // 2048 bytes; a span of 1024 gives four blocks and (4 + 1 + 1) * 1024 = 6144.
      const int32_t span = static_cast<int32_t>(font->GetLastChar()) - font->GetFirstChar() + 1;
      const uint32_t blocks = span < 256 ? 1 : static_cast<uint8_t>((span + 255) / 256);
      const uint32_t wide = span < 256 ? 0 : 1;
      record->AddReservedBytes((blocks + wide + 1) * 1024);
      // The cache gets its own reference and the font gets the original, both on one record. No
      // PCL font ID is drawn here, so a later Release finds nothing to delete on the printer.
      fontCache_->Add(description, font->GetRequest(), record->Clone());
      return AttachDownloadedFont(*font, record);
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Records.

GDownloadedFontBase* GPcl5e::CreateDownloadedFont(GFontBase* font, int32_t encoding) {
  const int32_t kinds = font->GetDownloadKinds();
  // (Without the text option a TrueType font whose tables overflow a 16-bit
  // segment size never comes here: it goes as graphics text.)
  const bool trueType = (kinds & 2) != 0 && font->IsKindOf(ClassId::GTTFont);
  // When a font allows both kinds, TrueType wins; bit 2 of the kinds stands for TrueType and bit 1
  // for bitmap.
  const bool bitmap = !trueType && (kinds & 1) != 0;
  // A font with neither kind gets no record: its text is skipped.
  if (!trueType && !bitmap) return nullptr;
  GDownloadedFontBase* record = NameDownloadedFont(
      *font, new GPcl5eDownloadedFont(this),
      trueType ? GDownloadedFontImpBase::kKindTrueType : GDownloadedFontImpBase::kKindBitmap,
      fontNameCounter_, encoding);
  // The number is used up even when naming failed, and the counter stops at INT32_MAX instead of
  // overflowing.
  if (fontNameCounter_ < INT32_MAX) ++fontNameCounter_;
  if (record == nullptr) return nullptr;
  if (trueType) {
    auto* trueTypeFont = static_cast<GTTFont*>(font);
    if (DownloadTrueTypeFontHeader(trueTypeFont) != 0) {
      DownloadInitialTrueTypeChars(trueTypeFont);
    } else {
      // Font number 0 marks a font whose header could not be sent; DownloadTrueTypeChars tests it
      // and sends no characters. The record is still cached, so the header is not tried again for
      // each text.
      record->SetFontNumber(0);
      record->SetSequence(NextUseStamp());
    }
  } else {
    // Bitmaps are made at the size they print, so the header must describe the font after the text
    // transform's scaling.
    const TextTransform t = GetTextTransform();
    GScaledFont scaled(font, t.scaleX, t.scaleY);
    DownloadBitmapFontHeader(scaled);
  }
  fontCache_->Add(font->GetDescription(), font->GetRequest(), record->Clone());
  return record;
}

// ---------------------------------------------------------------------------
// Bitmap fonts.

std::vector<uint8_t> GPcl5e::FillBitmapHeader(const FontDescription& d, int32_t pclFontId) const {
  return FillBitmapHeader(d, pclFontId, textOption_ != 0);
}

// The fields up to the name fill 64 bytes in both forms. The narrow form ends with the two
// resolutions at 68 bytes; the wide one has a 72-byte descriptor, then segments and a checksum, 90
// bytes in all. The leading size field counts the descriptor alone.
std::vector<uint8_t> GPcl5e::FillBitmapHeader(const FontDescription& d, int32_t pclFontId,
                                              bool wide) const {
  Bytes h;
  h.U16(wide ? 72 : 68);
  h.U8(wide ? 16 : 20);
  h.U8(wide ? 3 : 2);
  h.U8(0);
  h.U8(0);
  h.U16(static_cast<uint16_t>(d.ascent));
  h.U16(static_cast<uint16_t>(d.maximumWidth));
  h.U16(static_cast<uint16_t>(d.height + d.internalLeading));
  h.U8(0);
  h.U8(1);
  h.U16(21);
  h.U16(108);
  // A description without a resolution falls back to the device's, and the second test below keeps
  // a zero from reaching the division.
  const int32_t r = d.resolutionY > 0 ? d.resolutionY : yResolution_;
  // Whole points, with 72 added so that a height just short of a point size is not cut down: 99
  // dots at 600 dpi give 7200 / 600 = 12, where 7128 / 600 would give 11. Those 12 points then go
  // out as 12 * 1200 / 72 = 200.
  const int32_t points = (d.height * 72 + 72) / (r > 0 ? r : 1);
  h.U16(static_cast<uint16_t>(points * 1200 / 72));
  h.U16(0);
  h.U8(0);
  h.U8(0);
  h.U8(static_cast<uint8_t>(StrokeWeight(d.weight)));
  // One byte holds only the low part of the ID: 1001 is 0x3E9 and goes out as 0xE9. The full ID
  // travels in the font ID command.
  h.U8(static_cast<uint32_t>(pclFontId) & 0xFF);
  h.U8(240);
  h.U8(0);
  h.U8(2);
  h.U8(0);
  h.U8(0xF9);
  h.U8(0);
  h.U16(0);
  h.U16(0);
  h.U16(0);
  h.U16(wide ? 65535 : 255);
  h.U8(0);
  h.U8(0);
  h.U16(0);
  h.U32(0);
  h.Name(d.faceName);
  if (!wide) {
    h.U16(static_cast<uint16_t>(xResolution_));
    h.U16(static_cast<uint16_t>(yResolution_));
    return h.v;
  }
  h.U16(0);
  h.U16(0);
  h.U16(0);
  h.U8(254);
  h.U8(0);
  // The resolution segment: its size, 4, must match the two 16-bit values that follow. The 0xFFFF
  // tag with size 0 then closes the segment list.
  h.Tag("BR");
  h.U32(4);
  h.U16(static_cast<uint16_t>(xResolution_));
  h.U16(static_cast<uint16_t>(yResolution_));
  h.U16(0xFFFF);
  h.U32(0);
  h.U8(0);
  // Covers bytes 64 to 87, from the end of the name to the end of the closing segment. A change to
  // the segments must change the 24 as well.
  h.U8(HeaderChecksum(h.v.data() + 64, 24));
  return h.v;
}

void GPcl5e::DownloadBitmapFontHeader(GScaledFont& font) {
  GDownloadedFontBase* record = font.GetDownloadedFont();
  if (record == nullptr) return;
  const int32_t span = static_cast<int32_t>(font.GetLastChar()) - font.GetFirstChar() + 1;
  // A reversed range counts as 0 characters and a large one as 1024, which bounds the memory set
  // aside below.
  const uint32_t n =
      static_cast<uint32_t>(std::clamp<int32_t>(span, 0, static_cast<int32_t>(kMaxBitmapChars)));
  record->SetFontNumber(static_cast<int16_t>(n));
  // For 224 characters this reserves 1024 + 1674 = 2698 bytes; for 1024 it is (1 + 4) * 1024 +
  // 1674 = 6794.
  const uint32_t blocks = n < 256 ? 1 : (n + 255) / 256;
  const uint32_t wide = n < 256 ? 0 : 1;
  const uint32_t reserve = (wide + blocks) * 1024 + kHeaderOverhead;
  // Done before the font ID command, so that anything written while making room cannot fall
  // between that command and the header it applies to.
  MakeRoom(static_cast<int64_t>(reserve) + 8);

  FontDescription description;
  font.GetDescription(&description);
  const int32_t id = Pcl(*record).GetPclFontId();
  const std::vector<uint8_t> header = FillBitmapHeader(description, id);
  LeaveVectorMode(0);
  Reg('A', id).Write(PclCommand::kSetFontId);
  Reg('A', static_cast<int32_t>(header.size())).Write(PclCommand::kDownloadFontHeader);
  PclStream::PutBytes(stream_, header.data(), static_cast<uint32_t>(header.size()));
  // Reserved bytes above zero are what marks the font as present on the printer: Release does
  // nothing without them, and DownloadBitmapChars sends the header again when they are gone.
  record->AddReservedBytes(static_cast<uint32_t>(header.size()));
  record->AddReservedBytes(reserve);
  record->SetSequence(NextUseStamp());
}

// The two strings run in parallel: text gives the character whose glyph is drawn, and codes, at
// the same index, the code it is downloaded under. Both must have at least the text's length.
void GPcl5e::DownloadBitmapChars(GScaledFont& font, const GTextString& text,
                                 const GTextString& codes) {
  GDownloadedFontBase* record = font.GetDownloadedFont();
  if (record == nullptr) return;
  const uint32_t length = text.GetLength();
  const int64_t missing = CharsToDownload(*record, codes, length);
  if (missing == 0) return;
  // Estimates each bitmap as a square one bit deep: height 100 asks for 12 * 100 = 1200 bytes a
  // character. The 64-bit type keeps long texts from overflowing.
  const int64_t h = font.GetHeight();
  MakeRoom(missing * (h / 8) * h);
  // Must come after MakeRoom, which may have released this very font. The ID stays with the
  // record, so the font returns under the same one.
  if (record->GetReservedBytes() == 0) DownloadBitmapFontHeader(font);
  const int32_t id = Pcl(*record).GetPclFontId();
  bool begun = false;
  uint32_t bytes = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t code = codes.GetCharAt(i);
    // Also skips the second use of a character within this text, since the first use has marked
    // it.
    if (record->IsCharDownloaded(code) != 0) continue;
    // The ID is selected once, just before the first character, so that the character commands
    // below go to this font.
    if (!begun) {
      LeaveVectorMode(0);
      Reg('A', id).Write(PclCommand::kSetFontId);
      begun = true;
    }
    record->AddGlyphCount(1);
    GGlyphMetrics metrics;
    GByteBuffer* bitmap = nullptr;
    const int32_t got = font.GetGlyphBitmap(text.GetCharAt(i), 0, &metrics, &bitmap);
    std::unique_ptr<GByteBuffer> owned(bitmap);
    // A character without a usable bitmap stays unmarked, so the next text that has it asks for
    // the bitmap again.
    if (bitmap == nullptr || got <= 0 || bitmap->GetLength() < static_cast<uint32_t>(got)) continue;
    bytes += WriteBitmapChar(code, metrics, bitmap->GetData(), static_cast<uint32_t>(got));
    record->MarkCharDownloaded(code);
    Pcl(*record).AddGlyphEntry(code, static_cast<uint16_t>(metrics.width),
                               static_cast<uint16_t>(metrics.height));
  }
  record->AddReservedBytes(bytes);
}

// Sends one character as a 16-byte descriptor and its bitmap, split over several commands when it
// is too large for one. The font's ID must already be selected. Answers descriptor plus bitmap
// bytes; the continuation bytes are not counted.
uint32_t GPcl5e::WriteBitmapChar(uint16_t code, const GGlyphMetrics& metrics, const uint8_t* data,
                                 uint32_t size, int32_t deltaX) {
  Bytes d;
  d.U8(4);
  d.U8(0);
  d.U8(14);
  d.U8(1);
  d.U8(0);
  d.U8(0);
  d.U16(static_cast<uint16_t>(metrics.xOrigin));
  d.U16(static_cast<uint16_t>(metrics.yOrigin));
  d.U16(static_cast<uint16_t>(metrics.width));
  d.U16(static_cast<uint16_t>(metrics.height));
  // Counted in quarter dots. A negative deltaX means none was given, and the bitmap's width serves
  // instead: 50 dots become 200.
  d.U16(static_cast<uint16_t>(deltaX >= 0 ? deltaX : 4 * metrics.width));
  const uint32_t total = size + kCharDescriptor;
  Reg('A', code).Write(PclCommand::kSetCharacterCode);
  if (total <= kMaxDataCount) {
    Reg('A', static_cast<int32_t>(total)).Write(PclCommand::kDownloadCharacter);
    PclStream::PutBytes(stream_, d.v.data(), kCharDescriptor);
    PclStream::PutBytes(stream_, data, size);
    return total;
  }
  // The count is 16400, the 16 descriptor bytes plus the first 16384 of the bitmap.
  Reg('A', static_cast<int32_t>(kPiece)).Write(PclCommand::kDownloadCharacter);
  PclStream::PutBytes(stream_, d.v.data(), kCharDescriptor);
  PclStream::PutBytes(stream_, data, kFirstPiece);
  static const uint8_t kContinuation[2] = {4, 1};
  // A 40000-byte bitmap sent this way goes as 16384, 16400 and 7216 bytes. Each count is two
  // higher than its piece, for the continuation bytes.
  for (uint32_t at = kFirstPiece; at < size;) {
    const uint32_t piece = std::min(kPiece, size - at);
    Reg('A', static_cast<int32_t>(piece + 2)).Write(PclCommand::kDownloadCharacter);
    PclStream::PutBytes(stream_, kContinuation, 2);
    PclStream::PutBytes(stream_, data + at, piece);
    at += piece;
  }
  return total;
}

// ---------------------------------------------------------------------------
// TrueType fonts.

uint16_t GPcl5e::GlyphForCode(GTTFont* font, uint16_t code) {
  const std::vector<uint8_t> cmap = TableCopy(font, Table::kCmap);
  const size_t size = cmap.size();
  if (size < 4) return 0;
  const uint32_t count = Big16(&cmap[2]);
  uint32_t chosen = 0;
  // The Windows Unicode subtable (3, 1) is preferred; the Macintosh Roman one (1, 0) is tried only
  // when that is absent. An offset of 0 can stand for "not found" because the cmap header itself
  // sits there.
  for (int32_t pass = 0; pass < 2 && chosen == 0; ++pass) {
    const uint32_t platform = pass == 0 ? 3 : 1;
    const uint32_t encoding = pass == 0 ? 1 : 0;
    for (uint32_t i = 0; i < count && 4 + 8 * (i + 1) <= size; ++i) {
      const uint8_t* entry = &cmap[4 + 8 * i];
      if (Big16(entry) == platform && Big16(entry + 2) == encoding) {
        chosen = Big32(entry + 4);
        break;
      }
    }
  }
  if (chosen == 0 || chosen + 6 > size) return 0;
  const uint8_t* sub = &cmap[chosen];
  const size_t room = size - chosen;
  const uint32_t format = Big16(sub);
  // Format 0 is one glyph byte per code after a 6-byte head, so it can only serve codes below 256.
  if (format == 0) return code < 256 && 6u + code < room ? sub[6 + code] : 0;
  if (format != 4 || room < 14) return 0;
  // The field holds twice the segment count. Four parallel arrays follow, and the extra 2 in the
  // second offset steps over the pad word after the end codes.
  const uint32_t segments = Big16(sub + 6) / 2;
  const size_t ends = 14;
  const size_t starts = ends + 2 * segments + 2;
  const size_t deltas = starts + 2 * segments;
  const size_t offsets = deltas + 2 * segments;
  // Checked once for all four arrays, so the loop may read them freely; only the glyph array needs
  // its own test.
  if (offsets + 2 * segments > room) return 0;
  for (uint32_t s = 0; s < segments; ++s) {
    const uint32_t end = Big16(sub + ends + 2 * s);
    // Segments are sorted by end code, so the first one that ends at or after the code is the only
    // candidate. If it starts later, the code lies in a gap.
    if (code > end) continue;
    const uint32_t start = Big16(sub + starts + 2 * s);
    if (code < start) return 0;
    const uint32_t delta = Big16(sub + deltas + 2 * s);
    const uint32_t rangeOffset = Big16(sub + offsets + 2 * s);
    // The sum wraps at 16 bits, which is how negative deltas work: code 32 with delta 65507 gives
    // 65539, which is glyph 3.
    if (rangeOffset == 0) return static_cast<uint16_t>(code + delta);
    // The range offset counts from its own slot in the array, not from the start of the subtable.
    // With offset 4 and a code three past the start, the glyph lies 4 + 6 = 10 bytes after the
    // slot.
    const size_t at = offsets + 2 * s + rangeOffset + 2 * (code - start);
    if (at + 2 > room) return 0;
    const uint32_t glyph = Big16(sub + at);
    // A stored 0 means no glyph and must not have the delta added, or it would turn into some
    // other glyph.
    return static_cast<uint16_t>(glyph == 0 ? 0 : glyph + delta);
  }
  return 0;
}

uint16_t GPcl5e::GetSpaceAdvance(GTTFont* font) {
  const std::vector<uint8_t> hhea = TableCopy(font, Table::kHhea);
  const std::vector<uint8_t> hmtx = TableCopy(font, Table::kHmtx);
  if (hhea.size() < 36) return 0;
  const uint32_t metrics = Big16(&hhea[34]);
  if (metrics == 0) return 0;
  // Glyphs past the last full metric share its advance, hence the limit. Entries are 4 bytes with
  // the advance first, so glyph 3 is read at byte 12; with a single metric every glyph uses entry
  // 0.
  const uint32_t entry = std::min<uint32_t>(GlyphForCode(font, 32), metrics - 1);
  return 4 * entry + 2 <= hmtx.size() ? static_cast<uint16_t>(Big16(&hmtx[4 * entry])) : 0;
}

std::vector<GPcl5e::TrueTypeEntry> GPcl5e::TrueTypeDirectory(GTTFont* font) {
  std::vector<TrueTypeEntry> entries;
  auto add = [&](const char* tag, uint32_t index, bool always) {
    // The font is not asked for a gdir table; its entry is always there and always empty, as the
    // glyphs are sent one by one as characters.
    const uint32_t length = index == Table::kGdir ? 0 : font->GetTableLength(index);
    if (always || length != 0) entries.push_back({tag, index, length});
  };
  add("cvt ", Table::kCvt, false);
  add("fpgm", Table::kFpgm, false);
  add("gdir", Table::kGdir, true);
  add("head", Table::kHead, true);
  add("hhea", Table::kHhea, true);
  add("hmtx", Table::kHmtx, true);
  add("maxp", Table::kMaxp, true);
  add("prep", Table::kPrep, false);
  add("vmtx", Table::kVmtx, false);
  add("vhea", Table::kVhea, false);
  return entries;
}

uint64_t GPcl5e::TrueTypeTablesSize(GTTFont* font) {
  const std::vector<TrueTypeEntry> entries = TrueTypeDirectory(font);
  // Must agree with the layout DownloadTrueTypeFontHeader writes. Five entries take 12 + 80 = 92
  // bytes before the first table. The 64-bit sum cannot wrap before the caller compares it with
  // the segment limits.
  uint64_t size = 12 + 16 * static_cast<uint64_t>(entries.size());
  for (const TrueTypeEntry& e : entries) size += Padded(e.length);
  return size;
}

// Builds the whole header in memory and only then writes it, so an answer of 0 means nothing has
// gone to the printer. It gives up when one of the four required tables is empty or the tables
// exceed the segment size field.
int32_t GPcl5e::DownloadTrueTypeFontHeader(GTTFont* font) {
  GDownloadedFontBase* record = font->GetDownloadedFont();
  if (record == nullptr) return 0;
  for (uint32_t index : {Table::kHead, Table::kHhea, Table::kHmtx, Table::kMaxp}) {
    if (font->GetTableLength(index) == 0) return 0;
  }
  const bool wide = textOption_ != 0;
  const std::vector<TrueTypeEntry> entries = TrueTypeDirectory(font);
  const auto n = static_cast<uint32_t>(entries.size());
  const uint64_t gtSize = TrueTypeTablesSize(font);
  if (!wide && gtSize > 0xFFFF) return 0;
  if (gtSize > 0x7FFFFFFF) return 0;

  const std::vector<uint8_t> head = TableCopy(font, Table::kHead);
  const std::vector<uint8_t> pclt = TableCopy(font, Table::kPclt);
  const std::vector<uint8_t> os2 = TableCopy(font, Table::kOs2);
  const FontDescription& d = font->GetDescription();
  const int32_t id = Pcl(*record).GetPclFontId();
  auto head16 = [&](size_t at) { return at + 2 <= head.size() ? Big16(&head[at]) : 0u; };
  auto pclt16 = [&](size_t at) { return at + 2 <= pclt.size() ? Big16(&pclt[at]) : 0u; };

  Bytes h;
  h.U16(72);
  h.U8(wide ? 16 : 15);
  h.U8(wide ? 3 : 2);
  h.U8(3);
  h.U8(0);
  h.U16(0);
  // The font's bounding box in design units, xMax - xMin and then yMax - yMin. The values are
  // signed: xMin 0xFF38 is -200, so with xMax 1800 the width is 2000.
  h.U16(static_cast<uint16_t>(static_cast<int16_t>(head16(40)) - static_cast<int16_t>(head16(36))));
  h.U16(static_cast<uint16_t>(static_cast<int16_t>(head16(42)) - static_cast<int16_t>(head16(38))));
  h.U8(0);
  h.U8(1);
  h.U16(513);
  h.U16(pclt.size() >= 54 ? pclt16(12) : GetSpaceAdvance(font));
  h.U16(0);
  h.U16(pclt.size() >= 54 ? pclt16(14) : 0);
  h.U8(0);
  h.U8(224);
  h.U8(static_cast<uint8_t>(StrokeWeight(d.weight)));
  h.U8(static_cast<uint32_t>(id) & 0xFF);
  h.U8(240);
  for (int i = 0; i < 5; ++i) h.U8(i == 1 ? 2 : 0);
  h.U16(0);
  h.U16(0);
  h.U16(0);
  h.U16(wide ? 65535 : 255);
  h.U8(0);
  h.U8(0);
  h.U16(pclt.size() >= 54 ? pclt16(52) : 0);
  h.U32(0);
  h.Name(d.faceName);
  // The design units per em from the head table, which give the scale of the box above.
  h.U16(head16(18));
  h.U16(0);
  h.U16(0);
  h.U8(1);
  h.U8(0);
  // Writes only the tag and the size, as 32 bits in the wide form and 16 otherwise. The caller
  // must append exactly that many bytes, or the segments after it cannot be found.
  auto segment = [&](const char* tag, uint32_t size) {
    h.Tag(tag);
    if (wide) {
      h.U32(size);
    } else {
      h.U16(size);
    }
  };
  if (wide) {
    segment("CE", 8);
    for (uint8_t b : {0, 0, 0, 2, 0xFF, 0xFF, 0, 0}) h.U8(b);
    segment("CC", 8);
    for (uint8_t b : {0, 0, 0xFF, 0xFE, 0, 0, 0xFF, 0xFE}) h.U8(b);
    segment("GC", 12);
    for (uint8_t b : {0, 0, 0xFF, 0xFF, 0, 1, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF}) h.U8(b);
  }
  if (!os2.empty()) {
    segment("PA", 10);
    // The ten PANOSE bytes of the OS/2 table; any that a short table lacks go as zero.
    for (size_t i = 32; i < 42; ++i) h.U8(i < os2.size() ? os2[i] : 0);
  }
  segment("GT", static_cast<uint32_t>(gtSize));
  [[maybe_unused]] const size_t gtStart = h.v.size();
  // Finds the largest power of two not above the table count for the search fields of the TrueType
  // directory. Ten tables give power 8 and selector 3, so the range is 128 and the shift 160 - 128
  // = 32.
  uint32_t power = 1;
  uint32_t selector = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++selector;
  }
  h.U32(0x00010000);
  h.U16(n);
  h.U16(16 * power);
  h.U16(selector);
  h.U16(16 * n - 16 * power);
  const size_t directory = h.v.size();
  // Room for the directory is set aside as zeros, since the checksums and offsets are known only
  // as the tables are appended behind it.
  h.v.resize(directory + 16 * n, 0);
  // Offsets count from the start of the segment's data, not of the header; with five tables the
  // first lies at 92.
  uint32_t offset = 12 + 16 * n;
  for (uint32_t i = 0; i < n; ++i) {
    const TrueTypeEntry& e = entries[i];
    // This pointer is good only until the insert at the end of the loop, which may move the
    // vector, so the slot must be filled before the table is appended.
    uint8_t* slot = &h.v[directory + 16 * i];
    std::memcpy(slot, e.tag, 4);
    // An empty table, such as gdir, keeps its tag with checksum, offset and length all zero, and
    // takes no space.
    if (e.length == 0) continue;
    std::vector<uint8_t> table = e.index == Table::kHead ? head : TableCopy(font, e.index);
    // The data is padded to four bytes but the directory keeps the true length: a 54-byte table
    // takes 56 bytes and is listed as 54.
    table.resize(Padded(e.length), 0);
    const uint32_t sum = TableChecksum(table.data(), static_cast<uint32_t>(table.size()));
    const uint32_t values[3] = {sum, offset, e.length};
    for (int k = 0; k < 3; ++k) {
      for (int b = 0; b < 4; ++b) {
        slot[4 + 4 * k + b] = static_cast<uint8_t>(values[k] >> (24 - 8 * b));
      }
    }
    h.v.insert(h.v.end(), table.begin(), table.end());
    offset += static_cast<uint32_t>(table.size());
  }
  assert(h.v.size() - gtStart == gtSize);
  segment("\xFF\xFF", 0);
  h.U8(0);
  // Here the checksum runs from byte 64 through the reserved zero just written, whatever the
  // number of segments.
  h.U8(HeaderChecksum(h.v.data() + 64, h.v.size() - 64));
  const auto total = static_cast<uint32_t>(h.v.size());

  // Asks for twice the header's size, in step with the two reservations made for it below.
  MakeRoom(2 * static_cast<int64_t>(total) + 6);
  LeaveVectorMode(0);
  Reg('A', id).Write(PclCommand::kSetFontId);
  Reg('A', static_cast<int32_t>(total)).Write(PclCommand::kDownloadFontHeader);
  PclStream::PutBytes(stream_, h.v.data(), total);
  record->AddReservedBytes(total);
  record->AddReservedBytes(total);
  // The number of characters the font may hold.
  const int32_t span = static_cast<int32_t>(font->GetLastChar()) - font->GetFirstChar() + 1;
  // Never below 1, because 0 would tell DownloadTrueTypeChars that the header had failed.
  record->SetFontNumber(static_cast<int16_t>(std::clamp(span, 1, 32767)));
  record->SetSequence(NextUseStamp());
  return 1;
}

// Must directly follow the header: without the text option no font ID is selected here, and the
// placeholder goes to the font the header command left selected.
void GPcl5e::DownloadInitialTrueTypeChars(GTTFont* font) {
  GDownloadedFontBase* record = font->GetDownloadedFont();
  if (record == nullptr) return;
  uint32_t bytes = 0;
  if (textOption_ != 0) {
    LeaveVectorMode(0);
    Reg('A', Pcl(*record).GetPclFontId()).Write(PclCommand::kSetFontId);
    // Marked as downloaded so that a text containing this code does not send it again.
    record->MarkCharDownloaded(kMissingGlyphCode);
    bytes = DownloadTrueTypeGlyph(font, *record, 0, kMissingGlyphCode);
  }
  uint16_t code = 0;
  const uint32_t glyph = JapanesePlaceholderGlyph(*font, *record, &code);
  if (glyph != 0) {
    bytes += DownloadTrueTypeGlyph(font, *record, glyph, code);
    record->AddGlyphCount(1);
  }
  record->AddReservedBytes(bytes);
}

void GPcl5e::DownloadTrueTypeChars(GTTFont* font, const GTextString& text,
                                   const GTextString& codes) {
  GDownloadedFontBase* record = font->GetDownloadedFont();
  if (record == nullptr) return;
  if (record->GetFontNumber() == 0) return;
  const uint32_t length = text.GetLength();
  const int64_t missing = CharsToDownload(*record, codes, length);
  if (missing == 0) return;
  // May release this font too, which the reserved bytes then show; in that case the header and the
  // initial characters go out again before the text's own.
  MakeRoom(missing * kTrueTypeCharWait);
  if (record->GetReservedBytes() == 0) {
    if (DownloadTrueTypeFontHeader(font) == 0) return;
    DownloadInitialTrueTypeChars(font);
  }
  bool begun = false;
  uint32_t bytes = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t code = codes.GetCharAt(i);
    if (record->IsCharDownloaded(code) != 0) continue;
    record->AddGlyphCount(1);
    // Marked before the glyph is looked up, so a character the font lacks is not looked up again
    // for each text.
    record->MarkCharDownloaded(code);
    const uint32_t glyph = font->CharToGlyph(text.GetCharAt(i), text.GetEncoding());
    // With the text option on, glyph 0 is already on the printer under 0xFFFF, so no copy is sent
    // for each missing character.
    if (glyph == 0 && textOption_ != 0) continue;
    if (!begun) {
      LeaveVectorMode(0);
      Reg('A', Pcl(*record).GetPclFontId()).Write(PclCommand::kSetFontId);
      begun = true;
    }
    bytes += DownloadTrueTypeGlyph(font, *record, glyph, code);
  }
  record->AddReservedBytes(bytes);
}

uint32_t GPcl5e::DownloadTrueTypeGlyph(GTTFont* font, GDownloadedFontBase& record, uint32_t glyph,
                                       uint16_t code) {
  // Marks the glyph as well as the code: glyph 36 is kept as 0x10024, which no 16-bit character
  // code can equal, so one set serves both.
  record.MarkCharDownloaded(glyph + kGlyphMark);
  auto send = [&](uint32_t id, uint16_t charCode, const uint8_t* data, uint32_t length) {
    // The character's size counts in 16 bits: a glyph too large for one
    // command goes as an empty one.
    if (length + 10 > kMaxDataCount) length = 0;
    Bytes c;
    c.U8(15);
    c.U8(0);
    c.U8(2);
    c.U8(15);
    // The size counts itself, the glyph ID and the data, but neither the 4 bytes before it nor the
    // 2 after the data. A 100-byte glyph has size 104 and makes a 110-byte command.
    c.U16(length + 4);
    c.U16(id);
    c.v.insert(c.v.end(), data, data + length);
    c.U8(0);
    // Starts at the size field and covers size, glyph ID and data, leaving out the 4-byte
    // descriptor.
    c.U8(HeaderChecksum(c.v.data() + 4, 4 + length));
    Reg('A', charCode).Write(PclCommand::kSetCharacterCode);
    Reg('A', static_cast<int32_t>(c.v.size())).Write(PclCommand::kDownloadCharacter);
    PclStream::PutBytes(stream_, c.v.data(), static_cast<uint32_t>(c.v.size()));
    return static_cast<uint32_t>(c.v.size());
  };
  auto load = [&](uint32_t id, std::unique_ptr<GByteBuffer>& owned) -> uint32_t {
    GByteBuffer* data = nullptr;
    const uint32_t length = font->GetGlyphData(0, id, &data);
    owned.reset(data);
    // A buffer shorter than the stated length counts as no data, so the sender never reads past
    // it; it is freed either way.
    return data != nullptr && data->GetLength() >= length ? length : 0;
  };
  std::unique_ptr<GByteBuffer> data;
  const uint32_t length = load(glyph, data);
  // A glyph without outline data, such as a space, is still sent as an empty character, so that
  // its code exists in the font.
  uint32_t bytes = send(glyph, code, length != 0 ? data->GetData() : nullptr, length);
  if (length != 0) {
    // A composite only refers to its parts by glyph ID, so the printer needs those too. Parts
    // already marked by an earlier call are passed over.
    for (uint32_t component : CompositeComponents(data->GetData(), length)) {
      if (record.IsCharDownloaded(component + kGlyphMark) != 0) continue;
      std::unique_ptr<GByteBuffer> part;
      const uint32_t partLength = load(component, part);
      bytes += send(component, kMissingGlyphCode, partLength != 0 ? part->GetData() : nullptr,
                    partLength);
    }
  }
  return bytes + 10;
}

// ---------------------------------------------------------------------------
// The driver's font queries.

int32_t GPcl5e::FindDeviceFont(const FontDescription& description, int32_t mode,
                               int32_t coverageKind, const RWCString** coverage, int32_t italic,
                               int32_t weight, const GDeviceFontDescription** match) {
  // Both answers are cleared first, so every early return leaves them null.
  if (coverage != nullptr) *coverage = nullptr;
  if (match != nullptr) *match = nullptr;
  // Without the text option, charsets 17 to 23 and a weight or slant the font itself does not have
  // are refused outright, before any list is searched.
  if (textOption_ == 0 &&
      ((description.charsetCode >= 17 && description.charsetCode <= 23) ||
       description.weight < weight || (italic != 0 && description.italic == 0))) {
    return kFontNotPrintable;
  }
  // Any mode other than 0, 1 or 2 answers kFontNoResident, and that flag also skips the search
  // below.
  int32_t answer = mode == 0                  ? kFontBitmapDownload
                   : (mode == 1 || mode == 2) ? kFontQueriedInMode1Or2
                                              : kFontNoResident;
  if ((answer & kFontNoResident) == 0) {
    // MatchDeviceFont compares weight and italic exactly, so the search uses a copy holding the
    // values asked for, not those of the description.
    FontDescription asked = description;
    asked.weight = static_cast<uint16_t>(weight);
    asked.italic = italic;
    GDeviceFontListComposite* lists = GetDeviceFontList();
    bool found = false;
    for (uint32_t i = 0; !found && lists != nullptr && i < lists->GetCount(); ++i) {
      const GDeviceFontList* list = lists->GetList(i);
      for (uint32_t j = 0; !found && list != nullptr && j < list->GetCount(); ++j) {
        const GDeviceFontDescription* candidate = list->At(j);
        if (candidate == nullptr || MatchDeviceFont(*candidate, asked) == 0) continue;
        found = true;
        if (coverage != nullptr) {
          if (coverageKind == 0 && candidate->GetFontNumber() != 0) {
            *coverage = list->FindByFontNumber(candidate->GetFontNumber());
          } else if (coverageKind == 1) {
            *coverage = list->FindByAlternateKey(static_cast<uint32_t>(description.charsetCode));
          }
        }
        if (match != nullptr) *match = candidate;
        // A match replaces the earlier answer. Source kinds 4 to 6 add the mass-storage flag; the
        // other kinds count as plain resident fonts.
        answer = candidate->GetSourceKind() >= 4 && candidate->GetSourceKind() <= 6
                     ? kFontResidentMatch | kFontFromMassStorage
                     : kFontResidentMatch;
      }
    }
  }
  // Characters above 255 cannot be downloaded without the text option, so only a resident match
  // saves such a font.
  if (textOption_ == 0 && description.lastChar > 255 &&
      (answer & (kFontResidentMatch | kFontFromMassStorage)) == 0)
    return kFontNotPrintable;
  return answer;
}

int32_t GPcl5e::QueryFontSupport(GFontBase* font) {
  if (font == nullptr) return kFontNoResident;
  if (textOption_ == 0 && ((font->GetCharsetCode() >= 17 && font->GetCharsetCode() <= 23) ||
                           font->GetEffectiveWeight() > font->GetWeight() ||
                           (font->IsEffectiveItalic() == 1 && font->IsItalic() == 0))) {
    return kFontNotPrintable;
  }
  const int32_t kinds = font->GetDownloadKinds();
  // The two parts combine: kinds 3 answers both download flags, and kinds 2 answers
  // kFontTrueTypeDownload together with kFontNoResident. The resident lists are searched only when
  // the bitmap bit is set.
  int32_t answer = (kinds & 2) != 0 ? kFontTrueTypeDownload : 0;
  answer |= (kinds & 1) != 0 ? kFontBitmapDownload : kFontNoResident;
  if ((kinds & 1) != 0) {
    GDeviceFontListComposite* lists = GetDeviceFontList();
    for (uint32_t i = 0; lists != nullptr && i < lists->GetCount(); ++i) {
      const GDeviceFontList* list = lists->GetList(i);
      for (uint32_t j = 0; list != nullptr && j < list->GetCount(); ++j) {
        const GDeviceFontDescription* candidate = list->At(j);
        if (candidate == nullptr || MatchDeviceFont(*candidate, font->GetDescription()) == 0) {
          continue;
        }
        // Assigned, not added: once a resident font matches, the download flags are dropped from
        // the answer.
        answer = candidate->GetSourceKind() >= 4 && candidate->GetSourceKind() <= 6
                     ? kFontResidentMatch | kFontFromMassStorage
                     : kFontResidentMatch;
        // Ends the outer loop as well, since break leaves only the inner one; the first match
        // stands.
        i = lists->GetCount();
        break;
      }
    }
  }
  if (textOption_ == 0 && font->GetLastChar() > 255 &&
      (answer & (kFontResidentMatch | kFontFromMassStorage)) == 0)
    return kFontNotPrintable;
  return answer;
}
