/*
 * Keeps the printer's settings for font description files, one path per storage source plus an
 * enabled flag and a mask of disabled sources, and reads those files into font lists. The free
 * functions go through the services object to the printer data. A source object resolves its path
 * once at construction; Open must then succeed before the header or records can be read. The
 * header block is checked and kept in memory, and its offset table leads the record loop to each
 * font, which goes either into a list or to a callback. A separate check examines a whole file
 * image held in memory, more strictly than the reader does.
 */
#include "device/GMassStorageFonts.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "device/GDeviceFontDescription.h"
#include "device/GDeviceFontList.h"
#include "device/GOSFactory.h"
#include "foundation/GStringConversion.h"
#include "rw/RWFile.h"

using namespace FontDescriptionLayout;

namespace {

constexpr char16_t kEnabledValue[] = u"MassStorageFonts";
constexpr char16_t kDisabledValue[] = u"DisabledMSDs";
constexpr uint32_t kAllDisabled = 0xFFFFFFFFu;
// Sources 0 to 5 (ROM, disk, flash) count whenever they have a path; the
// DIMM sources only while they are enabled.
constexpr int32_t kFirstDimmSource = 6;

// The first two are mapped symbol set values as MapSymbolSetCode returns them; kUnicodeCode is the
// raw code in the file, which maps to 16.
constexpr int32_t kSymbolSetUnicode = 16;
constexpr int32_t kSymbolSetDefault = 3;
constexpr uint16_t kUnicodeCode = 207;

// Guards both the table lookups and the bit shifts below, so an index out of range gives a neutral
// answer instead of a bad access.
bool IsSourceIndex(int32_t sourceIndex) {
  return sourceIndex >= 0 && sourceIndex < kMassStorageSourceCount;
}

// Assembles the value byte by byte, so neither alignment nor host byte order matters: 10 02 00 00
// (hex) gives 0x210, or 528. The casts come before the shifts because a high byte shifted as a
// signed int could overflow.
uint32_t ReadLittle32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t ReadLittle16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

std::string Narrow(const RWWString& wide) {
  RWCString narrow;
  WideToNarrow(wide, narrow);
  return narrow.str();
}

// Without a services object the answer is 0, the same as the default for a value that was not
// stored, so callers cannot tell the two apart.
uint32_t GetDword(GDriverContextBase* printer, const char16_t* name) {
  GOSFactory* factory = GetOSFactory();
  return factory != nullptr ? factory->GetPrinterDataDword(printer, RWWString(name), 0) : 0;
}

int32_t SetDword(GDriverContextBase* printer, const char16_t* name, uint32_t value) {
  GOSFactory* factory = GetOSFactory();
  return factory != nullptr && factory->SetPrinterDataDword(printer, RWWString(name), value) != 0
             ? 1
             : 0;
}

// The stored (unresolved) path value of a source.
RWWString GetStoredPath(GDriverContextBase* printer, int32_t sourceIndex) {
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr || !IsSourceIndex(sourceIndex)) return RWWString();
  return factory->GetPrinterDataString(
      printer, RWWString(kMassStorageSources[static_cast<size_t>(sourceIndex)].pathValueName),
      RWWString());
}

// The index is checked before the shift; an index outside the table counts as not set.
bool IsBitSet(uint32_t mask, int32_t sourceIndex) {
  return IsSourceIndex(sourceIndex) && (mask >> sourceIndex & 1u) != 0;
}

// The driver's typeface class from the attribute byte's high nibble.
int32_t TypefaceClassOf(uint8_t attributes) {
  // 0x35 has nibble 3 and gives 48 (0x30); nibbles 0 and 6 to 15 give class 0.
  const int32_t nibble = attributes >> 4;
  return nibble >= 1 && nibble <= 5 ? nibble << 4 : 0;
}

int32_t TechnologyOf(uint8_t code) {
  // The byte also carries the disabled bit that ReadRecords tests, so only the code bits are
  // compared. Codes without a case count as fixed size.
  switch (code & kTechnologyCodeBits) {
    case 2:
      return 1;
    case 3:
      return 2;
    case 4:
      return 5;
    default:
      return GDeviceFontDescription::kFixedSize;
  }
}

}  // namespace

