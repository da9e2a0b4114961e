// The PCL XL back end's soft fonts: the record of each font it sends, the
// font header (bitmap or TrueType), the characters a text needs, and the
// printer memory they take.
//
// Font header and character data are big-endian whatever the stream's
// binding: they are the format's font file layout, carried as embedded data
// of ReadFontHeader and ReadChar.
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <memory>
#include <vector>

#include "fonts/GBitmapFont.h"
#include "fonts/GTTFont.h"
#include "fonts/GTTFontFileImpBase.h"
#include "fonts/GTextString.h"
#include "foundation/GByteBuffer.h"
#include "pdl/GFontRecords.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pclxl/GOcelinFontCache.h"
#include "pdl/pclxl/GOcelinFontsPriv.h"
#include "pdl/pclxl/XLStream.h"

namespace {

using Table = GTTFontFileImpBase;

// Printer memory a header needs beside its data, and what each character
// of a TrueType text is expected to take.
constexpr int64_t kBitmapHeaderWait = 1682;
constexpr int64_t kTrueTypeHeaderWait = 1706;
constexpr uint32_t kHeaderOverhead = 1674;
constexpr uint32_t kBitmapHeaderBytes = 24;
constexpr int64_t kTrueTypeCharWait = 250;
// Segment identifiers.
constexpr uint16_t kSegmentGlobal = 0x4754;            // "GT"
constexpr uint16_t kSegmentGalley = 0x4743;            // "GC"
constexpr uint16_t kSegmentVertical = 0x5645;          // "VE"
constexpr uint16_t kSegmentVerticalRotation = 0x5652;  // "VR"
constexpr uint16_t kSegmentResolution = 0x4252;        // "BR"
constexpr uint16_t kSegmentNull = 0xFFFF;
// The code and the download-code charset of the glyph every font of the
// multi-byte page 17 carries.
constexpr int32_t kCharsetJapanese = 17;
constexpr uint16_t kMissingGlyphCode = 0xFFFF;
// Added to a glyph index so that glyphs and character codes can share one set of marks in the
// record: glyph 0x41 is marked as 0x10041, clear of the 16-bit code 0x41.
constexpr uint32_t kGlyphMark = 0x10000;
// The largest size the 16-bit header-length and character-size attributes can carry.
constexpr uint32_t kMaxBlock = 65535;
constexpr int16_t kUnreportedDescender = -36;

// The next multiple of 4 (0 stays 0).
uint32_t Raised(uint32_t length) { return length == 0 ? 0 : length - ((length - 1) & 3) + 3; }

struct Range {
  uint16_t first;
  uint16_t last;
};

// The "VE" ranges by the font's charset code and the text's encoding; none
// when the font has no "VE" segment.
std::vector<Range> VerticalRanges(int32_t charset, int32_t encoding) {
  static const std::vector<Range> kAscii = {{0x0000, 0x007F}};
  static const std::vector<Range> kLatin = {{0x0000, 0x00FF}};
  static const std::vector<Range> kUnicodeCommon = {
      {0x0000, 0x00FF}, {0x20A9, 0x20A9}, {0xFF60, 0xFFDF}, {0xFFE7, 0xFFFF}};
  const bool unicode = encoding == GTextString::kEncodingUnicode;
  switch (charset) {
    case 16:
      return kUnicodeCommon;
    case 17:
      if (encoding == 17) return kLatin;
      if (unicode) {
        return {{0x0000, 0x00A6}, {0x00A9, 0x00AF}, {0x00B2, 0x00B3}, {0x00B5, 0x00B5},
                {0x00B7, 0x00F6}, {0x00F8, 0x00FF}, {0x20A9, 0x20A9}, {0x2195, 0x2195},
                {0x21B5, 0x21B5}, {0x22A0, 0x22A0}, {0x2550, 0x2551}, {0x2554, 0x2554},
                {0x2557, 0x2557}, {0x255A, 0x255A}, {0x255D, 0x255D}, {0x2560, 0x2560},
                {0x2563, 0x2563}, {0x2566, 0x2566}, {0x2569, 0x2569}, {0x256C, 0x256C},
                {0x2591, 0x2592}, {0xFF60, 0xFFDF}, {0xFFE7, 0xFFFF}};
      }
      // An empty list makes the header writer leave the whole "VE" segment out, rather than send
      // one with no ranges.
      return {};
    case 18:
    case 19:
      if (encoding == 18 || encoding == 19) return kAscii;
      if (unicode) {
        return {{0x0000, 0x00A6}, {0x00A9, 0x00AF}, {0x00B2, 0x00DF}, {0x00E2, 0x00E7},
                {0x00EB, 0x00EB}, {0x00EE, 0x00F1}, {0x00F4, 0x00F6}, {0x00F8, 0x00F8},
                {0x00FB, 0x00FB}, {0x00FD, 0x00FF}, {0x20A9, 0x20A9}, {0xFF60, 0xFFDF},
                {0xFFE7, 0xFFFF}};
      }
      return {};
    case 20:
    case 21:
    case 22:
      if (encoding >= 20 && encoding <= 22) return kAscii;
      if (unicode) return kUnicodeCommon;
      return {};
    case 23:
      if (encoding == 23) return kAscii;
      if (unicode) {
        return {{0x0000, 0x00A1}, {0x00A4, 0x00A4}, {0x00A6, 0x00A6}, {0x00A9, 0x00AF},
                {0x00B2, 0x00B3}, {0x00B6, 0x00B6}, {0x00B9, 0x00D6}, {0x00D8, 0x00F6},
                {0x00F8, 0x00FF}, {0x20A9, 0x20A9}, {0xFF60, 0xFFDF}, {0xFFE7, 0xFFFF}};
      }
      return {};
    // Other charset codes get the ASCII range whatever the encoding of the text.
    default:
      return kAscii;
  }
}

// The "GC" regions (first, last, galley character) by charset code and
// download ID; false when the font has no "GC" segment.
bool GalleyRegions(int32_t charset, int32_t downloadId, std::vector<uint16_t>* regions) {
  // True with `regions` untouched: the segment is still sent, with a region count of 0.
  if (charset != kCharsetJapanese) return true;
  if (downloadId == 17 || downloadId == GTextString::kEncodingDownloadCode) {
    *regions = {0x0000, 0x00FF, 0x00A5};
    return true;
  }
  if (downloadId == GTextString::kEncodingUnicode) {
    *regions = {0x0020, 0x007D, 0xFF65, 0x203E, 0x203E, 0xFF65, 0xFF61, 0xFF9F, 0xFF65};
    return true;
  }
  return false;
}

// The PCL XL symbol set of a font whose codes are in a driver encoding.
struct SymbolSetEntry {
  int32_t encoding;
  uint16_t symbolSet;
};
// clang-format off
constexpr SymbolSetEntry kSymbolSets[] = {
    { 1,     1}, { 2,     2}, { 3,   621}, { 4,   629}, { 5,   293}, { 6,   180},
    { 7,   295}, { 8,   296}, { 9,   310}, {12,   620}, {14,   306}, {15,   628},
    {16,   590}, {17,   619}, {18,   579}, {19,   643}, {20,   616}, {21,   616},
    {22,   584}, {23,   596}, {53, 18540}, {54, 18604}, {55,   460},
};
// clang-format on

void PutFontName(XLStream* stream, const RWCString& name) {
  // The array length on the stream is 16 bits wide, so a longer name is cut here; the cast alone
  // would wrap the length.
  const size_t length = std::min<size_t>(name.length(), 0xFFFF);
  XLStream::PutUByteArray(stream, reinterpret_cast<const uint8_t*>(name.data()),
                          static_cast<uint16_t>(length));
  XLStream::PutAttribute(stream, XLAttr::kFontName);
}

}  // namespace

