/*
 * Serves raw table reads for one font out of a byte vector held in memory. Construction walks the
 * table directory once and turns it into a map from tag to offset and length. The raw operations
 * that the base class calls look the tag up there and copy bytes out. The map is not changed after
 * construction, so the range checks made while parsing still hold for every later read.
 */
#include "fonts/GTTFontFileUser.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "fonts/GTTBytesPriv.h"
#include "foundation/GByteBuffer.h"
#include "foundation/GStringConversion.h"
#include "win32/WinFileRead.h"

namespace {

constexpr uint32_t kDirectoryHeader = 12;
constexpr uint32_t kDirectoryRecord = 16;

}  // namespace

GTTFontFileUser::GTTFontFileUser(uint32_t fontId, std::vector<uint8_t> bytes, const RWCString& name)
    : GTTFontFileImpBase(fontId), bytes_(std::move(bytes)), name_(name) {
  // Runs in the body because it reads bytes_ and name_ and sets valid_, tables_ and error_, which
  // must all be initialised first.
  ParseDirectory();
}

GTTFontFileUser* GTTFontFileUser::Open(const RWWString& fileName, uint32_t fontId,
                                       RWCString* error) {
  RWCString narrow;
  WideToNarrow(fileName, narrow);
  std::vector<BYTE> bytes;
  if (!WinReadFileBytes(narrow.data(), kMaxFileSize, &bytes)) {
    if (error != nullptr) {
      *error = RWCString(("font '" + std::string(narrow.data()) +
                          "': cannot be read (missing, not a file, or over " +
                          std::to_string(kMaxFileSize) + " bytes)")
                             .c_str());
    }
    return nullptr;
  }
  // `*error` is left untouched here even when the directory is damaged; the caller has to ask the
  // new reader through IsValid and GetError.
  return new GTTFontFileUser(fontId, std::move(bytes), narrow);
}

void GTTFontFileUser::ParseDirectory() {
  const std::string name = name_.data();
  if (bytes_.size() < kDirectoryHeader) {
    error_ = RWCString(("font '" + name + "': " + std::to_string(bytes_.size()) +
                        " bytes, too short for a table directory")
                           .c_str());
    return;
  }
  const uint32_t count = GReadBigU16(bytes_.data() + 4);
  // With 10 tables the directory needs 12 + 16 * 10 = 172 bytes, so a 171-byte file is refused
  // before any record is read.
  if (!GFitsIn(kDirectoryHeader, uint64_t{kDirectoryRecord} * count, bytes_.size())) {
    error_ = RWCString(("font '" + name + "': table directory of " + std::to_string(count) +
                        " entries runs past the end of the file (size " +
                        std::to_string(bytes_.size()) + ")")
                           .c_str());
    return;
  }
  // Filled locally and moved into tables_ only after the last record passes, so one bad record
  // leaves the reader with no tables rather than some.
  std::map<uint32_t, TableRange> tables;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes_.data() + kDirectoryHeader + kDirectoryRecord * i;
    uint32_t tag = 0;
    // Copied without byte swapping, unlike the numbers below, because lookups use tags whose bytes
    // are in memory order, as TagOf gives them.
    std::memcpy(&tag, record, 4);
    const uint32_t offset = GReadBigU32(record + 8);
    const uint32_t length = GReadBigU32(record + 12);
    if (!GFitsIn(offset, length, bytes_.size())) {
      error_ = RWCString(
          ("font '" + name + "': table '" + std::string(reinterpret_cast<const char*>(record), 4) +
           "' (offset " + std::to_string(offset) + ", length " + std::to_string(length) +
           ") runs past the end of the file (size " + std::to_string(bytes_.size()) + ")")
              .c_str());
      return;
    }
    // emplace keeps the existing entry, so the first of two records with the same tag wins.
    tables.emplace(tag, TableRange{offset, length});
  }
  tables_ = std::move(tables);
  valid_ = 1;
}

const GTTFontFileUser::TableRange* GTTFontFileUser::Find(uint32_t tag) const {
  auto found = tables_.find(tag);
  return found == tables_.end() ? nullptr : &found->second;
}

int32_t GTTFontFileUser::GetPlatformMetrics(void*, uint16_t*, uint16_t*) { return 0; }
int32_t GTTFontFileUser::GetPlatformExtents(void*, uint16_t*, uint16_t*) { return 0; }

uint32_t GTTFontFileUser::ReadWholeTable(void*, uint32_t tag, GByteBuffer** buffer,
                                         uint32_t length) {
  *buffer = nullptr;
  const TableRange* table = Find(tag);
  if (table == nullptr || table->length == 0) return 0;
  ++rawReads_;
  // A request longer than the table is cut to the table's length, so callers must use the returned
  // count, not the one they asked for.
  const uint32_t count = length < table->length ? length : table->length;
  auto* bytes = new (std::nothrow) uint8_t[count];
  if (bytes == nullptr) return 0;
  std::memcpy(bytes, bytes_.data() + table->offset, count);
  *buffer = new GByteBuffer(bytes, count, 1);
  return count;
}

uint32_t GTTFontFileUser::ReadTablePart(void*, uint32_t tag, uint32_t offset, uint8_t* destination,
                                        uint32_t length) {
  const TableRange* table = Find(tag);
  // The range is checked against the table, not the file, so a read cannot run on into a
  // neighbouring table: in a 54-byte table, offset 50 with length 8 gives 0.
  if (table == nullptr || destination == nullptr || !GFitsIn(offset, length, table->length)) {
    return 0;
  }
  ++rawReads_;
  std::memcpy(destination, bytes_.data() + table->offset + offset, length);
  return length;
}

uint32_t GTTFontFileUser::GetRawTableLength(void*, uint32_t tag) {
  const TableRange* table = Find(tag);
  return table == nullptr ? 0 : table->length;
}

int32_t GTTFontFileUser::BuildPlatformGlyph(void*, int32_t, uint32_t, uint32_t, GByteBuffer**,
                                            int32_t, int32_t, const void*) {
  return 0;
}

uint32_t GTTFontFileUser::EstimatePlatformGlyphSize(void*, uint32_t, const void*) { return 0; }