int32_t GetMassStorageSourceKind(int32_t sourceIndex) {
  return IsSourceIndex(sourceIndex)
             ? kMassStorageSources[static_cast<size_t>(sourceIndex)].sourceKind
             : 0;
}

// A stored value without a separator is a bare file name and is placed in the driver directory;
// one with a separator is returned as it is. An empty value stays empty, which callers take as a
// source not in use, so it must not gain a directory.
RWWString GetMassStorageFontPath(GDriverContextBase* printer, int32_t sourceIndex) {
  const RWWString stored = GetStoredPath(printer, sourceIndex);
  GOSFactory* factory = GetOSFactory();
  if (stored.isNull() || factory == nullptr) return stored;
  const char16_t separator = factory->GetPathSeparator();
  if (stored.str().find(separator) != std::u16string::npos) return stored;
  const RWWString directory = factory->GetDriverFilePath();
  if (directory.isNull()) return stored;
  std::u16string path = directory.str();
  path += separator;
  path += stored.str();
  return RWWString(path);
}

// The inverse of GetMassStorageFontPath. With the driver directory C:\drv, C:\drv\a.bin is stored
// as a.bin, while C:\drv\sub\a.bin keeps its full path, because sub\a.bin contains a separator and
// would not get the directory back on reading. The comparison is exact, including case.
int32_t SetMassStorageFontPath(GDriverContextBase* printer, int32_t sourceIndex,
                               const RWWString& path) {
  GOSFactory* factory = GetOSFactory();
  if (factory == nullptr || !IsSourceIndex(sourceIndex)) return 0;
  std::u16string stored = path.str();
  const std::u16string directory = factory->GetDriverFilePath().str();
  const char16_t separator = factory->GetPathSeparator();
  // Only a file directly in the driver directory becomes a bare name, so
  // that reading the value back gives the same path.
  if (!directory.empty() && stored.size() > directory.size() + 1 &&
      stored.compare(0, directory.size(), directory) == 0 &&
      stored[directory.size()] == separator &&
      stored.find(separator, directory.size() + 1) == std::u16string::npos) {
    // Removes the directory and the separator after it; the size test above ensures that at least
    // one character remains.
    stored.erase(0, directory.size() + 1);
  }
  return factory->SetPrinterDataString(
             printer,
             RWWString(kMassStorageSources[static_cast<size_t>(sourceIndex)].pathValueName),
             RWWString(stored)) != 0
             ? 1
             : 0;
}

// Only a stored 1 counts as enabled; a missing value or any other number is off.
int32_t IsMassStorageFontsEnabled(GDriverContextBase* printer) {
  return GetDword(printer, kEnabledValue) == 1 ? 1 : 0;
}

int32_t SetMassStorageFontsEnabled(int32_t value, GDriverContextBase* printer) {
  return SetDword(printer, kEnabledValue, value == 1 ? 1 : 0);
}

// Recomputes the enabled flag from the stored paths and the disabled mask, and writes it only if
// it differs. Call it after changing either of them, since their setters do not touch the flag.
// The result is 1 when the stored value differed, else 0.
int32_t UpdateMassStorageFontsFlag(GDriverContextBase* printer) {
  const uint32_t stored = GetDword(printer, kEnabledValue);
  bool inUse = false;
  for (int32_t source = 0; source < kFirstDimmSource && !inUse; ++source) {
    inUse = !GetStoredPath(printer, source).isNull();
  }
  if (!inUse) {
    // Read directly, not through GetDisabledMassStorageDevices, so this does not reset an all-ones
    // mask. With that mask no DIMM source counts.
    const uint32_t disabled = GetDword(printer, kDisabledValue);
    for (int32_t source = kFirstDimmSource; source < kMassStorageSourceCount && !inUse; ++source) {
      inUse = !GetStoredPath(printer, source).isNull() && !IsBitSet(disabled, source);
    }
  }
  const uint32_t value = inUse ? 1 : 0;
  // Compares the raw number, so a stored value other than 0 or 1 is also replaced.
  if (value == stored) return 0;
  SetDword(printer, kEnabledValue, value);
  return 1;
}