// A reversed range gives a count of 0 or less and is clamped to 0, which still takes one block.
// 200 characters give 1 block and no extra, 256 give 1 and 1, and 300 give (300 + 255) / 256 = 2
// and 1.
OcelinCharSpan OcelinCharSpan::Of(const GFontBase& font) {
  OcelinCharSpan span;
  const int32_t count = static_cast<int32_t>(font.GetLastChar()) - font.GetFirstChar() + 1;
  span.numChars = static_cast<uint32_t>(std::clamp(count, 0, static_cast<int32_t>(kMaxChars)));
  span.blocks = span.numChars < 256 ? 1 : (span.numChars + 255) / 256;
  span.extra = span.numChars < 256 ? 0 : 1;
  return span;
}

// Keeps the low 16 bits of `value`, high byte first; higher bits are dropped silently, so callers
// must pass values that fit.
void OcelinBytes::Put16(uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}

void OcelinBytes::Put32(uint32_t value) {
  Put16(value >> 16);
  Put16(value & 0xFFFF);
}

// `size` counts the data after this 6-byte head, not the head itself: the resolution segment
// states 4 and takes 10 bytes.
void OcelinBytes::PutSegmentHead(uint16_t id, uint32_t size) {
  Put16(id);
  Put32(size);
}

// Glyph-index text and encodings 16 to 23 share the download-code ID; other encodings serve as
// their own ID.
int32_t GOcelin::DownloadIdFor(int32_t encoding) {
  if (encoding == GTextString::kEncodingGlyphIndex || (encoding >= 16 && encoding <= 23)) {
    return GTextString::kEncodingDownloadCode;
  }
  return encoding;
}

