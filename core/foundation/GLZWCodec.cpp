#include "foundation/GLZWCodec.h"

#include <new>

#include "foundation/GBitStream.h"

namespace {

// Every new entry of a dictionary epoch gets one of these codes, so a hash
// table of kSlots slots is never full and a probe always ends.
static_assert(GLZWCodec::kMaxCode - GLZWCodec::kFirstFreeCode + 1 < GLZWCodec::kSlots);
static_assert(GLZWCodec::kMaxCode < static_cast<uint32_t>(GLZWCodec::kSlots));
static_assert(GLZWCodec::kMaxCode == (1u << GLZWCodec::kMaxWidth) - 1);

}  // namespace

GLZWCodec::GLZWCodec() = default;

GLZWCodec::~GLZWCodec() { FreePages(); }

int GLZWCodec::AllocatePages() {
  FreePages();
  for (Entry*& page : pages_) {
    page = new (std::nothrow) Entry[kEntriesPerPage];
    if (page == nullptr) {
      FreePages();
      return 0;
    }
  }
  return 1;
}

void GLZWCodec::FreePages() {
  for (Entry*& page : pages_) {
    delete[] page;
    page = nullptr;
  }
}

int GLZWCodec::ResetDictionary() {
  if (pages_[0] == nullptr) return 0;
  for (Entry* page : pages_) {
    for (int32_t i = 0; i < kEntriesPerPage; ++i) page[i].code = -1;
  }
  nextCode_ = kFirstFreeCode;
  width_ = kFirstWidth;
  widthLimit_ = (1u << kFirstWidth) - 1;
  return 1;
}

void GLZWCodec::Widen() {
  ++width_;
  widthLimit_ = widthLimit_ * 2 + 1;
}

int32_t GLZWCodec::FindSlot(int32_t prefix, uint8_t character) {
  // prefix <= kMaxCode and character << 7 <= 0x7F80, so the hash lies in
  // 0..32767, inside the table.
  int32_t slot = prefix ^ (static_cast<int32_t>(character) << 7);
  const int32_t step = slot == 0 ? 1 : kSlots - slot;
  for (;;) {
    const Entry& entry = At(slot);
    if (entry.code == -1 || (entry.prefix == prefix && entry.character == character)) return slot;
    slot -= step;
    if (slot < 0) slot += kSlots;
  }
}

int GLZWCodec::Compress(std::istream& in, std::ostream& out) {
  if (!AllocatePages() || !ResetDictionary()) return 0;
  GBitStream bits(out);
  const auto fail = [&bits] {
    bits.Finish();
    return 0;
  };
  constexpr std::istream::int_type kEof = std::istream::traits_type::eof();

  std::istream::int_type next = in.get();
  uint32_t string = next == kEof ? kEndCode : static_cast<uint32_t>(next);
  while ((next = in.get()) != kEof) {
    const auto character = static_cast<uint8_t>(next);
    Entry& entry = At(FindSlot(static_cast<int32_t>(string), character));
    if (entry.code != -1) {
      string = static_cast<uint32_t>(entry.code);
      continue;
    }
    entry = Entry{static_cast<int32_t>(nextCode_), static_cast<int32_t>(string), character};
    ++nextCode_;
    if (!bits.WriteCode(string, width_)) return fail();
    if (nextCode_ > kMaxCode) {
      if (!bits.WriteCode(kResetCode, width_)) return fail();
      ResetDictionary();
    } else if (nextCode_ > widthLimit_) {
      if (!bits.WriteCode(kWidenCode, width_)) return fail();
      Widen();
    }
    string = character;
  }
  if (in.bad()) return fail();
  if (!bits.WriteCode(string, width_) || !bits.WriteCode(kEndCode, width_)) return fail();
  return bits.Finish();
}

int GLZWCodec::PutString(uint32_t code, int32_t extra, std::ostream& out, uint8_t* first) {
  int32_t position = kSlots;
  if (extra >= 0) work_[--position] = static_cast<uint8_t>(extra);
  while (code > 0xFF) {
    const Entry& entry = At(static_cast<int32_t>(code));
    // Entries always point at lower codes, so the chain ends; the checks keep
    // a damaged dictionary from running off the work area.
    if (entry.code != static_cast<int32_t>(code) || position <= 1) return 0;
    work_[--position] = entry.character;
    code = static_cast<uint32_t>(entry.prefix);
  }
  work_[--position] = static_cast<uint8_t>(code);
  *first = work_[position];
  out.write(reinterpret_cast<const char*>(work_ + position), kSlots - position);
  return out.good() ? 1 : 0;
}

int GLZWCodec::Expand(std::istream& in, std::ostream& out) {
  if (!AllocatePages()) return 0;
  GBitStream bits(in);
  for (;;) {
    // A dictionary epoch: a literal, then codes up to an end or a reset.
    ResetDictionary();
    uint32_t previous = 0;
    if (!bits.ReadCode(previous, width_)) return 0;
    if (previous == kEndCode) return 1;
    if (previous > 0xFF) return 0;
    uint8_t firstCharacter = 0;
    if (!PutString(previous, -1, out, &firstCharacter)) return 0;
    for (;;) {
      uint32_t code = 0;
      if (!bits.ReadCode(code, width_)) return 0;
      if (code == kEndCode) return 1;
      if (code == kResetCode) break;
      if (code == kWidenCode) {
        if (width_ >= kMaxWidth) return 0;
        Widen();
        continue;
      }
      if (code > nextCode_ || nextCode_ > kMaxCode) return 0;
      // The code being defined right now is the previous string followed by
      // that string's own first byte.
      const bool definedNow = code == nextCode_;
      if (!PutString(definedNow ? previous : code, definedNow ? firstCharacter : -1, out,
                     &firstCharacter))
        return 0;
      At(static_cast<int32_t>(nextCode_)) =
          Entry{static_cast<int32_t>(nextCode_), static_cast<int32_t>(previous), firstCharacter};
      ++nextCode_;
      previous = code;
    }
  }
}
