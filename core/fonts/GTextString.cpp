/*
 * Stores the codes of a text run in one or two bytes each, owned or borrowed, and converts,
 * compares and streams them. The string reaches its codes through an array object it alone owns,
 * and checks its own character size against the array's element size before reading, so a
 * mismatch, an absent array or an index past the end reads as 0. Writing goes through the typed
 * mutable pointers, which exist only for owned storage of that size. Copies and conversions build
 * fresh owned arrays; a borrowing array has to be made its own before the caller's codes go away.
 */
#include "fonts/GTextString.h"

#include <cstring>
#include <new>

#include "fonts/GUnicodeConverterBase.h"
#include "foundation/GCodeAllocatorBase.h"

G_DEFINE_COLLECTABLE(GTextString)

// ---------------------------------------------------------------------------
// GCharArray

GCharArray::GCharArray(int32_t elementSize, uint32_t count)
    : elementSize_(elementSize), count_(count) {}

// Null bytes or a zero count clear both members, so null storage and a count of 0 go together;
// MakeOwned relies on this when it copies.
GCharArray::GCharArray(const uint8_t* bytes, uint32_t count)
    : elementSize_(1),
      storage_(count != 0 ? bytes : nullptr),
      count_(bytes != nullptr ? count : 0) {}

GCharArray::GCharArray(const uint16_t* codes, uint32_t count)
    : elementSize_(2),
      storage_(count != 0 ? codes : nullptr),
      count_(codes != nullptr ? count : 0) {}

GCharArray::~GCharArray() = default;

GCharArray* GCharArray::NewOwned(uint32_t count, int32_t elementSize) {
  if (elementSize != 1 && elementSize != 2) return nullptr;
  auto* array = new (std::nothrow) GCharArray(elementSize, count);
  if (array == nullptr || count == 0) return array;
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(elementSize);
  // uint16_t elements need the alignment operator new[] gives every block.
  array->owned_.reset(new (std::nothrow) uint8_t[bytes]());
  if (array->owned_ == nullptr) {
    delete array;
    return nullptr;
  }
  array->storage_ = array->owned_.get();
  return array;
}

const uint8_t* GCharArray::GetBytes() const {
  return elementSize_ == 1 && count_ != 0 ? static_cast<const uint8_t*>(storage_) : nullptr;
}

const uint16_t* GCharArray::GetCodes() const {
  return elementSize_ == 2 && count_ != 0 ? static_cast<const uint16_t*>(storage_) : nullptr;
}

uint8_t* GCharArray::MutableBytes() {
  return owned_ != nullptr && elementSize_ == 1 ? owned_.get() : nullptr;
}

uint16_t* GCharArray::MutableCodes() {
  return owned_ != nullptr && elementSize_ == 2 ? reinterpret_cast<uint16_t*>(owned_.get())
                                                : nullptr;
}

uint16_t GCharArray::At(uint32_t index) const {
  if (index >= count_ || storage_ == nullptr) return 0;
  return elementSize_ == 1 ? static_cast<const uint8_t*>(storage_)[index]
                           : static_cast<const uint16_t*>(storage_)[index];
}

// True also for an empty array, which has nothing to copy. The borrowed pointer is replaced only
// after the copy is complete, so a failed allocation leaves the array readable as before.
bool GCharArray::MakeOwned() {
  if (owned_ != nullptr || count_ == 0) return true;
  const size_t bytes = static_cast<size_t>(count_) * static_cast<size_t>(elementSize_);
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[bytes]);
  if (copy == nullptr) return false;
  std::memcpy(copy.get(), storage_, bytes);
  owned_ = std::move(copy);
  storage_ = owned_.get();
  return true;
}

// ---------------------------------------------------------------------------
// GTextString

namespace {

bool IsCodeSize(int32_t size) { return size == 1 || size == 2; }

}  // namespace

GTextString::GTextString(GCharArray* characters, uint16_t length, int32_t charSize,
                         int32_t encoding)
    : characters_(characters), length_(length), charSize_(charSize), encoding_(encoding) {}