uint16_t GOcelin::SymbolSetFor(int32_t encoding) {
  for (const SymbolSetEntry& entry : kSymbolSets) {
    if (entry.encoding == encoding) return entry.symbolSet;
  }
  return 0;
}

// Hands out the current stamp and then steps the counter. It restarts at 0 after INT32_MAX because
// signed overflow is undefined, so stamps given after the wrap are smaller than those before it.
int32_t GOcelin::NextUseStamp() {
  const int32_t stamp = useStampCounter_;
  useStampCounter_ = stamp == INT32_MAX ? 0 : stamp + 1;
  return stamp;
}

// The callers below ask for room before they open a font header or a character sequence, so
// nothing this call may write can land inside one.
void GOcelin::MakeRoom(int64_t needed) {
  MakeRoomForFonts(GetPrinterMemory(), fontCache_.get(), needed);
}

// Opens a sequence that can hold several ReadChar operators; the caller must close it with
// EndChar.
void GOcelin::BeginChar(const GDownloadedFontBase& record) {
  PutFontName(stream_, record.GetName());
  XLStream::PutOperator(stream_, XLOp::kBeginChar);
}

GDownloadedFontBase* GOcelin::CreateDownloadedFont(GFontBase* font, int32_t downloadId,
                                                   int32_t encoding) {
  assert(font != nullptr && "a text command always carries its font");
  const int32_t kinds = font->GetDownloadKinds();
  // Bit 2 of the kinds allows TrueType and bit 1 a bitmap; TrueType wins when both are possible.
  // The class test has to hold as well, since the casts further down rely on it.
  const bool trueType = (kinds & 2) != 0 && font->IsKindOf(ClassId::GTTFont);
  const bool bitmap = !trueType && (kinds & 1) != 0 && font->IsKindOf(ClassId::GBitmapFont);
  if (!trueType && !bitmap) return nullptr;

  // The font keeps the record; one it held before (from a cache that has
  // gone) was taken and deleted by the caller.
  GDownloadedFontBase* record = NameDownloadedFont(
      *font, new GOcelinDownloadedFont(this),
      trueType ? GDownloadedFontImpBase::kKindTrueType : GDownloadedFontImpBase::kKindBitmap,
      fontNameCounter_, downloadId);
  // The counter moves on even when naming gives no record, so the next attempt starts from a
  // different number.
  fontNameCounter_ = fontNameCounter_ == INT32_MAX ? 0 : fontNameCounter_ + 1;
  if (record == nullptr) return nullptr;
  if (trueType) {
    auto* trueTypeFont = static_cast<GTTFont*>(font);
    if (DownloadTrueTypeFontHeader(trueTypeFont, encoding) != 0) {
      DownloadInitialGlyphs(trueTypeFont);
    } else {
      // Font number 0 marks a font whose header could not be built: DownloadTrueTypeChars returns
      // at once for it. The record is still cached below, and it needs its own use stamp because
      // the header method sets one only on success.
      record->SetFontNumber(0);
      record->SetSequence(NextUseStamp());
    }
  } else {
    DownloadBitmapFontHeader(font);
  }
  // The cache gets a second reference to the same record, so later changes made through the font,
  // such as marks and reserved bytes, show in the cached entry too.
  fontCache_->Add(font->GetDescription(), font->GetRequest(), record->Clone());
  return record;
}

