/*
 * Turns the page order round by holding the whole job: the document start decides whether to
 * spool, the base class collects the pages, and the document end fills the output backwards. The
 * base's PlayCommand then hands that output on in place of the document end.
 */
#include "filters/GReverseFilter.h"

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "graphics/GDocumentCommandBase.h"

G_DEFINE_COLLECTABLE(GReverseFilter)

GReverseFilter::GReverseFilter(const int32_t& attributeId)
    : GSpoolingFilter(attributeId, u".rpg", u".rft") {}

GReverseFilter::~GReverseFilter() = default;

RWspace GReverseFilter::binaryStoreSize() const { return GSpoolingFilter::binaryStoreSize() + 4; }

void GReverseFilter::saveGuts(RWvostream& stream) const {
  GSpoolingFilter::saveGuts(stream);
  stream << kVersion;
}

void GReverseFilter::restoreGuts(RWvistream& stream) {
  GSpoolingFilter::restoreGuts(stream);
  uint32_t version = 0;
  stream >> version;
}

int GReverseFilter::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GSpoolingFilter::IsKindOf(classId);
}

int16_t GReverseFilter::PlayDocumentStart(GDocumentStart* command) {
  if (IntegerValueIn(command->GetAttachedObject(), AttributeId::kReverseOrder) != 1) {
    Disable();
    return 0;
  }
  Enable();
  return BeginSpool(command);
}

int16_t GReverseFilter::PlayDocumentEnd(GDocumentEnd* command) {
  // Checked before a page joins the output, so a damaged page fails the job while nothing of it
  // has gone on.
  if (!CheckSpooledPages()) return kSpoolFailure;
  const std::vector<GCountedPtr>& pages = GetPages();
  for (auto page = pages.rbegin(); page != pages.rend(); ++page)
    AddToOutput(static_cast<GCommandBase*>(page->Get()));
  AddToOutput(command);
  // Pages 1, 2, 3 now stand as start, 3, 2, 1, end. The output counts them itself, so the lists
  // can be dropped.
  FinishSpool();
  return 0;
}
