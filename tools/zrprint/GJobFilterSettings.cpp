/*
 * Turns a job's print options into attributes in the driver's settings tree, each taking the place
 * of the child with the same ID. Layout, fit, margin and booklet values go under the document
 * template; colour matching goes under the job options, and only when asked for. Both paper codes
 * are mapped through the driver before the fit and booklet values are written.
 */
#include "zrprint/GJobFilterSettings.h"

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GChromaWiseAttribute.h"
#include "device/GDriverContextBase.h"
#include "device/GValueAttribute.h"

namespace {

// Puts `attribute` into `group` in place of the child with its ID.
void Replace(GAttributeBase& group, GAttributeBase* attribute) {
  // The old child goes first: both carry one ID, so a removal after the add could take the new
  // one. Pointers to the old child are invalid afterwards.
  delete group.RemoveChildById(attribute->GetId());
  group.AddChild(attribute);
}

// The value is stored in 16 bits, so it must lie within -32768 to 32767.
void SetValue(GAttributeBase& group, int32_t id, int32_t value) {
  Replace(group, new GValueAttribute(static_cast<int16_t>(value), id));
}

// The printer's paper value for the public paper `code` (0 stays 0); false
// with a message when the printer has no such paper.
bool DevicePaper(GDriverContextBase& driver, int16_t code, const char* option, int16_t* paper,
                 std::string* error) {
  *paper = 0;
  // Code 0 is answered without asking the driver; for other codes a nonzero return means the paper
  // was found.
  if (code == 0 || driver.PublicToDeviceCode(static_cast<uint16_t>(code), paper) != 0) return true;
  *error = std::string("the printer has no paper for ") + option + " (paper code " +
           std::to_string(code) + ")";
  return false;
}

}  // namespace

// Changes are made in place and not rolled back: a failure on a paper or on the job options leaves
// the earlier replacements in `settings`.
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
  if (options.reverseOrder) Replace(*document, new GValueAttribute(1, AttributeId::kReverseOrder));
  if (options.manualDuplex) Replace(*document, new GValueAttribute(1, AttributeId::kManualDuplex));

  int16_t fitPaper = 0;
  int16_t bookletPaper = 0;
  if (!DevicePaper(driver, options.fitPaperCode, "--fit-to", &fitPaper, error) ||
      !DevicePaper(driver, options.bookletPaperCode, "--booklet-paper", &bookletPaper, error)) {
    return false;
  }
  // Values are written even when the option is off, so that no printer default survives: fit code
  // 0 stores 0 for both the switch and the paper.
  SetValue(*document, AttributeId::kFitToSize, options.fitPaperCode != 0 ? 1 : 0);
  SetValue(*document, AttributeId::kFitProportional, options.fitProportional ? 1 : 0);
  SetValue(*document, AttributeId::kFitPaperSize, fitPaper);
  SetValue(*document, AttributeId::kScalePercent, options.scalePercent);
  // One choice becomes two flags, of which at most one is 1.
  SetValue(*document, AttributeId::kEmulateMarginsScale,
           options.emulateMargins == GEmulateMargins::kScale ? 1 : 0);
  SetValue(*document, AttributeId::kEmulateMarginsReplace,
           options.emulateMargins == GEmulateMargins::kReplace ? 1 : 0);
  SetValue(*document, AttributeId::kBookletMode, options.bookletMode);
  SetValue(*document, AttributeId::kBookletSheetOrder, options.bookletInnerFirst ? 1 : 0);
  SetValue(*document, AttributeId::kBookletPaperSize, bookletPaper);

  // Colour matching is a job option: the selectors asked for replace the
  // model's, the others stay.
  if (options.chooseHalftone || options.chooseColourMap) {
    GObjectBase* job = settings->FindById(AttributeId::kJobOptions);
    auto* group = dynamic_cast<GAttributeBase*>(job);
    if (group == nullptr) {
      *error = "the printer's settings have no job options";
      return false;
    }
    auto* chroma = new GChromaWiseAttribute(AttributeId::kChromaWise);
    // The old selectors are copied before Replace deletes their attribute.
    if (auto* old = dynamic_cast<GChromaWiseAttribute*>(group->FindById(AttributeId::kChromaWise)))
      chroma->CopySettings(*old);
    // Index 0 holds the colour map and 1 the halftone: with only a halftone chosen, index 0 keeps
    // its copied value for every kind.
    for (int32_t kind = 0; kind < GChromaWiseAttribute::kKinds; ++kind) {
      if (options.chooseColourMap)
        chroma->SetSetting(kind, 0, static_cast<uint8_t>(options.colourMap[kind]));
      if (options.chooseHalftone)
        chroma->SetSetting(kind, 1, static_cast<uint8_t>(options.halftone[kind]));
    }
    Replace(*group, chroma);
  }
  return true;
}