// Splits the data into ReadFontHeader blocks of at most 65535 bytes. Blocks are independent of
// segments: a segment head and its data may go in separate calls, as long as the bytes follow in
// order. Empty input writes nothing.
void GOcelin::SendFontHeaderData(const uint8_t* bytes, uint32_t length, bool pad) {
  static const uint8_t kZeros[4] = {};
  auto block = [this](const uint8_t* data, uint32_t size, uint32_t zeros) {
    XLStream::PutUInt16(stream_, static_cast<uint16_t>(size + zeros));
    XLStream::PutAttribute(stream_, XLAttr::kFontHeaderLength);
    XLStream::PutOperator(stream_, XLOp::kReadFontHeader);
    XLStream::PutDataLength(stream_, size + zeros);
    XLStream::PutRawBytes(stream_, data, size);
    XLStream::PutRawBytes(stream_, kZeros, zeros);
  };
  if (length == 0) return;
  // Worked out from the full length before the loop shortens it, because 65535 is not a multiple
  // of 4 and the remainder would give another result. A length of 5 gives 3 - (4 & 3) = 3 and 8
  // bytes in all; a length of 8 gives 0.
  const uint32_t padding = pad ? 3 - ((length - 1) & 3) : 0;
  while (length > kMaxBlock) {
    block(bytes, kMaxBlock, 0);
    bytes += kMaxBlock;
    length -= kMaxBlock;
  }
  // The padding can push the last block over the limit: 65533 bytes need 3 zeros, which makes
  // 65536, so the zeros go in a block of their own.
  if (length + padding <= kMaxBlock) {
    block(bytes, length, padding);
  } else {
    block(bytes, length, 0);
    block(kZeros, padding, 0);
  }
}

void GOcelin::SendTableData(GTTFont* font, uint32_t index) {
  const uint32_t length = font->GetTableLength(index);
  GByteBuffer* table = nullptr;
  const uint32_t got = font->GetTable(index, 0, &table);
  // The buffer is this function's to delete on both paths, including a short read.
  std::unique_ptr<GByteBuffer> owned(table);
  // Both the reported count and the buffer's size must cover the table before its bytes are sent
  // directly.
  if (table != nullptr && got == length && table->GetLength() >= length) {
    SendFontHeaderData(table->GetData(), length, true);
    return;
  }
  // The directory already promised `length` bytes: a table that cannot be
  // read whole goes as what could be read and zeros.
  std::vector<uint8_t> bytes(length, 0);
  if (table != nullptr) {
    std::copy_n(table->GetData(), std::min({got, length, table->GetLength()}), bytes.begin());
  }
  SendFontHeaderData(bytes.data(), length, true);
}

// Writes the 8-byte header, the resolution segment and the closing null segment, then books the
// memory. The font must already hold its record, since name, download ID and accounting come from
// there.
void GOcelin::DownloadBitmapFontHeader(GFontBase* font) {
  GDownloadedFontBase* record = font->GetDownloadedFont();
  assert(record != nullptr && "the header goes for a record the font holds");
  const OcelinCharSpan span = OcelinCharSpan::Of(*font);
  record->SetFontNumber(static_cast<int16_t>(span.numChars));
  // For 300 characters this is (2 + 1) * 1024 = 3072 bytes.
  const uint32_t blockBytes = (span.blocks + span.extra) * 1024;
  MakeRoom(static_cast<int64_t>(blockBytes) + kBitmapHeaderWait);

  PutFontName(stream_, record->GetName());
  XLStream::PutUByte(stream_, 0);
  XLStream::PutAttribute(stream_, XLAttr::kFontFormat);
  XLStream::PutOperator(stream_, XLOp::kBeginFontHeader);
  OcelinBytes header;
  // The layout is two zero bytes, the symbol set, 254 where the TrueType header has 1, a zero byte
  // and the character count. The symbol set follows the record's download ID and is 0 for an ID
  // the table lacks.
  header.bytes = {0, 0};
  header.Put16(SymbolSetFor(record->GetDownloadId()));
  header.bytes.push_back(254);
  header.bytes.push_back(0);
  header.Put16(span.numChars);
  SendFontHeaderData(header.bytes.data(), 8, false);
  OcelinBytes resolution;
  resolution.PutSegmentHead(kSegmentResolution, 4);
  resolution.Put16(static_cast<uint16_t>(xResolution_));
  resolution.Put16(static_cast<uint16_t>(yResolution_));
  SendFontHeaderData(resolution.bytes.data(), 10, false);
  OcelinBytes null;
  null.PutSegmentHead(kSegmentNull, 0);
  SendFontHeaderData(null.bytes.data(), 6, false);
  XLStream::PutOperator(stream_, XLOp::kEndFontHeader);

  // Booked once the header is written. The character methods take a reserved count of 0 to mean
  // that the header has to be sent first.
  record->AddReservedBytes(kBitmapHeaderBytes);
  record->AddReservedBytes(blockBytes + kHeaderOverhead);
  record->SetSequence(NextUseStamp());
}

