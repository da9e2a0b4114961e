// Samples of the page filters that place pages, for the persistence walk.
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GMedia.h"
#include "device/GState.h"
#include "device/GValueAttribute.h"
#include "filters/GBookletFilter.h"
#include "filters/GChromaWiseFilter.h"
#include "filters/GEmulateMarginsFilter.h"
#include "filters/GFitToSizeFilter.h"
#include "filters/GNupFilter.h"
#include "filters/GScalePageFilter.h"
#include "filters/GWatermarkFilter.h"
#include "tests/support/PersistableSamples.h"

namespace {

// A 4-up filter configured for a letter sheet, so that its stored margins
// and media are the sheet's.
GNupFilter* ConfiguredNup() {
  auto* filter = new GNupFilter("N-up", nullptr, nullptr, 0);
  // The state is a local that is gone when this function returns, while the filter lives on, so
  // the filter must not rely on the state itself after Configure.
  GState document(AttributeId::kDocumentState);
  // At 600 dots per inch, 5100 x 6600 is 8.5 x 11 inches. The second size leaves 99 dots free on
  // every side: 5100 - 2 * 99 = 4902 and 6600 - 2 * 99 = 6402.
  document.SetAttribute(new GMedia("Letter", GPoint16(5100, 6600), GPoint16(4902, 6402),
                                   GPoint16(99, 99), 0, 1, 600, 600, AttributeId::kMedia, 1,
                                   nullptr, nullptr));
  auto* settings = new GAttributeComposite(AttributeId::kNupSettings);
  settings->AddChild(new GValueAttribute(4, AttributeId::kNupPagesPerSheet));
  settings->AddChild(new GValueAttribute(3, AttributeId::kNupPageOrder));
  settings->AddChild(new GValueAttribute(1, AttributeId::kNupBorder));
  document.SetAttribute(settings);
  // Configure comes last because the document must already hold both the media and the N-up
  // settings.
  filter->Configure(&document);
  return filter;
}

// Only the N-up sample is configured; the other filters are registered just as their constructors
// leave them.
PersistableSampleRegistration registration({
    {"GNupFilter", ClassId::GNupFilter, [] { return ConfiguredNup(); }},
    {"GFitToSizeFilter", ClassId::GFitToSizeFilter,
     [] { return new GFitToSizeFilter("Fit to size", nullptr, nullptr, 0); }},
    {"GScalePageFilter", ClassId::GScalePageFilter,
     [] { return new GScalePageFilter("Scale page", nullptr, nullptr, 0); }},
    {"GEmulateMarginsFilter", ClassId::GEmulateMarginsFilter,
     [] { return new GEmulateMarginsFilter("Emulate margins", nullptr, nullptr, 0); }},
    {"GWatermarkFilter", ClassId::GWatermarkFilter,
     [] { return new GWatermarkFilter("Watermark", nullptr, nullptr, 0); }},
    {"GBookletFilter", ClassId::GBookletFilter, [] { return new GBookletFilter(1105); }},
    {"GChromaWiseFilter", ClassId::GChromaWiseFilter,
     [] {
       // The constructor gets the address of this local, which is valid only until the factory
       // returns.
       const int16_t option = 1;
       return new GChromaWiseFilter("ChromaWise", nullptr, nullptr, 0, &option);
     }},
});

}  // namespace
