/*
 * Keeps model objects under 64-bit keys in three hash tables and shares them by counted reference.
 * The public operations are thin layers over Table, where Find looks up, FindOrAdd creates and
 * Detach removes. Pointers and references to entries point into a bucket's vector, so they hold
 * only until that bucket gains or loses an entry. A present key may have an empty object, so
 * presence and a non-null object are separate questions.
 */
#include "graphics/GFontObjectRegistry.h"

#include "graphics/GBrush.h"
#include "graphics/GFontBase.h"
#include "graphics/GPen.h"

// ---------------------------------------------------------------------------
// Table

GFontObjectRegistry::Entry* GFontObjectRegistry::Table::Find(Key key) const {
  // Different keys can share a bucket, so the full key is compared below: 4096 and 4608 both land
  // in bucket 0 (512 % 64 and 576 % 64), 4104 in bucket 1.
  const auto& bucket = buckets_[BucketOf(key)];
  if (bucket == nullptr) return nullptr;
  for (Entry& entry : *bucket) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

GFontObjectRegistry::Entry& GFontObjectRegistry::Table::FindOrAdd(Key key) {
  if (Entry* entry = Find(key)) return *entry;
  auto& bucket = buckets_[BucketOf(key)];
  if (bucket == nullptr) bucket = std::make_unique<std::vector<Entry>>();
  bucket->push_back(Entry{key, GCountedPtr()});
  // Counts entries, not objects, so an entry that stays empty is included.
  ++count_;
  return bucket->back();
}

void GFontObjectRegistry::Table::Put(Key key, GObjectBase* object) {
  FindOrAdd(key).object = object;
}

GCountedPtr GFontObjectRegistry::Table::Detach(Key key) {
  auto& bucket = buckets_[BucketOf(key)];
  if (bucket == nullptr) return GCountedPtr();
  for (auto it = bucket->begin(); it != bucket->end(); ++it) {
    if (it->key != key) continue;
    // The reference is taken before the erase; otherwise erasing the entry could delete the object
    // that is to be returned.
    GCountedPtr object = it->object;
    bucket->erase(it);
    --count_;
    return object;
  }
  return GCountedPtr();
}

void GFontObjectRegistry::Table::Clear() {
  // Entries are moved out first, so that an object deleted with its last
  // reference never sees a half-cleared table.
  for (auto& bucket : buckets_) {
    std::unique_ptr<std::vector<Entry>> released = std::move(bucket);
  }
  count_ = 0;
}

// ---------------------------------------------------------------------------
// GFontObjectRegistry

GFontObjectRegistry::GFontObjectRegistry(GCommandRecorder* owner) : owner_(owner) {}

GFontObjectRegistry::~GFontObjectRegistry() {
  // Works on the tables directly: a derived registry is already destroyed here, so a virtual Clear
  // would not reach its override.
  table3_.Clear();
  fonts_.Clear();
  table1_.Clear();
}

void GFontObjectRegistry::PutObject1(Key key, GObjectBase* object) { table1_.Put(key, object); }

void GFontObjectRegistry::AddFont(Key key, GFontBase* font) {
  // A null font skips the reset but is still stored, as an empty entry.
  if (font != nullptr) font->SetUseWord(0);
  fonts_.Put(key, font);
}

void GFontObjectRegistry::PutObject3(Key key, GObjectBase* object) { table3_.Put(key, object); }

int GFontObjectRegistry::RemoveObject1(Key key) {
  // Detaching gives an empty result both for a missing key and for an empty entry, so presence is
  // tested first. The detached reference is dropped at once.
  if (table1_.Find(key) == nullptr) return 0;
  DetachObject1(key);
  return 1;
}

int GFontObjectRegistry::RemoveFont(Key key) {
  Entry* entry = fonts_.Find(key);
  if (entry == nullptr) return 0;
  // The font ID is cleared while the entry still holds the font, because the detach may delete it.
  // DetachFont, in contrast, leaves the ID alone. The cast relies on the font table being filled
  // only by AddFont and from other font tables.
  if (entry->object) static_cast<GFontBase*>(entry->object.Get())->ClearFontId();
  fonts_.Detach(key);
  return 1;
}

int GFontObjectRegistry::RemoveObject3(Key key) {
  if (table3_.Find(key) == nullptr) return 0;
  DetachObject3(key);
  return 1;
}

GCountedPtr GFontObjectRegistry::DetachObject1(Key key) { return table1_.Detach(key); }

GCountedPtr GFontObjectRegistry::DetachFont(Key key) { return fonts_.Detach(key); }

GCountedPtr GFontObjectRegistry::DetachObject3(Key key) { return table3_.Detach(key); }

GObjectBase* GFontObjectRegistry::CopyOf(const Table& table, Key key) {
  const Entry* entry = table.Find(key);
  // Missing keys and empty entries both give null, so callers that must tell them apart need the
  // Contains methods.
  if (entry == nullptr || !entry->object) return nullptr;
  return static_cast<GObjectBase*>(entry->object->copy());
}

GObjectBase* GFontObjectRegistry::QueryObject1(Key key) const { return CopyOf(table1_, key); }

GFontBase* GFontObjectRegistry::QueryFont(Key key) const {
  return static_cast<GFontBase*>(CopyOf(fonts_, key));
}

GObjectBase* GFontObjectRegistry::QueryObject3(Key key) const { return CopyOf(table3_, key); }

GObjectBase* GFontObjectRegistry::AccessObject3(Key key) {
  // A lookup can grow the table: after a miss, ContainsObject3 answers 1 and CountObjects3 is one
  // higher. The result carries no reference of its own, so it lasts only while something else
  // keeps the object.
  return table3_.FindOrAdd(key).object.Get();
}

GObjectBase* GFontObjectRegistry::AccessObject1(Key key) {
  return table1_.FindOrAdd(key).object.Get();
}

GBrush* GFontObjectRegistry::CreateNoBrush() { return new GNoBrush(); }

GPen* GFontObjectRegistry::CreateNoPen() { return new GNoPen(); }

void GFontObjectRegistry::Clear() {
  table1_.Clear();
  fonts_.Clear();
  table3_.Clear();
}

int GFontObjectRegistry::ContainsFont(Key key) const { return fonts_.Find(key) != nullptr; }

int GFontObjectRegistry::ContainsObject1(Key key) const { return table1_.Find(key) != nullptr; }

int GFontObjectRegistry::ContainsObject3(Key key) const { return table3_.Find(key) != nullptr; }

void GFontObjectRegistry::MoveAllTo(GFontObjectRegistry& other) {
  // Without this test the final Clear would empty the registry that was meant to receive the
  // entries.
  if (&other == this) return;
  CopyObjects3To(other);
  CopyObjects1To(other);
  CopyFontsTo(other);
  // Comes last, so that the other registry already holds its references when these are released.
  Clear();
}

uint16_t GFontObjectRegistry::GetUseCount() const { return useCount_; }

void GFontObjectRegistry::IncrementUseCount() { ++useCount_; }

// Goes back to 1, the starting value; Clear does not touch this counter.
void GFontObjectRegistry::ResetUseCount() { useCount_ = 1; }

void GFontObjectRegistry::CopyObjects1To(GFontObjectRegistry& other) const {
  if (&other == this) return;
  table1_.ForEach(
      [&other](const Entry& entry) { other.PutObject1(entry.key, entry.object.Get()); });
}

void GFontObjectRegistry::CopyFontsTo(GFontObjectRegistry& other) const {
  if (&other == this) return;
  // Fonts are replaced while tables 1 and 3 are merged: if the other holds keys A and B and this
  // one B and C, its font table ends with B and C, but table 1 would end with A, B and C. The test
  // above keeps this Clear from wiping the source.
  other.fonts_.Clear();
  // Put is called directly instead of AddFont, so the fonts keep their use words.
  fonts_.ForEach([&other](const Entry& entry) { other.fonts_.Put(entry.key, entry.object.Get()); });
}

void GFontObjectRegistry::CopyObjects3To(GFontObjectRegistry& other) const {
  if (&other == this) return;
  table3_.ForEach(
      [&other](const Entry& entry) { other.PutObject3(entry.key, entry.object.Get()); });
}
