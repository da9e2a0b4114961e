#include "ddi/DdiTrueType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ddi/DdiFont.h"
#include "ddi/DdiMemory.h"
#include "ddi/DdiPath.h"
#include "ddi/DdiPriv.h"
#include "win32/WinFreeType.h"
#include "win32/WinHostProcess.h"
#include "win32/WinOutOfMemory.h"

namespace {

// Windows character-set bytes of the OS/2 code-page range bits, in bit
// order; the charset array lists them in that order.
struct CodePageBit {
  int bit;
  BYTE charset;
};
constexpr CodePageBit kCodePageCharsets[] = {
    {0, 0},     // Latin 1: ANSI
    {1, 238},   // Latin 2: Eastern Europe
    {2, 204},   // Cyrillic
    {3, 161},   // Greek
    {4, 162},   // Turkish
    {5, 177},   // Hebrew
    {6, 178},   // Arabic
    {7, 186},   // Baltic
    {8, 163},   // Vietnamese
    {16, 222},  // Thai
    {17, 128},  // Shift-JIS
    {18, 134},  // simplified Chinese
    {19, 129},  // Hangeul
    {20, 136},  // Big5
    {21, 130},  // Johab
    {31, 2},    // symbol
};
constexpr BYTE kDefaultCharset = 1;
constexpr BYTE kSymbolCharset = 2;
constexpr size_t kCharsetSlots = 16;

constexpr ULONG kTechTrueType = 0x1;

// Simulations: a face of a weight class below semibold is emboldened for a
// bold request; a slanted face leans its glyphs by this much of their height
// (about 12 degrees).
constexpr USHORT kSemiboldWeight = 600;
constexpr double kObliqueShear = 0.2126;

// The faces by their file bytes and face index, for iTTUniq.
std::mutex uniqMutex;
std::map<std::pair<size_t, std::pair<ULONG, ULONG>>, ULONG>& FaceIds() {
  static std::map<std::pair<size_t, std::pair<ULONG, ULONG>>, ULONG> ids;
  return ids;
}
std::atomic<ULONG> nextFontUniq{1};

ULONG FaceUniq(size_t fileHash, size_t fileSize, ULONG face) {
  std::lock_guard<std::mutex> guard(uniqMutex);
  auto& ids = FaceIds();
  const auto key = std::make_pair(fileHash, std::make_pair(static_cast<ULONG>(fileSize), face));
  const auto found = ids.find(key);
  if (found != ids.end()) return found->second;
  const ULONG id = static_cast<ULONG>(ids.size()) + 1;
  ids.emplace(key, id);
  return id;
}

FLOATL FloatBits(double value) { return std::bit_cast<FLOATL>(static_cast<float>(value)); }

LONG Round(double value) { return static_cast<LONG>(std::lround(value)); }

// A name of the face from its Windows Unicode records; `fallback` when it
// has none.
std::u16string FaceName(FT_Face face, FT_UShort nameId, const char* fallback) {
  const FT_UInt count = WinFreeType()->Get_Sfnt_Name_Count(face);
  for (int pass = 0; pass < 2; ++pass) {
    for (FT_UInt i = 0; i < count; ++i) {
      FT_SfntName name{};
      if (WinFreeType()->Get_Sfnt_Name(face, i, &name) != 0) continue;
      if (name.platform_id != TT_PLATFORM_MICROSOFT || name.name_id != nameId) continue;
      if (name.encoding_id != TT_MS_ID_UNICODE_CS && name.encoding_id != TT_MS_ID_SYMBOL_CS)
        continue;
      // English (United States) first, then any language.
      if (pass == 0 && name.language_id != 0x409) continue;
      std::u16string text;
      for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
        text.push_back(static_cast<char16_t>(name.string[k] << 8 | name.string[k + 1]));
      return text;
    }
  }
  std::u16string text;
  for (const char* c = fallback != nullptr ? fallback : ""; *c != 0; ++c)
    text.push_back(static_cast<unsigned char>(*c));
  return text;
}

bool HasTable(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  return WinFreeType()->Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length != 0;
}

bool IsSymbolFace(FT_Face face) {
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) return true;
  }
  return false;
}

// The charset array: the code-page ranges' charsets, then the default
// charset in the slots left.
std::vector<BYTE> Charsets(FT_Face face, const TT_OS2* os2) {
  std::vector<BYTE> charsets;
  if (os2 != nullptr && os2->version >= 1) {
    for (const CodePageBit& entry : kCodePageCharsets) {
      if ((os2->ulCodePageRange1 >> entry.bit & 1) != 0) charsets.push_back(entry.charset);
    }
  }
  if (charsets.empty()) charsets.push_back(IsSymbolFace(face) ? kSymbolCharset : 0);
  charsets.resize(kCharsetSlots, kDefaultCharset);
  return charsets;
}

BYTE PitchAndFamily(const TT_OS2* os2, bool fixed) {
  constexpr BYTE kFixedPitch = 1, kVariablePitch = 2;
  constexpr BYTE kRoman = 0x10, kSwiss = 0x20, kModern = 0x30, kScript = 0x40, kDecorative = 0x50;
  BYTE family = 0;
  if (fixed) {
    family = kModern;
  } else if (os2 != nullptr) {
    const BYTE kind = os2->panose[0], serif = os2->panose[1];
    if (kind == 3) {
      family = kScript;
    } else if (kind == 4) {
      family = kDecorative;
    } else if (kind == 2) {
      family = serif >= 11 && serif <= 13 ? kSwiss : kRoman;
    }
  }
  return static_cast<BYTE>(family | (fixed ? kFixedPitch : kVariablePitch));
}