// Reading can write: an all-ones mask is returned once and replaced by 0 in the printer data, so a
// second call returns 0. A caller that needs the mask more than once should keep the first result.
uint32_t GetDisabledMassStorageDevices(GDriverContextBase* printer) {
  const uint32_t mask = GetDword(printer, kDisabledValue);
  if (mask == kAllDisabled) SetDword(printer, kDisabledValue, 0);
  return mask;
}

int32_t SetDisabledMassStorageDevices(GDriverContextBase* printer, uint32_t mask) {
  return SetDword(printer, kDisabledValue, mask);
}

int32_t SetMassStorageDeviceEnabled(GDriverContextBase* printer, int32_t sourceIndex,
                                    int32_t enable) {
  // The mask is read once and written back whole, so the other sources keep their bits even when
  // the read has just reset the stored value. From 0xFFFFFFFF, enabling source 6 stores
  // 0xFFFFFFBF.
  uint32_t mask = GetDisabledMassStorageDevices(printer);
  if (IsSourceIndex(sourceIndex)) {
    const uint32_t bit = 1u << sourceIndex;
    // An enable value other than 0 or 1 leaves the mask as read.
    if (enable == 1) mask &= ~bit;
    if (enable == 0) mask |= bit;
  }
  SetDisabledMassStorageDevices(printer, mask);
  return 1;
}

// Queries through GetDisabledMassStorageDevices, so this call can also reset an all-ones mask.
int32_t IsMassStorageDeviceDisabled(GDriverContextBase* printer, int32_t sourceIndex) {
  return IsBitSet(GetDisabledMassStorageDevices(printer), sourceIndex) ? 1 : 0;
}

// Searches first to last, both included and clamped to the table, in two passes: a source without
// a path is preferred, and only then is a disabled one offered, whose stored path the caller would
// replace. When neither exists, or the range is empty, the result is kMassStorageSourceCount,
// which is not a valid index and must be tested for.
int32_t FindFreeMassStorageSource(GDriverContextBase* printer, int32_t first, int32_t last) {
  if (first < 0) first = 0;
  if (last >= kMassStorageSourceCount) last = kMassStorageSourceCount - 1;
  for (int32_t source = first; source <= last; ++source) {
    if (GetStoredPath(printer, source).isNull()) return source;
  }
  const uint32_t disabled = GetDisabledMassStorageDevices(printer);
  for (int32_t source = first; source <= last; ++source) {
    if (IsBitSet(disabled, source)) return source;
  }
  return kMassStorageSourceCount;
}

// --- GMassStorageFontSource -----------------------------------------------------

GMassStorageFontSource::GMassStorageFontSource(GDriverContextBase* printer, int32_t sourceIndex)
    : printer_(printer),
      path_(GetMassStorageFontPath(printer, sourceIndex)),
      sourceIndex_(sourceIndex) {}

GMassStorageFontSource::~GMassStorageFontSource() { Close(); }

// Opens the source's file for reading and returns it, or null for an empty path or a file that
// cannot be opened; only the latter sets an error. The object keeps ownership: the pointer ends
// with Close, the next Open or destruction.
RWFile* GMassStorageFontSource::Open(int32_t* attributeId) {
  // Set before the path is tested, so the caller learns the source's attribute ID even when
  // nothing is opened.
  attributeId_ = IsSourceIndex(sourceIndex_)
                     ? kMassStorageSources[static_cast<size_t>(sourceIndex_)].attributeId
                     : 0;
  if (attributeId != nullptr) *attributeId = attributeId_;
  Close();
  if (path_.isNull()) return nullptr;
  auto file = std::make_unique<RWFile>(Narrow(path_).c_str(), "rb");
  if (!file->isValid()) {
    SetError("cannot be opened");
    return nullptr;
  }
  file_ = file.release();
  return file_;
}

