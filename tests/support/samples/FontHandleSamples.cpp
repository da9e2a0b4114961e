// Samples of the font handles and their implementations. The handles hold no
// implementation (a restored handle finds one only through a device's font
// database); the implementations carry a full description and request.
#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GBitmapFont.h"
#include "fonts/GBitmapFontImp.h"
#include "fonts/GTTFont.h"
#include "fonts/GTTFontImp.h"
#include "tests/support/PersistableSamples.h"

namespace {

FontDescription SampleDescription() {
  FontDescription description;
  description.resolutionY = 600;
  description.resolutionX = 300;
  description.ascent = 41;
  description.internalLeading = 7;
  description.externalLeading = 2;
  description.italic = 1;
  description.weight = 700;
  description.charsetCode = 16;
  description.horizontalScale = RealFromFloat(1.25f);
  description.height = 50;
  description.family = FontDescription::kFamilySwiss;
  description.averageWidth = 22;
  description.maximumWidth = 61;
  description.firstChar = 32;
  description.lastChar = 0xFFFD;
  description.defaultChar = 63;
  description.breakChar = 32;
  description.SetFaceName("@Sample Sans");
  description.unitsPerEm = 2048;
  return description;
}

FontRequest SampleRequest() {
  FontRequest request;
  request.escapement = GAngle(90.0f);
  request.orientation = GAngle(90.0f);
  request.effectiveWeight = 800;
  request.effectiveItalic = 1;
  request.effectiveStrikeOut = 1;
  request.requestFlags = FontRequest::kDownloadedGlyphs;
  request.rotation = GAngle(270.0f);
  return request;
}

const PersistableSampleRegistration registration({
    {"GBitmapFont", ClassId::GBitmapFont, [] { return new GBitmapFont; }},
    {"GTTFont", ClassId::GTTFont, [] { return new GTTFont; }},
    {"GBitmapFontImp", ClassId::GBitmapFontImp,
     [] { return new GBitmapFontImp(7, SampleDescription(), SampleRequest()); }},
    {"GTTFontImp", ClassId::GTTFontImp,
     // No font file answers to this ID, so the implementation holds no reader.
     [] { return new GTTFontImp(0x7F5A3C01, SampleDescription(), SampleRequest()); }},
});

}  // namespace
