// GPrinter's operations that copy a concrete back end or job-control stage
// into its chains (declared in GPrinter.h). They are built above the back
// ends, which the device model names only by forward declarations.
#include "device/GAttributeIds.h"
#include "device/GPrinter.h"
#include "foundation/GStatusCodes.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pjl/GPJL.h"
#include "pdl/postscript/GPostScript.h"

int16_t GPrinter::ApplyOcelinBackEnd(GOcelin* backEnd) {
  if (backEnd != nullptr) ReplaceChain(AttributeId::kPrinterLanguageChain, new GOcelin(*backEnd));
  return Status::kSuccess;
}

int16_t GPrinter::ApplyPcl5eBackEnd(GPcl5e* backEnd) {
  if (backEnd != nullptr) ReplaceChain(AttributeId::kPrinterLanguageChain, new GPcl5e(*backEnd));
  return Status::kSuccess;
}

int16_t GPrinter::ApplyPostScriptBackEnd(GPostScript* backEnd) {
  if (backEnd != nullptr) {
    ReplaceChain(AttributeId::kPrinterLanguageChain, new GPostScript(*backEnd));
  }
  return Status::kSuccess;
}

int16_t GPrinter::ApplyJobControlLayer(GPJL* jobControl) {
  if (jobControl != nullptr) ReplaceChain(AttributeId::kJobControlChain, new GPJL(*jobControl));
  return Status::kSuccess;
}
