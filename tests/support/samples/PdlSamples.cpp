// Samples of the printer-language stages for the persistence walk.
#include "device/GMedia.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pjl/GPJL.h"
#include "pdl/postscript/GPostScript.h"
#include "tests/support/PersistableSamples.h"

namespace {

// Registers a factory for each of three printer-language stages, which returns a new, named
// object. The PJL stage is also given a string attribute and a default-constructed media.
PersistableSampleRegistration registration({
    {"GPJL", ClassId::GPJL,
     [] {
       auto* pjl = new GPJL;
       pjl->SetName(RWCString("PJL"));
       pjl->GetState()->SetAttribute(new GStringAttribute("PCLXL", 373));
       GMedia media;
       // The media is a local, so the stage must not keep this pointer once the factory returns.
       pjl->ApplyMedia(&media);
       return pjl;
     }},
    {"GOcelin", ClassId::GOcelin,
     [] {
       auto* backEnd = new GOcelin;
       backEnd->SetName(RWCString("PCL XL"));
       return backEnd;
     }},
    {"GPostScript", ClassId::GPostScript,
     [] {
       auto* backEnd = new GPostScript;
       backEnd->SetName(RWCString("POSTSCRIPT"));
       return backEnd;
     }},
});

}  // namespace
