/*
 * Finds a code's page by its high byte and the entry by its low byte: 0x3042 reads entry 66 of
 * page 48.
 */
#include "foundation/GCodeTranslationTable.h"

GCodeTranslationTable::GCodeTranslationTable(uint32_t id) : id_(id) {}

GCodeTranslationTable::~GCodeTranslationTable() = default;

void GCodeTranslationTable::SetPage(uint16_t code, uint16_t* page) {
  pages_[code >> 8].reset(page);
}

int32_t GCodeTranslationTable::Lookup(uint16_t code, uint16_t& value) const {
  const uint16_t* page = pages_[code >> 8].get();
  if (page == nullptr) return 0;
  // An entry of 0 still counts as found.
  value = page[code & 0xFF];
  return 1;
}
