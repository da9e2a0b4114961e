// A sample of the PCL 5e back end for the persistence walk.
#include "pdl/pcl5e/GPcl5e.h"
#include "tests/support/PersistableSamples.h"

namespace {

const PersistableSampleRegistration registration({
    {"GPcl5e", ClassId::GPcl5e,
     [] {
       auto* backEnd = new GPcl5e;
       backEnd->SetName(RWCString("PCL"));
       return backEnd;
     }},
});

}  // namespace
