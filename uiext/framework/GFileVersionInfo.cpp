/*
 * Loads a file's version resource into one byte vector and answers queries from it. Load fills the
 * block, locates the translation table, makes the first pair current and then decides between the
 * 16-bit and 32-bit layout. A non-empty block_ is what marks the object as loaded, so a failure
 * after the block is allocated has to empty it again. Strings come from the system's look-up under
 * the current translation, while the fixed record is read straight from the offset that the layout
 * kind implies.
 */
#include "uiext/framework/GFileVersionInfo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "win32/WinTypes.h"

namespace {

// The module path a GFileVersionInfo keeps: at most this many units.
constexpr DWORD kMaxModulePath = 260;
// The language-name buffer, its terminator included.
constexpr DWORD kLanguageNameUnits = 256;
// A 16-bit block starts with two 2-byte lengths and the key "VS_VERSION_INFO" with its terminator:
// 4 + 16 = 20. A 32-bit block starts with three 2-byte fields and the same key in UTF-16: 6 + 32 =
// 38, padded to a multiple of 4, which gives 40.
constexpr size_t kFixedInfoOffset16 = 20;
constexpr size_t kFixedInfoOffset32 = 40;

struct GCodePageName {
  uint16_t codePage;
  const char16_t* name;
};

constexpr GCodePageName kCodePageNames[] = {
    {0, u"7-bit ASCII"},
    {932, u"Windows, Japan (Shift - JIS X-0208)"},
    {949, u"Windows, Korea (Shift - KSC 5601)"},
    {950, u"Windows, Taiwan (GB5)"},
    {1200, u"Unicode"},
    {1250, u"Windows, Latin-2 (Eastern European)"},
    {1251, u"Windows, Cyrillic (Latin-6?)"},
    {1252, u"Windows, Multilingual"},
    {1253, u"Windows, Greek"},
    {1254, u"Windows, Turkish (Latin-5?)"},
    {1255, u"Windows, Hebrew"},
    {1256, u"Windows, Arabic"},
};

// Builds the value from single bytes, low byte first, so the address needs no alignment: the bytes
// 09 04 give 0x0409.
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Takes the digits from the top and keeps leading zeros, because the string table's key has a
// fixed width: 0x4B0 gives "04B0".
std::u16string Hex4(uint16_t value) {
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  for (int shift = 12; shift >= 0; shift -= 4) text.push_back(kDigits[(value >> shift) & 0xF]);
  return text;
}

RWWString ModulePath(HMODULE module) {
  char16_t buffer[kMaxModulePath + 1] = {};
  // The extra unit is for the terminator. When the path is cut, the call returns the whole buffer
  // size, 261, so the length is capped at 260. A failure returns 0 and gives an empty path.
  const DWORD length = GetModuleFileNameW(module, buffer, kMaxModulePath + 1);
  return RWWString(buffer, std::min(length, kMaxModulePath));
}

}  // namespace

int32_t GVersionTranslation::LanguageName(RWWString& text) const {
  // The system cuts a longer name to the buffer and answers the size it needs.
  char16_t buffer[kLanguageNameUnits] = {};
  const DWORD length = VerLanguageNameW(language_, buffer, kLanguageNameUnits);
  buffer[kLanguageNameUnits - 1] = 0;
  text = length == 0 ? RWWString() : RWWString(buffer);
  return length != 0 && length < kLanguageNameUnits ? 1 : 0;
}

int32_t GVersionTranslation::CodePageName(RWWString& text) const {
  for (const GCodePageName& entry : kCodePageNames) {
    if (entry.codePage == codePage_) {
      text = RWWString(entry.name);
      return 1;
    }
  }
  text = RWWString();
  return 0;
}

GFileVersionInfo::GFileVersionInfo(HMODULE module) : path_(ModulePath(module)) { Load(); }

GFileVersionInfo::GFileVersionInfo(const RWWString& path) : path_(path) { Load(); }

GFileVersionInfo::~GFileVersionInfo() { Clear(); }

// The members already hold their defaults here, so the Clear inside the assignment meets an empty
// block.
GFileVersionInfo::GFileVersionInfo(const GFileVersionInfo& other) { *this = other; }

GFileVersionInfo& GFileVersionInfo::operator=(const GFileVersionInfo& other) {
  if (this == &other) return *this;
  Clear();
  path_ = other.path_;
  translationCount_ = other.translationCount_;
  currentIndex_ = other.currentIndex_;
  current_ = other.current_;
  kind_ = other.kind_;
  block_ = other.block_;
  // Clear has set tableOffset_ to 0, so the offset must be found again before TranslationAt can
  // read the copied block.
  if (!block_.empty() && !FindTranslationTable()) Clear();
  return *this;
}

int32_t GFileVersionInfo::SetPath(const RWWString& path) {
  path_ = path;
  return Load();
}

// Resets only the block, the table offset and the kind. The path and the translation members stay,
// which is why Load resets the latter itself.
int32_t GFileVersionInfo::Clear() {
  block_.clear();
  block_.shrink_to_fit();
  tableOffset_ = 0;
  kind_ = kKindUnknown;
  return 1;
}

// A pair takes 4 bytes, so a table of 8 bytes holds 2 translations, and one of fewer than 4 bytes
// counts as empty.
bool GFileVersionInfo::FindTranslationTable() {
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block_.data(), u"\\VarFileInfo\\Translation", &value, &length) ||
      length / 4 == 0)
    return false;
  // The look-up gives a pointer into the block; an offset does not depend on where the vector's
  // storage lies.
  tableOffset_ = static_cast<size_t>(static_cast<const uint8_t*>(value) - block_.data());
  translationCount_ = length / 4;
  return true;
}

