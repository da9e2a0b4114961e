// MPersistentCompositeOnDisk: a composite that stands for one file and keeps
// each object added to it as a record of that file, read back on demand.
//
// All composites that name the same file share one implementation,
// MPersistentCompositeOnDiskImp, through a process-wide attachment list with
// one node per open composite. The implementation owns the file's space
// manager and B-tree (platform RWFileManager, RWBTreeOnDisk) and the record
// index (GRecord.h). The index is saved into the file under the key
// "IndexOfRecords" when the last user lets go, and read back (and the key
// removed) when an existing file is opened. File layout: docs/record-files.md.
//
// Objects are handed out only counted: the raw-pointer finds, removes and
// replaces keep the root's leaf behaviour. Storing a composite takes it
// apart (one record for its empty shell, one per descendant); storing an
// on-disk composite inside another store keeps a proxy record that searches
// reach the inner store through.
//
// Failures: every file step is skipped once the file reports an error, and
// the first error marks the implementation failed; from then on nothing more
// is stored and GetError() is nonzero. A damaged or truncated file fails to
// open with a status and finds nothing; nothing read from it is trusted
// without a check against the file's size.
//
// Locking: one process-wide recursive lock guards the attachment list, open
// and close, and every operation of an implementation.
//
// Names from streams: a composite saves the bare name of its file, never its
// folder. A restored composite reads and keeps that name and nothing more; it
// opens the file only when first used, only inside the folder its owner put
// in force for the restore (GOnDiskFolderScope; a store reading its own
// records puts its own folder in force), and only a file that already
// exists. A name with a separator, "..", or a control byte, or a restore with
// no folder in force, leaves it without a file: its operations find and
// store nothing and GetError() is nonzero.
#pragma once

#include <cstdint>

#include "foundation/GCountedPtr.h"
#include "foundation/GObjectBase.h"
#include "foundation/GRecord.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"

class RWBTreeOnDisk;
class RWFileManager;
class MPersistentCompositeOnDiskImp;

class MPersistentCompositeOnDisk : public GObjectBase {
  G_DECLARE_COLLECTABLE(MPersistentCompositeOnDisk)

 public:
  static constexpr RWClassID kClassId = ClassId::MPersistentCompositeOnDisk;
  static constexpr int32_t kStateOpen = 1;
  static constexpr int32_t kStateClosed = 2;
  // Mode 1: the file is deleted when the composite is destroyed.
  static constexpr int32_t kModeTemporary = 1;

  using ChildFunction = void (*)(GCountedPtr* entry, void* user);

  // Closed, no name, mode 0.
  MPersistentCompositeOnDisk();
  explicit MPersistentCompositeOnDisk(const int32_t& mode);
  // Opens (or creates) the file at once.
  MPersistentCompositeOnDisk(const RWWString& fileName, const int32_t& mode, const int32_t& id);
  // Same id, serial, name and mode; opens the file as a user of its own.
  MPersistentCompositeOnDisk(const MPersistentCompositeOnDisk& other);
  // Between composites of different implementations: takes the other's id,
  // serial, name, mode and state and shares its implementation (this one's
  // own attachment is closed first; an open result gets a node of its own).
  MPersistentCompositeOnDisk& operator=(const MPersistentCompositeOnDisk& other);
  // Closes; in mode 1 then deletes the file, if it was ever opened as a store.
  ~MPersistentCompositeOnDisk() override;

  // Attaches to the implementation of `name` (sharing one already open under
  // that exact name, else opening the file). Nothing when already open. The
  // composite's own file name is not changed.
  void Open(const RWCString& name);
  // Detaches; the file is saved and closed when no other open composite
  // shares the implementation.
  void Close();
  int32_t GetState() const { return state_; }
  int32_t GetMode() const { return mode_; }
  // The implementation's file name (opening first when closed).
  RWCString GetFileName() const;
  // Open: the implementation's error (0 when fine), remembered. Closed: the
  // error remembered last.
  int32_t GetError() const;

  RWspace binaryStoreSize() const override;
  // Restoring reads the description only: the composite stays closed and
  // opens its file when first used (see "Names from streams" above; the
  // stored state is read but not used).
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same class, byte-equal saved names, same mode, and the same
  // implementation when both are attached.
  int IsSame(const GObjectBase& other) const override;

