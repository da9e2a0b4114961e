// What the driver keeps per engine font (FONTOBJ): the consumer record in
// the font's pvConsumer field, and the 32-bit font ID under which the
// platform-independent font code names the font to the driver's services
// (the TrueType reader, the glyph renderer).
//
// Font IDs: a FONTOBJ address never travels in a 32-bit field, so each live
// FONTOBJ gets a small nonzero ID from a table (the same ID while it lives).
// DrvDestroyFont drops the ID with the font's record; an unknown ID stands
// for no font. A font source handed to a service (a void*) is an ID when its
// value fits in 32 bits, else the FONTOBJ itself.
#pragma once

#include <array>
#include <cstdint>

struct FONTOBJ;

// Per charset slot: whether the device-font query ran, whether the back end
// reported a matching printer-resident font, and the back end's answer.
struct NTFontSlotState {
  int32_t asked = 0;
  int32_t deviceMatch = 0;
  int32_t backEndFlags = 1;
};

struct NTFontConsumerRecord {
  static constexpr uint32_t kSlots = 20;
  // Copy of the device font's coverage table (16-bit words, word 0 the
  // length in words), owned (delete[]); null until a back end supplies one.
  uint16_t* coverage = nullptr;
  // The TrueType file as the engine maps it and its size; null for bitmap
  // fonts. Refreshed on every use of a TrueType font.
  const uint8_t* fileView = nullptr;
  uint32_t fileSize = 0;
  // The face's offset table in a collection; 0 otherwise.
  uint32_t faceOffset = 0;
  int32_t unicodeDeviceFont = 0;
  std::array<NTFontSlotState, kSlots> slots{};
};

// The font's record; null when it has none.
NTFontConsumerRecord* GetConsumerRecord(FONTOBJ* font);
// The font's record, made (and stored in pvConsumer) when missing; null
// when memory runs out or there is no font.
NTFontConsumerRecord* EnsureConsumerRecord(FONTOBJ* font);
// Frees the font's coverage copy and record, clears pvConsumer and drops its
// font ID.
void ReleaseConsumerRecord(FONTOBJ* font);

// The font's ID, given out on first request; 0 when there is no font.
// Throws std::bad_alloc when memory runs out (and gives out no ID): a font
// without its ID would print its text under no font.
uint32_t FontIdOfNT(FONTOBJ* font);
// Forgets every font ID and frees the tables (DrvDisableDriver: no font of
// the driver's is live then).
void ForgetFontIdsNT();
// The font of an ID; null for 0 or an ID no live font has.
FONTOBJ* FontOfIdNT(uint32_t id);
// The FONTOBJ a service's font source stands for (see above); null for none.
FONTOBJ* FontOfSourceNT(void* source);
