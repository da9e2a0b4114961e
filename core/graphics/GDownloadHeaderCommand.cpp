/*
 * Records a header number and hands itself to the peripheral's PlayDownloadHeader when played. The
 * number is fixed at construction and changes later only through assignment or a successful
 * restore.
 */
#include "graphics/GDownloadHeaderCommand.h"

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GDownloadHeaderCommand)

GDownloadHeaderCommand::GDownloadHeaderCommand() = default;

GDownloadHeaderCommand::GDownloadHeaderCommand(int32_t headerId, const int32_t& id)
    : GCommandBase(id), headerId_(headerId) {}

GDownloadHeaderCommand::~GDownloadHeaderCommand() = default;

RWspace GDownloadHeaderCommand::binaryStoreSize() const {
  // Version word and header ID, 4 bytes each, in step with saveGuts.
  return GCommandBase::binaryStoreSize() + 8;
}

void GDownloadHeaderCommand::saveGuts(RWvostream& stream) const {
  GCommandBase::saveGuts(stream);
  stream << kVersion << headerId_;
}

void GDownloadHeaderCommand::restoreGuts(RWvistream& stream) {
  GCommandBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int32_t headerId = 0;
  // Read into a local first, so that a failed read or a foreign version keeps the previous header
  // ID.
  stream >> headerId;
  if (!stream.fail()) headerId_ = headerId;
}

int GDownloadHeaderCommand::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GCommandBase::IsKindOf(classId);
}

int GDownloadHeaderCommand::IsSame(const GObjectBase& other) const {
  // The class must match before the cast below is valid.
  if (other.isA() != isA()) return 0;
  if (headerId_ != static_cast<const GDownloadHeaderCommand&>(other).headerId_) return 0;
  return GCommandBase::IsSame(other);
}

int16_t GDownloadHeaderCommand::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayDownloadHeader(this) : 0;
}
