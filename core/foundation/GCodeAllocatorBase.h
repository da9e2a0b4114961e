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
// The table has 255 pages of 256 entries unless a derived allocator asks for
// another count, each page created zeroed on first need; an entry of 0 means
// the code has no compact code yet. A derived allocator may also choose which
// codes pass through, where a code lives in the table and how a new code gets
// its compact code (the protected hooks); the defaults are the rules below.
#pragma once

#include <cstdint>
#include <memory>

class GCodeAllocatorBase {
 public:
  static constexpr uint16_t kFirstCode = 256;
  static constexpr uint32_t kPageCount = 255;
  static constexpr uint32_t kPageSize = 256;

  GCodeAllocatorBase();
  // A table of `pageCount` pages (at least 1).
  explicit GCodeAllocatorBase(uint32_t pageCount);
  GCodeAllocatorBase(const GCodeAllocatorBase&) = delete;
  GCodeAllocatorBase& operator=(const GCodeAllocatorBase&) = delete;
  virtual ~GCodeAllocatorBase();

  // A code for which PassesThrough holds comes back unchanged (by default
  // 0x0000-0x00FF, 0x2000-0x20FF and 0xFF00-0xFFFF). Any other code lives in
  // the entry Locate gives (by default page (c - 0x100) >> 8, entry
  // (c - 0x100) & 0xFF): a code seen before gets its compact code back; a
  // new one receives AssignCode's answer (by default the next code, after
  // which AdvanceNextCode is called).
  virtual uint16_t MapCode(uint16_t code);
  // Forgets every mapping; the next code becomes kFirstCode again.
  virtual void Reset();
  // Moves the next code on to the next value the language may use and returns it.
  virtual uint16_t AdvanceNextCode() = 0;

  uint16_t GetNextCode() const { return nextCode_; }
  uint32_t GetPageCount() const { return pageCount_; }

 protected:
  void SetNextCode(uint16_t code) { nextCode_ = code; }
  // The table entry for a code outside the pass-through ranges, its page
  // created on first need. `page` must be below the page count and `index`
  // below kPageSize.
  uint16_t& Entry(uint32_t page, uint32_t index);

  virtual bool PassesThrough(uint16_t code) const;
  // Page and entry of a code that does not pass through; the page must be
  // below the page count for every such code.
  virtual void Locate(uint16_t code, uint32_t* page, uint32_t* index) const;
  // The compact code for a code seen for the first time (never 0, which
  // marks a free entry); moves the next code on.
  virtual uint16_t AssignCode();

 private:
  uint32_t pageCount_ = kPageCount;
  // Created on first need; each page is kPageSize entries.
  std::unique_ptr<std::unique_ptr<uint16_t[]>[]> pages_;
  uint16_t nextCode_ = kFirstCode;
};