FWORD Word(long value) { return static_cast<FWORD>(std::clamp<long>(value, -32768, 32767)); }

// The fixed part of the metrics from the face's tables.
IFIMETRICS Metrics(FT_Face face, SIZEL resolution) {
  const auto* os2 = static_cast<const TT_OS2*>(WinFreeType()->Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* head =
      static_cast<const TT_Header*>(WinFreeType()->Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const auto* hhea =
      static_cast<const TT_HoriHeader*>(WinFreeType()->Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* post =
      static_cast<const TT_Postscript*>(WinFreeType()->Get_Sfnt_Table(face, FT_SFNT_POST));
  IFIMETRICS m{};
  const bool fixed = post != nullptr && post->isFixedPitch != 0;
  m.fwdUnitsPerEm = Word(face->units_per_EM);
  m.flInfo = kTechTrueType | (fixed ? FM_INFO_CONSTANT_WIDTH : 0) |
             (HasTable(face, TTAG_DSIG) ? FM_INFO_DSIG : 0);
  if (hhea != nullptr) {
    m.fwdMacAscender = Word(hhea->Ascender);
    m.fwdMacDescender = Word(hhea->Descender);
    m.fwdMacLineGap = Word(hhea->Line_Gap);
    m.fwdMaxCharInc = Word(hhea->advance_Width_Max);
  }
  if (head != nullptr) {
    m.rclFontBox = RECTL{head->xMin, head->yMax, head->xMax, head->yMin};
  }
  if (post != nullptr) {
    m.fwdUnderscoreSize = Word(post->underlineThickness);
    m.fwdUnderscorePosition = Word(post->underlinePosition);
    // 16.16 degrees to tenths of a degree.
    m.lItalicAngle = Round(static_cast<double>(post->italicAngle) / 65536.0 * 10.0);
  }
  if (os2 != nullptr && os2->version != 0xFFFF) {
    m.usWinWeight = os2->usWeightClass;
    m.fsSelection = os2->fsSelection;
    m.fsType = os2->fsType;
    m.fwdWinAscender = Word(os2->usWinAscent);
    m.fwdWinDescender = Word(os2->usWinDescent);
    m.fwdTypoAscender = Word(os2->sTypoAscender);
    m.fwdTypoDescender = Word(os2->sTypoDescender);
    m.fwdTypoLineGap = Word(os2->sTypoLineGap);
    m.fwdAveCharWidth = Word(os2->xAvgCharWidth);
    m.fwdSubscriptXSize = Word(os2->ySubscriptXSize);
    m.fwdSubscriptYSize = Word(os2->ySubscriptYSize);
    m.fwdSubscriptXOffset = Word(os2->ySubscriptXOffset);
    m.fwdSubscriptYOffset = Word(os2->ySubscriptYOffset);
    m.fwdSuperscriptXSize = Word(os2->ySuperscriptXSize);
    m.fwdSuperscriptYSize = Word(os2->ySuperscriptYSize);
    m.fwdSuperscriptXOffset = Word(os2->ySuperscriptXOffset);
    m.fwdSuperscriptYOffset = Word(os2->ySuperscriptYOffset);
    m.fwdStrikeoutSize = Word(os2->yStrikeoutSize);
    m.fwdStrikeoutPosition = Word(os2->yStrikeoutPosition);
    if (os2->version >= 2) {
      m.fwdCapHeight = Word(os2->sCapHeight);
      m.fwdXHeight = Word(os2->sxHeight);
      m.wcDefaultChar = os2->usDefaultChar;
      m.wcBreakChar = os2->usBreakChar;
    } else {
      m.wcBreakChar = 0x20;
    }
    m.wcFirstChar = os2->usFirstCharIndex;
    m.wcLastChar = os2->usLastCharIndex;
    std::memcpy(m.achVendId, os2->achVendID, sizeof m.achVendId);
    std::memcpy(m.panose, os2->panose, sizeof m.panose);
  } else {
    m.usWinWeight = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 700 : 400;
    m.fsSelection = static_cast<USHORT>(((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0 ? 1 : 0) |
                                        ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0 ? 0x20 : 0));
    m.fwdWinAscender = Word(face->ascender);
    m.fwdWinDescender = Word(-face->descender);
    m.wcFirstChar = 0x20;
    m.wcLastChar = 0xFF;
    m.wcBreakChar = 0x20;
  }
  m.chFirstChar = static_cast<BYTE>(std::min<ULONG>(m.wcFirstChar & 0xFF, 0xFF));
  m.chLastChar =
      static_cast<BYTE>(m.wcLastChar > 0xFF && m.wcLastChar < 0xF000 ? 0xFF : m.wcLastChar & 0xFF);
  m.chDefaultChar = static_cast<BYTE>(m.wcDefaultChar & 0xFF);
  m.chBreakChar = static_cast<BYTE>(m.wcBreakChar & 0xFF);
  m.jWinPitchAndFamily =
      PitchAndFamily(os2 != nullptr && os2->version != 0xFFFF ? os2 : nullptr, fixed);
  m.ptlBaseline = POINTL{1, 0};
  m.ptlAspect = POINTL{resolution.cx, resolution.cy};
  m.ptlCaret = POINTL{0, 1};
  return m;
}

// Builds an engine path from a FreeType outline: 26.6 pixels, y up, into
// 28.4 device units, y down. Quadratic segments become cubic ones.
struct PathBuilder {
  PATHOBJ* path = nullptr;
  FT_Vector current{};
  bool open = false;
  bool ok = true;

  static POINTFIX Fix(const FT_Vector* v) {
    // 1/64 to 1/16 of a pixel, rounded to nearest.
    auto scale = [](FT_Pos value) {
      return static_cast<FIX>(value >= 0 ? (value + 2) / 4 : -((-value + 2) / 4));
    };
    return POINTFIX{scale(v->x), -scale(v->y)};
  }
  static int MoveTo(const FT_Vector* to, void* user) {
    auto* self = static_cast<PathBuilder*>(user);
    if (self->open) self->ok = self->ok && PATHOBJ_bCloseFigure(self->path) != FALSE;
    self->ok = self->ok && PATHOBJ_bMoveTo(self->path, Fix(to)) != FALSE;
    self->current = *to;
    self->open = true;
    return self->ok ? 0 : 1;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    auto* self = static_cast<PathBuilder*>(user);
    POINTFIX point = Fix(to);
    self->ok = self->ok && PATHOBJ_bPolyLineTo(self->path, &point, 1) != FALSE;
    self->current = *to;
    return self->ok ? 0 : 1;
  }
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* self = static_cast<PathBuilder*>(user);
    const FT_Vector& from = self->current;
    const FT_Vector c1{from.x + 2 * (control->x - from.x) / 3,
                       from.y + 2 * (control->y - from.y) / 3};
    const FT_Vector c2{to->x + 2 * (control->x - to->x) / 3, to->y + 2 * (control->y - to->y) / 3};
    return CubicTo(&c1, &c2, to, user);
  }
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* self = static_cast<PathBuilder*>(user);
    POINTFIX points[3] = {Fix(c1), Fix(c2), Fix(to)};
    self->ok = self->ok && PATHOBJ_bPolyBezierTo(self->path, points, 3) != FALSE;
    self->current = *to;
    return self->ok ? 0 : 1;
  }
};

// The whole font file into `*bytes`, and the file read, held (WinHeldFile:
// the bytes are known by the file they came from even when the path names
// another file by now).
bool ReadFile(const std::string& path, std::vector<BYTE>* bytes,
              std::shared_ptr<const WinHeldFile>* held, std::string* error) {
  WinInputFile file;
  switch (file.Open(path, 0x7FFFFFFF)) {
    case WinInputStatus::kOpen:
      break;
    case WinInputStatus::kMissing:
    case WinInputStatus::kUnreadable:
      *error = "cannot open the font file";
      return false;
    case WinInputStatus::kNoDescriptor:
      *error = "cannot open the font file: " + WinDescriptorLimitText();
      return false;
    case WinInputStatus::kNotRegular:
    case WinInputStatus::kTooLarge:
      *error = "cannot read the font file";
      return false;
  }
  if (file.Size() == 0) {
    *error = "the font file is empty";
    return false;
  }
  try {
    bytes->resize(static_cast<size_t>(file.Size()));
    if (!file.ReadAll(bytes->data(), bytes->size())) {
      *error = "cannot read the font file";
      return false;
    }
    *held = std::make_shared<const WinHeldFile>(&file);
  } catch (const std::bad_alloc&) {
    *error = "out of memory reading the font file";
    return false;
  }
  return true;
}

// FreeType's memory for the engine's faces comes from the engine heap, which
// counts it with the rest of the engine's (and where a test can make one of
// its allocations fail).
//
// FreeType does not survive every allocation it is refused (a size's
// execution context that cannot be made at its first glyph leaves it
// reading memory it never had), so a request the heap refuses is served from
// the reserve set aside before the job (DdiPrepareForJob): the heap has
// marked the process's out-of-memory state by then, FreeType goes on with
// the memory it asked for, and the job ends for lack of memory once FreeType
// has returned. The reserve hands its blocks out in order and starts again
// from its beginning once all are freed; only when it too is used up does
// FreeType hear null (FT_Err_Out_Of_Memory).
constexpr ULONG kFreeTypeTag = DdiMakeTag("FrTy");
constexpr size_t kFontReserveBytes = size_t{1} << 20;
constexpr size_t kFontReserveAlignment = 16;

struct GFontReserve {
  DdiLock lock;
  std::atomic<char*> base{nullptr};  // set once, never freed
  size_t used = 0;                   // under the lock
  size_t live = 0;                   // blocks handed out and not freed
};
GFontReserve& FontReserve() {
  static GFontReserve reserve;
  return reserve;
}

bool InFontReserve(const void* block) {
  const char* base = FontReserve().base.load(std::memory_order_acquire);
  const auto* byte = static_cast<const char*>(block);
  return base != nullptr && byte >= base && byte < base + kFontReserveBytes;
}

void* FromFontReserve(size_t size) {
  GFontReserve& reserve = FontReserve();
  char* base = reserve.base.load(std::memory_order_acquire);
  if (base == nullptr) return nullptr;
  const size_t rounded = (size + kFontReserveAlignment - 1) & ~(kFontReserveAlignment - 1);
  std::lock_guard<DdiLock> guard(reserve.lock);
  if (rounded > kFontReserveBytes - reserve.used) return nullptr;
  void* block = base + reserve.used;
  reserve.used += rounded;
  ++reserve.live;
  return block;
}

void ToFontReserve() {
  GFontReserve& reserve = FontReserve();
  std::lock_guard<DdiLock> guard(reserve.lock);
  if (--reserve.live == 0) reserve.used = 0;
}

void* FreeTypeAllocate(FT_Memory, long size) {
  if (size <= 0 || static_cast<unsigned long>(size) > UINT32_MAX) return nullptr;
  if (void* block = EngAllocMem(0, static_cast<ULONG>(size), kFreeTypeTag)) return block;
  return FromFontReserve(static_cast<size_t>(size));
}
void FreeTypeFree(FT_Memory, void* block) {
  if (InFontReserve(block)) {
    ToFontReserve();
    return;
  }
  EngFreeMem(block);
}
void* FreeTypeReallocate(FT_Memory memory, long current, long size, void* block) {
  void* grown = FreeTypeAllocate(memory, size);
  if (grown == nullptr) return nullptr;
  if (block != nullptr) {
    std::memcpy(grown, block, static_cast<size_t>(std::min(current, size)));
    FreeTypeFree(memory, block);
  }
  return grown;
}
constinit FT_MemoryRec_ freeTypeMemory{nullptr, &FreeTypeAllocate, &FreeTypeFree,
                                       &FreeTypeReallocate};

// A FreeType failure told by its cause: out of memory as such, anything else
// as `otherwise`.
std::string FreeTypeFailure(FT_Error failure, const std::string& otherwise) {
  return failure == FT_Err_Out_Of_Memory ? "out of memory reading the font" : otherwise;
}

// One face of a font file as FreeType opened it, with the file's bytes and
// the face's identity. Every font of the face (each size, angle and
// simulation) shares it and draws through a FreeType size of its own, under
// the face's lock.
class TrueTypeFace {
 public:
  TrueTypeFace() = default;
  TrueTypeFace(const TrueTypeFace&) = delete;
  TrueTypeFace& operator=(const TrueTypeFace&) = delete;
  ~TrueTypeFace() {
    if (face_ != nullptr) WinFreeType()->Done_Face(face_);
    if (library_ != nullptr) WinFreeType()->Done_Library(library_);
  }

  // False and a reason when the bytes are no TrueType face.
  bool Open(std::shared_ptr<const std::vector<BYTE>> file, std::shared_ptr<const WinHeldFile> held,
            ULONG uniq, ULONG faceIndex, std::string* error) {
    file_ = std::move(file);
    held_ = std::move(held);
    uniq_ = uniq;
    const WinFreeTypeFunctions* freeType = WinFreeType();
    if (freeType == nullptr) {
      *error = "the font engine cannot start";
      return false;
    }
    if (const FT_Error failure = freeType->New_Library(&freeTypeMemory, &library_)) {
      library_ = nullptr;
      *error = FreeTypeFailure(failure, "the font engine cannot start");
      return false;
    }
    // Adding the modules says nothing of a failure: the TrueType driver is
    // looked for after.
    freeType->Add_Default_Modules(library_);
    freeType->Set_Default_Properties(library_);
    if (freeType->Get_Module(library_, "truetype") == nullptr) {
      *error = "out of memory reading the font";
      return false;
    }
    if (const FT_Error failure =
            freeType->New_Memory_Face(library_, file_->data(), static_cast<FT_Long>(file_->size()),
                                      static_cast<FT_Long>(faceIndex), &face_)) {
      face_ = nullptr;
      *error = FreeTypeFailure(failure, "not a TrueType font file");
      return false;
    }
    if (!FT_IS_SFNT(face_) || !FT_IS_SCALABLE(face_) || !HasTable(face_, TTAG_glyf) ||
        !HasTable(face_, TTAG_loca) || face_->units_per_EM == 0) {
      *error = "not a TrueType font file (no TrueType outlines)";
      return false;
    }
    symbol_ = WinFreeType()->Select_Charmap(face_, FT_ENCODING_UNICODE) != 0 &&
              WinFreeType()->Select_Charmap(face_, FT_ENCODING_MS_SYMBOL) == 0;
    return true;
  }

  FT_Face Face() const { return face_; }
  ULONG Uniq() const { return uniq_; }
  bool Symbol() const { return symbol_; }
  const std::vector<BYTE>& File() const { return *file_; }
  const std::shared_ptr<const WinHeldFile>& Held() const { return held_; }
  std::mutex& Lock() { return mutex_; }

 private:
  std::shared_ptr<const std::vector<BYTE>> file_;
  std::shared_ptr<const WinHeldFile> held_;  // the file of file_
  ULONG uniq_ = 0;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  bool symbol_ = false;
  std::mutex mutex_;
};

// The font files and faces the engine has opened. A file is told apart by
// its identity (WinFileIdentity: device, inode, size and modification time),
// not by how its path is spelled, so that every spelling of one file shares
// one copy of its bytes and one face; both are kept while a font of theirs
// lives, and go with the last of them. The file read is held (WinHeldFile),
// so a file deleted and another made under its name (even one given the
// freed inode) is another file, read afresh; the fonts made before keep
// drawing the bytes they were made of. A file or face that fails is not
// kept, and is tried again next time.
class TrueTypeFaces {
 public:
  // `known`: the file the path is known to name (null: asked now).
  std::shared_ptr<TrueTypeFace> Find(const std::string& path, const WinFileIdentity* known,
                                     ULONG faceIndex, std::string* error) {
    std::lock_guard<std::mutex> guard(mutex_);
    const WinFileIdentity asked = known != nullptr ? *known : WinIdentifyFile(path);
    std::shared_ptr<const FileEntry> entry;
    if (const auto file = files_.find(asked); file != files_.end()) {
      entry = file->second.lock();
      if (entry != nullptr && !entry->held->Is(asked)) entry.reset();
    }
    if (entry == nullptr) {
      auto bytes = std::make_shared<FileEntry>();
      // Kept under the identity of the file read, which is the one asked
      // about unless the path was given another file in between.
      if (!ReadFile(path, &bytes->bytes, &bytes->held, error)) return nullptr;
      bytes->hash = std::hash<std::string_view>{}(std::string_view(
          reinterpret_cast<const char*>(bytes->bytes.data()), bytes->bytes.size()));
      entry = std::move(bytes);
      Forget();
      files_.insert_or_assign(entry->held->Identity(), entry);
    }
    const FaceKey faceKey{entry->held->Identity(), faceIndex};
    if (const auto found = faces_.find(faceKey); found != faces_.end()) {
      // A face of the same identity made from another entry's bytes is one
      // of a file known by its times, since replaced.
      auto face = found->second.lock();
      if (face != nullptr && &face->File() == &entry->bytes) return face;
    }
    // The face holds the file's bytes through an alias of the entry.
    std::shared_ptr<const std::vector<BYTE>> bytes(entry, &entry->bytes);
    auto face = std::make_shared<TrueTypeFace>();
    if (!face->Open(bytes, entry->held, FaceUniq(entry->hash, entry->bytes.size(), faceIndex),
                    faceIndex, error))
      return nullptr;
    faces_.insert_or_assign(faceKey, face);
    return face;
  }

  // The files read whole now, for the tests.
  size_t FilesHeld() {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t held = 0;
    for (const auto& [key, file] : files_) held += file.expired() ? 0 : 1;
    return held;
  }

 private:
  struct FaceKey {
    WinFileIdentity file;
    ULONG face = 0;
    auto operator<=>(const FaceKey&) const = default;
  };
  struct FileEntry {
    std::vector<BYTE> bytes;
    size_t hash = 0;
    std::shared_ptr<const WinHeldFile> held;
  };

  // Drops the entries of files and faces no font holds any more.
  void Forget() {
    std::erase_if(files_, [](const auto& entry) { return entry.second.expired(); });
    std::erase_if(faces_, [](const auto& entry) { return entry.second.expired(); });
  }

  std::mutex mutex_;
  std::map<WinFileIdentity, std::weak_ptr<const FileEntry>> files_;
  std::map<FaceKey, std::weak_ptr<TrueTypeFace>> faces_;
};

TrueTypeFaces& OpenedFaces() {
  static TrueTypeFaces faces;
  return faces;
}

// One face at one size and angle: the shared face drawn at a FreeType size
// of this font's own.
class TrueTypeSource : public DdiGlyphSource {
 public:
  ~TrueTypeSource() override {
    if (size_ == nullptr) return;
    std::lock_guard<std::mutex> guard(shared_->Lock());
    WinFreeType()->Done_Size(size_);
  }

  // False and a reason when the face cannot be scaled to that size.
  bool Open(std::shared_ptr<TrueTypeFace> face, double emPixels, double angle, std::string* error) {
    shared_ = std::move(face);
    face_ = shared_->Face();
    std::lock_guard<std::mutex> guard(shared_->Lock());
    if (WinFreeType()->New_Size(face_, &size_) != 0) {
      size_ = nullptr;
      *error = "out of memory making the font";
      return false;
    }
    WinFreeType()->Activate_Size(size_);
    if (WinFreeType()->Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(emPixels * 64)),
                                     72, 72) != 0) {
      *error = "the font cannot be scaled to that size";
      return false;
    }
    const double radians = angle * std::numbers::pi / 180.0;
    cos_ = std::cos(radians);
    sin_ = std::sin(radians);
    // Exact quarter turns stay exact.
    if (std::fabs(cos_) < 1e-12) cos_ = 0;
    if (std::fabs(sin_) < 1e-12) sin_ = 0;
    Simulate(false, false);
    return true;
  }

  // Bold and italic simulations: `embolden` widens every glyph, `slant`
  // leans it right (x + shear * y, y up) before the turn.
  void Simulate(bool embolden, bool slant) {
    embolden_ = embolden;
    const double shear = slant ? kObliqueShear : 0;
    rotation_.xx = static_cast<FT_Fixed>(std::lround(cos_ * 65536));
    rotation_.xy = static_cast<FT_Fixed>(std::lround((cos_ * shear - sin_) * 65536));
    rotation_.yx = static_cast<FT_Fixed>(std::lround(sin_ * 65536));
    rotation_.yy = static_cast<FT_Fixed>(std::lround((sin_ * shear + cos_) * 65536));
    advances_.clear();
  }

  FT_Face Face() const { return face_; }
  double Cos() const { return cos_; }
  double Sin() const { return sin_; }

  ULONG Uniq() const { return shared_->Uniq(); }
  // The em in whole pixels, as the font's size was set.
  FT_UShort EmPixels() const { return size_->metrics.y_ppem; }

  const std::vector<BYTE>& File() const override { return shared_->File(); }

  // The glyphs of a text and their advances (as GlyphOf and Advance give
  // them), the face's lock taken once for the text instead of twice a
  // character.
  // False when memory ran out.
  bool Lay(const WCHAR* text, ULONG count, GLYPHPOS* glyphs, FT_Pos* advances) {
    std::lock_guard<std::mutex> guard(shared_->Lock());
    for (ULONG i = 0; i < count; ++i) {
      glyphs[i].hg = GlyphOfLocked(text[i]);
      if (!AdvanceLocked(glyphs[i].hg, &advances[i])) return false;
    }
    return true;
  }

  // The glyph of a character; 0 (the missing glyph) when the face has none.
  HGLYPH GlyphOf(WCHAR character) {
    std::lock_guard<std::mutex> guard(shared_->Lock());
    return GlyphOfLocked(character);
  }

  // The hinted advance at the font's size, unturned, in 26.6 pixels; false
  // when memory ran out.
  bool Advance(HGLYPH glyph, FT_Pos* advance) {
    std::lock_guard<std::mutex> guard(shared_->Lock());
    return AdvanceLocked(glyph, advance);
  }

  bool MakeBits(HGLYPH glyph, POINTL* origin, SIZEL* size, std::vector<BYTE>* rows,
                GLYPHDATA* metrics) override {
    FT_Pos advance = 0;
    if (!Advance(glyph, &advance)) return false;
    std::lock_guard<std::mutex> guard(shared_->Lock());
    WinFreeType()->Activate_Size(size_);
    WinFreeType()->Set_Transform(face_, &rotation_, nullptr);
    if (WinFreeType()->Load_Glyph(face_, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO) != 0)
      return false;
    Embolden();
    if (WinFreeType()->Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) != 0) {
      return false;
    }
    const FT_Bitmap& bitmap = face_->glyph->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.rows != 0 && bitmap.width != 0)
      return false;
    *origin = POINTL{face_->glyph->bitmap_left, -face_->glyph->bitmap_top};
    *size = SIZEL{static_cast<LONG>(bitmap.width), static_cast<LONG>(bitmap.rows)};
    const size_t rowBytes = (static_cast<size_t>(bitmap.width) + 7) / 8;
    try {
      rows->assign(rowBytes * bitmap.rows, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (unsigned int y = 0; y < bitmap.rows && rowBytes != 0; ++y) {
      const unsigned char* from = bitmap.pitch >= 0
                                      ? bitmap.buffer + static_cast<size_t>(y) * bitmap.pitch
                                      : bitmap.buffer + static_cast<size_t>(bitmap.rows - 1 - y) *
                                                            static_cast<size_t>(-bitmap.pitch);
      std::memcpy(rows->data() + y * rowBytes, from, rowBytes);
    }
    FillMetrics(advance, metrics);
    return true;
  }

  PATHOBJ* MakePath(HGLYPH glyph, GLYPHDATA* metrics) override {
    FT_Pos advance = 0;
    if (!Advance(glyph, &advance)) return nullptr;
    std::lock_guard<std::mutex> guard(shared_->Lock());
    WinFreeType()->Activate_Size(size_);
    WinFreeType()->Set_Transform(face_, &rotation_, nullptr);
    if (WinFreeType()->Load_Glyph(face_, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
        face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      return nullptr;
    }
    Embolden();
    PathBuilder builder;
    builder.path = EngCreatePath();
    if (builder.path == nullptr) return nullptr;
    FT_Outline_Funcs funcs{};
    funcs.move_to = &PathBuilder::MoveTo;
    funcs.line_to = &PathBuilder::LineTo;
    funcs.conic_to = &PathBuilder::ConicTo;
    funcs.cubic_to = &PathBuilder::CubicTo;
    if (WinFreeType()->Outline_Decompose(&face_->glyph->outline, &funcs, &builder) != 0 ||
        !builder.ok || (builder.open && PATHOBJ_bCloseFigure(builder.path) == FALSE)) {
      EngDeletePath(builder.path);
      return nullptr;
    }
    FillMetrics(advance, metrics);
    RECTFX bounds{};
    PATHOBJ_vGetBounds(builder.path, &bounds);
    metrics->rclInk = RECTL{bounds.xLeft >> 4, bounds.yTop >> 4, (bounds.xRight + 15) >> 4,
                            (bounds.yBottom + 15) >> 4};
    return builder.path;
  }

 private:
  // A simulated bold widens the loaded glyph's strokes, its box and its
  // advance by a 24th of the em.
  void Embolden() {
    if (embolden_) WinFreeType()->GlyphSlot_Embolden(face_->glyph);
  }

  // GlyphOf and Advance with the face's lock held.
  HGLYPH GlyphOfLocked(WCHAR character) {
    FT_UInt index = WinFreeType()->Get_Char_Index(face_, character);
    if (index == 0 && shared_->Symbol() && character < 0x100)
      index = WinFreeType()->Get_Char_Index(face_, 0xF000 | character);
    return index;
  }
  // False when memory ran out loading the glyph: nothing is kept then, and
  // the glyph is loaded again next time. A glyph the face cannot load for
  // any other reason has the advance 0.
  bool AdvanceLocked(HGLYPH glyph, FT_Pos* advance) {
    const auto found = advances_.find(glyph);
    if (found != advances_.end()) {
      *advance = found->second;
      return true;
    }
    WinFreeType()->Activate_Size(size_);
    WinFreeType()->Set_Transform(face_, nullptr, nullptr);
    *advance = 0;
    const FT_Error failure = WinFreeType()->Load_Glyph(face_, glyph, FT_LOAD_NO_BITMAP);
    if (failure == FT_Err_Out_Of_Memory) return false;
    if (failure == 0) {
      Embolden();
      *advance = face_->glyph->advance.x;
    }
    try {
      advances_.emplace(glyph, *advance);
    } catch (const std::bad_alloc&) {
      // Not kept: the glyph is loaded again next time.
    }
    return true;
  }

  // The advance (26.6, unturned) as the glyph's metrics: fxD in 28.4 along
  // the baseline and ptqD as the turned vector in 32.32.
  void FillMetrics(FT_Pos advance, GLYPHDATA* metrics) const {
    *metrics = GLYPHDATA{};
    metrics->fxD = static_cast<FIX>(advance / 4);
    const double pixels = static_cast<double>(advance) / 64.0;
    metrics->ptqD.x.QuadPart = static_cast<int64_t>(std::llround(pixels * cos_ * 4294967296.0));
    metrics->ptqD.y.QuadPart = static_cast<int64_t>(std::llround(-pixels * sin_ * 4294967296.0));
    const FT_Glyph_Metrics& glyph = face_->glyph->metrics;
    metrics->fxA = static_cast<FIX>(glyph.horiBearingX / 4);
    metrics->fxAB = static_cast<FIX>((glyph.horiBearingX + glyph.width) / 4);
    metrics->fxInkTop = static_cast<FIX>(-glyph.horiBearingY / 4);
    metrics->fxInkBottom = static_cast<FIX>((glyph.height - glyph.horiBearingY) / 4);
  }

  std::shared_ptr<TrueTypeFace> shared_;
  FT_Face face_ = nullptr;  // shared_'s
  FT_Size size_ = nullptr;
  FT_Matrix rotation_{};
  double cos_ = 1;
  double sin_ = 0;
  bool embolden_ = false;
  std::unordered_map<HGLYPH, FT_Pos> advances_;
};

}  // namespace