GTextString::GTextString(const GTextString& other)
    : GObjectBase(other),
      characters_(CopyCharacters(other)),
      length_(other.length_),
      charSize_(other.charSize_),
      encoding_(other.encoding_) {}

GTextString& GTextString::operator=(const GTextString& other) {
  if (this == &other) return *this;
  GObjectBase::operator=(other);
  characters_.reset(CopyCharacters(other));
  length_ = other.length_;
  charSize_ = other.charSize_;
  encoding_ = other.encoding_;
  return *this;
}

GTextString::GTextString(const GTextString& other, int32_t targetEncoding,
                         GCodeAllocatorBase* allocator)
    : length_(other.length_), encoding_(targetEncoding) {
  const int32_t source = other.encoding_;
  // Tested first, so glyph indices or download codes going to their own encoding are copied and do
  // not reach the rule below that zeroes them.
  if (targetEncoding == source) {
    charSize_ = other.charSize_;
    characters_.reset(CopyCharacters(other));
    return;
  }
  if (targetEncoding == kEncodingDownloadCode) {
    charSize_ = other.charSize_;
    characters_.reset(CopyCharacters(other));
    // Only two-byte codes are mapped; one-byte codes are kept as copied. The copy is owned, so
    // mapping in place does not touch the other string.
    if (charSize_ == 2 && allocator != nullptr && characters_ != nullptr) {
      uint16_t* codes = characters_->MutableCodes();
      for (uint32_t i = 0; codes != nullptr && i < characters_->GetCount(); ++i)
        codes[i] = allocator->MapCode(codes[i]);
    }
    return;
  }
  // No translation is tried for these codes; the result is a run of zero bytes with the same
  // length.
  if (source == kEncodingGlyphIndex || source == kEncodingDownloadCode ||
      targetEncoding == kEncodingGlyphIndex) {
    charSize_ = 1;
    characters_.reset(GCharArray::NewOwned(length_, 1));
    return;
  }
  GUnicodeConverterBase* converter = GUnicodeConverterBase::Instance();
  if (source == kEncodingUnicode && IsSingleByteEncoding(targetEncoding)) {
    charSize_ = 1;
    characters_.reset(GCharArray::NewOwned(length_, 1));
    // NewOwned zeroes the storage, so without a converter the characters stay 0; if memory ran out
    // `characters_` is null and GetCharAt also gives 0.
    uint8_t* bytes = characters_ != nullptr ? characters_->MutableBytes() : nullptr;
    // The cast keeps the low byte: a converter result of 0x1234 is stored as 0x34.
    for (uint32_t i = 0; bytes != nullptr && converter != nullptr && i < length_; ++i)
      bytes[i] = static_cast<uint8_t>(converter->FromUnicode(other.GetCharAt(i), targetEncoding));
    return;
  }
  charSize_ = 2;
  characters_.reset(GCharArray::NewOwned(length_, 2));
  uint16_t* codes = characters_ != nullptr ? characters_->MutableCodes() : nullptr;
  for (uint32_t i = 0; codes != nullptr && converter != nullptr && i < length_; ++i) {
    codes[i] = targetEncoding == kEncodingUnicode
                   ? converter->ToUnicode(other.GetCharAt(i), source)
                   : converter->FromUnicode(other.GetCharAt(i), targetEncoding);
  }
}

GTextString::~GTextString() = default;

// Decides the size of a conversion result from Unicode: encoding 12 gives one byte per character,
// 13 gives two.
int32_t GTextString::IsSingleByteEncoding(int32_t encoding) {
  return (encoding >= 3 && encoding <= 12) || encoding == 14 || encoding == 15 ||
                 (encoding >= 24 && encoding <= 52)
             ? 1
             : 0;
}

