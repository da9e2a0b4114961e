/*
 * Edits one font source's description file in memory and writes it back whole. The header and
 * records are read on demand: the first name lookup pulls the file's records into a list, and the
 * edits then work on that list and set a change mark. Committing turns the list and the header
 * strings into one byte image, puts it in place through a partial file, and stores the path as the
 * source's. A flag marks the path as newly drawn; it decides whether placing the file may replace
 * an existing one and whether a refused path deletes the file again.
 */
#include "uiext/fonts/GFontDescriptionWriter.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "device/FontDescriptionLayout.h"
#include "device/GOSFactory.h"
#include "foundation/GStringConversion.h"
#include "win32/WinErrors.h"
#include "win32/WinFiles.h"
#include "win32/WinLastError.h"

using namespace FontDescriptionLayout;

namespace {

// Stored string lengths are 16-bit and count the terminating zero.
constexpr size_t kMaxStoredString = 0xFFFF - 1;

// Indexed by the source index, so the order must match the sources' numbering. MakeFileName
// replaces each & with a digit or capital letter, which gives 36 x 36 = 1296 possible names per
// source.
constexpr std::array<const char16_t*, kMassStorageSourceCount> kNameTemplates = {
    u"kqrom&&1.kqd", u"kqrom&&2.kqd", u"kqdsk&&1.kqd", u"kqdsk&&2.kqd", u"kqfls&&1.kqd",
    u"kqfls&&2.kqd", u"kqdim&&1.kqd", u"kqdim&&2.kqd", u"kqdim&&3.kqd", u"kqdim&&4.kqd",
};
constexpr char16_t kFallbackName[] = u"kqmsdXXX.dat";

// The file's numbers are little-endian whatever the host's byte order: the bytes 0x34 0x12 read as
// 0x1234. Building them bytewise also avoids any alignment demand on the record pointer.
uint16_t Get16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
void Set32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Set16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

std::string Narrow(const RWWString& wide) {
  RWCString narrow;
  WideToNarrow(wide, narrow);
  return narrow.str();
}

RWWString Widen(const char* narrow) {
  RWWString wide;
  NarrowToWide(narrow, wide);
  return wide;
}

// The zero-terminated string at `offset` of the header block; empty unless
// the offset and the terminating zero lie inside the block.
RWWString HeaderString(const std::vector<uint8_t>& block, uint32_t offset) {
  if (offset >= block.size()) return RWWString();
  const auto begin = block.begin() + offset;
  const auto end = std::find(begin, block.end(), uint8_t{0});
  if (end == block.end()) return RWWString();
  return Widen(std::string(begin, end).c_str());
}

bool SameName(const RWWString& left, const RWWString& right) { return left.str() == right.str(); }

}  // namespace

GFontDescriptionWriter::GFontDescriptionWriter(GDriverContextBase* printer, int32_t sourceIndex)
    : GFontDescriptionFile(printer, sourceIndex) {}

GFontDescriptionWriter::~GFontDescriptionWriter() = default;

const uint8_t* GFontDescriptionWriter::ReadHeader(int32_t* attributeId) {
  // A disabled source starts a new file; its old one stays as it is.
  if (IsMassStorageDeviceDisabled(printer_, sourceIndex_) != 0) MakeFileName();
  // The id from this Open is dropped; the caller's attributeId is left to the base class's
  // ReadHeader below. What matters here is whether path_ is still null afterwards, because a
  // source without a path needs a name before anything can be saved.
  int32_t openedId = 0;
  Open(&openedId);
  if (path_.isNull()) MakeFileName();
  const uint8_t* block = GMassStorageFontSource::ReadHeader(attributeId);
  if (block != nullptr) {
    author_ = HeaderString(header_, HeaderWord(kAuthorOffset));
    description_ = HeaderString(header_, HeaderWord(kDescriptionOffset));
    return block;
  }
  // The new header's string offsets stay 0 in this block. The default strings live in the members,
  // and Save computes their lengths and offsets.
  header_.assign(kNewHeaderSize, 0);
  Set32(header_.data() + kHeaderSize, kNewHeaderSize);
  Set32(header_.data() + kVersion, kCurrentVersion);
  author_ = RWWString(kDefaultAuthor);
  description_ = RWWString(kDefaultDescription);
  return header_.data();
}

