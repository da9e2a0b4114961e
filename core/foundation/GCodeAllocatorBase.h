// GCodeAllocatorBase: maps 16-bit character codes onto compact codes.
//
// A printer language's downloaded fonts take only a small range of codes; the
// back ends map every other character code onto codes handed out in the order
// of first use, so that one code always gets the same compact code within a
// job. Each back end derives its own allocator and decides, in
// AdvanceNextCode, which value may be handed out next.
//
// Codes are unsigned 16-bit values (uint16_t): a caller holding a signed
// 16-bit code passes its bit pattern. Arithmetic on codes wraps at 16 bits.
//
// The table has 255 pages of 256 entries, each page created zeroed on first
// need; an entry of 0 means the code has no compact code yet.
#pragma once

#include <cstdint>
#include <memory>

class GCodeAllocatorBase {
 public:
  static constexpr uint16_t kFirstCode = 256;
  static constexpr uint32_t kPageCount = 255;
  static constexpr uint32_t kPageSize = 256;

  GCodeAllocatorBase();
  GCodeAllocatorBase(const GCodeAllocatorBase&) = delete;
  GCodeAllocatorBase& operator=(const GCodeAllocatorBase&) = delete;
  virtual ~GCodeAllocatorBase();

  // Codes 0x0000-0x00FF, 0x2000-0x20FF and 0xFF00-0xFFFF come back unchanged.
  // Any other code c lives in page (c - 0x100) >> 8, entry (c - 0x100) & 0xFF:
  // a code seen before gets its compact code back; a new one receives the
  // next code, after which AdvanceNextCode is called.
  virtual uint16_t MapCode(uint16_t code);
  // Forgets every mapping; the next code becomes kFirstCode again.
  virtual void Reset();
  // Moves the next code on to the next value the language may use and returns it.
  virtual uint16_t AdvanceNextCode() = 0;

  uint16_t GetNextCode() const { return nextCode_; }

 protected:
  void SetNextCode(uint16_t code) { nextCode_ = code; }
  // The table entry for a code outside the pass-through ranges, its page
  // created on first need.
  uint16_t& Entry(uint32_t page, uint32_t index);

 private:
  // Created on first need; each page is kPageSize entries.
  std::unique_ptr<std::unique_ptr<uint16_t[]>[]> pages_;
  uint16_t nextCode_ = kFirstCode;
};
