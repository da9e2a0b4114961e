/*
 * Finds or creates the reader that serves a TrueType face, and locates tables and faces in raw
 * sfnt bytes. A lookup by engine font reduces the font's metrics to an identity, then scans the
 * key list under the pool's lock; a miss appends a new reader and key, and both outcomes end in a
 * handle from NewFontFile. The byte searches take no lock and use no pool state: the collection
 * search walks the face offsets and calls the table search to reach each face's name table.
 */
#include "winnt/GTTFontPoolNT.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ddi/DdiFont.h"
#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "fonts/GTTFontFile.h"
#include "winnt/GTTFontFileNT.h"

namespace {

constexpr uint32_t kTableRecordSize = 16;
constexpr uint32_t kOffsetTableSize = 12;
constexpr uint32_t kCollectionHeaderSize = 12;
constexpr uint32_t kNameRecordSize = 12;
constexpr uint32_t kNameHeaderSize = 6;
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kEncodingUnicode = 1;
constexpr uint16_t kNameFullName = 4;

uint16_t BigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// Each byte is widened before the shift, since a promoted int could not hold a first byte of 0x80
// or more shifted by 24.
uint32_t BigEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// True when `length` bytes at `offset` lie inside `size` bytes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) {
  // Subtracting instead of adding keeps a huge offset or length from wrapping, and the first test
  // keeps the subtraction from going below zero. Offset 90 with length 20 in 100 bytes fails
  // because 20 exceeds 10.
  return offset <= size && length <= size - offset;
}

// True when the name table holds a full name of exactly the units of
// `faceName`. `table` has `length` bytes, all inside the file.
bool NameTableHasFace(const uint8_t* table, uint32_t length, std::u16string_view faceName) {
  if (length < kNameHeaderSize || BigEndian16(table) != 0) return false;
  const uint32_t count = BigEndian16(table + 2);
  const uint32_t storage = BigEndian16(table + 4);
  // String storage must start after the records: two records need 2 * 12 + 6 = 30 bytes. As
  // storage may not pass the table's end either, this also proves that the loop below reads its
  // records inside the table.
  if (count == 0 || storage > length || storage < kNameRecordSize * count + kNameHeaderSize)
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = table + kNameHeaderSize + kNameRecordSize * i;
    // The language ID at record + 4 is not looked at, so a full name in any language can match.
    if (BigEndian16(record) != kPlatformWindows || BigEndian16(record + 2) != kEncodingUnicode ||
        BigEndian16(record + 6) != kNameFullName)
      continue;
    const uint32_t bytes = BigEndian16(record + 8);
    const uint64_t start = static_cast<uint64_t>(storage) + BigEndian16(record + 10);
    if (!Inside(start, bytes, length)) continue;
    // Equal byte counts are needed before the loop, which is bounded by the face name's length and
    // not by the record's.
    if (bytes != faceName.size() * 2) continue;
    bool same = true;
    for (size_t unit = 0; unit < faceName.size() && same; ++unit)
      same = BigEndian16(table + start + 2 * unit) == faceName[unit];
    if (same) return true;
  }
  return false;
}

// The terminated string at byte offset `offset` of the metrics record,
// without its terminator; false unless it ends inside the record.
bool MetricsString(const IFIMETRICS& metrics, PTRDIFF offset, std::u16string* text) {
  const auto* record = reinterpret_cast<const uint8_t*>(&metrics);
  // Strings lie behind the fixed structure, so zero and negative offsets fail here, before the
  // cast to unsigned.
  if (offset < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) ||
      static_cast<uint64_t>(offset) >= metrics.cjThis)
    return false;
  text->clear();
  // Copying two bytes at a time allows an odd offset, and the bound keeps a last single byte from
  // being read as a unit. On a false result `text` may hold the units read so far.
  for (uint64_t at = static_cast<uint64_t>(offset); at + 2 <= metrics.cjThis; at += 2) {
    char16_t unit = 0;
    std::memcpy(&unit, record + at, 2);
    if (unit == 0) return true;
    text->push_back(unit);
  }
  return false;
}

}  // namespace

// --- Searches on sfnt data ------------------------------------------------------

