// GTextString: the characters of one text run, 8-bit or 16-bit codes, with
// the encoding they are in. Text commands carry one; the fonts read it to
// measure and prepare glyphs; the back ends convert it into the encoding of
// the font they print with.
//
// Encodings are the charset codes of the font description:
//   1 glyph indices of the font (cannot be converted)
//   2 download codes handed out by a back end's code allocator
//   16 Unicode
//   3..12, 14, 15, 24..52 single-byte code pages (3 is the symbol set)
//   any other value a multi-byte code page (17..23 among them)
//
// The codes live in a GCharArray, which either owns its storage or borrows
// the caller's; a string built over a borrowed array needs the caller's codes
// until MakeOwned (the text commands call it when they keep a run).
//
// Persisted form after the root level: uint32 version 1; uint16 length;
// int32 character size; int32 encoding; then `length` bytes (size 1) or
// `length` int16 codes (size 2), nothing for other sizes. Reading puts the
// codes into new storage the string owns; a length the input cannot hold
// fails the stream and leaves the string as it was.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/GObjectBase.h"

class GCodeAllocatorBase;

// The storage of a text string's codes: `count` elements of one or two bytes
// that the array owns or borrows. Not copyable: GTextString copies codes
// itself.
class GCharArray {
 public:
  // Borrows `count` bytes or 16-bit codes (null or 0 gives an empty array);
  // the caller keeps them alive while the array borrows them.
  GCharArray(const uint8_t* bytes, uint32_t count);
  GCharArray(const uint16_t* codes, uint32_t count);
  // An array that owns `count` zeroed elements of `elementSize` (1 or 2)
  // bytes; null when `elementSize` is neither or memory runs out.
  static GCharArray* NewOwned(uint32_t count, int32_t elementSize);
  GCharArray(const GCharArray&) = delete;
  GCharArray& operator=(const GCharArray&) = delete;
  ~GCharArray();

  int32_t IsOwned() const { return owned_ != nullptr ? 1 : 0; }
  uint32_t GetCount() const { return count_; }
  // 1 or 2.
  int32_t GetElementSize() const { return elementSize_; }
  // The elements, or null when the array is empty or of the other size.
  const uint8_t* GetBytes() const;
  const uint16_t* GetCodes() const;
  // Writable elements of an owned array; null for a borrowed or empty one.
  uint8_t* MutableBytes();
  uint16_t* MutableCodes();
  // The element at `index` (a byte zero-extended), 0 past the end.
  uint16_t At(uint32_t index) const;
  // Copies borrowed elements into storage of its own; false (still
  // borrowing) when memory runs out.
  bool MakeOwned();

 private:
  GCharArray(int32_t elementSize, uint32_t count);

  int32_t elementSize_ = 1;
  const void* storage_ = nullptr;
  std::unique_ptr<uint8_t[]> owned_;
  uint32_t count_ = 0;
};

class GTextString : public GObjectBase {
  G_DECLARE_COLLECTABLE(GTextString)

 public:
  static constexpr RWClassID kClassId = ClassId::GTextString;
  static constexpr int32_t kEncodingGlyphIndex = 1;
  static constexpr int32_t kEncodingDownloadCode = 2;
  static constexpr int32_t kEncodingSymbol = 3;
  static constexpr int32_t kEncodingUnicode = 16;

  // No characters, length 0, character size 0, encoding 0.
  GTextString() = default;
  // Takes over `characters` (null allowed) without copying its codes.
  // Characters past the array's count read as 0.
  GTextString(GCharArray* characters, uint16_t length, int32_t charSize, int32_t encoding);
  // A deep copy: the other's codes in new storage this string owns.
  GTextString(const GTextString& other);
  // The other's characters in `targetEncoding`:
  // 1. target = the other's encoding: a copy;
  // 2. target 2: same size; bytes copied, 16-bit codes through the
  //    allocator's MapCode (unchanged when `allocator` is null);
  // 3. other's encoding 1 or 2, or target 1: size 1, every character 0;
  // 4. other Unicode, target single-byte: size 1, the low byte of FromUnicode;
  // 5. target Unicode: size 2, ToUnicode from the other's encoding;
  // 6. otherwise size 2, FromUnicode into the target.
  // Without a Unicode converter (no services object) rules 4 to 6 give 0s.
  GTextString(const GTextString& other, int32_t targetEncoding, GCodeAllocatorBase* allocator);
  GTextString& operator=(const GTextString& other);
  ~GTextString() override;

  static int32_t IsSingleByteEncoding(int32_t encoding);

  uint16_t GetLength() const { return length_; }
  int32_t GetCharSize() const { return charSize_; }
  int32_t GetEncoding() const { return encoding_; }
  // The 16-bit codes, or null when there are none or the size is not 2.
  const uint16_t* GetWideChars() const;
  // The bytes, or null when there are none or the size is not 1.
  const uint8_t* GetBytes() const;
  // The byte or 16-bit code at `index`; 0 past the end or when the size is
  // neither 1 nor 2.
  uint16_t GetCharAt(uint32_t index) const;
  // Makes the string own its codes (copying borrowed ones); returns the
  // characters (null when there are none).
  const GCharArray* MakeOwned();
  const GCharArray* GetCharacters() const { return characters_.get(); }

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;

  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // The same object; or the same class and root part, equal length, size and
  // encoding, and the same array or equal characters within the length.
  int IsSame(const GObjectBase& other) const override;

 private:
  // Codes of size 1 or 2 copied from `other`'s first `length` characters.
  static GCharArray* CopyCharacters(const GTextString& other);

  std::unique_ptr<GCharArray> characters_;
  uint16_t length_ = 0;
  int32_t charSize_ = 0;
  int32_t encoding_ = 0;
};
