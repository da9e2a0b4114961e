/*
 * Reads TrueType tables and glyphs from the engine's mapped font file and turns engine glyph paths
 * into outline records. Table requests first resolve the font to a view, then find the table's
 * span in it, then copy from it or point into it; glyph data adds a walk from 'head' through
 * 'loca' to 'glyf'. Outlines and line metrics bypass the file and ask the engine's font object.
 * The resolver is shared by all readers, while the 'loca' format is remembered per reader.
 * Borrowing buffers hold pointers into the view, so they must not outlive it.
 */
#include "winnt/GTTFontFileNT.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiFloat.h"
#include "ddi/DdiFont.h"
#include "ddi/DdiPath.h"
#include "fonts/FontDescription.h"
#include "foundation/GByteBuffer.h"
#include "rw/RWvstream.h"
#include "winnt/GNTFontRecords.h"
#include "winnt/GTTFontPoolNT.h"

namespace {

// Constant initialization puts the null in place before any constructor of a static object runs,
// so a resolver installed that early is not overwritten.
constinit std::atomic<GTTViewResolverNT> gResolver{nullptr};

// 'head' field indexToLocFormat: the second of the two bytes at offset 50.
constexpr uint32_t kLocaFormatOffset = 50;

RWCollectable* CreateGTTFontFileNT() { return new GTTFontFileNT; }

const GClassRegistration gRegistration(&CreateGTTFontFileNT, GTTFontFileNT::kClassId,
                                       "GTTFontFileNT");

// The font's file through its consumer record when the text path made one
// (the view and face it keeps), else from the engine: the view and the face
// that carries the font's face name; in a collection without such a face,
// the first face.
bool EngineView(void* font, GTTFaceViewNT* view) {
  FONTOBJ* engineFont = FontOfSourceNT(font);
  if (engineFont == nullptr) return false;
  if (const NTFontConsumerRecord* record = GetConsumerRecord(engineFont);
      record != nullptr && record->fileView != nullptr) {
    *view = GTTFaceViewNT{record->fileView, record->fileSize, record->faceOffset};
    return true;
  }
  ULONG size = 0;
  const auto* file = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(engineFont, &size));
  if (file == nullptr) return false;
  uint32_t offset = 0;
  // In a collection header the face offsets begin at byte 12, so these four big-endian bytes are
  // the first face's offset. The size test keeps the read inside the file.
  if (FindCollectionFace(engineFont, file, size, &offset) == 0 && size >= 16) {
    offset = static_cast<uint32_t>(file[12]) << 24 | static_cast<uint32_t>(file[13]) << 16 |
             static_cast<uint32_t>(file[14]) << 8 | file[15];
  }
  *view = GTTFaceViewNT{file, size, offset};
  return true;
}

bool Resolve(void* font, GTTFaceViewNT* view) {
  if (font == nullptr) return false;
  // The pointer is loaded once, so the null test and the call use the same resolver even if
  // another thread installs a new one in between.
  const GTTViewResolverNT resolver = gResolver.load();
  if (!(resolver != nullptr ? resolver(font, view) : EngineView(font, view))) return false;
  // This holds for an installed resolver as well as for the engine's view. FindSpan relies on it:
  // with faceOffset above size, its subtraction for tag 0 would wrap to a huge length.
  return view->file != nullptr && view->faceOffset <= view->size;
}

// A table of the resolved view: its start and length, both inside the file.
struct GTableSpan {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
};

// False when the table is missing; tag 0 is the face from its offset table
// to the end of the file.
bool FindSpan(const GTTFaceViewNT& view, uint32_t tag, GTableSpan* span) {
  if (tag == 0) {
    span->bytes = view.file + view.faceOffset;
    span->length = view.size - view.faceOffset;
    return true;
  }
  uint32_t length = 0;
  const int64_t offset = FindTable(view.file, view.size, view.faceOffset, tag, &length);
  if (offset == kSfntTableMissing) return false;
  span->bytes = view.file + offset;
  span->length = length;
  return true;
}

uint32_t BigEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

GTTFontFileNT::GTTFontFileNT() : GTTFontFileImpBase(0) {}

GTTFontFileNT::GTTFontFileNT(uint32_t fontId) : GTTFontFileImpBase(fontId) {}

GTTFontFileNT::~GTTFontFileNT() = default;

