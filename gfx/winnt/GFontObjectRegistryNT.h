// The driver's font-object registry and the process-wide font bookings.
//
// The engine names a font by its FONTOBJ, and each device caches the font
// objects it built for one under (FONTOBJ address, charset slot 0..19); the
// base tables see the single key address + slot. Addresses come back after
// the engine destroys a font, so every entry is booked with the font-booking
// manager: DrvDestroyFont releases the font there, which makes every device
// that holds it drop its entries. A lookup whose booking is gone answers
// nothing, so the text path builds a new font object.
//
// GFontMetricsManagerNT is one object for the process (made by the first
// registry, kept until the driver unloads). Per FONTOBJ it keeps one record
// per owner device with a flag per slot; every operation runs under its lock
// (taken through the services object; failing to take or give it back is
// fatal, errors 301 and 302 from "ntfntmtr"). Releasing a font calls the
// owner devices while the lock is held.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/GFontObjectRegistry.h"

class GCommandRecorder;
class GLockBase;
struct FONTOBJ;

class GFontMetricsManagerNT {
 public:
  static constexpr uint32_t kSlots = 20;
  static constexpr uint32_t kBuckets = 64;
  using Move = std::pair<uintptr_t, uint32_t>;  // (FONTOBJ address, slot)

  GFontMetricsManagerNT();
  GFontMetricsManagerNT(const GFontMetricsManagerNT&) = delete;
  GFontMetricsManagerNT& operator=(const GFontMetricsManagerNT&) = delete;
  ~GFontMetricsManagerNT();

  // The process's manager, made on first use; null when memory runs out.
  static GFontMetricsManagerNT* Instance();
  // The manager when one was made, else null (nothing is made).
  static GFontMetricsManagerNT* Existing();

  // Books the slot of the font for the owner (a slot out of range is
  // ignored).
  void Book(uintptr_t font, uint32_t slot, GCommandRecorder* owner);
  // 1 when the owner had a record for the font (the slot's flag is cleared),
  // else 0.
  int32_t Unbook(uintptr_t font, uint32_t slot, GCommandRecorder* owner);
  int32_t IsBooked(uintptr_t font, uint32_t slot, GCommandRecorder* owner);
  // 1 when the font had bookings: each owner device's entries for its booked
  // slots are removed (GNTPrinterDevice::RemoveRegistryEntry) and the
  // bookings dropped.
  int32_t ReleaseFont(uintptr_t font);
  // Drops the owner's records of every font.
  void ForgetOwner(GCommandRecorder* owner);
  // Appends (font, slot) for every slot `from` has booked and `to` has not.
  void CollectMoves(GCommandRecorder* from, GCommandRecorder* to, std::vector<Move>* moves);

  // Fonts with bookings, for the tests.
  uint32_t CountFonts();

 private:
  struct Record {
    GCommandRecorder* owner;  // kept at full pointer width
    std::array<uint32_t, kSlots> booked;
  };
  struct Entry {
    uintptr_t font;
    std::vector<Record> records;
  };
  class GManagerLock;

  static uint32_t BucketOf(uintptr_t font) { return static_cast<uint32_t>((font >> 3) % kBuckets); }
  Entry* Find(uintptr_t font);
  Record* FindRecord(uintptr_t font, GCommandRecorder* owner);

  std::array<std::vector<Entry>, kBuckets> buckets_;
  uint32_t count_ = 0;
  GLockBase* lock_ = nullptr;
};

class GFontObjectRegistryNT : public GFontObjectRegistry {
 public:
  // `owner` is the device that owns the registry.
  explicit GFontObjectRegistryNT(GCommandRecorder* owner);
  // Forgets the owner's bookings, then empties the tables.
  ~GFontObjectRegistryNT() override;

  // The keys below are the FONTOBJ's address; the tables see address + slot.
  // Adds the font and books the slot for the owner.
  void AddFont(Key font, GFontBase* object, uint32_t slot);
  // The base's removal and detach, then the booking dropped.
  int RemoveFont(Key font, uint32_t slot);
  GCountedPtr DetachFont(Key font, uint32_t slot);
  // Nothing unless the owner has the slot booked; then the base's answer.
  GFontBase* QueryFont(Key font, uint32_t slot) const;
  int ContainsFont(Key font, uint32_t slot) const;
  // The base's removal without touching the bookings (what the manager asks
  // of a device when the engine destroys the font).
  int RemoveFontEntry(Key font, uint32_t slot);
  // Moves the fonts booked here and not in `other` into `other` (detached
  // here, added there), then empties this registry's font table and forgets
  // this owner's remaining bookings.
  void MoveFontsTo(GFontObjectRegistryNT& other);

  // The base's clear, then this owner's bookings forgotten.
  void Clear() override;
  // Into another driver registry the fonts go as MoveFontsTo moves them
  // (bookings with them, so that a moved entry is found); into a plain
  // registry as the base copies them.
  void CopyFontsTo(GFontObjectRegistry& other) const override;

  using GFontObjectRegistry::AddFont;
  using GFontObjectRegistry::ContainsFont;
  using GFontObjectRegistry::DetachFont;
  using GFontObjectRegistry::QueryFont;
  using GFontObjectRegistry::RemoveFont;
};