// Reads through GetCharAt, so the copy has exactly `length_` elements: codes beyond the source
// array become 0, and codes it holds beyond the length are left behind.
GCharArray* GTextString::CopyCharacters(const GTextString& other) {
  if (!IsCodeSize(other.charSize_)) return GCharArray::NewOwned(0, 1);
  GCharArray* copy = GCharArray::NewOwned(other.length_, other.charSize_);
  if (copy == nullptr) return nullptr;
  for (uint32_t i = 0; i < other.length_; ++i) {
    if (other.charSize_ == 1) {
      copy->MutableBytes()[i] = static_cast<uint8_t>(other.GetCharAt(i));
    } else {
      copy->MutableCodes()[i] = other.GetCharAt(i);
    }
  }
  return copy;
}

// A caller walking this pointer has to respect the array's own count, since `length_` is set
// independently and may be larger.
const uint16_t* GTextString::GetWideChars() const {
  return charSize_ == 2 && characters_ != nullptr ? characters_->GetCodes() : nullptr;
}

const uint8_t* GTextString::GetBytes() const {
  return charSize_ == 1 && characters_ != nullptr ? characters_->GetBytes() : nullptr;
}

uint16_t GTextString::GetCharAt(uint32_t index) const {
  if (!IsCodeSize(charSize_) || characters_ == nullptr ||
      characters_->GetElementSize() != charSize_)
    return 0;
  return characters_->At(index);
}

const GCharArray* GTextString::MakeOwned() {
  if (characters_ == nullptr) return nullptr;
  characters_->MakeOwned();
  return characters_.get();
}

RWspace GTextString::binaryStoreSize() const {
  // Follows saveGuts: version 4, length 2, size 4, encoding 4, then the codes. Three two-byte
  // characters add 6, and sizes other than 1 and 2 add nothing.
  const RWspace codes = charSize_ == 1 ? length_ : (charSize_ == 2 ? 2u * length_ : 0u);
  return GObjectBase::binaryStoreSize() + 4 + 2 + 4 + 4 + codes;
}

void GTextString::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << length_ << charSize_ << encoding_;
  for (uint32_t i = 0; IsCodeSize(charSize_) && i < length_; ++i) {
    if (charSize_ == 1) {
      stream << static_cast<uint8_t>(GetCharAt(i));
    } else {
      // The cast keeps the bit pattern: 0xFFFE goes out as -2, and restoreGuts casts it back to
      // 0xFFFE.
      stream << static_cast<int16_t>(GetCharAt(i));
    }
  }
}

void GTextString::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint16_t length = 0;
  int32_t charSize = 0;
  int32_t encoding = 0;
  stream >> length >> charSize >> encoding;
  if (!stream.good()) return;
  // Everything is read into locals and moved in at the end, so input that breaks off leaves the
  // old characters, length, size and encoding in step.
  std::unique_ptr<GCharArray> characters;
  if (IsCodeSize(charSize)) {
    if (!stream.canHold(length, static_cast<size_t>(charSize))) {
      stream.markFailed();
      return;
    }
    characters.reset(GCharArray::NewOwned(length, charSize));
    if (characters == nullptr) {
      stream.markFailed();
      return;
    }
    for (uint32_t i = 0; i < length && stream.good(); ++i) {
      if (charSize == 1) {
        uint8_t byte = 0;
        stream >> byte;
        characters->MutableBytes()[i] = byte;
      } else {
        int16_t code = 0;
        stream >> code;
        characters->MutableCodes()[i] = static_cast<uint16_t>(code);
      }
    }
    if (!stream.good()) return;
  }
  // For a size other than 1 or 2 `characters` is still null here: the string keeps the length it
  // read, but GetCharAt gives 0 at every index.
  characters_ = std::move(characters);
  length_ = length;
  charSize_ = charSize;
  encoding_ = encoding;
}

int GTextString::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  const auto& that = static_cast<const GTextString&>(other);
  if (length_ != that.length_ || charSize_ != that.charSize_ || encoding_ != that.encoding_)
    return 0;
  // Each string alone owns its array, so two different strings have equal pointers only when both
  // are null.
  if (characters_ == that.characters_) return 1;
  // Only the characters in use count: a borrowed array may hold more.
  for (uint32_t i = 0; i < length_; ++i) {
    if (GetCharAt(i) != that.GetCharAt(i)) return 0;
  }
  return 1;
}