void GFontDescriptionWriter::MakeFileName() {
  GOSFactory* factory = GetOSFactory();
  const RWWString directory = factory != nullptr ? factory->GetDriverFilePath() : RWWString();
  const char16_t separator = factory != nullptr ? factory->GetPathSeparator() : u'\\';
  std::u16string prefix = directory.str();
  if (!prefix.empty() && prefix.back() != separator) prefix += separator;
  RWWString name;
  if (factory != nullptr && sourceIndex_ >= 0 && sourceIndex_ < kMassStorageSourceCount) {
    // Only drawn here; Save claims the name when it renames the whole file
    // into place, so an installation that ends early leaves no empty file.
    factory->SeedRandom();
    const std::u16string pattern = kNameTemplates[static_cast<size_t>(sourceIndex_)];
    // Ends at the first candidate no file has, or when the tries are used up. The existence test
    // is a snapshot, so WriteInPlace has to cope with a name taken later.
    for (int32_t attempt = 0; attempt < GOSFactory::kMaxTemporaryNameTries && name.isNull();
         ++attempt) {
      std::u16string candidate = prefix;
      bool drawn = true;
      for (const char16_t unit : pattern) {
        if (unit != u'&') {
          candidate += unit;
          continue;
        }
        const int32_t value = factory->Random();
        // A negative number counts as a failed draw. It ends the whole search, not just this
        // candidate, and leaves the fallback name to be used.
        if (value < 0) {
          drawn = false;
          break;
        }
        // Maps the number to 0-9 or A-Z: 47 % 36 = 11 gives B, and 40 % 36 = 4 gives 4.
        const int32_t digit = value % 36;
        candidate += static_cast<char16_t>(digit < 10 ? u'0' + digit : u'A' + (digit - 10));
      }
      if (!drawn) break;
      if (factory->FileExists(RWWString(candidate)) == 0) name = RWWString(candidate);
    }
  }
  // The fallback is not tested for existence, but it is marked fresh like a drawn name, so
  // WriteInPlace will not replace a file already there.
  if (name.isNull()) name = RWWString(prefix + kFallbackName);
  path_ = name;
  freshName_ = true;
}

// Sets loaded_ before reading, so a file that cannot be opened is tried once and then counts as
// having no records.
void GFontDescriptionWriter::LoadRecords() {
  loaded_ = true;
  int32_t attributeId = 0;
  // The header first, so that the author and description are known even
  // when the file cannot be opened and an empty one will be written.
  if (!HasHeader()) {
    ReadHeader(&attributeId);
  } else {
    Open(&attributeId);
  }
  if (file_ != nullptr) {
    // While loading_ is set, AddRecord skips the duplicate check and the change mark. Records that
    // share a name in the file are therefore all kept, and reading alone does not cause a save. As
    // records go in at the front, a file holding A, B, C is held, and later saved, as C, B, A.
    loading_ = true;
    EnumerateFonts(&GFontDescriptionWriter::LoadRecord, this);
    loading_ = false;
  }
  Close();
}

int32_t GFontDescriptionWriter::LoadRecord(const char* name, const char* deviceName,
                                           const uint8_t* record, void* user) {
  auto* writer = static_cast<GFontDescriptionWriter*>(user);
  return writer->AddRecord(Widen(name), Widen(deviceName), record);
}

// Returns the match nearest the front. The pointer stays good while other entries are added or
// removed, as list nodes do not move, but not once its own entry is erased.
GFontDescriptionWriter::Entry* GFontDescriptionWriter::Find(const RWWString& name) {
  for (Entry& entry : entries_) {
    if (SameName(entry.name, name)) return &entry;
  }
  return nullptr;
}

int32_t GFontDescriptionWriter::Contains(const RWWString& name) {
  if (!loaded_) LoadRecords();
  return Find(name) != nullptr ? 1 : 0;
}

