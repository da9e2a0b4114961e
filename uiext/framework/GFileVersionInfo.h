// GFileVersionInfo reads the version block of a file or a loaded module: its
// translations (language and code page pairs), the strings of the current
// translation, the fixed version record and the block's layout kind.
// GVersionTranslation is one such pair, with readable names for both halves.
//
// The UI extension reads its resource module's block and takes the code page
// of the first translation to pick the default watermark font; a module
// without version information (or with a block that does not parse) loads
// nothing, and its current translation stays (0, 0).
#pragma once

#include <cstdint>
#include <vector>

#include "rw/RWWString.h"
#include "win32/WinLoader.h"
#include "win32/WinVersion.h"

class GVersionTranslation {
 public:
  GVersionTranslation() = default;
  GVersionTranslation(uint16_t language, uint16_t codePage)
      : language_(language), codePage_(codePage) {}

  uint16_t GetLanguage() const { return language_; }
  uint16_t GetCodePage() const { return codePage_; }
  void Clear() { language_ = codePage_ = 0; }
  bool operator==(const GVersionTranslation&) const = default;

  // The system's name of the language: 1 with the name; 0 with an empty text
  // when the system gives none, or with the name cut to 255 characters when
  // it is longer.
  int32_t LanguageName(RWWString& text) const;
  // The name of the code page from the driver's own short table (0, 932,
  // 949, 950, 1200 and 1250 to 1256): 1 with the name; 0 with an empty text
  // for any other code page.
  int32_t CodePageName(RWWString& text) const;

 private:
  uint16_t language_ = 0;
  uint16_t codePage_ = 0;
};

// GetAllStrings' record: a translation and the twelve standard strings.
struct GVersionStrings {
  GVersionTranslation translation;
  RWWString comments, companyName, fileDescription, fileVersion, internalName, legalCopyright,
      legalTrademarks, originalFilename, privateBuild, productName, productVersion, specialBuild;
};

class GFileVersionInfo {
 public:
  // The layout kinds of GetBinaryKind.
  static constexpr int32_t kKindUnknown = 0;
  static constexpr int32_t kKind16Bit = 1;
  static constexpr int32_t kKind32Bit = 2;

  // Nothing loaded, an empty path.
  GFileVersionInfo() = default;
  // The module's file (its name cut to 260 characters), then Load.
  explicit GFileVersionInfo(HMODULE module);
  // `path` (this machine's own path), then Load.
  explicit GFileVersionInfo(const RWWString& path);
  ~GFileVersionInfo();
  // Copies the path, counts, current translation, kind and a copy of the
  // block; the translation table is found again in the copy, and when that
  // fails the copy is cleared.
  GFileVersionInfo(const GFileVersionInfo& other);
  GFileVersionInfo& operator=(const GFileVersionInfo& other);

  // Sets the path and loads it; the result of Load.
  int32_t SetPath(const RWWString& path);
  const RWWString& GetPath() const { return path_; }

  // Reads the path's version block: 1 when it is found and holds a non-empty
  // translation table, else 0 with nothing loaded. The first translation
  // becomes current.
  int32_t Load();
  int32_t IsLoaded() const { return block_.empty() ? 0 : 1; }
  // Drops the block; always 1.
  int32_t Clear();

  uint32_t GetTranslationCount() const { return translationCount_; }
  uint32_t GetCurrentTranslationIndex() const { return currentIndex_; }
  GVersionTranslation GetCurrentTranslation() const { return current_; }
  // 1 and the pair at `index` becomes current when loaded and 0 <= index <
  // count; else 0 and the current pair stays.
  int32_t SelectTranslation(int32_t index);
  // 1 with the pair at `index` (a negative index: the current one) when
  // loaded and the index is below the count; else 0 and `pair` untouched.
  int32_t GetTranslation(GVersionTranslation& pair, int32_t index) const;

  int32_t GetBinaryKind() const { return kind_; }
  int32_t Is32Bit() const { return kind_ == kKind32Bit ? 1 : 0; }

  // 1 with a copy of the fixed version record (offset 20 of a 16-bit block,
  // 40 of a 32-bit one) when loaded, the kind is known and the record lies
  // inside the block with its signature; else 0 and `info` untouched.
  int32_t GetFixedInfo(VS_FIXEDFILEINFO& info) const;
  // The record inside the block under the same conditions, else null. Valid
  // until the block is cleared or loaded again.
  const VS_FIXEDFILEINFO* GetFixedInfoPointer() const;

  // The string `key` of the current translation, looked up at
  // "\StringFileInfo\<language><code page>\<key>" (four upper-case hexadecimal
  // digits each): 1 with the value (empty when its length is 0); 0 with an
  // empty text when not loaded or not found.
  int32_t GetString(RWWString& text, const RWWString& key) const;
  int32_t GetComments(RWWString& text) const { return GetString(text, u"Comments"); }
  int32_t GetCompanyName(RWWString& text) const { return GetString(text, u"CompanyName"); }
  int32_t GetFileDescription(RWWString& text) const { return GetString(text, u"FileDescription"); }
  int32_t GetFileVersion(RWWString& text) const { return GetString(text, u"FileVersion"); }
  int32_t GetInternalName(RWWString& text) const { return GetString(text, u"InternalName"); }
  int32_t GetLegalCopyright(RWWString& text) const { return GetString(text, u"LegalCopyright"); }
  int32_t GetLegalTrademarks(RWWString& text) const { return GetString(text, u"LegalTrademarks"); }
  int32_t GetOriginalFilename(RWWString& text) const {
    return GetString(text, u"OriginalFilename");
  }
  int32_t GetPrivateBuild(RWWString& text) const { return GetString(text, u"PrivateBuild"); }
  int32_t GetProductName(RWWString& text) const { return GetString(text, u"ProductName"); }
  int32_t GetProductVersion(RWWString& text) const { return GetString(text, u"ProductVersion"); }
  int32_t GetSpecialBuild(RWWString& text) const { return GetString(text, u"SpecialBuild"); }

  // 1 when loaded and index < count: the record gets the translation (as
  // GetTranslation gives it) and the twelve strings. The strings are always
  // those of the current translation, whatever the index.
  int32_t GetAllStrings(GVersionStrings& record, int32_t index) const;

 private:
  // Finds the translation table in block_; false when it is missing or empty.
  bool FindTranslationTable();
  GVersionTranslation TranslationAt(uint32_t index) const;
  size_t FixedInfoOffset() const;

  // Offset of the translation table in block_ (meaningful when loaded).
  size_t tableOffset_ = 0;
  std::vector<uint8_t> block_;
  RWWString path_;
  uint32_t translationCount_ = 0;
  uint32_t currentIndex_ = 0;
  GVersionTranslation current_;
  int32_t kind_ = kKindUnknown;
};