// Makes no range check: the block must be loaded and the index below translationCount_. Index 2
// reads the 4 bytes from tableOffset_ + 8, language first.
GVersionTranslation GFileVersionInfo::TranslationAt(uint32_t index) const {
  const uint8_t* pair = block_.data() + tableOffset_ + 4 * size_t{index};
  return GVersionTranslation(Get16(pair), Get16(pair + 2));
}

int32_t GFileVersionInfo::Load() {
  if (IsLoaded()) Clear();
  translationCount_ = 0;
  currentIndex_ = 0;
  current_.Clear();
  const std::u16string path = path_.str();
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
  if (size == 0) return 0;
  block_.assign(size, 0);
  // The block must be filled before the table is searched for in it, so the order of these two
  // calls matters.
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block_.data()) || !FindTranslationTable()) {
    Clear();
    translationCount_ = 0;
    return 0;
  }
  current_ = TranslationAt(0);
  // A program's file tells its own kind; for any other file the block does:
  // a 16-bit block has its key at offset 4 where a 32-bit one has its type
  // (0 or 1). A 64-bit program carries the 32-bit layout too.
  DWORD binaryType = 0;
  if (GetBinaryTypeW(path.c_str(), &binaryType))
    kind_ =
        binaryType == SCS_32BIT_BINARY || binaryType == SCS_64BIT_BINARY ? kKind32Bit : kKind16Bit;
  else
    kind_ = Get16(block_.data() + 4) > 1 ? kKind16Bit : kKind32Bit;
  return IsLoaded();
}

int32_t GFileVersionInfo::SelectTranslation(int32_t index) {
  if (!IsLoaded() || index < 0 || static_cast<uint32_t>(index) >= translationCount_) return 0;
  currentIndex_ = static_cast<uint32_t>(index);
  current_ = TranslationAt(currentIndex_);
  return 1;
}

int32_t GFileVersionInfo::GetTranslation(GVersionTranslation& pair, int32_t index) const {
  if (!IsLoaded()) return 0;
  const uint32_t wanted = index < 0 ? currentIndex_ : static_cast<uint32_t>(index);
  if (wanted >= translationCount_) return 0;
  pair = TranslationAt(wanted);
  return 1;
}

size_t GFileVersionInfo::FixedInfoOffset() const {
  return kind_ == kKind16Bit ? kFixedInfoOffset16 : kFixedInfoOffset32;
}

const VS_FIXEDFILEINFO* GFileVersionInfo::GetFixedInfoPointer() const {
  if (!IsLoaded() || kind_ == kKindUnknown) return nullptr;
  const size_t offset = FixedInfoOffset();
  // The record is 52 bytes long, so a 16-bit block needs at least 72 bytes and a 32-bit one at
  // least 92.
  if (block_.size() < offset + sizeof(VS_FIXEDFILEINFO)) return nullptr;
  const uint8_t* at = block_.data() + offset;
  const uint32_t signature = static_cast<uint32_t>(Get16(at)) | uint32_t{Get16(at + 2)} << 16;
  if (signature != VS_FFI_SIGNATURE) return nullptr;
  // The block's storage is aligned for any scalar and the offset is a
  // multiple of 4, so the record may be addressed in place.
  return reinterpret_cast<const VS_FIXEDFILEINFO*>(at);
}

int32_t GFileVersionInfo::GetFixedInfo(VS_FIXEDFILEINFO& info) const {
  const VS_FIXEDFILEINFO* record = GetFixedInfoPointer();
  if (record == nullptr) return 0;
  std::memcpy(&info, record, sizeof info);
  return 1;
}

int32_t GFileVersionInfo::GetString(RWWString& text, const RWWString& key) const {
  text = RWWString();
  if (!IsLoaded()) return 0;
  // Language 0x0409 with code page 1200 (0x04B0) gives the table name "040904B0" between the
  // prefix and the key.
  const std::u16string path = u"\\StringFileInfo\\" + Hex4(current_.GetLanguage()) +
                              Hex4(current_.GetCodePage()) + u"\\" + key.str();
  void* value = nullptr;
  UINT length = 0;
  // The block stays owned by this object: the look-up only reads it.
  if (!VerQueryValueW(block_.data(), path.c_str(), &value, &length)) return 0;
  // The stored length may or may not count the terminator; the text ends at
  // whichever comes first.
  const auto* bytes = static_cast<const uint8_t*>(value);
  std::u16string units;
  for (size_t i = 0; i < length; ++i) {
    const char16_t unit = static_cast<char16_t>(Get16(bytes + 2 * i));
    if (unit == 0) break;
    units.push_back(unit);
  }
  text = RWWString(std::move(units));
  return 1;
}

int32_t GFileVersionInfo::GetAllStrings(GVersionStrings& record, int32_t index) const {
  if (!IsLoaded() || (index >= 0 && static_cast<uint32_t>(index) >= translationCount_)) return 0;
  // A negative index passes the check above and yields the current pair here.
  GetTranslation(record.translation, index);
  // A string the block lacks ends up empty in the record without changing the result, because
  // GetString empties its output first.
  GetComments(record.comments);
  GetCompanyName(record.companyName);
  GetFileDescription(record.fileDescription);
  GetFileVersion(record.fileVersion);
  GetInternalName(record.internalName);
  GetLegalCopyright(record.legalCopyright);
  GetLegalTrademarks(record.legalTrademarks);
  GetOriginalFilename(record.originalFilename);
  GetPrivateBuild(record.privateBuild);
  GetProductName(record.productName);
  GetProductVersion(record.productVersion);
  GetSpecialBuild(record.specialBuild);
  return 1;
}
