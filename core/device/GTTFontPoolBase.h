// GTTFontPoolBase: the process-wide TrueType font pool, the one owner of the
// font-file readers. It hands out counted handles (GTTFontFile) and keeps a
// dictionary of the readers that devices want written to their font spool
// files; a reader in the dictionary carries one use for it. The driver server
// uses it from the device side; the fonts subsystem implements it
// (core/fonts/GTTFontPool.cpp).
//
// Every operation except Instance, DestroyInstance and NewFontFile runs under
// the pool's lock (recursive), which is taken before any reader's lock.
//
// Spool section (the first part of a font spool file): the dictionary's
// readers that the saving device marked (GTTFontFile::MarkForSpool), each
// written once per device that marked it. Restoring merges the section into
// the dictionary: a reader with a new font ID is taken in; one whose live
// counterpart has the same or a higher revision is dropped; a newer one
// replaces a live reader that only the dictionary uses, and is absorbed by
// one that handles still use.
#pragma once

#include <cstdint>
#include <map>

#include "rw/RWWString.h"

class GIDDictionary;
class GLockBase;
class GObjectBase;
class GTTFontFile;
class GTTFontFileImpBase;
class RWFile;
class RWvistream;
class RWvostream;

class GTTFontPoolBase {
 public:
  GTTFontPoolBase();
  GTTFontPoolBase(const GTTFontPoolBase&) = delete;
  GTTFontPoolBase& operator=(const GTTFontPoolBase&) = delete;
  // Deletes the dictionary structure; the readers it still lists are not
  // deleted.
  virtual ~GTTFontPoolBase();

  // The installed pool; the user-mode pool is created on first use.
  static GTTFontPoolBase& Instance();
  // Installs `pool` (taken over) in place of the current one, which is deleted.
  static void Install(GTTFontPoolBase* pool);
  static void DestroyInstance();

  // The live reader for `fontId`, created from `fileName` when there is none;
  // null when the file cannot be read. The reader's uses are unchanged.
  virtual GTTFontFileImpBase* FindOrCreateReader(uint32_t fontId, const RWWString& fileName);
  // A new handle on the reader for `fontId` (see FindOrCreateReader), or null.
  GTTFontFile* OpenFontFile(uint32_t fontId, const RWWString& fileName);

  // A new handle on `reader` (adds one use).
  GTTFontFile* NewFontFile(GTTFontFileImpBase* reader);
  // Called by a handle's destructor with the pool's lock and the reader's lock
  // held; 1 when the reader was deleted (its lock is gone with it).
  int32_t ReleaseFile(GTTFontFileImpBase* reader);
  uint32_t NextStamp();
  // Enters the reader in the dictionary under its font ID and takes one use
  // on it, unless it is there already; 1.
  int32_t Register(GTTFontFileImpBase* reader);
  // The dictionary's reader for `fontId` when its revision is at least
  // `revision`, with one use added for the caller; else null.
  GTTFontFileImpBase* Lookup(uint32_t fontId, uint32_t revision);
  GTTFontFileImpBase* Remove(uint32_t fontId);
  int32_t Release(uint32_t fontId);
  int32_t Contains(uint32_t fontId);
  void ReleaseAllReaders();
  // Takes the dictionary's use away from every reader it lists (deleting
  // those nothing else uses), forgets every live reader, empties the
  // dictionary and sets the stamp counter to 0.
  void Clear();
  // Drops `device` from the holders of every registered reader and deletes
  // those that no longer serve anybody.
  void ReleaseOwner(uint32_t device);
  // Purges with no device being released: drops nothing.
  void Purge();
  virtual void RemoveKey(GTTFontFileImpBase* reader);

  // The spool section for `device`: 1 on success, 0 on a write error.
  int32_t Save(RWFile& file, uint32_t device);
  int32_t Save(RWvostream& stream, uint32_t device);
  // Reads a spool section and merges it; 1 on success, 0 on a read error or
  // bad input (the readers merged before it stay).
  int32_t Restore(RWFile& file);
  int32_t Restore(RWvistream& stream);
  // The same through a file stream of the services object; 0 when the
  // stream cannot be opened. The restore makes `device` a holder of every
  // reader it keeps.
  int32_t SaveToNamedStream(const RWWString& name, uint32_t device);
  int32_t RestoreFromNamedStream(const RWWString& name, uint32_t device);

  // The pool's lock (recursive); a failure is fatal.
  void LockPool();
  void UnlockPool();

  uint32_t GetLiveReaderCount();

 protected:
  // The pool's lock without the fatal report, for a derived pool that reports
  // a failure under its own source name: the lock's answer (0 once held; 0
  // also while there is no lock).
  int32_t AcquirePoolLock();
  int32_t ReleasePoolLock();

 private:
  // The dictionary's merge policy (see the spool section above); `context`
  // is the pool.
  static int32_t MergePolicy(GObjectBase* newObject, GObjectBase* stored, int32_t event,
                             void* context);
  int32_t Merge(GTTFontFileImpBase* restored, GTTFontFileImpBase* stored, int32_t event);

  GLockBase* lock_ = nullptr;
  std::map<uint32_t, GTTFontFileImpBase*> live_;  // font ID -> reader
  GIDDictionary* dictionary_ = nullptr;           // font ID -> reader
  uint32_t stamp_ = 0;
  // Set only while ReleaseOwner or a named restore runs (under the lock).
  uint32_t releasing_ = 0;
  uint32_t restoringFor_ = 0;
};
