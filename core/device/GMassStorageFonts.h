// The font store: the fonts a printer carries on its mass-storage font
// sources (two ROM add-on slots, two disks, two flash memories, four font
// DIMMs), as the font installer records them in the printer's printer data,
// and the font description files (".kqd") that list each source's fonts.
//
// Printer data (per printer, through the services object):
// - "MassStorageFonts" (DWORD): 1 when mass-storage fonts are in use.
// - "DisabledMSDs" (DWORD): bit i set disables source i.
// - one string per source holding the path of its description file (see
//   kMassStorageSources); a file directly in the driver directory is stored
//   as its bare name.
// Reads fall back to 0 or an empty string; writes answer 0 on failure.
//
// Description file: laid out as FontDescriptionLayout.h says.
//
// Bad files: a file shorter than 36 bytes, or whose header size, record count
// or offsets do not fit the file, gives no header (GetError says why). A
// record that lies outside the file ends the reading, keeping the records
// read before it; a record with a symbol-set count outside 1..16 is skipped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/FontDescriptionLayout.h"
#include "device/GTTFontPoolBase.h"  // the driver server reaches the pool through this header
#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GDeviceFontList;
class GDriverContextBase;
class RWFile;

inline constexpr int32_t kMassStorageSourceCount = 10;

// What each source index selects.
struct GMassStorageSource {
  const char16_t* pathValueName;
  int32_t attributeId;  // the attribute ID of the source's font list
  int32_t sourceKind;   // GDeviceFontDescription's source kind
};
inline constexpr std::array<GMassStorageSource, kMassStorageSourceCount> kMassStorageSources = {{
    {u"ROMAddOnFonts1", 416, 1},
    {u"ROMAddOnFonts2", 417, 1},
    {u"DiskFonts1", 420, 2},
    {u"DiskFonts2", 421, 2},
    {u"FlashFonts1", 418, 3},
    {u"FlashFonts2", 419, 3},
    {u"DIMMFonts1", 422, 4},
    {u"DIMMFonts2", 423, 4},
    {u"DIMMFonts3", 428, 4},
    {u"DIMMFonts4", 429, 4},
}};

// The list IDs of the ten font sources, in source order 0..9.
inline constexpr std::array<int32_t, kMassStorageSourceCount> kMassStorageFontListIds = [] {
  std::array<int32_t, kMassStorageSourceCount> ids{};
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = kMassStorageSources[i].attributeId;
  return ids;
}();

// The source kind of a source index; 0 outside 0..9.
int32_t GetMassStorageSourceKind(int32_t sourceIndex);

// The resolved path of the source's description file (empty when none): a
// stored bare name is taken from the driver directory.
RWWString GetMassStorageFontPath(GDriverContextBase* printer, int32_t sourceIndex);
// Stores the path, as a bare name when the file lies directly in the driver
// directory; the result of the printer-data write (0 for a bad index).
int32_t SetMassStorageFontPath(GDriverContextBase* printer, int32_t sourceIndex,
                               const RWWString& path);
// 1 when "MassStorageFonts" equals 1.
int32_t IsMassStorageFontsEnabled(GDriverContextBase* printer);
// Writes "MassStorageFonts" as 1 when `value` is 1, else 0.
int32_t SetMassStorageFontsEnabled(int32_t value, GDriverContextBase* printer);
// Recomputes "MassStorageFonts": in use when a ROM, disk or flash source has
// a path, or an enabled DIMM source has one. 1 when the stored value changed.
int32_t UpdateMassStorageFontsFlag(GDriverContextBase* printer);
// The "DisabledMSDs" mask. A stored mask with all bits set is answered once
// and reset to 0.
uint32_t GetDisabledMassStorageDevices(GDriverContextBase* printer);
int32_t SetDisabledMassStorageDevices(GDriverContextBase* printer, uint32_t mask);
// `enable` 1 clears the source's bit, 0 sets it, anything else changes
// nothing; the mask is written back. 1.
int32_t SetMassStorageDeviceEnabled(GDriverContextBase* printer, int32_t sourceIndex,
                                    int32_t enable);
// 1 when the source's bit is set.
int32_t IsMassStorageDeviceDisabled(GDriverContextBase* printer, int32_t sourceIndex);
// A source in [first, last] for a new font collection: the first without a
// path, else the first disabled one; kMassStorageSourceCount when none.
int32_t FindFreeMassStorageSource(GDriverContextBase* printer, int32_t first, int32_t last);