int32_t GFontDescriptionWriter::AddRecord(const RWWString& name, const RWWString& deviceName,
                                          const uint8_t* record) {
  if (record == nullptr) return 0;
  // Contains loads the file's records on first use, so a new record is checked against them and
  // lands in front of them.
  if (!loading_ && Contains(name) != 0) return 0;
  const uint32_t codeCount = Get16(record + kSymbolSetCount);
  // Must come before the copy below, because the count decides how many bytes are read from the
  // caller's record.
  if (codeCount == 0 || codeCount > kMaxSymbolSets) return 0;
  if (Narrow(name).size() > kMaxStoredString || Narrow(deviceName).size() > kMaxStoredString)
    return 0;
  // With two codes, 26 + 2 x 2 = 30 bytes are copied. The size field is then overwritten with this
  // value, whatever the caller put there; the name lengths and offsets are filled in by Save.
  const uint32_t size = kRecordFixedSize + 2 * codeCount;
  Entry entry{name, deviceName, std::vector<uint8_t>(record, record + size)};
  Set32(entry.record.data() + kRecordSize, size);
  entries_.push_front(std::move(entry));
  if (!loading_) dirty_ = true;
  return 1;
}

int32_t GFontDescriptionWriter::RemoveRecord(const RWWString& name) {
  if (Contains(name) == 0) return 0;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!SameName(it->name, name)) continue;
    // Erasing invalidates the iterator, so the loop must be left here. A further record of the
    // same name stays.
    entries_.erase(it);
    dirty_ = true;
    return 1;
  }
  return 0;
}

int32_t GFontDescriptionWriter::SetRecordEnabled(const RWWString& name, int32_t mode) {
  if (Contains(name) == 0) return 0;
  Entry* entry = Find(name);
  uint8_t& technology = entry->record[kTechnology];
  // Changes just the disabled bit and keeps the rest of the technology byte. The change mark is
  // set even if the record was already in that state.
  technology = mode == 1 ? static_cast<uint8_t>(technology & ~kDisabledBit)
                         : static_cast<uint8_t>(technology | kDisabledBit);
  dirty_ = true;
  return 1;
}

// Call this after the header has been read: ReadHeader assigns both strings and would overwrite a
// text set earlier.
void GFontDescriptionWriter::SetDescription(const RWWString& text) {
  description_ = text;
  dirty_ = true;
}

void GFontDescriptionWriter::SetAuthor(const RWWString& text) {
  author_ = text;
  dirty_ = true;
}

