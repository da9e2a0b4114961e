// GFontDatabase: the font implementations one device's recorded text refers
// to, keyed by their stamps, and the font spool file that carries them to
// the pages a page filter plays later.
//
// Font handles register their implementation here when they are persisted
// and look it up (by stamp, at a revision at least the saved one) when they
// are restored. The database holds one use on every implementation it keeps.
//
// Font spool file (record file, little-endian): the TrueType section (the
// TrueType font pool's readers that this device marked for spooling), then
// the font section (every implementation whose save mark is set, which the
// save clears). Both sections are GIDDictionary saves. Loading merges both
// into the pool and into this database: an entry whose stored counterpart has
// the same or a higher revision is dropped; a newer one replaces an
// implementation only the database uses, and is absorbed by one that handles
// still use.
//
// Every spool file opened for writing is deleted by ReleaseAll (and so by the
// destructor), whether its save succeeded or not. A database belongs to one
// device and is used on that device's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "fonts/GIDDictionary.h"
#include "rw/RWWString.h"

class GCommandRecorder;
class GFontImpBase;
class RWFile;
class RWvistream;
class RWvostream;

class GFontDatabase {
 public:
  // `owner` (may be null) supplies the device handle under which the pool
  // knows this device; it must outlive the database.
  explicit GFontDatabase(GCommandRecorder* owner);
  GFontDatabase(const GFontDatabase&) = delete;
  GFontDatabase& operator=(const GFontDatabase&) = delete;
  // ReleaseAll.
  ~GFontDatabase();

  // Writes a spool file; 1 on success, 0 when it cannot be created or
  // written. The name is remembered for ReleaseAll even when the save fails.
  int32_t SaveToFile(const RWWString& path);
  // Reads a spool file unless it is the one loaded last; 1 on success. A
  // file that cannot be opened changes nothing; a bad one leaves what was
  // merged before the error and forgets the last loaded name.
  int32_t LoadFromFile(const RWWString& path);

  // The two sections. The file save then drops the implementations and
  // readers nobody but the spool needs; the stream save does not.
  int32_t Save(RWFile& file);
  int32_t Save(RWvostream& stream);
  int32_t Load(RWFile& file);
  int32_t Load(RWvistream& stream);

  // Inserts the implementation under its stamp and takes one use on it; 1
  // (also when it was there already).
  int32_t Register(GFontImpBase* implementation);
  // The implementation under `stamp` when its revision is at least
  // `revision`, with one use added for the caller; else null.
  GFontImpBase* Lookup(uint32_t stamp, uint32_t revision);
  // Takes the entry out; its use count is unchanged.
  GFontImpBase* Remove(uint32_t stamp);
  // Takes the entry out and gives its use back, deleting it when none is
  // left; 1 when it was present.
  int32_t Release(uint32_t stamp);
  int32_t Contains(uint32_t stamp) const;
  uint32_t GetCount() const;

  // Gives back every use the database holds, releases this device's readers
  // in the pool, deletes every spool file written and forgets the last
  // loaded one.
  void ReleaseAll();

  const RWWString& GetLastLoadedFile() const { return lastLoaded_; }
  const std::vector<RWWString>& GetWrittenFiles() const { return written_; }

 private:
  uint32_t GetDeviceHandle() const;
  // Drops the implementations and pool readers only the spool kept.
  void PurgeUnused();

  GCommandRecorder* owner_;
  GIDDictionary fonts_;
  RWWString lastLoaded_;
  std::vector<RWWString> written_;
};

// The next font stamp of the process: 0, 1, 2, ... in calling order, under
// the font database lock when one exists.
uint32_t NextFontStamp();
// Obtains the font database lock from the services object unless it exists
// (the kernel-mode driver does so when it is enabled).
void CreateFontDatabaseLock();
void DestroyFontDatabaseLock();