// One source's description file. Built, opened, read and destroyed by one
// caller on one thread.
class GMassStorageFontSource {
 public:
  static constexpr uint32_t kMinFileSize = FontDescriptionLayout::kMinHeaderSize;
  static constexpr uint32_t kFixedHeaderSize = FontDescriptionLayout::kFixedHeaderSize;

  // Resolves the path; nothing is opened yet.
  GMassStorageFontSource(GDriverContextBase* printer, int32_t sourceIndex);
  GMassStorageFontSource(const GMassStorageFontSource&) = delete;
  GMassStorageFontSource& operator=(const GMassStorageFontSource&) = delete;
  virtual ~GMassStorageFontSource();

  // Sets `*attributeId` to the source's, closes any open file and opens the
  // path for reading. The open file (kept by this object), or null when
  // there is no path or the file cannot be opened.
  virtual RWFile* Open(int32_t* attributeId);
  // Reads the header block. The block (kept until the next ReadHeader or the
  // end of this object), with `*attributeId` set to the source's; null, with
  // `*attributeId` 0, when no file is open or the header is bad.
  virtual const uint8_t* ReadHeader(int32_t* attributeId);
  virtual void Close();
  // The header's save count, 0 when no header is loaded.
  virtual uint32_t GetSaveCount() const;

  const RWWString& GetPath() const { return path_; }
  int32_t GetSourceIndex() const { return sourceIndex_; }
  // What went wrong with the file last, empty when nothing did.
  const RWCString& GetError() const { return error_; }

 protected:
  bool HasHeader() const { return !header_.empty(); }
  uint32_t HeaderWord(uint32_t offset) const;
  uint32_t GetRecordCount() const { return HeaderWord(FontDescriptionLayout::kRecordCount); }
  void SetError(const std::string& message);

  GDriverContextBase* printer_;
  RWWString path_;
  RWFile* file_ = nullptr;
  std::vector<uint8_t> header_;  // empty: none loaded
  int32_t sourceIndex_;
  int32_t attributeId_ = 0;
  RWCString error_;
};

// Reads a description file into a font list, or hands it record by record to
// a callback.
class GFontDescriptionFile : public GMassStorageFontSource {
 public:
  // The fixed part of a record, and the most symbol-set codes it may carry.
  static constexpr uint32_t kRecordFixedSize = FontDescriptionLayout::kRecordFixedSize;
  static constexpr uint32_t kMaxSymbolSets = FontDescriptionLayout::kMaxSymbolSets;
  static constexpr uint32_t kRecordBufferSize = kRecordFixedSize + 2 * kMaxSymbolSets;

  // Called for each record with its face names, its device name, the record's
  // bytes (the fixed part and its codes) and the caller's value; the results
  // are added up.
  using EnumerateCallback = int32_t (*)(const char* faceNames, const char* deviceName,
                                        const uint8_t* record, void* user);

  GFontDescriptionFile(GDriverContextBase* printer, int32_t sourceIndex);
  ~GFontDescriptionFile() override;

  // A new list of the file's visible records (the caller owns it), its
  // revision the header's save count; null when no file is open or the header is bad.
  virtual GDeviceFontList* CreateFontList();
  // Calls `callback` for every record, hidden ones included; the sum of its
  // results (0 when no file is open).
  virtual int32_t EnumerateFonts(EnumerateCallback callback, void* user);

  // The driver's symbol-set number for a file's symbol-set code; 0 for codes
  // it does not know.
  static int32_t MapSymbolSetCode(uint16_t code);

  // Whether the whole of a description file reads soundly: at least 36
  // bytes ending in "KQD"; a header size inside the file that holds the
  // offset table of the record count; the collection name and vendor string
  // inside the header after the table, each zero-terminated within its
  // stored length; every record at or past the header and before "KQD", with
  // 1 to 16 symbol sets, its stored length covering its fixed part and
  // codes, and both names after the codes, inside the file and
  // zero-terminated within their lengths. An empty string when sound,
  // otherwise what is wrong, with the field and its numbers.
  static std::string CheckFileBytes(const uint8_t* bytes, size_t size);

 private:
  // Reads the records into `list` (list mode) or through the callback.
  void ReadRecords(GDeviceFontList* list);
  // Reads a string of `length` stored bytes at `offset`; false on a read
  // error or when it lies outside the file.
  bool ReadString(uint64_t offset, uint32_t length, uint64_t fileSize, RWCString* text);

  EnumerateCallback callback_ = nullptr;
  void* user_ = nullptr;
  int32_t total_ = 0;
};
