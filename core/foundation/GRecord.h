// Record index entries of the on-disk store (MPersistentCompositeOnDisk).
//
// The store keeps every object in a record of its file under a key made from
// the object's serial number, and keeps in memory (and, while the file is
// closed, in the file) an index of what it stored:
//   GRecord           one stored leaf
//   GRecordProxy      one stored object that is itself an on-disk store; it
//                     owns a copy() of that object, through which searches
//                     reach the inner store's own file
//   GRecordComposite  one stored composite, with the records of its children
//                     (a stored composite is taken apart: its shell and each
//                     descendant are records of their own)
// The top of the index is a GRecordComposite embedded in the store; it never
// matches a search itself, only its children do.
//
// Each entry does the matching of the store's searches (by class ID, by id,
// by serial number) and leaves the file work to the store, which every
// operation receives as its last argument. To take an object is to remove it
// from the store and return it; to load it is to read it and leave it
// stored. Results come back counted, empty when nothing matched.
//
// Records are collectables but not GObjectBase objects; they are shared
// through GCountedRecord. They are persisted (the index is saved into the
// store's file) level by level with a version word of 1 each.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/GClassIds.h"
#include "foundation/GCountedPtr.h"
#include "foundation/GObjectBase.h"
#include "rw/RWCString.h"
#include "rw/RWCollectable.h"
#include "rw/RWReference.h"

class GRecord;
class GRecordComposite;
class MPersistentCompositeOnDiskImp;

// A counted reference to a record (GCountedPtr holds only GObjectBase).
class GCountedRecord {
 public:
  GCountedRecord() = default;
  explicit GCountedRecord(GRecord* record);
  GCountedRecord(const GCountedRecord& other);
  GCountedRecord(GCountedRecord&& other) noexcept;
  GCountedRecord& operator=(GCountedRecord other) noexcept;
  ~GCountedRecord();

  GRecord* Get() const { return record_; }
  GRecord* operator->() const { return record_; }
  GRecord& operator*() const { return *record_; }
  bool IsEmpty() const { return record_ == nullptr; }
  explicit operator bool() const { return record_ != nullptr; }

 private:
  GRecord* record_ = nullptr;
};

class GRecord : public RWCollectable {
  G_DECLARE_COLLECTABLE(GRecord)

 public:
  static constexpr RWClassID kClassId = ClassId::GRecord;
  static constexpr uint32_t kVersion = 1;

  // Class ID 0, serial 0, id 0.
  GRecord() = default;
  // The object's class ID, serial number and id.
  explicit GRecord(const GObjectBase& object);
  // Copies the three values; the copy has no references.
  GRecord(const GRecord& other);
  GRecord& operator=(const GRecord&) = delete;
  ~GRecord() override;

  void AddReference() const { references_.addReference(); }
  uint32_t RemoveReference() const { return references_.removeReference(); }
  uint32_t References() const { return references_.references(); }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using RWCollectable::restoreGuts;
  using RWCollectable::saveGuts;

  // The record's child list holder: the record itself for a composite record,
  // else null.
  virtual GRecordComposite* ChildRecords();
  // Appends a link sharing `record` (composite records only).
  virtual void AppendRecord(const GCountedRecord& record);
  virtual GCountedPtr& TakeIfClassId(GCountedPtr& out, const RWClassID& classId,
                                     MPersistentCompositeOnDiskImp& store);
  virtual GCountedPtr& TakeIfId(GCountedPtr& out, const int32_t& id,
                                MPersistentCompositeOnDiskImp& store);
  virtual GCountedPtr& TakeIfSerial(GCountedPtr& out, GObjectBase*& object,
                                    MPersistentCompositeOnDiskImp& store);
  // 1 when a stored object was replaced.
  virtual int ReplaceIfClassId(const RWClassID& classId, GCountedPtr& replacement,
                               MPersistentCompositeOnDiskImp& store);
  virtual int ReplaceIfId(const int32_t& id, GCountedPtr& replacement,
                          MPersistentCompositeOnDiskImp& store);
  virtual int ReplaceIfSerial(GObjectBase*& object, GCountedPtr& replacement,
                              MPersistentCompositeOnDiskImp& store);
  virtual GCountedPtr& LoadIfClassId(GCountedPtr& out, const RWClassID& classId,
                                     MPersistentCompositeOnDiskImp& store);
  virtual GCountedPtr& LoadIfId(GCountedPtr& out, const int32_t& id,
                                MPersistentCompositeOnDiskImp& store);
  virtual GCountedPtr& LoadIfSerial(GCountedPtr& out, GObjectBase*& object,
                                    MPersistentCompositeOnDiskImp& store);
  // Leaf and proxy records at any depth: 1 for a leaf or proxy; a composite
  // record counts its children, not itself.
  virtual uint32_t RecordCount() const;

