// Samples of the printer-language stages for the persistence walk.
#include "GMedia.h"
#include "GOcelin.h"
#include "GPJL.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "PersistableSamples.h"

namespace {

PersistableSampleRegistration registration({
    {"GPJL", ClassId::GPJL,
     [] {
       auto* pjl = new GPJL;
       pjl->SetName(RWCString("PJL"));
       pjl->GetState()->SetAttribute(new GStringAttribute("PCLXL", 373));
       GMedia media;
       pjl->ApplyMedia(&media);
       return pjl;
     }},
    {"GOcelin", ClassId::GOcelin,
     [] {
       auto* backEnd = new GOcelin;
       backEnd->SetName(RWCString("PCL XL"));
       return backEnd;
     }},
});

}  // namespace
