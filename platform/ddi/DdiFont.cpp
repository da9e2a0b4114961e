#include "ddi/DdiFont.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ddi/DdiBrush.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiPriv.h"

namespace {

struct DdiString {
  STROBJ so{};  // first, so that the record and the object convert
  std::vector<GLYPHPOS> glyphs;
  std::u16string text;
  ULONG batch = 0;
  DWORD codePage = 0;
  bool fail = false;
  size_t next = 0;
};
static_assert(offsetof(DdiString, so) == 0);

DdiLiveSet<DdiString>& Strings() {
  static DdiLiveSet<DdiString> strings;
  return strings;
}

DdiString* Find(STROBJ* string) {
  if (string == nullptr || !Strings().Contains(string)) return nullptr;
  return reinterpret_cast<DdiString*>(string);
}

struct Glyph {
  GLYPHDATA data{};
  std::vector<BYTE> bits;  // a GLYPHBITS record and its rows
  PATHOBJ* path = nullptr;
};

struct DdiFont {
  FONTOBJ fo{};               // first, so that the record and the object convert
  std::vector<BYTE> metrics;  // an IFIMETRICS record and its names
  std::vector<BYTE> file;
  XFORMOBJ* transform = nullptr;
  // Each glyph on the heap, so that a GLYPHDATA handed out stays put.
  std::vector<std::pair<HGLYPH, std::unique_ptr<Glyph>>> bitmaps;
  std::vector<std::pair<HGLYPH, std::unique_ptr<Glyph>>> outlines;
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
  const PTRDIFF offset = static_cast<PTRDIFF>(block->size());
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  block->insert(block->end(), bytes, bytes + (text.size() + 1) * sizeof(WCHAR));
  return offset;
}

Glyph* FindGlyph(std::vector<std::pair<HGLYPH, std::unique_ptr<Glyph>>>& glyphs, HGLYPH handle) {
  for (auto& entry : glyphs) {
    if (entry.first == handle) return entry.second.get();
  }
  return nullptr;
}

}  // namespace

FONTOBJ* DdiCreateFont(const DdiFontParams& params) {
  auto* font = new (std::nothrow) DdiFont;
  if (font == nullptr) return nullptr;
  try {
    if (params.metrics != nullptr) {
      IFIMETRICS fixed = *params.metrics;
      font->metrics.resize(sizeof(IFIMETRICS));
      fixed.dpwszFamilyName = AppendName(&font->metrics, params.familyName);
      fixed.dpwszStyleName = AppendName(&font->metrics, params.styleName);
      fixed.dpwszFaceName = AppendName(&font->metrics, params.faceName);
      fixed.dpwszUniqueName = fixed.dpwszFaceName;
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
  if (!Fonts().Add(font)) {
    delete font;
    return nullptr;
  }
  return &font->fo;
}

void DdiDeleteFont(FONTOBJ* record) {
  DdiFont* font = FindFont(record);
  if (font == nullptr) return;
  Fonts().Remove(font);
  delete font;
}

BOOL DdiAddGlyphBits(FONTOBJ* record, HGLYPH handle, POINTL origin, SIZEL size, const BYTE* rows) {
  DdiFont* font = FindFont(record);
  if (font == nullptr || size.cx < 0 || size.cy < 0 || size.cx > 0xFFFF || size.cy > 0xFFFF ||
      (rows == nullptr && size.cx != 0 && size.cy != 0)) {
    return FALSE;
  }
  const size_t rowBytes = (static_cast<size_t>(size.cx) + 7) / 8;
  const size_t bytes = rowBytes * static_cast<size_t>(size.cy);
  try {
    auto glyph = std::make_unique<Glyph>();
    glyph->bits.assign(offsetof(GLYPHBITS, aj) + std::max<size_t>(bytes, 1), 0);
    GLYPHBITS header{};
    header.ptlOrigin = origin;
    header.sizlBitmap = size;
    std::memcpy(glyph->bits.data(), &header, offsetof(GLYPHBITS, aj));
    if (bytes != 0) std::memcpy(glyph->bits.data() + offsetof(GLYPHBITS, aj), rows, bytes);
    glyph->data.hg = handle;
    glyph->data.rclInk = RECTL{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
    font->bitmaps.emplace_back(handle, std::move(glyph));
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

BOOL DdiAddGlyphPath(FONTOBJ* record, HGLYPH handle, PATHOBJ* path) {
  DdiFont* font = FindFont(record);
  if (font == nullptr || path == nullptr) return FALSE;
  try {
    auto glyph = std::make_unique<Glyph>();
    glyph->path = path;
    glyph->data.hg = handle;
    font->outlines.emplace_back(handle, std::move(glyph));
  } catch (const std::bad_alloc&) {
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
  const bool has = font != nullptr && !font->file.empty();
  if (size != nullptr) *size = has ? static_cast<ULONG>(font->file.size()) : 0;
  return has ? font->file.data() : nullptr;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* record) {
  DdiFont* font = FindFont(record);
  return font != nullptr ? font->transform : nullptr;
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ* record, ULONG mode, ULONG count, HGLYPH* handles, PVOID* out) {
  if (out != nullptr) *out = nullptr;
  DdiFont* font = FindFont(record);
  if (font == nullptr || count != 1 || handles == nullptr || out == nullptr) return 0;
  Glyph* glyph = mode == FO_GLYPHBITS ? FindGlyph(font->bitmaps, *handles)
                 : mode == FO_PATHOBJ ? FindGlyph(font->outlines, *handles)
                                      : nullptr;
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

STROBJ* DdiCreateString(const DdiStringParams& params) {
  auto* string = new (std::nothrow) DdiString;
  if (string == nullptr) return nullptr;
  try {
    if (params.glyphs != nullptr)
      string->glyphs.assign(params.glyphs, params.glyphs + params.count);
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
  if (DdiString* string = Find(record)) string->next = 0;
}

BOOL STROBJ_bEnum(STROBJ* record, ULONG* count, GLYPHPOS** glyphs) {
  if (count != nullptr) *count = 0;
  if (glyphs != nullptr) *glyphs = nullptr;
  DdiString* string = Find(record);
  if (string == nullptr || count == nullptr || glyphs == nullptr) return FALSE;
  if (string->fail) return static_cast<BOOL>(DDI_ERROR);
  const size_t remaining = string->glyphs.size() - string->next;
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