FONTOBJ* DdiCreateTrueTypeFont(const DdiTrueTypeFontParams& params, std::string* error) {
  std::string ignored;
  if (error == nullptr) error = &ignored;
  if (!(params.emPixels > 0) || params.emPixels > 0x7FFF || !std::isfinite(params.angle)) {
    *error = "the font size is out of range";
    return nullptr;
  }
  std::shared_ptr<TrueTypeFace> shared =
      OpenedFaces().Find(params.path, params.known, params.face, error);
  if (shared == nullptr) return nullptr;
  if (params.file != nullptr) *params.file = shared->Held();
  auto source = std::make_unique<TrueTypeSource>();
  if (!source->Open(shared, params.emPixels, params.angle, error)) return nullptr;
  const ULONG uniq = source->Uniq();
  FT_Face face = source->Face();
  // Other fonts of the face may draw meanwhile.
  std::unique_lock<std::mutex> faceLock(shared->Lock());

  IFIMETRICS fixed = Metrics(face, params.resolution);
  // The face's own weight and slant decide the simulations.
  const bool simulateBold = params.bold && fixed.usWinWeight < kSemiboldWeight;
  const bool simulateItalic =
      params.italic && (fixed.fsSelection & 1) == 0 && fixed.lItalicAngle == 0;
  source->Simulate(simulateBold, simulateItalic);
  const auto* os2 = static_cast<const TT_OS2*>(WinFreeType()->Get_Sfnt_Table(face, FT_SFNT_OS2));
  const std::vector<BYTE> charsets =
      Charsets(face, os2 != nullptr && os2->version != 0xFFFF ? os2 : nullptr);
  // The face's own charset is the first it supports: a face whose code-page
  // ranges say symbol only is a symbol font.
  fixed.jWinCharSet = charsets.front();
  const std::u16string family = FaceName(face, TT_NAME_ID_FONT_FAMILY, face->family_name);
  const std::u16string style = FaceName(face, TT_NAME_ID_FONT_SUBFAMILY, face->style_name);
  const std::u16string full = FaceName(face, TT_NAME_ID_FULL_NAME, face->family_name);
  faceLock.unlock();

  // The transform: font units to device pixels, turned counter-clockwise
  // with y down.
  const double scale = params.emPixels / face->units_per_EM;
  XFORML transform{};
  transform.eM11 = FloatBits(scale * source->Cos());
  transform.eM12 = FloatBits(-scale * source->Sin());
  transform.eM21 = FloatBits(scale * source->Sin());
  transform.eM22 = FloatBits(scale * source->Cos());
  transform.eDx = FloatBits(0);
  transform.eDy = FloatBits(0);

  DdiFontParams fontParams;
  fontParams.fields.iUniq = nextFontUniq++;
  fontParams.fields.iFace = params.face + 1;
  fontParams.fields.cxMax =
      static_cast<ULONG>(std::lround(std::max<long>(fixed.fwdMaxCharInc, 0) * scale));
  fontParams.fields.flFontType =
      FO_TYPE_TRUETYPE | (simulateBold ? FO_SIM_BOLD : 0) | (simulateItalic ? FO_SIM_ITALIC : 0);
  fontParams.fields.iTTUniq = uniq;
  fontParams.fields.iFile = uniq;
  fontParams.fields.sizLogResPpi = params.resolution;
  fontParams.metrics = &fixed;
  fontParams.familyName = family.c_str();
  fontParams.styleName = style.c_str();
  fontParams.faceName = full.c_str();
  fontParams.charsets = charsets.data();
  fontParams.charsetCount = static_cast<ULONG>(charsets.size());
  fontParams.transform = transform;
  FONTOBJ* font = DdiCreateFontWithSource(fontParams, std::move(source));
  if (font == nullptr) *error = "out of memory making the font";
  return font;
}

