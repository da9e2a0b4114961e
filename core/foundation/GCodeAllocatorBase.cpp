#include "GCodeAllocatorBase.h"

#include <cassert>

namespace {
bool PassesThrough(uint16_t code) {
  return code <= 0x00FF || (code >= 0x2000 && code <= 0x20FF) || code >= 0xFF00;
}
}  // namespace

GCodeAllocatorBase::GCodeAllocatorBase() = default;

GCodeAllocatorBase::~GCodeAllocatorBase() = default;

uint16_t& GCodeAllocatorBase::Entry(uint32_t page, uint32_t index) {
  assert(page < kPageCount && index < kPageSize && "code allocator entry out of range");
  if (!pages_) pages_ = std::make_unique<std::unique_ptr<uint16_t[]>[]>(kPageCount);
  std::unique_ptr<uint16_t[]>& slot = pages_[page];
  if (!slot) slot = std::make_unique<uint16_t[]>(kPageSize);
  return slot[index];
}

uint16_t GCodeAllocatorBase::MapCode(uint16_t code) {
  if (PassesThrough(code)) return code;
  const uint32_t offset = static_cast<uint32_t>(code) - 0x100;
  uint16_t& entry = Entry(offset >> 8, offset & 0xFF);
  if (entry != 0) return entry;
  // Kept aside: the derived AdvanceNextCode may touch the table.
  const uint16_t assigned = nextCode_;
  entry = assigned;
  AdvanceNextCode();
  return assigned;
}

void GCodeAllocatorBase::Reset() {
  pages_.reset();
  nextCode_ = kFirstCode;
}
