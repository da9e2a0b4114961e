// GFontDescriptionWriter: the editable view of one mass-storage font
// source's description file (.kqd, laid out as core/device/FontDescriptionLayout.h
// says). It reads the file's header and records, lets its caller add,
// remove, enable and disable font records, draws a fresh file name in the
// driver directory when the source has none (or is disabled), and writes the
// whole file back.
//
// Callers use one writer for one operation: construct, ReadHeader (or let
// the first Contains read it), edit, Commit, destroy. The file is closed
// between calls.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "device/GMassStorageFonts.h"
#include "rw/RWWString.h"

class GFontDescriptionWriter : public GFontDescriptionFile {
 public:
  // The size and strings a new header gets.
  static constexpr uint32_t kNewHeaderSize = FontDescriptionLayout::kMinHeaderSize;
  static constexpr char16_t kDefaultAuthor[] = u"KQ Tarrant Lab";
  static constexpr char16_t kDefaultDescription[] = u"New Font DIMM";

  // The path comes from the source's printer data; nothing is opened.
  GFontDescriptionWriter(GDriverContextBase* printer, int32_t sourceIndex);
  ~GFontDescriptionWriter() override;

  // The header block of the file, or a new one (36 bytes, version 0x10000,
  // the default author and description) when the file has none or cannot
  // be read. A disabled source, or one without a path, gets a fresh file
  // name first; a disabled source's old file is never read or written.
  // `*attributeId` is the source's when a header came from the file, else 0.
  // The author and description are taken from the header only when their
  // offset and their terminating zero lie inside the header block; otherwise
  // they read as empty.
  const uint8_t* ReadHeader(int32_t* attributeId) override;

  // When something changed, saves the file and closes it; the change mark is
  // cleared in any case. 1 when nothing needed writing or the file was
  // written, 0 when the file could not be written.
  virtual int32_t Commit();
  // 1 when a record has exactly this name (case-sensitive). The first call
  // reads the file's records, disabled ones included.
  virtual int32_t Contains(const RWWString& name);
  // Mode 1 enables the record, any other mode disables it. 1 when found.
  virtual int32_t SetRecordEnabled(const RWWString& name, int32_t mode);
  // Adds a record before the others: `record` is a record's fixed part and
  // its symbol-set codes (26 + 2 x count bytes are read). 0 when the name is
  // taken, the symbol-set count is outside 1..16 (the font store would skip
  // such a record) or a name does not fit the record's 16-bit length.
  virtual int32_t AddRecord(const RWWString& name, const RWWString& deviceName,
                            const uint8_t* record);
  // Removes the first record of that name. 1 when one was removed.
  virtual int32_t RemoveRecord(const RWWString& name);
  // Writes the whole file (raising its save count by one) and stores its
  // path as the source's. The bytes go to a hidden partial file beside the
  // path first, which is renamed into place once whole: a write that fails,
  // or a process killed meanwhile, leaves no file under the description
  // file's name (a later installation sweeps the partial file of a killed
  // one). A fresh name never replaces a file another writer put there
  // meanwhile: another name is drawn instead. 1 when written; 0 when the
  // file cannot be written, in which case the path is not stored, or when
  // the path of a freshly named file cannot be stored, in which case the
  // file is removed again. FoundNoSpace tells a lack of room apart.
  virtual int32_t Save();
  // Draws a new name in the driver directory from the source's template
  // that no file has (nothing is created until Save); falls back to
  // "kqmsdXXX.dat" there when no name can be drawn.
  virtual void MakeFileName();

  void SetDescription(const RWWString& text);
  void SetAuthor(const RWWString& text);
  const RWWString& GetDescription() const { return description_; }
  const RWWString& GetAuthor() const { return author_; }

  // The records held, most recently added first.
  struct Entry {
    RWWString name;
    RWWString deviceName;
    std::vector<uint8_t> record;  // fixed part and codes, recordSize first
  };
  const std::list<Entry>& GetEntries() const { return entries_; }
  uint32_t RecordCount() const { return static_cast<uint32_t>(entries_.size()); }
  bool IsDirty() const { return dirty_; }
  // The last Save failed for lack of room on the disk (the description file
  // or the printer's settings did not fit).
  bool FoundNoSpace() const { return noSpace_; }
  // Why the printer's settings refused the path of the file the last Save
  // wrote (their status: ERROR_DISK_FULL, ERROR_BADDB for damaged settings,
  // ERROR_LOCK_FAILED for a lock that cannot be taken, ...); 0 when they
  // took it or the file itself was not written.
  uint32_t SettingsRefusal() const { return settingsRefusal_; }

 private:
  static int32_t LoadRecord(const char* name, const char* deviceName, const uint8_t* record,
                            void* user);
  void LoadRecords();
  // Puts `bytes` at the path through a partial file beside it (see Save).
  bool WriteInPlace(const std::vector<uint8_t>& bytes);
  Entry* Find(const RWWString& name);

  RWWString author_;
  RWWString description_;
  bool loaded_ = false;
  bool loading_ = false;
  bool dirty_ = false;
  // The path is a name MakeFileName drew: Save must not replace a file that
  // appeared under it.
  bool freshName_ = false;
  bool noSpace_ = false;
  uint32_t settingsRefusal_ = 0;
  std::list<Entry> entries_;
};
