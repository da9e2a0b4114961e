// Sample of the spooler's port handler for the persistence walk.
#include "pdl/GSpoolerProvider.h"
#include "tests/support/PersistableSamples.h"

namespace {

PersistableSampleRegistration registration({
    {"GSpoolerProvider", ClassId::GSpoolerProvider, [] { return new GSpoolerProvider; }},
});

}  // namespace