// Loads the header block into header_ and returns a pointer into it, valid until the next
// ReadHeader or destruction. On failure header_ stays empty, the result is null and the caller's
// attribute ID is 0.
const uint8_t* GMassStorageFontSource::ReadHeader(int32_t* attributeId) {
  header_.clear();
  if (attributeId != nullptr) *attributeId = 0;
  if (file_ == nullptr) return nullptr;
  const uint64_t size = file_->Size();
  if (size < kMinFileSize) {
    SetError(std::to_string(size) + " bytes, shorter than the " + std::to_string(kMinFileSize) +
             "-byte header");
    return nullptr;
  }
  uint32_t headerSize = 0;
  if (!file_->SeekTo(kHeaderSize) || !file_->Read(headerSize)) {
    SetError("header cannot be read");
    return nullptr;
  }
  // The size comes from the file, so it is bounded by the real file size before it decides how
  // much memory to allocate.
  if (headerSize < kMinFileSize || headerSize > size) {
    SetError("header size " + std::to_string(headerSize) + " outside " +
             std::to_string(kMinFileSize) + ".." + std::to_string(size));
    return nullptr;
  }
  std::vector<uint8_t> header(headerSize);
  // The block is read again from the start, because reading the size field moved the file
  // position.
  if (!file_->SeekTo(0) || !file_->Read(header.data(), header.size())) {
    SetError("header cannot be read");
    return nullptr;
  }
  // The offset table must lie inside the header block.
  const uint64_t count = ReadLittle32(header.data() + kRecordCount);
  const uint64_t tableEnd = kFixedHeaderSize + 4 * (count == 0 ? 1 : count);
  if (tableEnd > headerSize) {
    SetError("record count " + std::to_string(count) + " needs a header of " +
             std::to_string(tableEnd) + " bytes, header size is " + std::to_string(headerSize));
    return nullptr;
  }
  // Stored only after all checks, so a kept header has an offset table that lies inside it.
  header_ = std::move(header);
  if (attributeId != nullptr) *attributeId = attributeId_;
  return header_.data();
}

// Drops only the file. The header stays in memory, so the save count and record count do not
// depend on the file being open.
void GMassStorageFontSource::Close() {
  delete file_;
  file_ = nullptr;
}

uint32_t GMassStorageFontSource::GetSaveCount() const {
  return HasHeader() ? HeaderWord(kSaveCount) : 0;
}

// Returns 0 for a word that would reach past the kept header.
uint32_t GMassStorageFontSource::HeaderWord(uint32_t offset) const {
  return offset + 4 <= header_.size() ? ReadLittle32(header_.data() + offset) : 0;
}

// Replaces the previous message, so after several problems only the last one can be read.
void GMassStorageFontSource::SetError(const std::string& message) {
  error_ = RWCString("font description file '" + Narrow(path_) + "': " + message);
}

// --- GFontDescriptionFile -------------------------------------------------------

GFontDescriptionFile::GFontDescriptionFile(GDriverContextBase* printer, int32_t sourceIndex)
    : GMassStorageFontSource(printer, sourceIndex) {}

GFontDescriptionFile::~GFontDescriptionFile() = default;

// Needs a successful Open first, but reads the header itself if that was not done. The caller owns
// the list; null means no open file or no usable header. A record problem does not give null: the
// list then holds the fonts read up to there, and the error text tells why it is short.
GDeviceFontList* GFontDescriptionFile::CreateFontList() {
  int32_t attributeId = 0;
  if (file_ != nullptr && !HasHeader()) ReadHeader(&attributeId);
  if (file_ == nullptr || !HasHeader()) return nullptr;
  auto list = std::make_unique<GDeviceFontList>(attributeId_);
  ReadRecords(list.get());
  // The file's save count becomes the list's revision.
  list->SetRevision(GetSaveCount());
  return list.release();
}

// Passes each readable record to the callback, including those whose disabled bit is set, and
// returns the sum of the callback's results. A callback returning 1 each time therefore counts the
// records.
int32_t GFontDescriptionFile::EnumerateFonts(EnumerateCallback callback, void* user) {
  total_ = 0;
  int32_t attributeId = 0;
  if (file_ != nullptr && !HasHeader()) ReadHeader(&attributeId);
  if (file_ != nullptr && HasHeader() && callback != nullptr) {
    callback_ = callback;
    user_ = user;
    // The null list selects callback mode. ReadRecords calls callback_ without testing it, which
    // is why a null callback is turned away above.
    ReadRecords(nullptr);
  }
  // Cleared so that no pointer of the caller outlives the call.
  callback_ = nullptr;
  user_ = nullptr;
  return total_;
}

