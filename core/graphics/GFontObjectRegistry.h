// GFontObjectRegistry: a recorder's cache of the model objects it built for
// the graphics engine's own font, brush and pen objects, so that one engine
// object is translated once per job.
//
// Three tables of the same kind (table 1, the font table, table 3) map a key
// to a counted reference to a model object. Keys are the engine objects'
// addresses (or ids a handle registry gave out) and are kept in 64 bits, so a
// pointer is never cut down. Each table hashes a key to one of 64 buckets
// (key >> 3, as addresses are 8-byte aligned); buckets are created on first
// use. A table may hold an empty entry (made by an Access* of a missing key).
//
// Ownership: Put*/AddFont take a counted reference to what they are given (an
// object no one counts yet is deleted with its last reference, so a new object
// handed over becomes the registry's). Detach* hand the entry's counted
// reference to the caller with the result, so the returned object stays alive
// while the caller holds it. Query* return a copy the caller owns. Access*
// return the stored object itself, which the registry keeps.
//
// Not locked: a registry belongs to one recorder and is used from the thread
// that drives its job. Not persisted. The graphics driver derives its own
// registry from this one (every operation is virtual).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/GCountedPtr.h"

class GBrush;
class GCommandRecorder;
class GFontBase;
class GPen;

class GFontObjectRegistry {
 public:
  using Key = uint64_t;
  static constexpr uint32_t kBuckets = 64;

  explicit GFontObjectRegistry(GCommandRecorder* owner);
  GFontObjectRegistry(const GFontObjectRegistry&) = delete;
  GFontObjectRegistry& operator=(const GFontObjectRegistry&) = delete;
  // Empties all three tables, releasing every reference.
  virtual ~GFontObjectRegistry();

  // Stores a counted reference under `key`, replacing (and releasing) any
  // earlier entry.
  virtual void PutObject1(Key key, GObjectBase* object);
  // Resets the font's per-use state (its use word becomes 0), then stores it
  // like PutObject1.
  virtual void AddFont(Key key, GFontBase* font);
  virtual void PutObject3(Key key, GObjectBase* object);

  // 1 when the key was present (the entry is detached and its reference
  // dropped), else 0.
  virtual int RemoveObject1(Key key);
  // 1 when the key was present: the stored font's font ID is cleared and the
  // entry removed. 0 for a missing key, which touches no font.
  virtual int RemoveFont(Key key);
  virtual int RemoveObject3(Key key);

  // Removes the entry and hands over its counted reference (empty when the
  // key was missing or the entry was empty).
  virtual GCountedPtr DetachObject1(Key key);
  virtual GCountedPtr DetachFont(Key key);
  virtual GCountedPtr DetachObject3(Key key);

  // A new copy of the stored object (its copy()), owned by the caller, or
  // null.
  virtual GObjectBase* QueryObject1(Key key) const;
  virtual GFontBase* QueryFont(Key key) const;
  virtual GObjectBase* QueryObject3(Key key) const;

  // The stored object (kept by the registry). A missing key gets an empty
  // entry and the result is null.
  virtual GObjectBase* AccessObject3(Key key);
  virtual GObjectBase* AccessObject1(Key key);

  // New objects the caller owns.
  virtual GBrush* CreateNoBrush();
  virtual GPen* CreateNoPen();

  // Empties all three tables.
  virtual void Clear();

  // 1 when the table holds the key (an empty entry counts).
  virtual int ContainsFont(Key key) const;
  virtual int ContainsObject1(Key key) const;
  virtual int ContainsObject3(Key key) const;

  // Copies table 3, table 1 and the font table into `other` (sharing the
  // objects), then empties this registry.
  virtual void MoveAllTo(GFontObjectRegistry& other);

  // A 16-bit counter, 1 when built.
  virtual uint16_t GetUseCount() const;
  virtual void IncrementUseCount();
  virtual void ResetUseCount();

  // Puts every entry of table 1 (table 3) into the other's table 1 (table 3)
  // through its PutObject1 (PutObject3), sharing the objects.
  virtual void CopyObjects1To(GFontObjectRegistry& other) const;
  // The other's font table becomes a copy of this one (sharing the fonts).
  virtual void CopyFontsTo(GFontObjectRegistry& other) const;
  virtual void CopyObjects3To(GFontObjectRegistry& other) const;

  GCommandRecorder* GetOwner() const { return owner_; }
  // Entries of each table, empty ones included.
  uint32_t CountObjects1() const { return table1_.Count(); }
  uint32_t CountFonts() const { return fonts_.Count(); }
  uint32_t CountObjects3() const { return table3_.Count(); }

 private:
  struct Entry {
    Key key;
    GCountedPtr object;
  };

  class Table {
   public:
    // The entry of `key`, or null.
    Entry* Find(Key key) const;
    // The entry of `key`, made empty when missing.
    Entry& FindOrAdd(Key key);
    void Put(Key key, GObjectBase* object);
    GCountedPtr Detach(Key key);
    void Clear();
    uint32_t Count() const { return count_; }
    // Calls `visit` with every entry.
    template <typename Visit>
    void ForEach(Visit visit) const {
      for (const auto& bucket : buckets_) {
        if (bucket == nullptr) continue;
        for (const Entry& entry : *bucket) visit(entry);
      }
    }

   private:
    static uint32_t BucketOf(Key key) { return static_cast<uint32_t>((key >> 3) % kBuckets); }
    std::array<std::unique_ptr<std::vector<Entry>>, kBuckets> buckets_;
    uint32_t count_ = 0;
  };

  static GObjectBase* CopyOf(const Table& table, Key key);

  Table table1_;
  Table fonts_;
  Table table3_;
  GCommandRecorder* owner_;
  uint16_t useCount_ = 1;
};