size_t DdiTrueTypeFilesHeld() { return OpenedFaces().FilesHeld(); }

STROBJ* DdiCreateTextString(FONTOBJ* font, const DdiTextParams& params, DdiTextLayout* layout) {
  auto* source = dynamic_cast<TrueTypeSource*>(DdiFontGlyphSource(font));
  if (source == nullptr || (params.text == nullptr && params.count != 0)) return nullptr;
  const IFIMETRICS* metrics = FONTOBJ_pifi(font);
  std::vector<GLYPHPOS> glyphs;
  try {
    glyphs.resize(params.count);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const double c = source->Cos(), s = source->Sin();
  // The pen along the baseline, in pixels from the origin.
  std::vector<FT_Pos> advances;
  try {
    advances.resize(params.count);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!source->Lay(params.text, params.count, glyphs.data(), advances.data())) return nullptr;
  double pen = 0;
  for (ULONG i = 0; i < params.count; ++i) {
    glyphs[i].pgdf = nullptr;
    glyphs[i].ptl = POINTL{params.origin.x + Round(pen * c), params.origin.y - Round(pen * s)};
    pen += static_cast<double>(advances[i]) / 64.0 + params.extra;
  }
  // The box of the advances between the ascent and the descent.
  const double em = static_cast<double>(source->EmPixels());
  const double unitsPerEm = metrics != nullptr && metrics->fwdUnitsPerEm > 0
                                ? metrics->fwdUnitsPerEm
                                : source->Face()->units_per_EM;
  const double ascent = metrics != nullptr ? metrics->fwdWinAscender * em / unitsPerEm : em;
  const double descent = metrics != nullptr ? metrics->fwdWinDescender * em / unitsPerEm : 0;
  double left = 0, top = 0, right = 0, bottom = 0;
  bool first = true;
  for (const double along : {0.0, pen}) {
    for (const double up : {ascent, -descent}) {
      const double x = params.origin.x + along * c - up * s;
      const double y = params.origin.y - along * s - up * c;
      if (first || x < left) left = x;
      if (first || x > right) right = x;
      if (first || y < top) top = y;
      if (first || y > bottom) bottom = y;
      first = false;
    }
  }
  const RECTL box{static_cast<LONG>(std::floor(left)), static_cast<LONG>(std::floor(top)),
                  static_cast<LONG>(std::ceil(right)), static_cast<LONG>(std::ceil(bottom))};

  DdiStringParams stringParams;
  stringParams.glyphs = glyphs.data();
  stringParams.count = params.count;
  stringParams.text = params.text;
  stringParams.exposeGlyphs = TRUE;
  stringParams.codePage = params.codePage;
  stringParams.accel =
      (s == 0 ? SO_HORIZONTAL : 0) | (params.extra == 0 ? SO_FLAG_DEFAULT_PLACEMENT : 0);
  stringParams.background = box;
  STROBJ* string = DdiCreateString(stringParams);
  if (string != nullptr && layout != nullptr) {
    layout->end = POINTL{params.origin.x + Round(pen * c), params.origin.y - Round(pen * s)};
    layout->box = box;
  }
  return string;
}

bool DdiSetAsideFontReserve() {
  GFontReserve& reserve = FontReserve();
  std::lock_guard<DdiLock> guard(reserve.lock);
  if (reserve.base.load(std::memory_order_relaxed) != nullptr) return true;
  // Counted as any engine allocation, so that the sweep reaches it.
  char* base =
      DdiRefusesAllocation() ? nullptr : static_cast<char*>(std::malloc(kFontReserveBytes));
  if (base == nullptr) {
    WinMarkOutOfMemory();
    return false;
  }
  reserve.base.store(base, std::memory_order_release);
  return true;
}