  // Forwarded to the implementation, opening first when closed.
  void AddCountedChild(GCountedPtr& child) override;
  void InsertCountedChild(GCountedPtr& child) override;
  GCountedPtr& TakeSame(GCountedPtr& out, GObjectBase*& object) override;
  GCountedPtr& TakeById(GCountedPtr& out, const int32_t& id) override;
  GCountedPtr& TakeByClassId(GCountedPtr& out, const RWClassID& classId) override;
  int ReplaceStoredById(const int32_t& id, GCountedPtr& replacement) override;
  int ReplaceStoredByClassId(const RWClassID& classId, GCountedPtr& replacement) override;
  void Clear() override;
  GCountedPtr& FindCountedById(GCountedPtr& out, const int32_t& id) override;
  GCountedPtr& FindCountedByClassId(GCountedPtr& out, const RWClassID& classId) override;
  GCountedPtr& FindCountedSame(GCountedPtr& out, GObjectBase*& object) override;
  int IsComposite() const override { return 1; }
  uint32_t Entries() const override;
  uint32_t CountObjects() const override;
  // A GOnDiskCompositeIterator the caller deletes.
  GIteratorBase* CreateIterator() override;
  virtual int ReplaceStoredSame(GObjectBase*& object, GCountedPtr& replacement);
  // No effect: stored children are reached through the iterator.
  virtual void ForEachChild(ChildFunction function, void* user);

 private:
  MPersistentCompositeOnDiskImp* GetImp() const;
  void Attach(const RWCString& name) const;
  void Detach() const;

  // The file opened: the owner's path, or for a restored composite the
  // stored name inside the folder in force (empty when refused).
  RWCString fileName_;
  // The bare name saved (the last part of the owner's path, or the name read).
  RWCString storedName_;
  // Restored from a stream: opens only an existing file.
  bool restored_ = false;
  int32_t storedState_ = kStateClosed;  // the state read, saved until used
  int32_t mode_ = 0;
  // Attachment state, changed on demand also by const operations (a closed
  // composite opens itself when asked for its entries).
  mutable int32_t state_ = kStateClosed;
  mutable GCountedPtr imp_;
  mutable int32_t lastError_ = 0;
  mutable RWCString attachedName_;  // the name of this composite's node
  mutable bool openedStore_ = false;
};

class MPersistentCompositeOnDiskImp : public GObjectBase {
  G_DECLARE_COLLECTABLE(MPersistentCompositeOnDiskImp)

 public:
  static constexpr RWClassID kClassId = ClassId::MPersistentCompositeOnDiskImp;

  using ChildFunction = MPersistentCompositeOnDisk::ChildFunction;

  // No file.
  MPersistentCompositeOnDiskImp();
  // Opens the file, creating it when `mayCreate` (else a missing file fails
  // the store). An empty name fails the store.
  MPersistentCompositeOnDiskImp(const RWCString& fileName, const int32_t& id,
                                bool mayCreate = true);
  // Same id and serial; no file, empty index, empty name.
  MPersistentCompositeOnDiskImp(const MPersistentCompositeOnDiskImp& other);
  MPersistentCompositeOnDiskImp& operator=(const MPersistentCompositeOnDiskImp&) = delete;
  // Saves the index and closes the file.
  ~MPersistentCompositeOnDiskImp() override;

  // Opens or creates the file and reads the saved index of an existing one;
  // returns GetError().
  int32_t OpenFile();
  // Saves the index under "IndexOfRecords" (unless failed) and closes the file.
  void CloseFile();
  // Makes the record for one object and writes it; empty when failed or
  // refused. `replacing` lifts the limit on the number of records.
  GCountedRecord StoreObject(GObjectBase& object, int replacing);
  void WriteRecord(GRecord& record, GObjectBase& object);
  // Removes a record's object (and its children's) from the file and returns
  // it reassembled; empty when its key is missing.
  GCountedPtr TakeRecord(GRecord& record);
  // Reads a record's object (reassembled) and leaves it stored.
  GCountedPtr LoadRecord(GRecord& record);
  // Takes the record's object and stores the replacement; 1 when the record's
  // key was there.
  int ReplaceRecord(GRecord& record, GCountedPtr& replacement);

