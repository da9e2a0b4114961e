#include "zrprint/GJobFilterSettings.h"

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GManualDuplexFilter.h"
#include "device/GReverseFilter.h"
#include "device/GValueAttribute.h"

namespace {

// Puts `attribute` into `group` in place of the child with its ID.
void Replace(GAttributeBase& group, GAttributeBase* attribute) {
  delete group.RemoveChildById(attribute->GetId());
  group.AddChild(attribute);
}

}  // namespace

bool ApplyJobFilterSettings(const GPrintOptions& options, GAttributeBase* settings) {
  auto* document = dynamic_cast<GAttributeBase*>(
      settings != nullptr ? settings->FindById(AttributeId::kDocumentTemplate) : nullptr);
  if (document == nullptr) return false;

  auto* nup = new GAttributeComposite(AttributeId::kNupSettings);
  nup->AddChild(new GValueAttribute(options.pagesPerSheet, AttributeId::kNupPagesPerSheet));
  nup->AddChild(new GValueAttribute(options.nupOrder, AttributeId::kNupPageOrder));
  nup->AddChild(new GValueAttribute(options.nupBorder ? 1 : 0, AttributeId::kNupBorder));
  Replace(*document, nup);
  // Reverse order and manual duplex keep the printer's defaults unless asked.
  if (options.reverseOrder)
    Replace(*document, new GValueAttribute(1, GReverseFilter::kReverseOrder));
  if (options.manualDuplex)
    Replace(*document, new GValueAttribute(1, GManualDuplexFilter::kManualDuplex));
  return true;
}