void GTTFontFileNT::SetViewResolver(GTTViewResolverNT resolver) { gResolver.store(resolver); }

RWCollectable* GTTFontFileNT::newSpecies() const { return new GTTFontFileNT; }

RWCollectable* GTTFontFileNT::copy() const { return new GTTFontFileNT(GetFontId()); }

int GTTFontFileNT::IsKindOf(RWClassID id) const {
  return id == kClassId || id == kReaderBaseClassId || GTTFontFileImpBase::IsKindOf(id);
}

// The 4 bytes are the version word that saveGuts appends to the base's data. The size, saveGuts
// and restoreGuts have to change together.
RWspace GTTFontFileNT::binaryStoreSize() const { return GTTFontFileImpBase::binaryStoreSize() + 4; }

void GTTFontFileNT::saveGuts(RWvostream& stream) const {
  GTTFontFileImpBase::saveGuts(stream);
  stream << kVersion;
}

void GTTFontFileNT::restoreGuts(RWvistream& stream) {
  GTTFontFileImpBase::restoreGuts(stream);
  uint32_t version = 0;
  // The word has to be read although its value is not used; otherwise the stream would stand 4
  // bytes short for whatever is restored next.
  stream >> version;
}

int32_t GTTFontFileNT::GetEmHeight(void* font) {
  if (font == nullptr) return 0;
  auto* engineFont = FontOfSourceNT(font);
  const IFIMETRICS* metrics = FONTOBJ_pifi(engineFont);
  if (metrics == nullptr) return 0;
  FLOATOBJ_XFORM transform{};
  XFORMOBJ_iGetFloatObjXform(FONTOBJ_pxoGetXform(engineFont), &transform);
  // Kernel-mode code cannot freely use the floating-point unit, so the product is formed with the
  // engine's FLOATOBJ calls. The half added before the conversion to a whole number does the
  // rounding: 20.7 becomes 21.2 and then 21.
  FLOATOBJ em = transform.eM22;
  FLOATOBJ units{};
  FLOATOBJ_SetLong(&units, metrics->fwdUnitsPerEm);
  FLOATOBJ_Mul(&em, &units);
  FLOATOBJ half{};
  FLOATOBJ_SetFloat(&half, 0x3F000000u);  // 0.5
  FLOATOBJ_Add(&em, &half);
  return FLOATOBJ_GetLong(&em);
}

int16_t GTTFontFileNT::ScaleToDevice(int16_t value, int16_t em, uint16_t unitsPerEm) {
  if (unitsPerEm == 0) return 0;
  const int32_t units = unitsPerEm;
  // Adding units - 1 rounds a positive product up, so a thin line does not vanish at small sizes:
  // 100 units at em 12 with 2048 units per em give (1200 + 2047) / 2048 = 1. The product of two
  // 16-bit values fits in 32 bits.
  return static_cast<int16_t>((value * em + units - 1) / units);
}

namespace {

// Position and thickness of a line of the font (underline or strike-out)
// from its metrics in font units.
int32_t LineMetrics(GTTFontFileNT& reader, void* font, bool underline, uint16_t* position,
                    uint16_t* thickness) {
  const IFIMETRICS* metrics = font != nullptr ? FONTOBJ_pifi(FontOfSourceNT(font)) : nullptr;
  if (metrics == nullptr) return 0;
  const auto em = static_cast<int16_t>(reader.GetEmHeight(font));
  const auto units = static_cast<uint16_t>(metrics->fwdUnitsPerEm);
  const FWORD at = underline ? metrics->fwdUnderscorePosition : metrics->fwdStrikeoutPosition;
  const FWORD size = underline ? metrics->fwdUnderscoreSize : metrics->fwdStrikeoutSize;
  // Either output may be null when the caller wants only the other. A negative result keeps its
  // bit pattern in the unsigned word, so the reader of the value must take it as signed.
  if (position != nullptr)
    *position = static_cast<uint16_t>(GTTFontFileNT::ScaleToDevice(at, em, units));
  if (thickness != nullptr)
    *thickness = static_cast<uint16_t>(GTTFontFileNT::ScaleToDevice(size, em, units));
  return 1;
}

}  // namespace

int32_t GTTFontFileNT::GetPlatformMetrics(void* font, uint16_t* position, uint16_t* thickness) {
  return LineMetrics(*this, font, true, position, thickness);
}

