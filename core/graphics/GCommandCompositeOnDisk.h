// GCommandCompositeOnDisk: a command that keeps its child commands as records
// of an on-disk record store (MPersistentCompositeOnDisk), so that a page
// filter can hold every page of a job in a spool file and replay it later.
//
// Children are stored only counted (AddCountedChild) and handed out counted
// (the finds and takes, the iterator's CurrentCounted); AddChild and
// InsertChildFirst keep the root's do-nothing behaviour. The command's state
// lives in the file as the record with attribute ID kStoredStateId
// (SetAttached, GetAttached, GetStoredState). The command part's attached
// object is separate: it may carry the spool information that the iterator
// reads (kFontFileNameId, the font spool file saved beside the store, and
// kDeviceHandleId, the recorder's device handle as hexadecimal text).
//
// The iterator (CreateIterator) first reloads the font spool file into the
// font database of the recorder the driver server lists under that handle,
// under the spool lock (device/GSpoolLock.h), then walks the records with the store held open. When
// any of that information is missing, no font database is touched and the
// records are walked all the same.
//
// Persisted form after the command level: version word 1, then the store's
// own fields in place (no pointer form around them).
#pragma once

#include <cstdint>

#include "device/GSpoolLock.h"
#include "foundation/MPersistentCompositeOnDisk.h"
#include "graphics/GCommandBase.h"
#include "rw/RWWString.h"

class GCommandRecorder;

class GCommandCompositeOnDisk : public GCommandBase {
  G_DECLARE_COLLECTABLE(GCommandCompositeOnDisk)

 public:
  static constexpr RWClassID kClassId = ClassId::GCommandCompositeOnDisk;
  static constexpr int32_t kStoredStateId = 406;
  static constexpr int32_t kFontFileNameId = 407;
  static constexpr int32_t kDeviceHandleId = 408;
  static constexpr int32_t kModeTemporary = MPersistentCompositeOnDisk::kModeTemporary;
  using ChildFunction = MPersistentCompositeOnDisk::ChildFunction;

  // Closed, no file name, mode 0, ID 0.
  GCommandCompositeOnDisk();
  // Opens or creates the file (mode kModeTemporary: deleted with the
  // composite).
  GCommandCompositeOnDisk(const RWWString& fileName, const int32_t& mode, const int32_t& id);
  // The same, the command part holding `object` (the spool information).
  GCommandCompositeOnDisk(const RWWString& fileName, const int32_t& mode, GObjectBase* object,
                          const int32_t& id);
  // The same file and implementation (the copy is a user of its own).
  GCommandCompositeOnDisk(const GCommandCompositeOnDisk& other);
  GCommandCompositeOnDisk& operator=(const GCommandCompositeOnDisk& other);
  ~GCommandCompositeOnDisk() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  // True for 606, 601 and 751.
  int IsKindOf(RWClassID classId) const override;
  // The same object; or the same class, the command rule and the stores'
  // IsSame.
  int IsSame(const GObjectBase& other) const override;

  // A command (kind 601) becomes the next record; anything else is not
  // stored.
  void AddCountedChild(GCountedPtr& child) override;
  GCountedPtr& TakeSame(GCountedPtr& out, GObjectBase*& object) override;
  GCountedPtr& TakeById(GCountedPtr& out, const int32_t& id) override;
  GCountedPtr& TakeByClassId(GCountedPtr& out, const RWClassID& classId) override;
  int ReplaceStoredById(const int32_t& id, GCountedPtr& replacement) override;
  int ReplaceStoredByClassId(const RWClassID& classId, GCountedPtr& replacement) override;
  GCountedPtr& FindCountedById(GCountedPtr& out, const int32_t& id) override;
  GCountedPtr& FindCountedByClassId(GCountedPtr& out, const RWClassID& classId) override;
  GCountedPtr& FindCountedSame(GCountedPtr& out, GObjectBase*& object) override;
  int IsComposite() const override { return store_.IsComposite(); }
  uint32_t Entries() const override { return store_.Entries(); }
  uint32_t CountObjects() const override { return store_.CountObjects(); }
  // The spool iterator (GSpoolIterator) the caller deletes.
  GIteratorBase* CreateIterator() override;

  // Takes out and releases the stored state, writes kStoredStateId into the
  // given state's attribute ID and stores it as a new record. An empty
  // reference only removes the stored state.
  void SetAttached(GCountedPtr& reference) override;
  // Takes the stored state out of the file and returns it (empty when there
  // is none).
  GCountedPtr GetAttached() override;
  int16_t Play(GPeripheralBase* peripheral) override;
  // The store's for-each over its records.
  virtual void ForEachChild(ChildFunction function, void* user);

  // The stored state, left in the file (empty when there is none).
  GCountedPtr GetStoredState();
  // Opens the store again (under an empty name: the store's rule applies).
  void Reopen();
  // MPersistentCompositeOnDisk::kStateOpen (1) or kStateClosed (2).
  int32_t GetOpenState() const { return store_.GetState(); }
  // Closes the store (the file is written when no other user remains).
  void Close();
  // The store's file error: nonzero after a failed open, read or write.
  int32_t GetError() const { return store_.GetError(); }

  MPersistentCompositeOnDisk& GetStore() { return store_; }

 private:
  MPersistentCompositeOnDisk store_;
};

// The iterator of an on-disk command composite: the store's locked iterator
// (the store is held open until the iterator is deleted); the current record
// is handed out counted (CurrentCounted), Current is always null.
class GSpoolIterator : public GNullIterator {
 public:
  // Reloads the font spool file named by `composite`'s spool information,
  // then opens the walk.
  explicit GSpoolIterator(GCommandCompositeOnDisk& composite);
  GSpoolIterator(const GSpoolIterator&) = delete;
  GSpoolIterator& operator=(const GSpoolIterator&) = delete;
  ~GSpoolIterator() override;

  GObjectBase* Current() override { return walk_->Current(); }
  void Insert(GObjectBase* object) override { walk_->Insert(object); }
  int Advance() override { return walk_->Advance(); }
  void Reset() override { walk_->Reset(); }
  GCountedPtr& CurrentCounted(GCountedPtr& out) override { return walk_->CurrentCounted(out); }
  void RemoveCurrent() override { walk_->RemoveCurrent(); }
  void ReplaceCurrentCounted(GCountedPtr& replacement) override {
    walk_->ReplaceCurrentCounted(replacement);
  }
  int Retreat() override { return walk_->Retreat(); }

  // 1 when the constructor loaded a font spool file.
  int32_t LoadedFonts() const { return loadedFonts_; }

 private:
  GLockedCompositeIterator* walk_;
  int32_t loadedFonts_ = 0;
};

// Saves the font database of `recorder` (GetFontDatabase) into a font spool
// file; 0 without a recorder or a font database or when the file cannot be
// written, else 1. The caller holds the spool lock. Defined with the fonts.
int32_t SaveSpooledFonts(GCommandRecorder* recorder, const RWWString& path);
