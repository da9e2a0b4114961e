// GTTFontFileImpBase: the platform-independent part of the shared reader of
// one TrueType font file.
//
// A platform reader derives from it and supplies the raw operations (whole
// table, part of a table, table length, whether tables may be cached, and the
// platform's own glyph form). This class names tables by TableIndex, keeps
// whole tables in a GTTTableCache and glyph data in a glyph cache, reads the
// header values the driver needs, loads glyphs (composites included) and maps
// character codes to glyph indices (GTTCharacterMapping.cpp).
//
// Every operation except the raw ones and Lock/Unlock expects the caller to
// hold the reader's lock. `font` is the platform's font handle, passed on to
// the raw operations unchanged.
//
// Bad font data: every read is checked against the table it comes from, so a
// damaged file makes an operation answer 0 (or glyph 0), never read outside
// the table. Composite glyphs are followed at most kMaxCompositeDepth levels
// deep, through at most kMaxGlyphLoads glyph records, and never through a
// glyph already being loaded.
//
// Persisted form (after the root level): version 1, revision, font ID, the
// index-to-location format byte, the two reserved metric records, the four
// header values with their flags, the table cache and the glyph cache as
// collectables. The glyph cache is written as nil: its glyphs are read again
// from the file when needed. Device lists, use count and preloaded flag are
// not persisted.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/GObjectBase.h"

class GByteBuffer;
class GLockBase;
class GTTTableCache;

class GTTFontFileImpBase : public GObjectBase {
 public:
  static constexpr uint32_t kVersion = 1;
  // Tables at or above this size are never cached; they are read piecewise.
  static constexpr uint32_t kMaxCachedTableLength = 250000;
  static constexpr int kMaxCompositeDepth = 8;
  // Glyph records one LoadGlyph may visit, components at every level
  // included: a damaged composite cannot make the walk grow exponentially.
  static constexpr uint32_t kMaxGlyphLoads = 1024;
  static constexpr uint8_t kFormatUnknown = 255;

  enum TableIndex : uint32_t {
    kCmap = 0,
    kHead = 1,
    kGlyf = 2,
    kLoca = 3,
    kMaxp = 4,
    kMort = 5,
    kName = 6,
    kOs2 = 7,
    kPost = 8,
    kCvt = 9,
    kEdt0 = 10,
    kEdt1 = 11,
    kCryp = 12,
    kFpgm = 13,
    kGdir = 14,
    kHdmx = 15,
    kHhea = 16,
    kHmtx = 17,
    kVhea = 18,
    kVmtx = 19,
    kKern = 20,
    kLtsh = 21,
    kGsub = 22,
    kPrep = 23,
    kPclt = 24,
    kTableCount = 25
  };

  // The driver's character sets that the mapping treats specially.
  static constexpr int32_t kCharsetGlyphIndex = 1;
  static constexpr int32_t kCharsetSymbol = 3;
  static constexpr int32_t kCharsetUnicode = 16;
  static constexpr int32_t kCharsetShiftJis = 17;

  struct MetricRecord {
    int32_t valid = 0;
    int16_t first = 0;
    int16_t second = 0;
    uint16_t third = 0;
    bool operator==(const MetricRecord&) const = default;
  };
  template <typename T>
  struct HeaderValue {
    int32_t valid = 0;
    T value = 0;
    bool operator==(const HeaderValue&) const = default;
  };

  struct CmapChoice {
    int32_t found = 0;
    uint16_t format = 0;
    uint32_t offset = 0;
    uint16_t platformId = 0;
    uint16_t encodingId = 0;
  };

  explicit GTTFontFileImpBase(uint32_t fontId);
  GTTFontFileImpBase(const GTTFontFileImpBase&) = delete;
  GTTFontFileImpBase& operator=(const GTTFontFileImpBase&) = delete;
  ~GTTFontFileImpBase() override;

  // The tag of a table index as the raw operations take it: a 32-bit value
  // whose bytes, in memory order, are the tag's four characters. 0 past the
  // last index.
  static uint32_t TagOf(uint32_t index);

  // --- Raw operations of the platform reader ---
  virtual void Absorb(GTTFontFileImpBase& other);
  // The platform's own font metrics; nonzero on success.
  virtual int32_t GetPlatformMetrics(void* font, uint16_t* first, uint16_t* second) = 0;
  virtual int32_t GetPlatformExtents(void* font, uint16_t* first, uint16_t* second) = 0;
  // The table's length read; `*buffer` becomes a new owning buffer the
  // caller deletes (null when nothing was read).
  virtual uint32_t ReadWholeTable(void* font, uint32_t tag, GByteBuffer** buffer,
                                  uint32_t length) = 0;
  // `length` when all of it was read, else 0.
  virtual uint32_t ReadTablePart(void* font, uint32_t tag, uint32_t offset, uint8_t* destination,
                                 uint32_t length) = 0;
  // 0 when the file has no such table.
  virtual uint32_t GetRawTableLength(void* font, uint32_t tag) = 0;
  virtual int32_t CanCacheTables() = 0;
  // `fontRequest` is the font request of the font being rendered (opaque here).
  virtual int32_t BuildPlatformGlyph(void* font, int32_t cache, uint32_t glyph, uint32_t code,
                                     GByteBuffer** buffer, int32_t nested, int32_t charset,
                                     const void* fontRequest) = 0;
  virtual uint32_t EstimatePlatformGlyphSize(void* font, uint32_t glyph,
                                             const void* fontRequest) = 0;
  virtual uint32_t GetGlyphData(void* font, int32_t useCache, uint32_t glyph, GByteBuffer** buffer);
  virtual uint32_t GetGlyphOffset(void* font, uint32_t glyph);
  // Picks the "cmap" subtable for the character set; `cmap` is the whole
  // table. Records pointing outside the table are skipped.
  virtual void SelectCmapSubtable(const uint8_t* cmap, uint32_t length, int32_t charset,
                                  CmapChoice* choice);