int32_t GTTFontFileNT::GetPlatformExtents(void* font, uint16_t* position, uint16_t* thickness) {
  return LineMetrics(*this, font, false, position, thickness);
}

uint32_t GTTFontFileNT::CopyTableBytes(void* font, uint32_t tag, uint32_t offset,
                                       uint8_t* destination, uint32_t length) {
  GTTFaceViewNT view;
  if (!Resolve(font, &view)) return 0;
  GTableSpan span;
  if (!FindSpan(view, tag, &span)) return kMissing;
  // The length query has to come before the null test below, which would turn it into a 0. It
  // ignores the offset, and GetRawTableLength depends on it.
  if (tag != 0 && destination == nullptr && length == 0) return span.length;
  if (tag != 0 && length == 0 && offset == 0) length = span.length;
  // The range is tested by subtraction because offset + length could wrap. In a table of 100
  // bytes, offset 90 with length 20 fails, as 20 is more than the 10 left; nothing is copied in
  // part.
  if (destination == nullptr || offset > span.length || length > span.length - offset) return 0;
  std::memcpy(destination, span.bytes + offset, length);
  return length;
}

uint32_t GTTFontFileNT::MapTableBytes(void* font, uint32_t tag, uint32_t offset,
                                      const uint8_t** pointer, uint32_t length) {
  *pointer = nullptr;
  GTTFaceViewNT view;
  if (!Resolve(font, &view)) return 0;
  GTableSpan span;
  if (!FindSpan(view, tag, &span)) return kMissing;
  if (offset >= span.length) return 0;
  const uint32_t left = span.length - offset;
  *pointer = span.bytes + offset;
  // A request that is too long is cut down, not refused: 50 bytes asked with 30 left answers 30.
  // Callers that need an exact length must compare, as ReadWholeTable and GetGlyphData do.
  return length != 0 && length <= left ? length : left;
}

uint32_t GTTFontFileNT::ReadTablePart(void* font, uint32_t tag, uint32_t offset,
                                      uint8_t* destination, uint32_t length) {
  // A zero length must stop here, because CopyTableBytes would take it as a length query or as a
  // request for the whole table.
  if (destination == nullptr || length == 0) return 0;
  return CopyTableBytes(font, tag, offset, destination, length) == length ? length : 0;
}

uint32_t GTTFontFileNT::GetRawTableLength(void* font, uint32_t tag) {
  if (tag == 0) return 0;
  const uint32_t length = CopyTableBytes(font, tag, 0, nullptr, 0);
  return length == kMissing ? 0 : length;
}

uint32_t GTTFontFileNT::ReadWholeTable(void* font, uint32_t tag, GByteBuffer** buffer,
                                       uint32_t length) {
  *buffer = nullptr;
  GTTFaceViewNT view;
  if (!Resolve(font, &view)) {
    *buffer = new GByteBuffer(nullptr, 0, 1);
    return 0;
  }
  const uint8_t* bytes = nullptr;
  // Length 0 is turned away first, since MapTableBytes reads it as everything that is left. A
  // table shorter than asked for fails the comparison and leaves the buffer null.
  if (length == 0 || MapTableBytes(font, tag, 0, &bytes, length) != length) return 0;
  // The view outlives the buffer: it borrows the bytes.
  *buffer = new GByteBuffer(const_cast<uint8_t*>(bytes), length, 0);
  return *buffer != nullptr ? length : 0;
}

