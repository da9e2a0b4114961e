// GTTFontFileUser: the user-mode TrueType font-file reader: the whole file in
// memory, its tables found through the file's table directory.
//
// The directory is checked when the reader is built: it must lie inside the
// file, and so must every table it lists. A file that fails the check gets no
// tables at all (every table length is 0) and an error message naming the
// file, the table and the numbers. User mode renders no platform glyphs:
// BuildPlatformGlyph and the platform metric queries answer 0.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "fonts/GTTFontFileImpBase.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GTTFontFileUser : public GTTFontFileImpBase {
 public:
  static constexpr size_t kMaxFileSize = size_t{64} << 20;

  // `name` only labels error messages.
  GTTFontFileUser(uint32_t fontId, std::vector<uint8_t> bytes, const RWCString& name);

  // A new reader over the named file (the caller owns it), or null when the
  // file cannot be read (then `*error` says why, when given). A file that
  // can be read but is damaged gives a reader whose IsValid() is 0.
  static GTTFontFileUser* Open(const RWWString& fileName, uint32_t fontId, RWCString* error);

  int32_t IsValid() const { return valid_; }
  const RWCString& GetError() const { return error_; }

  int32_t GetPlatformMetrics(void* font, uint16_t* first, uint16_t* second) override;
  int32_t GetPlatformExtents(void* font, uint16_t* first, uint16_t* second) override;
  uint32_t ReadWholeTable(void* font, uint32_t tag, GByteBuffer** buffer, uint32_t length) override;
  uint32_t ReadTablePart(void* font, uint32_t tag, uint32_t offset, uint8_t* destination,
                         uint32_t length) override;
  uint32_t GetRawTableLength(void* font, uint32_t tag) override;
  int32_t CanCacheTables() override { return 1; }
  int32_t BuildPlatformGlyph(void* font, int32_t cache, uint32_t glyph, uint32_t code,
                             GByteBuffer** buffer, int32_t nested, int32_t charset,
                             const void* fontRequest) override;
  uint32_t EstimatePlatformGlyphSize(void* font, uint32_t glyph, const void* fontRequest) override;

  // Number of raw reads (whole or part) served so far; tests use it to see
  // what the cache saved.
  uint32_t GetRawReadCount() const { return rawReads_; }

 private:
  struct TableRange {
    uint32_t offset;
    uint32_t length;
  };
  void ParseDirectory();
  const TableRange* Find(uint32_t tag) const;

  std::vector<uint8_t> bytes_;
  RWCString name_;
  RWCString error_;
  int32_t valid_ = 0;
  std::map<uint32_t, TableRange> tables_;
  uint32_t rawReads_ = 0;
};