// Reads one stored name and cuts it at its first zero. A name without a zero is accepted here at
// its full length, though CheckFileBytes rejects it.
bool GFontDescriptionFile::ReadString(uint64_t offset, uint32_t length, uint64_t fileSize,
                                      RWCString* text) {
  *text = RWCString();
  if (length == 0) return true;
  // Comparing the offset first keeps the subtraction from wrapping below zero.
  if (offset > fileSize || length > fileSize - offset) return false;
  std::string bytes(length, '\0');
  if (!file_->SeekTo(offset) || !file_->Read(bytes.data(), length)) return false;
  // The stored length counts the terminating zero.
  bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
  *text = RWCString(std::move(bytes));
  return true;
}

// Walks the offset table, reading each record in steps: the fixed part with the first symbol set
// code, the remaining codes, then the two names. A record that cannot be read, or a name outside
// the file, ends the loop, whereas a bad symbol set count skips just that record. Fonts already
// delivered are kept in either case.
void GFontDescriptionFile::ReadRecords(GDeviceFontList* list) {
  const uint64_t fileSize = file_->Size();
  const uint32_t count = GetRecordCount();
  const int32_t sourceKind = GetMassStorageSourceKind(sourceIndex_);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t record = HeaderWord(kRecordOffsets + 4 * i);
    uint8_t bytes[kRecordBufferSize] = {};
    // The fixed part and the first code.
    if (record > fileSize || fileSize - record < kRecordFixedSize + 2 || !file_->SeekTo(record) ||
        !file_->Read(bytes, kRecordFixedSize + 2)) {
      SetError("record " + std::to_string(i) + " at offset " + std::to_string(record) +
               " runs past the end of the file (size " + std::to_string(fileSize) + ")");
      return;
    }
    // Disabled fonts are left out of lists only; enumeration still reports them.
    if (list != nullptr && (bytes[kTechnology] & kDisabledBit) != 0) continue;
    const uint32_t codeCount = ReadLittle16(bytes + kSymbolSetCount);
    // Must precede the next read, which uses the count to fill the fixed-size buffer.
    if (codeCount == 0 || codeCount > kMaxSymbolSets) {
      SetError("record " + std::to_string(i) + " has " + std::to_string(codeCount) +
               " symbol sets (1 to " + std::to_string(kMaxSymbolSets) + " allowed); skipped");
      continue;
    }
    // Continues at the current file position, directly after the first code, so no seek may come
    // between the two reads.
    if (codeCount > 1 &&
        !file_->Read(bytes + kRecordFixedSize + 2, 2 * static_cast<size_t>(codeCount - 1))) {
      SetError("record " + std::to_string(i) + ": symbol sets cannot be read");
      return;
    }

    std::vector<int32_t> symbolSets;
    bool unicodeListed = false;
    for (uint32_t c = 0; c < codeCount; ++c) {
      const uint16_t code = ReadLittle16(bytes + kSymbolSets + 2 * c);
      symbolSets.push_back(MapSymbolSetCode(code));
      unicodeListed = unicodeListed || code == kUnicodeCode;
    }
    // Chooses the primary symbol set. Codes 201 and 5 map to 15 and 3, so the primary is the
    // first, 15. Codes 201 and 202 map to 15 and 17; the primary is then 16, which is appended
    // because code 207 was not listed. A single code is its own primary.
    int32_t primary = kSymbolSetUnicode;
    if (codeCount == 1 || symbolSets[1] == kSymbolSetDefault) {
      primary = symbolSets[0];
    } else if (!unicodeListed) {
      symbolSets.push_back(kSymbolSetUnicode);
    }

    RWCString faceNames;
    RWCString deviceName;
    // Name offsets count from the start of the record, not of the file; the sum is formed in 64
    // bits and cannot wrap.
    if (!ReadString(record + ReadLittle32(bytes + kNameOffset), ReadLittle16(bytes + kNameLength),
                    fileSize, &faceNames) ||
        !ReadString(record + ReadLittle32(bytes + kDeviceNameOffset),
                    ReadLittle16(bytes + kDeviceNameLength), fileSize, &deviceName)) {
      SetError("record " + std::to_string(i) + ": a name lies outside the file (size " +
               std::to_string(fileSize) + ")");
      return;
    }

    if (list == nullptr) {
      // The names and record bytes are locals of this loop, so the callback must copy whatever it
      // wants to keep.
      total_ += callback_(faceNames.data(), deviceName.data(), bytes, user_);
      continue;
    }
    const int32_t technology = TechnologyOf(bytes[kTechnology]);
    // For fixed-size fonts the flag is always 1; for others it is the low bit of the attribute
    // byte. A byte of 0x31 gives class 48 and flag 1.
    const int32_t flag =
        technology == GDeviceFontDescription::kFixedSize ? 1 : bytes[kPitchAndFamily] & 1;
    // The height is stored as 16 bits and taken as signed: 0xFFF4 becomes -12.
    list->Add(GDeviceFontDescription(
        faceNames, deviceName, primary, symbolSets, ReadLittle16(bytes + kWeight),
        ReadLittle16(bytes + kStyle), TypefaceClassOf(bytes[kPitchAndFamily]), flag, technology,
        static_cast<int16_t>(ReadLittle16(bytes + kHeight)), 0, sourceKind));
  }
}