// Returns 1 once the whole header is sent. Each return of 0 comes before MakeRoom and the first
// stream write, so a failure leaves no half-written header behind; keep new checks above that
// point.
int32_t GOcelin::DownloadTrueTypeFontHeader(GTTFont* font, int32_t encoding) {
  GDownloadedFontBase* record = font->GetDownloadedFont();
  assert(record != nullptr && "the header goes for a record the font holds");
  const int32_t charset = font->GetCharsetCode();
  const bool vertical = font->IsVertical() != 0;
  uint16_t glyphs = 0;
  // "hhea" and "hmtx" do not go into the directory, yet they are required: the glyph metrics
  // written with each character depend on them.
  for (uint32_t index : {Table::kHead, Table::kMaxp, Table::kHhea, Table::kHmtx}) {
    if (font->GetTableLength(index) == 0) return 0;
  }
  if (font->GetGlyphCount(&glyphs) == 0) return 0;
  int16_t descender = 0;
  if (vertical) {
    if (font->GetTypoDescender(&descender) == 0) return 0;
    // User word 1 makes DownloadTrueTypeGlyph write class 2 characters with a top bearing. Both
    // vertical tables must be there; otherwise a vertical font gets class 1 characters.
    if (font->GetTableLength(Table::kVhea) != 0 && font->GetTableLength(Table::kVmtx) != 0) {
      static_cast<GOcelinDownloadedFont*>(record)->SetUserWord(1);
    }
  }

  // The directory, in its order; "gdir" holds no data.
  struct Entry {
    uint32_t tag;
    uint32_t index;
    uint32_t length;
  };
  // Tags must stay in ascending order, as a TrueType directory is sorted by tag. The three fixed
  // entries and up to three optional ones give 3 to 6 in all.
  std::vector<Entry> entries;
  auto optional = [&](uint32_t tag, uint32_t index) {
    if (const uint32_t length = font->GetTableLength(index))
      entries.push_back({tag, index, length});
  };
  optional(0x63767420, Table::kCvt);      // "cvt "
  optional(0x6670676D, Table::kFpgm);     // "fpgm"
  entries.push_back({0x67646972, 0, 0});  // "gdir"
  entries.push_back({0x68656164, Table::kHead, font->GetTableLength(Table::kHead)});
  entries.push_back({0x6D617870, Table::kMaxp, font->GetTableLength(Table::kMaxp)});
  optional(0x70726570, Table::kPrep);  // "prep"
  const uint32_t n = static_cast<uint32_t>(entries.size());
  // Finds the largest power of two not above n for the search fields of the offset table. With n =
  // 6, power is 4 and selector 2, so the fields are 64, 2 and 96 - 64 = 32.
  uint32_t power = 1;
  uint32_t selector = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++selector;
  }
  OcelinBytes offsetTable;
  offsetTable.Put32(0x00010000);
  offsetTable.Put16(n);
  offsetTable.Put16(16 * power);
  offsetTable.Put16(selector);
  offsetTable.Put16(16 * n - 16 * power);
  OcelinBytes directory;
  // Table data starts after the 12-byte offset table and 16 bytes for each entry: at 108 for six
  // entries.
  uint64_t offset = 12 + 16 * n;
  for (const Entry& entry : entries) {
    directory.Put32(entry.tag);
    // The checksum field is left at 0.
    directory.Put32(0);
    // An entry without data gets offset 0 and does not move the offset of the next one.
    directory.Put32(entry.length == 0 ? 0 : static_cast<uint32_t>(offset));
    // The padded length is listed because SendTableData sends that many bytes: a table of 5 bytes
    // is entered as 8 and the next begins 8 further on. Both roundings must agree or the later
    // offsets miss their tables.
    directory.Put32(Raised(entry.length));
    offset += Raised(entry.length);
  }
  const uint64_t globalSize = offset;
  // The sum is kept in 64 bits so that a total too big for the segment's 32-bit size is noticed
  // here instead of wrapping.
  if (globalSize > UINT32_MAX) return 0;

  const OcelinCharSpan span = OcelinCharSpan::Of(*font);
  record->SetFontNumber(static_cast<int16_t>(span.numChars));
  // Four bytes for each of 256 slots per block and for each glyph: 300 characters and 1000 glyphs
  // give (3 * 256 + 1000) * 4 = 7072.
  const int64_t glyphMemory = (static_cast<int64_t>(span.blocks + span.extra) * 256 + glyphs) * 4;
  MakeRoom(static_cast<int64_t>(globalSize) + glyphMemory + kTrueTypeHeaderWait);

  PutFontName(stream_, record->GetName());
  XLStream::PutUByte(stream_, 0);
  XLStream::PutAttribute(stream_, XLAttr::kFontFormat);
  XLStream::PutOperator(stream_, XLOp::kBeginFontHeader);
  OcelinBytes header;
  header.bytes = {0, 0};
  header.Put16(SymbolSetFor(record->GetDownloadId()));
  header.bytes.push_back(1);
  header.bytes.push_back(0);
  header.Put16(span.numChars);
  SendFontHeaderData(header.bytes.data(), 8, false);
  OcelinBytes global;
  // The stated size spans the offset table, the directory and the padded tables, which follow in
  // blocks of their own.
  global.PutSegmentHead(kSegmentGlobal, static_cast<uint32_t>(globalSize));
  SendFontHeaderData(global.bytes.data(), 6, false);
  SendFontHeaderData(offsetTable.bytes.data(), 12, false);
  SendFontHeaderData(directory.bytes.data(), static_cast<uint32_t>(directory.bytes.size()), false);
  // Has to run in directory order, since the offsets were added up that way.
  for (const Entry& entry : entries) {
    if (entry.length != 0) SendTableData(font, entry.index);
  }

  uint32_t segmentBytes = 0;
  // Sends a finished segment and counts its bytes, head included, for the record's memory total
  // below.
  auto segment = [&](const OcelinBytes& bytes) {
    SendFontHeaderData(bytes.bytes.data(), static_cast<uint32_t>(bytes.bytes.size()), false);
    segmentBytes += static_cast<uint32_t>(bytes.bytes.size());
  };
  std::vector<uint16_t> regions;
  if (GalleyRegions(charset, record->GetDownloadId(), &regions)) {
    OcelinBytes galley;
    // Three fixed words make 6 bytes and each region adds three more words. Nine values give a
    // size of 6 + 18 = 24 and a region count of 3; no regions give 6 and 0.
    galley.PutSegmentHead(kSegmentGalley, static_cast<uint32_t>(6 + 2 * regions.size()));
    galley.Put16(0);
    galley.Put16(0xFFFF);
    galley.Put16(static_cast<uint32_t>(regions.size() / 3));
    for (uint16_t value : regions) galley.Put16(value);
    segment(galley);
  }
  if (vertical) {
    // Chosen by the encoding of the text, while the galley regions above go by the record's
    // download ID.
    const std::vector<Range> ranges = VerticalRanges(charset, encoding);
    if (!ranges.empty()) {
      OcelinBytes ve;
      ve.PutSegmentHead(kSegmentVertical, static_cast<uint32_t>(2 + 4 * ranges.size()));
      ve.Put16(static_cast<uint32_t>(ranges.size()));
      for (const Range& range : ranges) {
        ve.Put16(range.first);
        ve.Put16(range.last);
      }
      segment(ve);
    }
    // A descender of exactly -36 sends no "VR" segment; any other value goes out as its 16-bit
    // pattern.
    if (descender != kUnreportedDescender) {
      OcelinBytes vr;
      vr.PutSegmentHead(kSegmentVerticalRotation, 4);
      vr.Put16(0);
      vr.Put16(static_cast<uint16_t>(descender));
      segment(vr);
    }
  }
  OcelinBytes null;
  null.PutSegmentHead(kSegmentNull, 0);
  SendFontHeaderData(null.bytes.data(), 6, false);
  XLStream::PutOperator(stream_, XLOp::kEndFontHeader);

  record->AddReservedBytes(static_cast<uint32_t>(globalSize) + 8 + segmentBytes + 6);
  record->AddReservedBytes(static_cast<uint32_t>(glyphMemory) + kHeaderOverhead);
  record->SetSequence(NextUseStamp());
  return 1;
}

