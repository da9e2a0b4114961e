// GBinaryData: a persistable block of bytes with an ownership flag.
//
// The object either owns its block (allocated with new uint8_t[], freed with
// delete[] when the object is emptied or destroyed) or only refers to bytes
// someone else keeps alive. Copies always own a copy of the bytes.
//
// Persisted form after the root: version word, 32-bit length, 32-bit owns word,
// then exactly `length` raw bytes. A restored object always owns its block. A
// stored length larger than the bytes left in the input fails the stream and
// leaves the object empty; nothing is allocated for it.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"

class GBinaryData : public GObjectBase {
  G_DECLARE_COLLECTABLE(GBinaryData)

 public:
  static constexpr RWClassID kClassId = ClassId::GBinaryData;

  GBinaryData() = default;
  explicit GBinaryData(const int32_t& id);
  // Keeps `data` as it is. With `owns` nonzero the object frees it, so it must
  // come from new uint8_t[]. A null `data` gives an empty block.
  GBinaryData(uint8_t* data, uint32_t length, int32_t owns, const int32_t& id);
  // Copies the bytes into a new block the copy owns; empty when the block
  // cannot be allocated.
  GBinaryData(const GBinaryData& other);
  GBinaryData& operator=(const GBinaryData& other);
  ~GBinaryData() override;

  // Frees the old block if owned, then takes the new pointer, length and flag
  // (same rules as the constructor).
  void SetData(uint8_t* data, uint32_t length, int32_t owns);
  // Hands the block to the caller and empties the object without freeing it.
  uint8_t* Detach();
  // Frees the block if owned and empties the object.
  void Clear() override;

  uint8_t* GetData() const { return data_; }
  uint32_t GetLength() const { return length_; }
  int32_t IsOwner() const { return owns_; }

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;

  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // The root comparison's result when the other object is a GBinaryData with
  // equal length and bytes, else 0.
  int IsSame(const GObjectBase& other) const override;

 private:
  void CopyBytesFrom(const GBinaryData& other);

  uint8_t* data_ = nullptr;
  uint32_t length_ = 0;
  int32_t owns_ = 0;
};