namespace {

// The zero-terminated string of `length` stored bytes at `offset` lies within
// [low, high) and ends within its length; else what is wrong with it.
std::string CheckStoredString(const uint8_t* bytes, uint64_t offset, uint32_t length, uint64_t low,
                              uint64_t high, const std::string& what) {
  const std::string at =
      what + " (offset " + std::to_string(offset) + ", length " + std::to_string(length) + ")";
  // The length includes the terminating zero, so even an empty string needs length 1.
  if (length == 0) return at + " has no terminating zero";
  // These tests must pass before the bytes are touched below; their order keeps high - offset from
  // wrapping.
  if (offset < low || offset > high || length > high - offset)
    return at + " lies outside " + std::to_string(low) + ".." + std::to_string(high);
  const uint8_t* begin = bytes + offset;
  if (std::find(begin, begin + length, uint8_t{0}) == begin + length)
    return at + " has no terminating zero within its length";
  return {};
}

}  // namespace

// Returns an empty string for a file image that passes, else a description of the first problem
// found. It works on the bytes alone, without an open file or printer, and also demands what the
// reader does not look at: the trailer, the record lengths, the collection and vendor strings, and
// the terminating zeros.
std::string GFontDescriptionFile::CheckFileBytes(const uint8_t* bytes, size_t size) {
  if (size < GMassStorageFontSource::kMinFileSize)
    return std::to_string(size) + " bytes, shorter than the " +
           std::to_string(GMassStorageFontSource::kMinFileSize) + "-byte header";
  if (!std::equal(kTrailer, kTrailer + kTrailerSize, bytes + size - kTrailerSize))
    return "the file does not end in \"KQD\"";
  // Everything but the trailer.
  const uint64_t body = size - kTrailerSize;
  const uint64_t headerSize = ReadLittle32(bytes + kHeaderSize);
  if (headerSize < GMassStorageFontSource::kMinFileSize || headerSize > body)
    return "header size " + std::to_string(headerSize) + " outside " +
           std::to_string(GMassStorageFontSource::kMinFileSize) + ".." + std::to_string(body);
  const uint64_t count = ReadLittle32(bytes + kRecordCount);
  const uint64_t tableEnd =
      GMassStorageFontSource::kFixedHeaderSize + 4 * std::max<uint64_t>(count, 1);
  if (tableEnd > headerSize)
    return "record count " + std::to_string(count) + " needs a header of " +
           std::to_string(tableEnd) + " bytes, header size is " + std::to_string(headerSize);
  // Pairs the positions of a string's length field and offset field with the name used in
  // messages, so one check serves several strings.
  struct StoredString {
    uint32_t lengthField;
    uint32_t offsetField;
    const char* name;
  };
  for (const StoredString& string :
       {StoredString{kDescriptionLength, kDescriptionOffset, "collection name"},
        StoredString{kAuthorLength, kAuthorOffset, "vendor string"}}) {
    // Header strings are located from the start of the file and must lie between the end of the
    // offset table and the end of the header.
    std::string problem = CheckStoredString(bytes, ReadLittle32(bytes + string.offsetField),
                                            ReadLittle16(bytes + string.lengthField), tableEnd,
                                            headerSize, std::string("the ") + string.name);
    if (!problem.empty()) return problem;
  }
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t record = ReadLittle32(bytes + kRecordOffsets + 4 * i);
    const std::string which =
        "record " + std::to_string(i) + " (offset " + std::to_string(record) + ")";
    // Records must begin after the header block. The last test ensures that the symbol set count
    // and the first code can be read.
    if (record < headerSize || record > body || body - record < kRecordFixedSize + 2)
      return which + " lies outside " + std::to_string(headerSize) + ".." + std::to_string(body);
    const uint8_t* fields = bytes + record;
    const uint32_t codeCount = ReadLittle16(fields + kSymbolSetCount);
    if (codeCount == 0 || codeCount > kMaxSymbolSets)
      return which + " has " + std::to_string(codeCount) + " symbol sets (1 to " +
             std::to_string(kMaxSymbolSets) + " allowed)";
    // The end of the symbol set codes: with three codes, 6 bytes after the fixed part. The
    // record's stated length must cover at least this much.
    const uint64_t fixedEnd = kRecordFixedSize + 2 * static_cast<uint64_t>(codeCount);
    const uint64_t length = ReadLittle32(fields + kRecordSize);
    if (length < fixedEnd || length > body - record)
      return which + " has length " + std::to_string(length) + ", outside " +
             std::to_string(fixedEnd) + ".." + std::to_string(body - record);
    for (const StoredString& string :
         {StoredString{kNameLength, kNameOffset, "face name"},
          StoredString{kDeviceNameLength, kDeviceNameOffset, "device name"}}) {
      // Offsets are relative to the record here. A name may not overlap the fixed part or the
      // codes, but its upper limit is the end of the body rather than the record's own length.
      std::string problem = CheckStoredString(fields, ReadLittle32(fields + string.offsetField),
                                              ReadLittle16(fields + string.lengthField), fixedEnd,
                                              body - record, which + ": the " + string.name);
      if (!problem.empty()) return problem;
    }
  }
  return {};
}

