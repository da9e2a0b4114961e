/*
 * Builds font and string records for a driver and answers the driver's queries about them. Each
 * public record is the first member of a larger heap object, and a live set of those objects
 * decides whether a pointer passed in is one of ours before it is cast back. Creation fills the
 * object completely and registers it last; deletion unregisters it first. Glyphs come either from
 * the host, added by handle, or from the font's glyph source on first demand, and both kinds end
 * up in the same two tables, guarded by the font's mutex. Strings keep a cursor that enumeration
 * moves forward batch by batch.
 */
#include "ddi/DdiFont.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiPriv.h"

namespace {

struct DdiString {
  STROBJ so{};  // first, so that the record and the object convert
  // The record's pgp and pwszOrg may point into these two buffers, so they must not be resized
  // once the string is handed out.
  std::vector<GLYPHPOS> glyphs;
  std::u16string text;
  ULONG batch = 0;
  DWORD codePage = 0;
  bool fail = false;
  // Index of the first glyph not yet handed out; it never exceeds glyphs.size(), so the
  // subtraction in STROBJ_bEnum cannot wrap.
  size_t next = 0;
};
static_assert(offsetof(DdiString, so) == 0);

DdiLiveSet<DdiString>& Strings() {
  static DdiLiveSet<DdiString> strings;
  return strings;
}

DdiString* Find(STROBJ* string) {
  // Membership is tested on the address alone, before the cast, so an unknown pointer is not read
  // as a DdiString.
  if (string == nullptr || !Strings().Contains(string)) return nullptr;
  return reinterpret_cast<DdiString*>(string);
}

struct Glyph {
  GLYPHDATA data{};
  std::vector<BYTE> bits;  // a GLYPHBITS record and its rows
  // Not freed with the Glyph: the font's destructor deletes the paths in its outline table, and
  // code that drops a Glyph earlier must settle who owns the path.
  PATHOBJ* path = nullptr;
};

using GlyphTable = std::unordered_map<HGLYPH, std::unique_ptr<Glyph>>;

struct DdiFont {
  FONTOBJ fo{};               // first, so that the record and the object convert
  std::vector<BYTE> metrics;  // an IFIMETRICS record and its names
  std::vector<BYTE> file;
  XFORMOBJ* transform = nullptr;
  // Makes the glyphs not added by hand, on first demand; may be null.
  std::unique_ptr<DdiGlyphSource> source;
  // Guards the glyph tables: glyphs are made while the driver asks.
  std::mutex glyphMutex;
  // Each glyph on the heap, so that a GLYPHDATA handed out stays put. The
  // first glyph added under a handle wins.
  GlyphTable bitmaps;
  GlyphTable outlines;
  // Also runs when creation fails halfway, so it has to cope with a font whose members are only
  // partly filled.
  ~DdiFont() {
    DdiDeleteXform(transform);
    for (auto& entry : outlines) EngDeletePath(entry.second->path);
  }
};
static_assert(offsetof(DdiFont, fo) == 0);

DdiLiveSet<DdiFont>& Fonts() {
  static DdiLiveSet<DdiFont> fonts;
  return fonts;
}

DdiFont* FindFont(FONTOBJ* font) {
  if (font == nullptr || !Fonts().Contains(font)) return nullptr;
  return reinterpret_cast<DdiFont*>(font);
}

// Appends a terminated name to the metrics block; its offset.
PTRDIFF AppendName(std::vector<BYTE>* block, const WCHAR* name) {
  const std::u16string text(name != nullptr ? name : u"");
  // The offset is taken before the insert, so it counts from the start of the block, which is the
  // IFIMETRICS record itself. Offsets stay right when the vector reallocates, where pointers would
  // not. The terminator is copied too: "Ab" takes 3 characters, 6 bytes, so the next name starts 6
  // bytes further on.
  const PTRDIFF offset = static_cast<PTRDIFF>(block->size());
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  block->insert(block->end(), bytes, bytes + (text.size() + 1) * sizeof(WCHAR));
  return offset;
}

Glyph* FindGlyph(GlyphTable& glyphs, HGLYPH handle) {
  const auto found = glyphs.find(handle);
  return found != glyphs.end() ? found->second.get() : nullptr;
}

// A glyph of 1-bpp rows; null when out of memory.
std::unique_ptr<Glyph> MakeBitsGlyph(HGLYPH handle, POINTL origin, SIZEL size, const BYTE* rows) {
  // Rows are padded to whole bytes: a 10 by 3 glyph has (10 + 7) / 8 = 2 bytes a row and 6 in all.
  // Callers check the size with ValidBitsSize first, since a negative extent would turn into a
  // huge size_t here.
  const size_t rowBytes = (static_cast<size_t>(size.cx) + 7) / 8;
  const size_t bytes = rowBytes * static_cast<size_t>(size.cy);
  try {
    auto glyph = std::make_unique<Glyph>();
    // At least one byte follows the header, so an empty glyph still has a valid aj to point at.
    glyph->bits.assign(offsetof(GLYPHBITS, aj) + std::max<size_t>(bytes, 1), 0);
    GLYPHBITS header{};
    header.ptlOrigin = origin;
    header.sizlBitmap = size;
    // Only the part before aj is copied; the rows go in from there on.
    std::memcpy(glyph->bits.data(), &header, offsetof(GLYPHBITS, aj));
    if (bytes != 0) std::memcpy(glyph->bits.data() + offsetof(GLYPHBITS, aj), rows, bytes);
    glyph->data.hg = handle;
    // The right and bottom edges are exclusive: origin (1, -8) with size 10 by 3 gives (1, -8, 11,
    // -5).
    glyph->data.rclInk = RECTL{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    return glyph;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool ValidBitsSize(SIZEL size, const BYTE* rows) {
  // The upper bound of 65535 keeps the byte count small: at most 8192 bytes a row times 65535
  // rows, about 512 MB. Missing rows are accepted only when the glyph has no pixels.
  return size.cx >= 0 && size.cy >= 0 && size.cx <= 0xFFFF && size.cy <= 0xFFFF &&
         (rows != nullptr || size.cx == 0 || size.cy == 0);
}

// The glyph from the font's source, kept in the font; null when the source
// has none.
Glyph* MakeGlyph(DdiFont* font, ULONG mode, HGLYPH handle) {
  // Called with glyphMutex held, after a lookup has found nothing under the handle.
  if (font->source == nullptr) return nullptr;
  GLYPHDATA metrics{};
  std::unique_ptr<Glyph> glyph;
  if (mode == FO_GLYPHBITS) {
    POINTL origin{};
    SIZEL size{};
    std::vector<BYTE> rows;
    if (!font->source->MakeBits(handle, &origin, &size, &rows, &metrics)) return nullptr;
    // The source's answer is checked before use: MakeBitsGlyph copies as many bytes as the size
    // calls for, so a shorter row buffer would be read past its end.
    if (!ValidBitsSize(size, rows.empty() ? nullptr : rows.data()) ||
        rows.size() < (static_cast<size_t>(size.cx) + 7) / 8 * static_cast<size_t>(size.cy)) {
      return nullptr;
    }
    glyph = MakeBitsGlyph(handle, origin, size, rows.data());
    if (glyph == nullptr) return nullptr;
    // The source's metrics replace the whole record, so the ink box worked out from the bitmap is
    // saved and put back.
    const RECTL ink = glyph->data.rclInk;
    glyph->data = metrics;
    glyph->data.rclInk = ink;
  } else {
    PATHOBJ* path = font->source->MakePath(handle, &metrics);
    if (path == nullptr) return nullptr;
    try {
      glyph = std::make_unique<Glyph>();
    } catch (const std::bad_alloc&) {
      // No Glyph holds the path yet, so it has to be deleted here.
      EngDeletePath(path);
      return nullptr;
    }
    glyph->path = path;
    glyph->data = metrics;
  }
  // Set after the metrics were copied in, which would otherwise overwrite the handle.
  glyph->data.hg = handle;
  GlyphTable& table = mode == FO_GLYPHBITS ? font->bitmaps : font->outlines;
  try {
    return table.emplace(handle, std::move(glyph)).first->second.get();
  } catch (const std::bad_alloc&) {
    if (glyph != nullptr && glyph->path != nullptr) EngDeletePath(glyph->path);
    return nullptr;
  }
}

}  // namespace

FONTOBJ* DdiCreateFont(const DdiFontParams& params) {
  return DdiCreateFontWithSource(params, nullptr);
}

FONTOBJ* DdiCreateFontWithSource(const DdiFontParams& params,
                                 std::unique_ptr<DdiGlyphSource> source) {
  // From here on the font owns the source, so each failure path below frees it along with the
  // font.
  auto* font = new (std::nothrow) DdiFont;
  if (font == nullptr) return nullptr;
  font->source = std::move(source);
  try {
    if (params.metrics != nullptr) {
      // Works on a local copy, because the offsets and the total size are known only once the
      // names and charsets are appended; the finished record is then written over the space
      // reserved at the front.
      IFIMETRICS fixed = *params.metrics;
      font->metrics.resize(sizeof(IFIMETRICS));
      fixed.dpwszFamilyName = AppendName(&font->metrics, params.familyName);
      fixed.dpwszStyleName = AppendName(&font->metrics, params.styleName);
      fixed.dpwszFaceName = AppendName(&font->metrics, params.faceName);
      // The unique name shares the face name's text instead of getting its own.
      fixed.dpwszUniqueName = fixed.dpwszFaceName;
      if (params.charsets != nullptr && params.charsetCount != 0) {
        fixed.dpCharSets = static_cast<PTRDIFF>(font->metrics.size());
        font->metrics.insert(font->metrics.end(), params.charsets,
                             params.charsets + params.charsetCount);
      }
      fixed.cjThis = static_cast<ULONG>(font->metrics.size());
      std::memcpy(font->metrics.data(), &fixed, sizeof fixed);
    }
    if (params.file != nullptr) font->file.assign(params.file, params.file + params.fileSize);
  } catch (const std::bad_alloc&) {
    delete font;
    return nullptr;
  }
  const XFORML zero{};
  const bool identity = std::memcmp(&params.transform, &zero, sizeof zero) == 0;
  font->transform = DdiCreateXform(identity ? nullptr : &params.transform);
  if (font->transform == nullptr) {
    delete font;
    return nullptr;
  }
  font->fo = params.fields;
  // Registered last, so that lookups cannot find a half-built font.
  if (!Fonts().Add(font)) {
    delete font;
    return nullptr;
  }
  return &font->fo;
}

void DdiDeleteFont(FONTOBJ* record) {
  DdiFont* font = FindFont(record);
  if (font == nullptr) return;
  // Taken out of the live set before the delete, so that later calls with this pointer find
  // nothing. Metrics, file bytes and glyph data handed out earlier end with the font.
  Fonts().Remove(font);
  delete font;
}

BOOL DdiAddGlyphBits(FONTOBJ* record, HGLYPH handle, POINTL origin, SIZEL size, const BYTE* rows) {
  DdiFont* font = FindFont(record);
  if (font == nullptr || !ValidBitsSize(size, rows)) return FALSE;
  // Built before the lock is taken, which then covers the table insert alone.
  std::unique_ptr<Glyph> glyph = MakeBitsGlyph(handle, origin, size, rows);
  if (glyph == nullptr) return FALSE;
  std::lock_guard<std::mutex> guard(font->glyphMutex);
  try {
    // If the handle is already present, emplace keeps the old glyph and the new one is dropped;
    // the call still returns TRUE.
    font->bitmaps.emplace(handle, std::move(glyph));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

BOOL DdiAddGlyphPath(FONTOBJ* record, HGLYPH handle, PATHOBJ* path) {
  DdiFont* font = FindFont(record);
  if (font == nullptr || path == nullptr) return FALSE;
  std::lock_guard<std::mutex> guard(font->glyphMutex);
  if (font->outlines.count(handle) != 0) {
    // The first outline under a handle stays; the font still takes this one.
    EngDeletePath(path);
    return TRUE;
  }
  try {
    auto glyph = std::make_unique<Glyph>();
    glyph->path = path;
    glyph->data.hg = handle;
    font->outlines.emplace(handle, std::move(glyph));
  } catch (const std::bad_alloc&) {
    // The path stays with the caller here: dropping the Glyph does not delete it.
    return FALSE;
  }
  return TRUE;
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* record) {
  DdiFont* font = FindFont(record);
  if (font == nullptr || font->metrics.empty()) return nullptr;
  return reinterpret_cast<IFIMETRICS*>(font->metrics.data());
}

PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* record, ULONG* size) {
  DdiFont* font = FindFont(record);
  const std::vector<BYTE>* file = nullptr;
  // A font with a source reports the source's file, even if file bytes were also copied at
  // creation.
  if (font != nullptr) file = font->source != nullptr ? &font->source->File() : &font->file;
  const bool has = file != nullptr && !file->empty();
  if (size != nullptr) *size = has ? static_cast<ULONG>(file->size()) : 0;
  return has ? const_cast<BYTE*>(file->data()) : nullptr;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* record) {
  DdiFont* font = FindFont(record);
  return font != nullptr ? font->transform : nullptr;
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ* record, ULONG mode, ULONG count, HGLYPH* handles, PVOID* out) {
  // Cleared before any check, so a caller sees null after every failure.
  if (out != nullptr) *out = nullptr;
  DdiFont* font = FindFont(record);
  if (font == nullptr || count != 1 || handles == nullptr || out == nullptr) return 0;
  if (mode != FO_GLYPHBITS && mode != FO_PATHOBJ) return 0;
  // Held across both the lookup and the making, so two threads asking for the same new glyph
  // cannot both make it.
  std::lock_guard<std::mutex> guard(font->glyphMutex);
  Glyph* glyph = FindGlyph(mode == FO_GLYPHBITS ? font->bitmaps : font->outlines, *handles);
  if (glyph == nullptr) glyph = MakeGlyph(font, mode, *handles);
  if (glyph == nullptr) return 0;
  // The definition points into the glyph's own storage, which stays put
  // while the font lives.
  if (mode == FO_GLYPHBITS) {
    glyph->data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(glyph->bits.data());
  } else {
    glyph->data.gdf.ppo = glyph->path;
  }
  *out = &glyph->data;
  return 1;
}

DdiGlyphSource* DdiFontGlyphSource(FONTOBJ* record) {
  DdiFont* font = FindFont(record);
  return font != nullptr ? font->source.get() : nullptr;
}

STROBJ* DdiCreateString(const DdiStringParams& params) {
  auto* string = new (std::nothrow) DdiString;
  if (string == nullptr) return nullptr;
  try {
    if (params.glyphs != nullptr)
      string->glyphs.assign(params.glyphs, params.glyphs + params.count);
    // Reads exactly count characters, so the text needs no terminator.
    if (params.text != nullptr) string->text.assign(params.text, params.count);
  } catch (const std::bad_alloc&) {
    delete string;
    return nullptr;
  }
  string->batch = params.batch;
  string->codePage = params.codePage;
  string->fail = params.failEnumeration != FALSE;
  STROBJ& so = string->so;
  so.cGlyphs = static_cast<ULONG>(string->glyphs.size());
  so.flAccel = params.accel;
  so.ulCharInc = params.charInc;
  so.rclBkGround = params.background;
  // Left null unless exposure was asked for, in which case the driver has to fetch the positions
  // through STROBJ_bEnum.
  so.pgp =
      params.exposeGlyphs != FALSE && !string->glyphs.empty() ? string->glyphs.data() : nullptr;
  so.pwszOrg = params.text != nullptr ? string->text.data() : nullptr;
  if (!Strings().Add(string)) {
    delete string;
    return nullptr;
  }
  return &so;
}

void DdiDeleteString(STROBJ* record) {
  DdiString* string = Find(record);
  if (string == nullptr) return;
  Strings().Remove(string);
  delete string;
}

void STROBJ_vEnumStart(STROBJ* record) {
  // Rewinds the cursor, so the next STROBJ_bEnum starts at the first glyph again.
  if (DdiString* string = Find(record)) string->next = 0;
}

BOOL STROBJ_bEnum(STROBJ* record, ULONG* count, GLYPHPOS** glyphs) {
  if (count != nullptr) *count = 0;
  if (glyphs != nullptr) *glyphs = nullptr;
  DdiString* string = Find(record);
  if (string == nullptr || count == nullptr || glyphs == nullptr) return FALSE;
  // Leaves the cursor alone, with count and glyphs already cleared.
  if (string->fail) return static_cast<BOOL>(DDI_ERROR);
  const size_t remaining = string->glyphs.size() - string->next;
  // With 5 glyphs and a batch of 2, the calls give 2 (TRUE), 2 (TRUE) and 1 (FALSE). A further
  // call without a restart gives 0 glyphs, a null pointer and FALSE.
  const size_t taken = string->batch == 0 ? remaining : std::min<size_t>(string->batch, remaining);
  *count = static_cast<ULONG>(taken);
  *glyphs = taken != 0 ? string->glyphs.data() + string->next : nullptr;
  string->next += taken;
  return string->next < string->glyphs.size() ? TRUE : FALSE;
}

DWORD STROBJ_dwGetCodePage(STROBJ* record) {
  DdiString* string = Find(record);
  return string != nullptr ? string->codePage : 0;
}