  RWClassID GetRecordClassId() const { return classId_; }
  int32_t GetSerial() const { return serial_; }
  int32_t GetId() const { return id_; }
  // The store's key for this record: the serial number's 32 bits as lowercase
  // hexadecimal without leading zeros (serial 26 gives "1a").
  RWCString KeyText() const;

  bool MatchesClassId(RWClassID classId) const { return classId_ == classId; }
  bool MatchesId(int32_t id) const { return id_ == id; }
  bool MatchesSerial(const GObjectBase* object) const {
    return object != nullptr && object->GetSerial() == serial_;
  }

 private:
  mutable RWReference references_;
  RWClassID classId_ = 0;
  int32_t serial_ = 0;
  int32_t id_ = 0;
};

class GRecordProxy : public GRecord {
  G_DECLARE_COLLECTABLE(GRecordProxy)

 public:
  static constexpr RWClassID kClassId = ClassId::GRecordProxy;

  GRecordProxy() = default;
  // The object's values and a copy() of it, owned by the record.
  explicit GRecordProxy(const GObjectBase& object);
  GRecordProxy(const GRecordProxy& other);
  GRecordProxy& operator=(const GRecordProxy&) = delete;
  ~GRecordProxy() override;

  GObjectBase* GetProxiedCopy() const { return copy_; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GRecord::restoreGuts;
  using GRecord::saveGuts;

  // A match takes, replaces or loads the whole proxied object from the
  // store; otherwise the search goes on in the proxied store's own file.
  GCountedPtr& TakeIfClassId(GCountedPtr& out, const RWClassID& classId,
                             MPersistentCompositeOnDiskImp& store) override;
  GCountedPtr& TakeIfId(GCountedPtr& out, const int32_t& id,
                        MPersistentCompositeOnDiskImp& store) override;
  GCountedPtr& TakeIfSerial(GCountedPtr& out, GObjectBase*& object,
                            MPersistentCompositeOnDiskImp& store) override;
  int ReplaceIfClassId(const RWClassID& classId, GCountedPtr& replacement,
                       MPersistentCompositeOnDiskImp& store) override;
  int ReplaceIfId(const int32_t& id, GCountedPtr& replacement,
                  MPersistentCompositeOnDiskImp& store) override;
  // Always 0: a proxied store is not replaced by identity.
  int ReplaceIfSerial(GObjectBase*& object, GCountedPtr& replacement,
                      MPersistentCompositeOnDiskImp& store) override;
  GCountedPtr& LoadIfClassId(GCountedPtr& out, const RWClassID& classId,
                             MPersistentCompositeOnDiskImp& store) override;
  GCountedPtr& LoadIfId(GCountedPtr& out, const int32_t& id,
                        MPersistentCompositeOnDiskImp& store) override;
  GCountedPtr& LoadIfSerial(GCountedPtr& out, GObjectBase*& object,
                            MPersistentCompositeOnDiskImp& store) override;

 private:
  GObjectBase* copy_ = nullptr;
};

// A stored composite's record and the records of its children, in order.
//
// Searches first try the record itself (a match takes, replaces or loads the
// whole composite), then walk the children in order: a child that matches is
// asked to act (a take also unlinks it) and the walk stops; a child that does
// not match is searched within, and the first hit stops the walk. A replaced
// child's new record takes the old one's place in this list (the store first
// appends it to its top-level index, from where it is moved here).
class GRecordComposite : public GRecord {
  G_DECLARE_COLLECTABLE(GRecordComposite)