// Maps a code from the file to the driver's symbol set value. Several codes can share a value, as
// 51 and 214 both give 9, so the mapping cannot be reversed. A code without a case gives 0, which
// ReadRecords still adds to the font's list.
int32_t GFontDescriptionFile::MapSymbolSetCode(uint16_t code) {
  switch (code) {
    // The only code that gives kSymbolSetDefault; in second place it makes ReadRecords take the
    // first code as primary.
    case 5:
      return 3;
    case 6:
      return 53;
    case 7:
      return 55;
    case 8:
      return 54;
    case 51:
    case 52:
    case 53:
    case 54:
    case 58:
    case 214:
      return 9;
    case 55:
    case 153:
    case 211:
      return 7;
    case 56:
    case 215:
      return 12;
    case 57:
    case 213:
      return 8;
    case 101:
    case 102:
    case 106:
    case 107:
    case 210:
      return 4;
    case 103:
    case 208:
      return 5;
    case 105:
    case 152:
    case 212:
      return 6;
    case 108:
    case 151:
    case 209:
      return 14;
    case 201:
      return 15;
    case 202:
      return 17;
    case 203:
      return 18;
    case 204:
      return 19;
    case 205:
      return 21;
    case 206:
      return 23;
    // Must give the same value as kSymbolSetUnicode, since ReadRecords appends that constant when
    // this code is not listed.
    case kUnicodeCode:
      return 16;
    case 216:
      return 22;
    case 217:
      return 20;
    default:
      return 0;
  }
}