// Sends glyph 0 under code 0xFFFF right after a header. Text characters that map to glyph 0 are
// skipped later, so this is where that glyph reaches the printer. A Japanese placeholder follows
// when the helper returns a nonzero glyph, and that one alone raises the glyph count.
void GOcelin::DownloadInitialGlyphs(GTTFont* font) {
  GDownloadedFontBase* record = font->GetDownloadedFont();
  assert(record != nullptr && "initial glyphs go for a record the font holds");
  BeginChar(*record);
  record->MarkCharDownloaded(kMissingGlyphCode);
  uint32_t sent = DownloadTrueTypeGlyph(font, *record, 0, kMissingGlyphCode);
  uint16_t code = 0;
  const uint32_t glyph = JapanesePlaceholderGlyph(*font, *record, &code);
  if (glyph != 0) {
    sent += DownloadTrueTypeGlyph(font, *record, glyph, code);
    record->AddGlyphCount(1);
  }
  XLStream::PutOperator(stream_, XLOp::kEndChar);
  record->AddReservedBytes(sent);
}

uint32_t GOcelin::DownloadTrueTypeGlyph(GTTFont* font, GDownloadedFontBase& record, uint32_t glyph,
                                        uint16_t code) {
  // Components are sent after their composite, depth first; `depth` bounds a
  // damaged font whose components name each other.
  struct Walker {
    GOcelin* self;
    GTTFont* font;
    GDownloadedFontBase& record;
    // Returns the bytes sent for this glyph and the components below it. It does not test the
    // glyph's own mark, so a glyph reached through a second code is sent again under that code,
    // while components already marked are not repeated.
    uint32_t Send(uint32_t glyph, uint16_t code, int32_t depth) {
      XLStream* stream = self->stream_;
      // Marked before the components are visited, so a glyph that leads back to itself is found
      // marked and the walk stops there.
      record.MarkCharDownloaded(glyph + kGlyphMark);
      GByteBuffer* data = nullptr;
      uint32_t length = font->GetGlyphData(0, glyph, &data);
      std::unique_ptr<GByteBuffer> owned(data);
      // Unreadable data does not drop the character: its head still goes, with no outline behind
      // it.
      if (data == nullptr || data->GetLength() < length) length = 0;
      uint16_t advance = 0;
      int16_t bearing = 0;
      bool metrics = font->GetHorizontalMetrics(glyph, &advance, &bearing) != 0;
      // Class 2 needs both a vertical font and the user word set while the header was built.
      const bool classTwo =
          font->IsVertical() != 0 && static_cast<GOcelinDownloadedFont&>(record).GetUserWord() == 1;
      uint16_t verticalAdvance = 0;
      int16_t topBearing = 0;
      if (classTwo && font->GetVerticalMetrics(glyph, &verticalAdvance, &topBearing) == 0) {
        metrics = false;
      }
      const uint32_t headSize = classTwo ? 12 : 10;
      // The outline is also dropped when metrics are missing or the total passes 65535, which
      // leaves room for 65525 outline bytes in class 1 and 65523 in class 2.
      if (!metrics || length + headSize > kMaxBlock) length = 0;
      OcelinBytes head;
      head.bytes = {1, static_cast<uint8_t>(classTwo ? 2 : 1)};
      // This size leaves out the two bytes before it. A 100-byte outline in class 1 states 108
      // here, while the ReadChar size below is 110.
      head.Put16(length + headSize - 2);
      head.Put16(static_cast<uint16_t>(bearing));
      head.Put16(advance);
      if (classTwo) head.Put16(static_cast<uint16_t>(topBearing));
      head.Put16(glyph);

      XLStream::PutUInt16(stream, code);
      XLStream::PutAttribute(stream, XLAttr::kCharCode);
      XLStream::PutUInt16(stream, static_cast<uint16_t>(length + headSize));
      XLStream::PutAttribute(stream, XLAttr::kCharDataSize);
      XLStream::PutOperator(stream, XLOp::kReadChar);
      XLStream::PutDataLength(stream, length + headSize);
      XLStream::PutRawBytes(stream, head.bytes.data(), headSize);
      if (length != 0) XLStream::PutRawBytes(stream, data->GetData(), length);
      uint32_t sent = headSize + length;

      // A dropped outline cannot be searched for components.
      if (length == 0 || depth >= kMaxComponentDepth) return sent;
      for (uint32_t component : CompositeComponents(data->GetData(), length)) {
        if (record.IsCharDownloaded(component + kGlyphMark) != 0) continue;
        // Components go under 0xFFFF because the composite refers to them by glyph index, which
        // the head carries.
        sent += Send(component, kMissingGlyphCode, depth + 1);
      }
      return sent;
    }
  };
  Walker walker{this, font, record};
  return walker.Send(glyph, code, 0);
}

