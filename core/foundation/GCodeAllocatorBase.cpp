/*
 * Hands out compact codes in order of first use and remembers each one in a two-level table that
 * grows as codes arrive. MapCode drives the hooks: PassesThrough filters, Locate finds the slot,
 * and AssignCode fills an empty one. Reset drops the table and the counter together, so old
 * entries cannot clash with codes handed out again.
 */
#include "foundation/GCodeAllocatorBase.h"

#include <cassert>

GCodeAllocatorBase::GCodeAllocatorBase() = default;

GCodeAllocatorBase::GCodeAllocatorBase(uint32_t pageCount) : pageCount_(pageCount) {
  assert(pageCount > 0 && "a code allocator needs at least one page");
}

GCodeAllocatorBase::~GCodeAllocatorBase() = default;

uint16_t& GCodeAllocatorBase::Entry(uint32_t page, uint32_t index) {
  assert(page < pageCount_ && index < kPageSize && "code allocator entry out of range");
  if (!pages_) pages_ = std::make_unique<std::unique_ptr<uint16_t[]>[]>(pageCount_);
  std::unique_ptr<uint16_t[]>& slot = pages_[page];
  if (!slot) slot = std::make_unique<uint16_t[]>(kPageSize);
  return slot[index];
}

bool GCodeAllocatorBase::PassesThrough(uint16_t code) const {
  return code <= 0x00FF || (code >= 0x2000 && code <= 0x20FF) || code >= 0xFF00;
}

void GCodeAllocatorBase::Locate(uint16_t code, uint32_t* page, uint32_t* index) const {
  // For example, 0x3042 gives 0x2F42, so page 47 and entry 66. A code below 0x100 would wrap to a
  // huge page, so MapCode filters those first.
  const uint32_t offset = static_cast<uint32_t>(code) - 0x100;
  *page = offset >> 8;
  *index = offset & 0xFF;
}

uint16_t GCodeAllocatorBase::AssignCode() {
  const uint16_t assigned = nextCode_;
  AdvanceNextCode();
  return assigned;
}

uint16_t GCodeAllocatorBase::MapCode(uint16_t code) {
  if (PassesThrough(code)) return code;
  uint32_t page = 0;
  uint32_t index = 0;
  Locate(code, &page, &index);
  if (Entry(page, index) != 0) return Entry(page, index);
  // The entry is found again afterwards: AssignCode may touch the table.
  const uint16_t assigned = AssignCode();
  Entry(page, index) = assigned;
  return assigned;
}

void GCodeAllocatorBase::Reset() {
  pages_.reset();
  nextCode_ = kFirstCode;
}
