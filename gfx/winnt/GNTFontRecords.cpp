/*
 * Keeps two kinds of per-font data: a record hung on the FONTOBJ itself, and a process-wide
 * two-way table between fonts and 32-bit IDs. The table is guarded by a mutex, the records are
 * not. ReleaseConsumerRecord ends both for one font; ForgetFontIdsNT empties the table but leaves
 * the records alone.
 */
#include "winnt/GNTFontRecords.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "ddi/DdiObjects.h"

namespace {

// The live fonts' IDs, both ways. IDs count up and wrap past 2^31 - 1 to 1,
// skipping those in use.
struct FontIds {
  std::mutex mutex;
  std::unordered_map<FONTOBJ*, uint32_t> ids;
  std::unordered_map<uint32_t, FONTOBJ*> fonts;
  uint32_t next = 1;
};

FontIds& Ids() {
  // Kept past static destruction, in static storage: only the entries take
  // engine memory, and ForgetFontIdsNT frees them.
  alignas(FontIds) static unsigned char storage[sizeof(FontIds)];
  // Placement new into static storage means no destructor is ever registered, so the table stays
  // usable while other statics are being destroyed.
  static FontIds* ids = new (storage) FontIds;
  return *ids;
}

void DropId(FONTOBJ* font) {
  FontIds& table = Ids();
  std::lock_guard<std::mutex> guard(table.mutex);
  const auto found = table.ids.find(font);
  if (found == table.ids.end()) return;
  // The ID is read through `found`, so this entry must go before the one `found` points to.
  table.fonts.erase(found->second);
  table.ids.erase(found);
}

}  // namespace

NTFontConsumerRecord* GetConsumerRecord(FONTOBJ* font) {
  return font != nullptr ? static_cast<NTFontConsumerRecord*>(font->pvConsumer) : nullptr;
}

NTFontConsumerRecord* EnsureConsumerRecord(FONTOBJ* font) {
  if (font == nullptr) return nullptr;
  if (font->pvConsumer == nullptr) font->pvConsumer = new (std::nothrow) NTFontConsumerRecord;
  return static_cast<NTFontConsumerRecord*>(font->pvConsumer);
}

void ReleaseConsumerRecord(FONTOBJ* font) {
  if (font == nullptr) return;
  if (auto* record = static_cast<NTFontConsumerRecord*>(font->pvConsumer)) {
    // The record has no destructor that frees the table, so deleting the record alone would leak
    // it.
    delete[] record->coverage;
    delete record;
    font->pvConsumer = nullptr;
  }
  // Runs even without a record, since a font can have an ID and no record.
  DropId(font);
}

void ForgetFontIdsNT() {
  FontIds& table = Ids();
  std::lock_guard<std::mutex> guard(table.mutex);
  // Swapping with an empty map also frees the buckets, which clear() may keep.
  std::unordered_map<FONTOBJ*, uint32_t>().swap(table.ids);
  std::unordered_map<uint32_t, FONTOBJ*>().swap(table.fonts);
}

uint32_t FontIdOfNT(FONTOBJ* font) {
  if (font == nullptr) return 0;
  FontIds& table = Ids();
  std::lock_guard<std::mutex> guard(table.mutex);
  const auto found = table.ids.find(font);
  if (found != table.ids.end()) return found->second;
  constexpr uint32_t kLastId = 0x7FFFFFFF;
  // With every ID taken, the search loop below would never end.
  if (table.fonts.size() >= kLastId) return 0;
  while (table.fonts.count(table.next) != 0)
    table.next = table.next == kLastId ? 1 : table.next + 1;
  const uint32_t id = table.next;
  table.next = id == kLastId ? 1 : id + 1;
  table.ids.emplace(font, id);
  // Both maps must agree: if the second insertion fails, the first is undone, so no font keeps an
  // ID that cannot be looked up.
  try {
    table.fonts.emplace(id, font);
  } catch (const std::bad_alloc&) {
    table.ids.erase(font);
    throw;
  }
  return id;
}

FONTOBJ* FontOfIdNT(uint32_t id) {
  if (id == 0) return nullptr;
  FontIds& table = Ids();
  std::lock_guard<std::mutex> guard(table.mutex);
  const auto found = table.fonts.find(id);
  return found != table.fonts.end() ? found->second : nullptr;
}

FONTOBJ* FontOfSourceNT(void* source) {
  const auto value = reinterpret_cast<uintptr_t>(source);
  if (value <= 0xFFFFFFFFu) return FontOfIdNT(static_cast<uint32_t>(value));
  return static_cast<FONTOBJ*>(source);
}