 public:
  static constexpr RWClassID kClassId = ClassId::GRecordComposite;

  GRecordComposite() = default;
  explicit GRecordComposite(const GObjectBase& object);
  // Copies the values; the new list's links share the same child records.
  GRecordComposite(const GRecordComposite& other);
  GRecordComposite& operator=(const GRecordComposite&) = delete;
  ~GRecordComposite() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GRecord::restoreGuts;
  using GRecord::saveGuts;

  GRecordComposite* ChildRecords() override { return this; }
  void AppendRecord(const GCountedRecord& record) override;
  GCountedPtr& TakeIfClassId(GCountedPtr& out, const RWClassID& classId,
                             MPersistentCompositeOnDiskImp& store) override;
  GCountedPtr& TakeIfId(GCountedPtr& out, const int32_t& id,
                        MPersistentCompositeOnDiskImp& store) override;
  GCountedPtr& TakeIfSerial(GCountedPtr& out, GObjectBase*& object,
                            MPersistentCompositeOnDiskImp& store) override;
  int ReplaceIfClassId(const RWClassID& classId, GCountedPtr& replacement,
                       MPersistentCompositeOnDiskImp& store) override;
  int ReplaceIfId(const int32_t& id, GCountedPtr& replacement,
                  MPersistentCompositeOnDiskImp& store) override;
  int ReplaceIfSerial(GObjectBase*& object, GCountedPtr& replacement,
                      MPersistentCompositeOnDiskImp& store) override;
  GCountedPtr& LoadIfClassId(GCountedPtr& out, const RWClassID& classId,
                             MPersistentCompositeOnDiskImp& store) override;
  GCountedPtr& LoadIfId(GCountedPtr& out, const int32_t& id,
                        MPersistentCompositeOnDiskImp& store) override;
  GCountedPtr& LoadIfSerial(GCountedPtr& out, GObjectBase*& object,
                            MPersistentCompositeOnDiskImp& store) override;
  uint32_t RecordCount() const override;

  // Releases every link.
  virtual void ClearRecords();
  // Number of links in this record's own list.
  virtual uint32_t RecordEntries() const;

  std::vector<GCountedRecord>& Records() { return records_; }
  const std::vector<GCountedRecord>& Records() const { return records_; }

 private:
  bool IsIndexOf(MPersistentCompositeOnDiskImp& store);
  template <typename Match, typename Act>
  GCountedPtr& TakeWalk(GCountedPtr& out, MPersistentCompositeOnDiskImp& store, Match match,
                        Act act);
  template <typename Match, typename Act>
  GCountedPtr& LoadWalk(GCountedPtr& out, MPersistentCompositeOnDiskImp& store, Match match,
                        Act act);
  template <typename Match, typename Act>
  int ReplaceWalk(MPersistentCompositeOnDiskImp& store, Match match, Act act);
  void PutReplacementInPlaceOf(const GRecord* old, size_t indexSizeBefore,
                               MPersistentCompositeOnDiskImp& store);

  std::vector<GCountedRecord> records_;
};

// Walks a record composite's list. The position starts at the head marker
// (before the first link); past the last link is the end marker. Safe when
// the list changes underneath: a position beyond the list is the end marker.
class GRecordListIterator {
 public:
  explicit GRecordListIterator(GRecordComposite& list) : list_(&list) {}

  // To the next link; nonzero unless the end marker was reached.
  int Advance();
  // To the previous link; nonzero unless the head marker was reached.
  int Retreat();
  // The current link's record, empty on a marker.
  GCountedRecord& Current(GCountedRecord& out) const;
  void Reset() { cursor_ = -1; }

 private:
  GRecordComposite* list_;
  int64_t cursor_ = -1;
};
