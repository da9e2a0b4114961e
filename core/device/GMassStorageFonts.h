// The font services the driver context and the driver server call: the
// mass-storage font sources of a printer (font-description files on the
// printer's disks and memory modules, ten sources), the printer-data switches
// that go with them, the process-wide TrueType font pool, and the list
// operations of the device font-list composite.
//
// STAND-INS until the fonts subsystem supplies these classes and functions:
// - GFontDescriptionFile opens nothing (Open answers 0), so no source ever
//   yields a list;
// - UpdateMassStorageFontsFlag and SetMassStorageFontsEnabled change nothing,
//   IsMassStorageFontsEnabled and IsMassStorageDeviceDisabled answer 0;
// - GetFontListStamp answers 0;
// GTTFontPoolBase is declared here for the driver server and implemented by
// the fonts subsystem (core/fonts/GTTFontPool.cpp).
// The font-list operations (FindFontList and the others) are real: they work
// on the composite's direct children, keyed by their id (the source's list
// ID), until the composite gets operations of its own.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "RWWString.h"

class GDeviceFontListComposite;
class GDriverContextBase;
class GObjectBase;
class GLockBase;
class GTTFontFile;
class GTTFontFileImpBase;

// The list IDs of the ten font sources, in source order 0..9.
inline constexpr std::array<int32_t, 10> kMassStorageFontListIds = {416, 417, 420, 421, 418,
                                                                    419, 422, 423, 428, 429};

// Reader of one source's font-description file; deleting it closes the file.
class GFontDescriptionFile {
 public:
  GFontDescriptionFile(int32_t sourceIndex, GDriverContextBase* context);
  GFontDescriptionFile(const GFontDescriptionFile&) = delete;
  GFontDescriptionFile& operator=(const GFontDescriptionFile&) = delete;
  ~GFontDescriptionFile();

  // Nonzero when the file could be opened; `*listId` then receives the
  // source's list ID. Stand-in: 0.
  int32_t Open(int32_t* listId);
  // Nonzero when a header of more than 35 bytes was read; the header's stamp
  // is then available. Stand-in: 0.
  int32_t ReadHeader(int32_t listId);
  // The stamp of the header read last. Stand-in: 0.
  uint32_t GetStamp() const;
  // A new font list built from the file's records (the caller owns it), or
  // null. Stand-in: null.
  GObjectBase* CreateFontList();
};

// Recomputes the printer-data value "MassStorageFonts" from the sources.
void UpdateMassStorageFontsFlag(GDriverContextBase* context);
// 1 when "MassStorageFonts" is 1.
int32_t IsMassStorageFontsEnabled(GDriverContextBase* context);
// Nonzero when the source's bit is set in "DisabledMSDs".
int32_t IsMassStorageDeviceDisabled(GDriverContextBase* context, int32_t sourceIndex);
// Writes "MassStorageFonts" as 1 (nonzero flag) or 0.
void SetMassStorageFontsEnabled(int32_t flag, GDriverContextBase* context);
// The 32-bit stamp a font list was built with, compared with a description
// file's stamp to tell whether the list is out of date.
uint32_t GetFontListStamp(const GObjectBase& list);

// The process-wide TrueType font pool: the one owner of the font-file
// readers. It hands out counted handles (GTTFontFile) and keeps a dictionary
// of the readers that devices want written to their font spool files; a
// reader in the dictionary carries one use for it. Every operation except
// Instance, DestroyInstance and NewFontFile runs under the pool's lock, which
// is taken before any reader's lock.
class GTTFontPoolBase {
 public:
  GTTFontPoolBase();
  GTTFontPoolBase(const GTTFontPoolBase&) = delete;
  GTTFontPoolBase& operator=(const GTTFontPoolBase&) = delete;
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
  // held; 1 when the reader was deleted.
  int32_t ReleaseFile(GTTFontFileImpBase* reader);
  uint32_t NextStamp();
  int32_t Register(GTTFontFileImpBase* reader);
  GTTFontFileImpBase* Lookup(uint32_t fontId, uint32_t revision);
  GTTFontFileImpBase* Remove(uint32_t fontId);
  int32_t Release(uint32_t fontId);
  int32_t Contains(uint32_t fontId);
  void ReleaseAllReaders();
  // Forgets every live reader, empties the dictionary without deleting its
  // readers and sets the stamp counter to 0.
  void Clear();
  // Drops `device` from the holders of every registered reader and releases
  // those that no longer serve anybody.
  void ReleaseOwner(uint32_t device);
  virtual void RemoveKey(GTTFontFileImpBase* reader);

  // The pool's lock (recursive); a failure is fatal.
  void LockPool();
  void UnlockPool();

  uint32_t GetLiveReaderCount();

 private:
  GLockBase* lock_ = nullptr;
  std::map<uint32_t, GTTFontFileImpBase*> live_;        // font ID -> reader
  std::map<uint32_t, GTTFontFileImpBase*> dictionary_;  // font ID -> reader
  uint32_t stamp_ = 0;
};

// The list with that list ID (kept by the composite), or null.
GObjectBase* FindFontList(GDeviceFontListComposite& fonts, int32_t listId);
// The list with that list ID taken out (the caller deletes it), or null.
GObjectBase* RemoveFontList(GDeviceFontListComposite& fonts, int32_t listId);
// Adds `list` as a child; the composite takes it.
void AddFontList(GDeviceFontListComposite& fonts, GObjectBase* list);
// Adds (shares) every list of `other` whose list ID `fonts` does not hold.
void MergeFontLists(GDeviceFontListComposite& fonts, GDeviceFontListComposite& other);