int64_t FindTable(const uint8_t* file, uint32_t fileSize, uint32_t faceOffset, uint32_t tag,
                  uint32_t* length) {
  if (length != nullptr) *length = 0;
  if (file == nullptr || !Inside(faceOffset, kOffsetTableSize, fileSize)) return kSfntTableMissing;
  const uint32_t tables = BigEndian16(file + faceOffset + 4);
  const uint64_t directory = static_cast<uint64_t>(faceOffset) + kOffsetTableSize;
  if (!Inside(directory, static_cast<uint64_t>(tables) * kTableRecordSize, fileSize))
    return kSfntTableMissing;
  int64_t found = kSfntTableMissing;
  uint32_t foundLength = 0;
  for (uint32_t i = 0; i < tables; ++i) {
    const uint8_t* record = file + directory + static_cast<uint64_t>(i) * kTableRecordSize;
    uint32_t recordTag = 0;
    std::memcpy(&recordTag, record, 4);  // file order, as SfntTag packs it
    if (recordTag != tag) continue;
    const uint32_t offset = BigEndian32(record + 8);
    const uint32_t tableLength = BigEndian32(record + 12);
    // A record that points outside the file is passed over, so an earlier usable record with the
    // same tag still stands.
    if (!Inside(offset, tableLength, fileSize)) continue;
    found = offset;
    foundLength = tableLength;
  }
  if (found != kSfntTableMissing && length != nullptr) *length = foundLength;
  return found;
}

int32_t FindCollectionFace(const uint8_t* file, uint32_t fileSize, std::u16string_view faceName,
                           uint32_t* faceOffset) {
  *faceOffset = 0;
  if (file == nullptr || fileSize < 4 || std::memcmp(file, "ttcf", 4) != 0) return 1;
  if (fileSize < kCollectionHeaderSize) return 0;
  // The header's face count is cut to the offsets that fit: a 20-byte file has room for (20 - 12)
  // / 4 = 2, whatever the header claims.
  const uint64_t faces =
      std::min<uint64_t>(BigEndian32(file + 8), (fileSize - kCollectionHeaderSize) / 4);
  for (uint64_t face = 0; face < faces; ++face) {
    const uint32_t offset = BigEndian32(file + kCollectionHeaderSize + 4 * face);
    uint32_t nameLength = 0;
    const int64_t name = FindTable(file, fileSize, offset, SfntTag("name"), &nameLength);
    if (name == kSfntTableMissing) continue;
    // Table offsets count from the start of the file, not from the face's offset table.
    if (NameTableHasFace(file + name, nameLength, faceName)) {
      *faceOffset = offset;
      return 1;
    }
  }
  return 0;
}

int32_t FindCollectionFace(FONTOBJ* font, const uint8_t* file, uint32_t fileSize,
                           uint32_t* faceOffset) {
  *faceOffset = 0;
  // Tested before the metrics, so a file that is no collection succeeds even when the font is
  // null.
  if (file == nullptr || fileSize < 4 || std::memcmp(file, "ttcf", 4) != 0) return 1;
  const IFIMETRICS* metrics = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
  std::u16string faceName;
  if (metrics == nullptr || !MetricsString(*metrics, metrics->dpwszFaceName, &faceName)) return 0;
  // A vertical-writing face is named with a leading "@".
  std::u16string_view name(faceName);
  if (!name.empty() && name.front() == u'@') name.remove_prefix(1);
  return FindCollectionFace(file, fileSize, name, faceOffset);
}

// --- Keys -------------------------------------------------------------------------

GFontFileKeyNT::GFontFileKeyNT(GTTFontFileImpBase* reader, const GTTFaceIdentityNT& identity)
    : GFontFileKey(static_cast<int32_t>(reader->GetFontId())),
      reader_(reader),
      identity_(identity) {}

GFontFileKeyNT::~GFontFileKeyNT() = default;

bool GFontFileKeyNT::IsEqual(const GFontFileKeyNT& other) const {
  return GFontFileKey::IsEqual(other) && Matches(other.identity_);
}

// The italic flag is compared as a number, so a caller that fills an identity itself must use 0 or
// 1, as IdentityOf does.
bool GFontFileKeyNT::Matches(const GTTFaceIdentityNT& identity) const {
  return identity_.familyName.str() == identity.familyName.str() &&
         identity_.italic == identity.italic && identity_.weight == identity.weight;
}

