// GDownloadHeaderCommand: asks the printer-language back end to download a
// procedure-set header, named by the header number the application gave in
// its download-header escape (the PostScript back end's header numbers).
//
// Persisted form after the command part (GCommandBase): version word 1, the
// int32 header ID.
#pragma once

#include <cstdint>

#include "graphics/GCommandBase.h"

class GDownloadHeaderCommand : public GCommandBase {
  G_DECLARE_COLLECTABLE(GDownloadHeaderCommand)

 public:
  static constexpr RWClassID kClassId = ClassId::GDownloadHeaderCommand;

  // Header ID 0 (the factory's instance, before a restore).
  GDownloadHeaderCommand();
  GDownloadHeaderCommand(int32_t headerId, const int32_t& id);
  // A new command (ID 0) with the same header ID, sharing the attached
  // object; assignment copies the header ID and shares the attached object.
  GDownloadHeaderCommand(const GDownloadHeaderCommand& other) = default;
  GDownloadHeaderCommand& operator=(const GDownloadHeaderCommand& other) = default;
  ~GDownloadHeaderCommand() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GCommandBase::restoreGuts;
  using GCommandBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  // Same class, the same header ID, then the command part IsSame.
  int IsSame(const GObjectBase& other) const override;
  // PlayDownloadHeader.
  int16_t Play(GPeripheralBase* peripheral) override;

  int32_t GetHeader() const { return headerId_; }

 private:
  int32_t headerId_ = 0;
};
