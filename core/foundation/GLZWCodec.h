// GLZWCodec: variable-width LZW between classic byte streams, the compression
// of bitmap pixel data.
//
// Code stream (bits most significant first, see GBitStream): 0..255 are
// literal bytes, kEndCode ends the data, kWidenCode makes every later code one
// bit wider, kResetCode empties the dictionary and returns to 9-bit codes;
// new entries are numbered from kFirstFreeCode. The compressor widens right
// after creating the entry that passes the current width's largest code and
// resets before an entry would pass kMaxCode; the expander only follows those
// codes. An empty input gives two 9-bit end codes.
//
// The dictionary lives in kPages pages of kEntriesPerPage entries, allocated
// afresh by every Compress or Expand (after freeing the previous ones) and
// freed by the destructor; no other allocation happens while coding.
//
// Expand treats its input as untrusted: a code that is neither defined nor the
// one being defined, a widening past kMaxWidth, more entries than the
// dictionary holds, or a reset not followed by a literal end it with 0.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

class GLZWCodec {
 public:
  static constexpr uint32_t kEndCode = 256;
  static constexpr uint32_t kWidenCode = 257;
  static constexpr uint32_t kResetCode = 258;
  static constexpr uint32_t kFirstFreeCode = 259;
  static constexpr uint32_t kMaxCode = 0x7FFF;
  static constexpr int32_t kFirstWidth = 9;
  static constexpr int32_t kMaxWidth = 15;
  // Hash table size while compressing (a prime); also the work area's size.
  static constexpr int32_t kSlots = 35023;
  static constexpr int32_t kEntriesPerPage = 256;
  static constexpr int32_t kPages = (kSlots + kEntriesPerPage - 1) / kEntriesPerPage;

  GLZWCodec();
  // Nothing copies a codec; a copy would have to own pages of its own.
  GLZWCodec(const GLZWCodec&) = delete;
  GLZWCodec& operator=(const GLZWCodec&) = delete;
  ~GLZWCodec();

  // Reads `in` to its end and writes the codes to `out`. 1 when every code,
  // the end code included, was written; 0 when pages cannot be allocated, a
  // write fails (e.g. a fixed-size output is full) or the input has an error.
  int Compress(std::istream& in, std::ostream& out);
  // Reads codes from `in` up to the end code and writes the bytes to `out`.
  // 1 when the end code was reached; 0 on a failed read (input ended early),
  // a damaged code stream, or an output that is no longer good.
  int Expand(std::istream& in, std::ostream& out);

 private:
  struct Entry {
    int32_t code;  // -1 for a free slot
    int32_t prefix;
    uint8_t character;
  };

  int AllocatePages();
  void FreePages();
  int ResetDictionary();
  Entry& At(int32_t index) { return pages_[index / kEntriesPerPage][index % kEntriesPerPage]; }
  // The slot holding (prefix, character) or the free slot where it belongs.
  int32_t FindSlot(int32_t prefix, uint8_t character);
  void Widen();
  // Writes the string of `code` (followed by `extra` when `extra` >= 0) to
  // `out`; its first byte goes to *first. 0 when the code chain is damaged.
  int PutString(uint32_t code, int32_t extra, std::ostream& out, uint8_t* first);

  Entry* pages_[kPages] = {};
  // Strings are spelled back to front here; the longest possible string
  // (kMaxCode - 257 bytes) fits.
  uint8_t work_[kSlots] = {};
  uint32_t nextCode_ = kFirstFreeCode;
  int32_t width_ = kFirstWidth;
  uint32_t widthLimit_ = (1u << kFirstWidth) - 1;
};