// --- The pool ---------------------------------------------------------------------

namespace {

// The source name under which this file reports lock failures.
constexpr char kLockSource[] = "ttflplnt";
// Where the face lookup reports them.
constexpr int32_t kLookupAcquireLine = 227;
// Both numbers are fixed, unlike the __LINE__ the other operations pass, so edits to the code do
// not change what a lookup failure reports.
constexpr int32_t kLookupReleaseLine = 259;

}  // namespace

// Holds the pool's lock for one operation; a failure to take or give it back
// is fatal, reported under this file's name at the given lines.
class GTTFontPoolNT::GPoolLock {
 public:
  GPoolLock(GTTFontPoolNT& pool, int32_t acquireLine, int32_t releaseLine)
      : pool_(pool), releaseLine_(releaseLine) {
    if (pool_.AcquirePoolLock() != 0)
      ReportFatalError(kFatalShutdown, kErrorLockAcquire, "", acquireLine, kLockSource);
  }
  GPoolLock(const GPoolLock&) = delete;
  GPoolLock& operator=(const GPoolLock&) = delete;
  ~GPoolLock() {
    if (pool_.ReleasePoolLock() == GLockBase::kReleaseFailed)
      ReportFatalError(kFatalShutdown, kErrorLockRelease, "", releaseLine_, kLockSource);
  }

 private:
  GTTFontPoolNT& pool_;
  int32_t releaseLine_;
};

GTTFontPoolNT::GTTFontPoolNT() = default;

GTTFontPoolNT::~GTTFontPoolNT() = default;

GTTFontFile* GTTFontPoolNT::GetFontFile(const GTTFaceIdentityNT& identity) {
  // The guard is built first and so destroyed last: search, insertion and NewFontFile happen under
  // one acquisition, and two callers asking for the same new face cannot both add a key.
  GPoolLock lock(*this, kLookupAcquireLine, kLookupReleaseLine);
  for (const auto& key : keys_) {
    if (key->Matches(identity)) return NewFontFile(key->GetReader());
  }
  auto* reader = new (std::nothrow) GTTFontFileNT(NextStamp());
  if (reader == nullptr) return nullptr;
  auto* key = new (std::nothrow) GFontFileKeyNT(reader, identity);
  if (key == nullptr) {
    delete reader;
    return nullptr;
  }
  keys_.emplace_back(key);
  return NewFontFile(reader);
}

bool GTTFontPoolNT::IdentityOf(FONTOBJ* font, GTTFaceIdentityNT* identity) {
  const IFIMETRICS* metrics = font != nullptr ? FONTOBJ_pifi(font) : nullptr;
  std::u16string family;
  if (metrics == nullptr || !MetricsString(*metrics, metrics->dpwszFamilyName, &family))
    return false;
  identity->familyName = RWWString(family);
  identity->italic = metrics->fsSelection & 1;
  identity->weight = metrics->usWinWeight;
  return true;
}

GTTFontFile* GTTFontPoolNT::GetFontFile(FONTOBJ* font) {
  GTTFaceIdentityNT identity;
  return IdentityOf(font, &identity) ? GetFontFile(identity) : nullptr;
}

void GTTFontPoolNT::RemoveKey(GTTFontFileImpBase* reader) {
  {
    GPoolLock lock(*this, __LINE__, __LINE__);
    std::erase_if(keys_, [reader](const auto& key) { return key->GetReader() == reader; });
  }
  // The guard's scope has ended, so the base's removal runs after this acquisition is given back.
  GTTFontPoolBase::RemoveKey(reader);
}

size_t GTTFontPoolNT::GetKeyCount() {
  GPoolLock lock(*this, __LINE__, __LINE__);
  return keys_.size();
}

GTTFontPoolBase* CreateTTFontPoolNT() {
  GTTFontPoolBase& current = GTTFontPoolBase::Instance();
  // A repeated call returns the installed pool with its keys instead of replacing it.
  if (dynamic_cast<GTTFontPoolNT*>(&current) != nullptr) return &current;
  auto* pool = new (std::nothrow) GTTFontPoolNT;
  if (pool == nullptr) return nullptr;
  GTTFontPoolBase::Install(pool);
  return pool;
}
