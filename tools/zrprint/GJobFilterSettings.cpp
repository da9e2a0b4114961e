#include "zrprint/GJobFilterSettings.h"

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GDriverContextBase.h"
#include "device/GManualDuplexFilter.h"
#include "device/GReverseFilter.h"
#include "device/GValueAttribute.h"

namespace {

// Puts `attribute` into `group` in place of the child with its ID.
void Replace(GAttributeBase& group, GAttributeBase* attribute) {
  delete group.RemoveChildById(attribute->GetId());
  group.AddChild(attribute);
}

void SetValue(GAttributeBase& group, int32_t id, int32_t value) {
  Replace(group, new GValueAttribute(static_cast<int16_t>(value), id));
}

}  // namespace

bool ApplyJobFilterSettings(const GPrintOptions& options, GDriverContextBase& driver,
                            GAttributeBase* settings, std::string* error) {
  auto* document = dynamic_cast<GAttributeBase*>(
      settings != nullptr ? settings->FindById(AttributeId::kDocumentTemplate) : nullptr);
  if (document == nullptr) {
    *error = "the printer's settings have no document template";
    return false;
  }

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

  int16_t fitPaper = 0;
  if (options.fitPaperCode != 0 &&
      driver.PublicToDeviceCode(static_cast<uint16_t>(options.fitPaperCode), &fitPaper) == 0) {
    *error = "the printer has no paper for --fit-to (paper code " +
             std::to_string(options.fitPaperCode) + ")";
    return false;
  }
  SetValue(*document, AttributeId::kFitToSize, options.fitPaperCode != 0 ? 1 : 0);
  SetValue(*document, AttributeId::kFitProportional, options.fitProportional ? 1 : 0);
  SetValue(*document, AttributeId::kFitPaperSize, fitPaper);
  SetValue(*document, AttributeId::kScalePercent, options.scalePercent);
  SetValue(*document, AttributeId::kEmulateMarginsScale,
           options.emulateMargins == GEmulateMargins::kScale ? 1 : 0);
  SetValue(*document, AttributeId::kEmulateMarginsReplace,
           options.emulateMargins == GEmulateMargins::kReplace ? 1 : 0);
  return true;
}