// The two texts run in parallel: at each index, `text` selects the glyph in the font and
// `downloadText` gives the code that names it on the printer. BeginChar must have the header
// before it, so that is sent first if needed.
void GOcelin::DownloadTrueTypeChars(GTTFont* font, const GTextString& text,
                                    const GTextString& downloadText) {
  GDownloadedFontBase* record = font->GetDownloadedFont();
  assert(record != nullptr && "characters go for a record the font holds");
  if (record->GetFontNumber() == 0) return;
  const uint32_t length = text.GetLength();
  const int64_t missing = CharsToDownload(*record, downloadText, length);
  if (missing == 0) return;
  MakeRoom(missing * kTrueTypeCharWait);
  // Tested after MakeRoom, so a record left without reserved bytes by then gets its header and
  // initial glyphs again before any character.
  if (record->GetReservedBytes() == 0) {
    if (DownloadTrueTypeFontHeader(font, text.GetEncoding()) == 0) {
      // Makes later calls for this font stop at the font number test above.
      record->SetFontNumber(0);
      return;
    }
    DownloadInitialGlyphs(font);
  }
  bool begun = false;
  uint32_t sent = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t code = downloadText.GetCharAt(i);
    if (record->IsCharDownloaded(code) != 0) continue;
    record->AddGlyphCount(1);
    // Marked before the glyph is looked up, so repeats within the text are sent once and a
    // character without a glyph is not tried again.
    record->MarkCharDownloaded(code);
    const uint32_t glyph = font->CharToGlyph(text.GetCharAt(i), text.GetEncoding());
    if (glyph == 0) continue;
    // Opened at the first glyph that is really sent, which avoids an empty sequence when none of
    // the missing codes has one.
    if (!begun) BeginChar(*record);
    begun = true;
    sent += DownloadTrueTypeGlyph(font, *record, glyph, code);
  }
  if (begun) XLStream::PutOperator(stream_, XLOp::kEndChar);
  record->AddReservedBytes(sent);
}

