// GPassThroughCommand: bytes that a printer-language back end writes into the
// job stream as they are. The kind names the back end they are meant for by
// its class ID (767 PCL XL, 768 PostScript, 788 PCL 5e); every other back end
// ignores the command.
//
// Ownership of the bytes: the constructor from data borrows the caller's
// buffer, which must stay alive while the command lives or until Retain. A
// command that is kept never points at a caller's buffer: Retain takes an own
// copy of borrowed bytes, and every copy (copy construction, assignment,
// copy()) owns a copy of the bytes. An owning command frees its bytes when
// destroyed or restored.
//
// Persisted form after the command part (GCommandBase): version word 1,
// length (uint16), kind (uint16), then `length` bytes. A command without data
// is written with length 0. Restoring frees owned bytes first; length 0
// restores without data and not owned, any other length restores owned bytes.
// A version word other than 1 keeps the bytes.
#pragma once

#include <cstdint>

#include "graphics/GCommandBase.h"

class GPassThroughCommand : public GCommandBase {
  G_DECLARE_COLLECTABLE(GPassThroughCommand)

 public:
  static constexpr RWClassID kClassId = ClassId::GPassThroughCommand;

  // No data, length 0, kind 0, not owned.
  GPassThroughCommand();
  // Borrows `data` (not owned): `length` bytes for the back end of class ID
  // `kind`.
  GPassThroughCommand(const uint8_t* data, uint16_t length, uint16_t kind, const int32_t& id = 0);
  // A new command (ID 0) sharing the source's attached object, with an own
  // copy of its bytes.
  GPassThroughCommand(const GPassThroughCommand& other);
  // Frees owned bytes, then takes an own copy of the other's bytes, its
  // length and kind, and shares its attached object.
  GPassThroughCommand& operator=(const GPassThroughCommand& other);
  // Frees owned bytes.
  ~GPassThroughCommand() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // The same object; or the same class, the command part IsSame, equal
  // lengths, kinds and owned flags, and the same buffer or equal bytes over
  // the length. When exactly one has data they differ.
  int IsSame(const GObjectBase& other) const override;

  // Takes an own copy of borrowed bytes; owned bytes stay as they are.
  void Retain() override;
  // PlayPassThrough.
  int16_t Play(GPeripheralBase* peripheral) override;

  const uint8_t* GetData() const { return data_; }
  uint16_t GetLength() const { return length_; }
  uint16_t GetKind() const { return kind_; }
  // 1 when the command owns its bytes.
  int32_t IsOwned() const { return owned_; }

 private:
  void FreeData();
  // Replaces the data by an owned copy of `length` bytes at `data` (null:
  // no data).
  void CopyData(const uint8_t* data, uint16_t length);

  const uint8_t* data_ = nullptr;
  uint16_t length_ = 0;
  uint16_t kind_ = 0;
  int32_t owned_ = 0;
};
