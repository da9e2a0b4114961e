// GIDDictionary: persistable objects keyed by 32-bit IDs, walked in ascending
// ID order, whose merge and save policies come from the user as callbacks.
// The font database (font implementations by stamp) and the TrueType font
// pool (font-file readers by font ID) both rest on it.
//
// The dictionary does not own what it stores: removing an entry hands the
// object back, and destroying the dictionary deletes nothing. Only Purge and
// Restore delete objects (entries the policy drops, restored objects it
// refuses).
//
// Saved form (a section of the font spool file): unsigned 32-bit entry count,
// then per entry its unsigned 32-bit ID and the object in the pointer form,
// in ascending ID order. Restoring bounds the count by the bytes left, refuses
// a nil object or one the accept test turns down, and stops at the first bad
// entry; the entries merged before it stay.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class GObjectBase;
class RWFile;
class RWvistream;
class RWvostream;

class GIDDictionary {
 public:
  // Events of the merge callback, called as (new object, stored object,
  // event, context).
  enum MergeEvent : int32_t {
    kPurgeTest = 1,         // (null, stored): 1 drops the entry
    kRestoredNew = 3,       // (new, null): result ignored
    kRestoredExisting = 5,  // (new, stored): 1 replaces the stored object
    kCompare = 6,           // (object, stored): 1 when they are the same
  };
  // Events of a save filter, called as (stored object, event, user value).
  enum FilterEvent : int32_t {
    kFilterCount = 0,    // 1 counts the entry
    kFilterWrite = 1,    // 1 writes the entry
    kFilterWritten = 2,  // the entry was written
  };

  using MergeFunction = int32_t (*)(GObjectBase* newObject, GObjectBase* stored, int32_t event,
                                    void* context);
  using FilterFunction = int32_t (*)(GObjectBase* stored, int32_t event, uint32_t user);
  // Nonzero when a restored object may enter the dictionary under `id`.
  using AcceptFunction = int32_t (*)(uint32_t id, const GObjectBase& object);

  // Without a merge callback a restored object replaces a stored one with the
  // same ID, and Purge drops nothing. Without an accept test any object is
  // taken.
  explicit GIDDictionary(MergeFunction merge = nullptr, void* context = nullptr,
                         AcceptFunction accept = nullptr);
  GIDDictionary(const GIDDictionary&) = delete;
  GIDDictionary& operator=(const GIDDictionary&) = delete;
  ~GIDDictionary();

  // 1 when stored, 0 when the ID is present already (or the object is null).
  int32_t Insert(uint32_t id, GObjectBase* object);
  GObjectBase* Find(uint32_t id) const;
  int32_t Contains(uint32_t id) const;
  // The entry's object (the caller's now), or null when absent.
  GObjectBase* Remove(uint32_t id);
  uint32_t GetCount() const;
  // The IDs in ascending order.
  std::vector<uint32_t> GetKeys() const;
  // Forgets every entry without deleting any object.
  void RemoveAll();

  // Writes the entries the filter lets through (all without a filter). 1 on
  // success, 0 when the output reports an error.
  int32_t Save(RWFile& file, FilterFunction filter = nullptr, uint32_t user = 0);
  int32_t Save(RWvostream& stream, FilterFunction filter = nullptr, uint32_t user = 0);
  // Reads one section and merges it entry by entry; 1 when all of it was
  // read, 0 on a read error or bad input.
  int32_t Restore(RWFile& file);
  int32_t Restore(RWvistream& stream);

  // Deletes every object the merge callback drops (kPurgeTest), in ascending
  // ID order.
  void Purge();

 private:
  // Merges one restored entry; takes `object` over.
  void Merge(uint32_t id, GObjectBase* object);

  MergeFunction merge_;
  void* context_;
  AcceptFunction accept_;
  std::map<uint32_t, GObjectBase*> entries_;
};