void GOcelin::DownloadBitmapChars(GBitmapFont* font, const GTextString& text,
                                  const GTextString& downloadText) {
  GDownloadedFontBase* record = font->GetDownloadedFont();
  assert(record != nullptr && "characters go for a record the font holds");
  const uint32_t length = text.GetLength();
  const int64_t missing = CharsToDownload(*record, downloadText, length);
  if (missing == 0) return;
  const int64_t height = font->GetHeight();
  // Estimates each character as a square bitmap of one bit per pixel: a height of 100 gives 100 *
  // 12 = 1200 bytes, as the division rounds down.
  MakeRoom(height * (height / 8) * missing);
  if (record->GetReservedBytes() == 0) DownloadBitmapFontHeader(font);
  bool begun = false;
  uint32_t sent = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const uint16_t code = downloadText.GetCharAt(i);
    if (record->IsCharDownloaded(code) != 0) continue;
    record->AddGlyphCount(1);
    GGlyphMetrics metrics;
    GByteBuffer* bitmap = nullptr;
    const int32_t got = font->GetGlyphBitmap(text.GetCharAt(i), 0, &metrics, &bitmap);
    std::unique_ptr<GByteBuffer> owned(bitmap);
    // The test for a positive size comes before the casts, which would turn a negative result into
    // a huge length. The 10-byte head must fit the 16-bit size as well.
    if (bitmap == nullptr || got <= 0 || bitmap->GetLength() < static_cast<uint32_t>(got) ||
        static_cast<uint32_t>(got) + 10 > kMaxBlock) {
      continue;
    }
    const uint32_t size = static_cast<uint32_t>(got);
    if (!begun) BeginChar(*record);
    begun = true;
    OcelinBytes head;
    // The head is two zero bytes followed by four 16-bit values, which makes the 10 added to the
    // sizes below.
    head.bytes = {0, 0};
    head.Put16(static_cast<uint16_t>(metrics.xOrigin));
    head.Put16(static_cast<uint16_t>(metrics.yOrigin));
    head.Put16(static_cast<uint16_t>(metrics.width));
    head.Put16(static_cast<uint16_t>(metrics.height));
    XLStream::PutUInt16(stream_, code);
    XLStream::PutAttribute(stream_, XLAttr::kCharCode);
    XLStream::PutUInt16(stream_, static_cast<uint16_t>(size + 10));
    XLStream::PutAttribute(stream_, XLAttr::kCharDataSize);
    XLStream::PutOperator(stream_, XLOp::kReadChar);
    XLStream::PutDataLength(stream_, size + 10);
    XLStream::PutRawBytes(stream_, head.bytes.data(), 10);
    XLStream::PutRawBytes(stream_, bitmap->GetData(), size);
    sent += size + 10;
    // Unlike the TrueType path, the mark is set after the data is written, so a code whose bitmap
    // was refused stays unmarked and is tried again at its next occurrence.
    record->MarkCharDownloaded(code);
  }
  if (begun) XLStream::PutOperator(stream_, XLOp::kEndChar);
  record->AddReservedBytes(sent);
}
