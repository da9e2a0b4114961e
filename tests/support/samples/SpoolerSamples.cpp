// Sample of the spooler's port handler for the persistence walk.
#include "GSpoolerProvider.h"
#include "PersistableSamples.h"

namespace {

PersistableSampleRegistration registration({
    {"GSpoolerProvider", ClassId::GSpoolerProvider, [] { return new GSpoolerProvider; }},
});

}  // namespace