  // --- Lock, revision, devices ---
  void Lock();
  void Unlock();
  int32_t IsLocked() const { return locked_; }
  uint32_t GetRevision() const { return revision_; }
  void BumpRevision() { ++revision_; }
  uint32_t GetFontId() const { return fontId_; }
  void AddPendingDevice(uint32_t device);
  void RemovePendingDevice(uint32_t device);
  int32_t IsPendingFor(uint32_t device) const;
  void AddHolder(uint32_t device);
  void RemoveHolder(uint32_t device);
  uint32_t GetHolderCount() const { return static_cast<uint32_t>(holders_.size()); }
  int16_t GetUseCount() const { return useCount_; }
  void SetUseCount(int16_t count) { useCount_ = count; }
  int32_t IsPreloaded() const { return preloaded_; }

  // --- Tables ---
  // 1 when every table a downloaded font needs has a non-zero length.
  int32_t HasDownloadTables(void* font);
  uint32_t GetTableLength(void* font, uint32_t index);
  // Copies `length` bytes at `offset` of the table; `length`, or 0 when the
  // range does not lie inside the table or cannot be read.
  uint32_t ReadTableBytes(void* font, uint32_t index, uint32_t offset, int32_t useCache,
                          uint8_t* destination, uint32_t length);
  // The whole table in `*buffer` (a new buffer the caller deletes; it only
  // borrows the cached bytes when the table is cached); its length, 0 when
  // absent (then `*buffer` is null).
  uint32_t GetTable(void* font, uint32_t index, int32_t useCache, GByteBuffer** buffer);
  int32_t IsTableCached(uint32_t index) const;
  const GTTTableCache* GetTableCache() const { return tableCache_; }

  // --- Header values and metrics ---
  uint8_t GetIndexToLocationFormat(void* font);
  // 8 and the four values (xMin, yMin, xMax, yMax), or 0.
  int32_t GetFontBox(void* font, int16_t box[4]);
  int32_t GetGlyphCount(void* font, uint16_t* count);
  int32_t GetTypoDescender(void* font, int16_t* descender);
  int32_t GetHorizontalMetrics(void* font, uint32_t glyph, uint16_t* advance, int16_t* bearing);
  int32_t GetVerticalMetrics(void* font, uint32_t glyph, uint16_t* advance, int16_t* bearing);

  // --- Glyphs ---
  int32_t PreloadTables(void* font, int32_t charset);
  // 1 when the glyph and every component could be read (and, when asked,
  // the platform built its glyph).
  int32_t LoadGlyph(void* font, uint32_t glyph, uint32_t code, int32_t buildPlatformGlyph,
                    int32_t charset, const void* fontRequest, int32_t nested);
  void CacheGlyph(uint32_t glyph, const GByteBuffer* glyfData, const GByteBuffer* platformData);
  // New owning copies (the caller deletes them); 0 when the glyph is absent.
  uint32_t GetCachedGlyphData(uint32_t glyph, GByteBuffer** buffer) const;
  uint32_t GetCachedGlyphAuxData(uint32_t glyph, GByteBuffer** buffer) const;

  // --- Character mapping ---
  // The glyph of `code` in `charset`, 0 when it cannot be mapped.
  uint32_t CharToGlyph(void* font, int32_t vertical, uint32_t code, int32_t charset);
  // `data` starts after the subtable's format, length and language words.
  static uint32_t MapFormat2(const uint8_t* data, size_t length, uint32_t code);
  static uint32_t MapFormat4(const uint8_t* data, size_t length, uint32_t code);
  // The vertical form of `glyph`, or `glyph` unchanged.
  static uint32_t MortVertical(const uint8_t* mort, uint32_t length, uint32_t glyph);
  static uint32_t GsubVertical(const uint8_t* gsub, uint32_t length, uint32_t glyph);

  // --- Persistence and equality ---
  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsSame(const GObjectBase& other) const override;

 private:
  struct GlyphNode {
    std::vector<uint8_t> glyf;
    std::vector<uint8_t> platform;
  };

  template <typename T>
  int32_t ReadHeaderValue(void* font, uint32_t index, uint32_t offset, HeaderValue<T>* value);
  int32_t ReadMetrics(void* font, uint32_t tableIndex, uint32_t glyph, uint16_t count,
                      uint16_t* advance, int16_t* bearing);
  void StoreTable(uint32_t index, std::vector<uint8_t> bytes);
  int32_t LoadGlyphAt(void* font, uint32_t glyph, uint32_t code, int32_t buildPlatformGlyph,
                      int32_t charset, const void* fontRequest, int32_t nested, int depth,
                      std::vector<uint32_t>* loading, uint32_t* budget);
  // Reads the two "loca" offsets of the glyph; 1 on success.
  int32_t ReadGlyphRange(void* font, uint32_t glyph, uint32_t* start, uint32_t* end);

  GLockBase* lock_ = nullptr;
  int32_t locked_ = 0;
  uint32_t revision_ = 0;
  uint32_t fontId_ = 0;
  std::vector<uint32_t> pending_;
  std::vector<uint32_t> holders_;
  uint8_t locaFormat_ = kFormatUnknown;
  MetricRecord reserved_[2];
  HeaderValue<uint16_t> glyphCount_;
  HeaderValue<int16_t> typoDescender_;
  HeaderValue<uint16_t> horizontalCount_;
  HeaderValue<uint16_t> verticalCount_;
  int16_t useCount_ = 0;
  int32_t preloaded_ = 0;
  GTTTableCache* tableCache_ = nullptr;
  std::map<uint32_t, GlyphNode> glyphCache_;
};