  const RWCString& GetFileName() const { return fileName_; }
  // 0 when fine; else the file's status, or nonzero once any step failed.
  int32_t GetError() const;
  bool IsFileOpen() const;
  GRecordComposite& Index() { return index_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same class, same id, same record count and the same top-level records.
  int IsSame(const GObjectBase& other) const override;

  void AddCountedChild(GCountedPtr& child) override;
  void InsertCountedChild(GCountedPtr& child) override;
  GCountedPtr& TakeSame(GCountedPtr& out, GObjectBase*& object) override;
  GCountedPtr& TakeById(GCountedPtr& out, const int32_t& id) override;
  GCountedPtr& TakeByClassId(GCountedPtr& out, const RWClassID& classId) override;
  int ReplaceStoredById(const int32_t& id, GCountedPtr& replacement) override;
  int ReplaceStoredByClassId(const RWClassID& classId, GCountedPtr& replacement) override;
  // Empties the file: a new, empty store under the same name.
  void Clear() override;
  GCountedPtr& FindCountedById(GCountedPtr& out, const int32_t& id) override;
  GCountedPtr& FindCountedByClassId(GCountedPtr& out, const RWClassID& classId) override;
  GCountedPtr& FindCountedSame(GCountedPtr& out, GObjectBase*& object) override;
  int IsComposite() const override { return 1; }
  uint32_t Entries() const override;
  uint32_t CountObjects() const override;
  GIteratorBase* CreateIterator() override;
  virtual int ReplaceStoredSame(GObjectBase*& object, GCountedPtr& replacement);
  virtual void ForEachChild(ChildFunction function, void* user);

 private:
  bool FileOk() const;
  void RestoreIndex();
  GObjectBase* ReadObjectAt(int64_t offset);
  void PutBackChildren(GObjectBase& object, GRecordComposite& records, bool take);
  void UpdateRegistration();

  RWFileManager* fileManager_ = nullptr;
  RWBTreeOnDisk* tree_ = nullptr;
  GRecordComposite index_;
  RWCString fileName_;
  bool mayCreate_ = true;
  int32_t failed_ = 0;
};

// Puts a folder in force for the on-disk composites restored on this thread
// while the scope lives: they open their stored names inside it. Scopes
// nest; the innermost holds.
class GOnDiskFolderScope {
 public:
  explicit GOnDiskFolderScope(const RWCString& folder);
  ~GOnDiskFolderScope();
  GOnDiskFolderScope(const GOnDiskFolderScope&) = delete;
  GOnDiskFolderScope& operator=(const GOnDiskFolderScope&) = delete;

  // The innermost folder in force on this thread, or null.
  static const RWCString* Current();

 private:
  RWCString folder_;
  const GOnDiskFolderScope* outer_;
};

// Iterator over a store's top-level records. Current() is always null:
// stored objects are handed out only counted, by CurrentCounted(). Shares the
// store when counted pointers already hold it, so that it lives as long as
// the iterator; a store nobody counts stays its owner's (it must outlive the
// iterator, as any composite must), and the iterator never deletes it.
class GOnDiskCompositeIterator : public GNullIterator {
 public:
  explicit GOnDiskCompositeIterator(MPersistentCompositeOnDiskImp& store);

  GObjectBase* Current() override { return nullptr; }
  // Replaces the current record's object by `object` (taken over).
  void Insert(GObjectBase* object) override;
  int Advance() override { return records_.Advance(); }
  void Reset() override { records_.Reset(); }
  GCountedPtr& CurrentCounted(GCountedPtr& out) override;
  // Takes the current record's object out of the store; the next Advance
  // goes on with the record that followed it.
  void RemoveCurrent() override;
  void ReplaceCurrentCounted(GCountedPtr& replacement) override;
  int Retreat() override { return records_.Retreat(); }

 private:
  MPersistentCompositeOnDiskImp& Store() const { return *store_; }

  MPersistentCompositeOnDiskImp* store_;
  GCountedPtr shared_;
  GRecordListIterator records_;
};

// Walks an on-disk composite while holding its file open: the constructor
// opens the composite, the destructor closes it. The composite must outlive
// the iterator.
class GLockedCompositeIterator : public GNullIterator {
 public:
  explicit GLockedCompositeIterator(MPersistentCompositeOnDisk& composite);
  GLockedCompositeIterator(const GLockedCompositeIterator&) = delete;
  // Takes the other's composite and its inner iterator, leaving the other
  // without one; this iterator's old composite is closed when it differs.
  GLockedCompositeIterator& operator=(GLockedCompositeIterator& other);
  ~GLockedCompositeIterator() override;

  GObjectBase* Current() override;
  void Insert(GObjectBase* object) override;
  int Advance() override;
  void Reset() override;
  GCountedPtr& CurrentCounted(GCountedPtr& out) override;
  void RemoveCurrent() override;
  void ReplaceCurrentCounted(GCountedPtr& replacement) override;
  int Retreat() override;

 private:
  MPersistentCompositeOnDisk* composite_;
  GIteratorBase* inner_;
  GNullIterator* counted_;  // inner_ with the counted operations, or null
};