// Writes the records held in entries_ and does not load them itself, so Contains, or an edit that
// calls it, must have run first if the file's existing records are to be kept.
int32_t GFontDescriptionWriter::Save() {
  Close();
  noSpace_ = false;
  settingsRefusal_ = 0;
  if (path_.isNull()) return 0;

  std::string author = Narrow(author_);
  std::string description = Narrow(description_);
  // Longer strings are cut to 65534 bytes, so that the length with its terminating zero, 65535,
  // still fits the 16-bit field.
  author.resize(std::min(author.size(), kMaxStoredString));
  description.resize(std::min(description.size(), kMaxStoredString));

  const uint32_t count = RecordCount();
  // Zero records and one record take the same fixed size, since a new header already has one
  // offset slot. With the default strings the header is 36 + 14 + 15 = 65 bytes: the description
  // at 36, the author at 50.
  const uint32_t fixedSize = count <= 1 ? kNewHeaderSize : kRecordOffsets + 4 * count;
  const uint32_t headerSize = fixedSize + static_cast<uint32_t>(description.size() + 1) +
                              static_cast<uint32_t>(author.size() + 1);

  // `reserved`, the save count and the version carry over from the current
  // header; the offset table is rebuilt (an empty file's single slot is 0).
  std::vector<uint8_t> out(fixedSize, 0);
  if (header_.size() >= kNewHeaderSize) {
    std::copy(header_.begin(), header_.begin() + kRecordOffsets, out.begin());
  } else {
    Set32(out.data() + kVersion, kCurrentVersion);
  }
  const uint32_t saveCount = (HasHeader() ? HeaderWord(kSaveCount) : 0) + 1;
  Set32(out.data() + kHeaderSize, headerSize);
  Set32(out.data() + kSaveCount, saveCount);
  Set16(out.data() + kDescriptionLength, static_cast<uint16_t>(description.size() + 1));
  Set32(out.data() + kDescriptionOffset, fixedSize);
  Set16(out.data() + kAuthorLength, static_cast<uint16_t>(author.size() + 1));
  Set32(out.data() + kAuthorOffset, fixedSize + static_cast<uint32_t>(description.size() + 1));
  Set32(out.data() + kRecordCount, count);
  out.insert(out.end(), description.begin(), description.end());
  out.push_back(0);
  out.insert(out.end(), author.begin(), author.end());
  out.push_back(0);

  uint32_t offset = headerSize;
  uint32_t index = 0;
  for (Entry& entry : entries_) {
    const std::string name = Narrow(entry.name);
    const std::string deviceName = Narrow(entry.deviceName);
    const uint32_t recordSize = static_cast<uint32_t>(entry.record.size());
    const auto nameLength = static_cast<uint16_t>(name.size() + 1);
    const auto deviceNameLength = static_cast<uint16_t>(deviceName.size() + 1);
    uint8_t* record = entry.record.data();
    Set16(record + kNameLength, nameLength);
    // Name offsets count from the start of the record, while the offset table counts from the
    // start of the file. A 28-byte record with a 5-letter name and a 4-letter device name has them
    // at 28 and 34, and the next record starts 39 bytes on.
    Set32(record + kNameOffset, recordSize);
    Set16(record + kDeviceNameLength, deviceNameLength);
    Set32(record + kDeviceNameOffset, recordSize + nameLength);
    // The address is taken afresh from out for each record, because the inserts below can move the
    // buffer.
    Set32(out.data() + kRecordOffsets + 4 * index, offset);
    offset += recordSize + nameLength + deviceNameLength;
    ++index;
    out.insert(out.end(), entry.record.begin(), entry.record.end());
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.insert(out.end(), deviceName.begin(), deviceName.end());
    out.push_back(0);
  }
  std::vector<uint8_t> header(out.begin(), out.begin() + headerSize);
  out.insert(out.end(), kTrailer, kTrailer + kTrailerSize);

  // Read before the new path is stored, so that a refusal can be compared with what the source
  // already had.
  const RWWString stored = GetMassStorageFontPath(printer_, sourceIndex_);
  if (!WriteInPlace(out)) return 0;
  // A further save by this writer counts from what was just written.
  header_ = std::move(header);
  const bool fresh = freshName_;
  freshName_ = false;
  // Clears any older error, so that a code found after a refusal comes from storing the path.
  SetLastError(ERROR_SUCCESS);
  // A refusal does no harm when the source already lists this very path, so that also counts as
  // success.
  if (SetMassStorageFontPath(printer_, sourceIndex_, path_) == 1 || SameName(stored, path_))
    return 1;
  // The path could not be stored (the printer's settings did not fit on the
  // disk either): a file of a fresh name would be one that nothing lists,
  // so it goes again.
  settingsRefusal_ = GetLastError();
  // Zero means no refusal to callers of SettingsRefusal, so a refusal without a code gets a
  // general one.
  if (settingsRefusal_ == 0) settingsRefusal_ = static_cast<uint32_t>(ERROR_GEN_FAILURE);
  noSpace_ = settingsRefusal_ == static_cast<uint32_t>(ERROR_DISK_FULL);
  // A file that was already in place before this save is left there with its new contents.
  if (fresh) {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(Narrow(path_)), ignored);
  }
  return 0;
}

bool GFontDescriptionWriter::WriteInPlace(const std::vector<uint8_t>& bytes) {
  // A fresh name another process took since it was drawn is drawn again, a
  // few times.
  constexpr int kNameTries = 8;
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    const std::filesystem::path target(Narrow(path_));
    const std::filesystem::path partial = WinPartialFileBeside(target);
    int failure = 0;
    const bool written = WinWriteWholeFile(
        partial, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        &failure);
    noSpace_ = WinIsNoSpaceError(failure);
    std::error_code error;
    bool placed = false;
    bool taken = false;
    // A fresh name must not replace a file that appeared meanwhile, while the source's own file is
    // meant to be replaced by the plain rename.
    if (written && freshName_) {
      placed = WinRenameWithoutReplacing(partial, target, &taken);
    } else if (written) {
      std::filesystem::rename(partial, target, error);
      placed = !error;
    }
    if (placed) return true;
    std::filesystem::remove(partial, error);
    // Another try makes sense just for a taken name; any other failure ends here, with noSpace_
    // telling whether the write ran out of room.
    if (!taken) return false;
    MakeFileName();
  }
  return false;
}

int32_t GFontDescriptionWriter::Commit() {
  int32_t result = 1;
  if (dirty_) {
    result = Save();
    Close();
  }
  // Cleared after a failed save too, so a second Commit without a new edit writes nothing and
  // returns 1. The caller has to act on the first result.
  dirty_ = false;
  return result;
}