namespace {

// These sizes mirror what WriteOutline emits: five 16-bit words, then length, type and start point
// (4 + 4 + 8), then a 4-byte record header before the points. EstimatePlatformGlyphSize adds them
// up without building anything, so a change of format must be made in both places.
constexpr uint32_t kOutlineHeaderSize = 10;
constexpr uint32_t kPolygonHeaderSize = 16;
constexpr uint32_t kCurveRecordSize = 4 + 3 * 8;
constexpr uint32_t kRecordHeaderSize = 4;
constexpr uint32_t kPointSize = 8;
constexpr uint32_t kOutlineSlack = 64;
constexpr uint16_t kLineRecord = 1;
constexpr uint16_t kCurveRecord = 130;

// The glyph's engine path and its bounds; null when the engine has no path
// or the bounds count as empty.
PATHOBJ* GlyphPath(void* font, uint32_t glyph, RECTFX* bounds) {
  if (font == nullptr) return nullptr;
  HGLYPH handle = glyph;
  PVOID data = nullptr;
  // The path is borrowed from the engine's font object. The callers only enumerate it and do not
  // delete it.
  if (FONTOBJ_cGetGlyphs(FontOfSourceNT(font), FO_PATHOBJ, 1, &handle, &data) == 0 ||
      data == nullptr)
    return nullptr;
  PATHOBJ* path = static_cast<GLYPHDATA*>(data)->gdf.ppo;
  if (path == nullptr) return nullptr;
  PATHOBJ_vGetBounds(path, bounds);
  if (bounds->xRight == 0 || bounds->yBottom == 0) return nullptr;
  return path;
}

// An engine point (28.4 device units) in whole font units, y pointing up.
struct GFontPoint {
  int32_t x;
  int32_t y;
};

GFontPoint ToFontUnits(XFORMOBJ* transform, POINTFIX point) {
  POINTL in{point.x, point.y};
  POINTL out{point.x, point.y};
  XFORMOBJ_bApplyXform(transform, XF_INV_LTOL, 1, &in, &out);
  // The inverse transform keeps the 4 fraction bits, so the result is still in sixteenths. The two
  // shifts round to the nearest unit, halves upward: 40 (2.5) gives (5 + 1) >> 1 = 3 and 39 gives
  // (4 + 1) >> 1 = 2. Device y points down, hence the minus sign.
  return GFontPoint{((out.x >> 3) + 1) >> 1, -(((out.y >> 3) + 1) >> 1)};
}

void Put16(std::vector<uint8_t>* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

void Set16(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  (*out)[at] = static_cast<uint8_t>(value);
  (*out)[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Set32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  Set16(out, at, value & 0xFFFF);
  Set16(out, at + 2, value >> 16);
}

// Two 16.16 values with the whole units in the high halves.
void PutPoint(std::vector<uint8_t>* out, GFontPoint point) {
  // The conversion to unsigned comes before the shift, so negative values are well defined: -1
  // becomes 0xFFFF0000. Only the low 16 bits of a coordinate survive.
  Put32(out, static_cast<uint32_t>(point.x) << 16);
  Put32(out, static_cast<uint32_t>(point.y) << 16);
}

// Writes the outline record of `path` into `out`.
void WriteOutline(PATHOBJ* path, XFORMOBJ* transform, const RECTFX& bounds, int16_t emHeight,
                  std::vector<uint8_t>* out) {
  const GFontPoint topLeft = ToFontUnits(transform, POINTFIX{bounds.xLeft, bounds.yTop});
  const GFontPoint bottomRight = ToFontUnits(transform, POINTFIX{bounds.xRight, bounds.yBottom});
  Put16(out, static_cast<uint16_t>(emHeight));
  Put16(out, static_cast<uint16_t>(topLeft.x));
  Put16(out, static_cast<uint16_t>(bottomRight.x));
  Put16(out, static_cast<uint16_t>(topLeft.y));
  Put16(out, static_cast<uint16_t>(bottomRight.y));

  // Open records are remembered as offsets, not pointers, because the vector may move its bytes as
  // it grows. SIZE_MAX means that none is open.
  size_t contour = SIZE_MAX;  // where the open contour's polygon header starts
  size_t lineRecord = SIZE_MAX;
  bool newContour = true;
  const auto closeContour = [&] {
    // The length is known only now and goes over the placeholder. It counts the polygon header
    // too: a contour with one line record of 2 points has 16 + 4 + 16 = 36 bytes. With no contour
    // open this does nothing, so it may be called repeatedly.
    if (contour != SIZE_MAX) Set32(out, contour, static_cast<uint32_t>(out->size() - contour));
    contour = SIZE_MAX;
    lineRecord = SIZE_MAX;
  };
  PATHDATA data{};
  PATHOBJ_vEnumStart(path);
  for (bool more = true; more;) {
    // FALSE means that no batch follows, not that this one is empty. The last batch still has to
    // be processed, so the loop tests the result only after the body.
    more = PATHOBJ_bEnum(path, &data) == TRUE;
    ULONG first = 0;
    // A contour starts at the engine's flag or at the first points after a closed figure. Its
    // first point goes into the polygon header, so the records below begin at index 1. The count
    // is tested first because point 0 is read.
    if (data.count > 0 && (newContour || (data.flags & PD_BEGINSUBPATH) != 0)) {
      closeContour();
      contour = out->size();
      Put32(out, 0);
      Put32(out, 0);
      PutPoint(out, ToFontUnits(transform, data.pptfx[0]));
      first = 1;
      newContour = false;
    }
    if ((data.flags & PD_BEZIERS) != 0) {
      // Ending the line run here makes later lines open a new record. Otherwise their points would
      // land behind the curves but be counted in the old record.
      lineRecord = SIZE_MAX;
      // Each record takes three points, the start being the point written before it. With 7 points
      // in a batch that opens a contour, the records begin at indexes 1 and 4.
      for (ULONG i = first; i + 3 <= data.count; i += 3) {
        Put16(out, kCurveRecord);
        Put16(out, 3);
        for (ULONG j = 0; j < 3; ++j) PutPoint(out, ToFontUnits(transform, data.pptfx[i + j]));
      }
    } else if (data.count > first) {
      if (lineRecord == SIZE_MAX) {
        lineRecord = out->size();
        Put16(out, kLineRecord);
        Put16(out, 0);
      }
      // A run of lines may span several batches and still forms one record, so the count is read
      // back and raised: batches of 3 and 2 further points give a single record with count 5.
      const uint32_t count = (*out)[lineRecord + 2] | (*out)[lineRecord + 3] << 8;
      Set16(out, lineRecord + 2, count + (data.count - first));
      for (ULONG i = first; i < data.count; ++i)
        PutPoint(out, ToFontUnits(transform, data.pptfx[i]));
    }
    if ((data.flags & PD_CLOSEFIGURE) != 0) {
      // No record is written for the closing edge; the end of the contour implies it. Setting
      // newContour makes the next points open a header even without a subpath flag.
      closeContour();
      newContour = true;
    }
  }
  // A path may end without a close flag, and its last contour still needs its length filled in.
  closeContour();
}

}  // namespace

// This walks the path by the same rules as WriteOutline and must follow any change there. A closed
// triangle in one batch has its first point in the header and two in a line record: 10 + 16 + 4 +
// 16 = 46 bytes, estimated as 110 with the slack.
uint32_t GTTFontFileNT::EstimatePlatformGlyphSize(void* font, uint32_t glyph, const void*) {
  RECTFX bounds{};
  PATHOBJ* path = GlyphPath(font, glyph, &bounds);
  if (path == nullptr) return 0;
  uint64_t size = kOutlineHeaderSize;
  bool newContour = true;
  bool lineOpen = false;
  PATHDATA data{};
  PATHOBJ_vEnumStart(path);
  for (bool more = true; more;) {
    more = PATHOBJ_bEnum(path, &data) == TRUE;
    ULONG first = 0;
    if (data.count > 0 && (newContour || (data.flags & PD_BEGINSUBPATH) != 0)) {
      size += kPolygonHeaderSize;
      first = 1;
      newContour = false;
      lineOpen = false;
    }
    if ((data.flags & PD_BEZIERS) != 0) {
      size += static_cast<uint64_t>((data.count - first) / 3) * kCurveRecordSize;
      lineOpen = false;
    } else if (data.count > first) {
      if (!lineOpen) size += kRecordHeaderSize;
      lineOpen = true;
      size += static_cast<uint64_t>(data.count - first) * kPointSize;
    }
    if ((data.flags & PD_CLOSEFIGURE) != 0) newContour = true;
  }
  size += kOutlineSlack;
  // The sum is kept in 64 bits so that it cannot wrap to a small value. A size that does not fit
  // the 32-bit answer is reported as 0, the same as no outline.
  return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

int32_t GTTFontFileNT::BuildPlatformGlyph(void* font, int32_t cache, uint32_t glyph, uint32_t,
                                          GByteBuffer** buffer, int32_t, int32_t,
                                          const void* fontRequest) {
  *buffer = nullptr;
  if (const uint32_t cached = GetCachedGlyphAuxData(glyph, buffer))
    return static_cast<int32_t>(cached);
  // The cache may hand back an empty buffer along with its 0, so the buffer is dropped before the
  // outline is built.
  delete *buffer;
  *buffer = nullptr;
  RECTFX bounds{};
  PATHOBJ* path = GlyphPath(font, glyph, &bounds);
  if (path == nullptr) return 0;
  const auto* description = static_cast<const FontDescription*>(fontRequest);
  std::vector<uint8_t> record;
  WriteOutline(path, FONTOBJ_pxoGetXform(FontOfSourceNT(font)), bounds,
               description != nullptr ? description->height : 0, &record);
  // The smart pointer holds the bytes until the buffer exists, so they are freed if making the
  // buffer throws. Releasing it afterwards avoids a second delete.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[record.size()]);
  std::memcpy(bytes.get(), record.data(), record.size());
  *buffer = new GByteBuffer(bytes.get(), static_cast<uint32_t>(record.size()), 1);
  bytes.release();  // the buffer owns them
  if (cache != 0) {
    // The cache keeps a glyph's two parts together: keep the 'glyf' bytes.
    GByteBuffer* glyf = nullptr;
    GetCachedGlyphData(glyph, &glyf);
    CacheGlyph(glyph, glyf, *buffer);
    // The cache works with copies: this one was fetched only to be stored again and is deleted
    // here, while *buffer stays with the caller.
    delete glyf;
  }
  return static_cast<int32_t>(record.size());
}

uint32_t GTTFontFileNT::GetGlyphData(void* font, int32_t useCache, uint32_t glyph,
                                     GByteBuffer** buffer) {
  *buffer = nullptr;
  if (const uint32_t cached = GetCachedGlyphData(glyph, buffer)) return cached;
  // A glyph cached with its outline only answers an empty copy: not ours to
  // hand on.
  delete *buffer;
  *buffer = nullptr;
  GTTFaceViewNT view;
  if (!Resolve(font, &view)) {
    *buffer = new GByteBuffer(nullptr, 0, 1);
    return 0;
  }
  // The format is read from the font once and then kept for the reader's life, so one reader must
  // not serve fonts with different 'loca' formats.
  if (locaFormat_ == kLocaUnknown) {
    uint8_t format[2] = {};
    if (ReadTablePart(font, TagOf(kHead), kLocaFormatOffset, format, 2) != 2) return 0;
    locaFormat_ = format[1];
  }
  uint32_t start = 0;
  uint32_t end = 0;
  if (locaFormat_ != 0) {
    uint8_t offsets[8] = {};
    // Entry n and entry n + 1 bound the glyph, so two are read at once: glyph 5 takes the 8 bytes
    // at offset 20. The limit on the glyph number keeps 4 * glyph within 32 bits.
    if (glyph > 0x3FFFFFFFu || ReadTablePart(font, TagOf(kLoca), 4 * glyph, offsets, 8) != 8)
      return 0;
    start = BigEndian32(offsets);
    end = BigEndian32(offsets + 4);
  } else {
    uint8_t offsets[4] = {};
    if (glyph > 0x7FFFFFFFu || ReadTablePart(font, TagOf(kLoca), 2 * glyph, offsets, 4) != 4)
      return 0;
    // The short format stores half the offset in 16 bits, so a stored 0x0012 means byte 36 of
    // 'glyf'.
    start = 2u * static_cast<uint32_t>(offsets[0] << 8 | offsets[1]);
    end = 2u * static_cast<uint32_t>(offsets[2] << 8 | offsets[3]);
  }
  if (start == end) {
    *buffer = new GByteBuffer(nullptr, 0, 1);
    return 0;
  }
  // Offsets that run backwards must stop here, since the unsigned difference below would wrap to a
  // huge length.
  if (end < start) return 0;
  const uint8_t* bytes = nullptr;
  const uint32_t length = end - start;
  // A missing "glyf" answers kMissing with no bytes, which a damaged "loca"
  // can make look like the length asked for.
  if (MapTableBytes(font, TagOf(kGlyf), start, &bytes, length) != length || bytes == nullptr)
    return 0;
  *buffer = new GByteBuffer(const_cast<uint8_t*>(bytes), length, 0);
  if (*buffer == nullptr) return 0;
  if (useCache != 0) {
    // Keep an outline already cached for the glyph.
    GByteBuffer* outline = nullptr;
    GetCachedGlyphAuxData(glyph, &outline);
    CacheGlyph(glyph, *buffer, outline);
    delete outline;
  }
  return length;
}
