// GCodeTranslationTable: maps 16-bit codes to 16-bit codes through up to 256
// pages of 256 entries, one page per high byte; absent pages map nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

class GCodeTranslationTable {
 public:
  static constexpr size_t kPageSize = 256;

  explicit GCodeTranslationTable(uint32_t id);
  GCodeTranslationTable(const GCodeTranslationTable&) = delete;
  GCodeTranslationTable& operator=(const GCodeTranslationTable&) = delete;
  ~GCodeTranslationTable();

  // Stores `page` (kPageSize entries from new uint16_t[]) for the high byte of
  // `code`, taking ownership; a page already there is freed.
  void SetPage(uint16_t code, uint16_t* page);
  // 1 with the entry in `value`, or 0 (value untouched) when the code's page
  // is absent.
  int32_t Lookup(uint16_t code, uint16_t& value) const;
  uint32_t GetId() const { return id_; }

  // The same table, or one with the same identifier.
  friend bool operator==(const GCodeTranslationTable& a, const GCodeTranslationTable& b) {
    return &a == &b || a.id_ == b.id_;
  }

 private:
  uint32_t id_;
  std::array<std::unique_ptr<uint16_t[]>, 256> pages_;
};
