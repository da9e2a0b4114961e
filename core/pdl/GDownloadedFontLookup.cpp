/*
 * Walks the cache's list from its head and gives the font a clone of the first downloaded font
 * that would print it the same way. The font's request and download kinds first fix one wanted
 * kind, and nodes of another kind are passed over, so a font that can go as TrueType is not served
 * by a bitmap record. SameRendering is the stricter test, which also demands equal size, scales,
 * style and orientation.
 */
#include "pdl/GDownloadedFontLookup.h"

#include "device/GDeviceFontDescription.h"
#include "graphics/GFontBase.h"

namespace {

constexpr int32_t kCanGoAsBitmaps = 1;
constexpr int32_t kCanGoAsTrueType = 2;

// Height, effective styles, vertical flag, orientation and both scales.
bool SameRendering(const GDownloadedFontCacheBase::Node& node, const FontDescription& description,
                   const FontRequest& request) {
  // Values are compared exactly: a bitmap font made for height 50 is refused for height 51.
  return node.description.height == description.height &&
         node.request.effectiveItalic == request.effectiveItalic &&
         node.request.effectiveWeight == request.effectiveWeight &&
         node.description.vertical == description.vertical &&
         node.request.orientation.GetDegrees() == request.orientation.GetDegrees() &&
         node.description.horizontalScale == description.horizontalScale &&
         node.description.verticalScale == description.verticalScale;
}

}  // namespace

GDownloadedFontBase* LookUpDownloadedFont(
    const GDownloadedFontCacheBase& cache, GFontBase& font,
    const std::function<bool(const GDownloadedFontCacheBase::Node&, const GFontBase&)>&
        extraTrueTypeCheck) {
  const FontDescription& description = font.GetDescription();
  const FontRequest& request = font.GetRequest();
  const int32_t kinds = font.GetDownloadKinds();
  // A device font comes before TrueType and TrueType before bitmaps: kinds 3 (1 | 2) gives
  // kKindTrueType, while kinds 0 leaves kKindBitmap, which the test in the default case then
  // refuses.
  int32_t wanted = GDownloadedFontImpBase::kKindBitmap;
  if (request.IsDeviceFont()) {
    wanted = GDownloadedFontImpBase::kKindDeviceFont;
  } else if ((kinds & kCanGoAsTrueType) != 0) {
    wanted = GDownloadedFontImpBase::kKindTrueType;
  }
  for (const GDownloadedFontCacheBase::Node* node = cache.GetHead(); node != nullptr;
       node = node->next) {
    // A node without a font has no kind to compare and nothing to clone.
    if (node->font == nullptr) continue;
    const FontDescription& held = node->description;
    if (held.faceName != description.faceName || held.italic != description.italic ||
        held.weight != description.weight || held.charsetCode != description.charsetCode ||
        node->font->GetKind() != wanted) {
      continue;
    }
    bool match = false;
    switch (wanted) {
      case GDownloadedFontImpBase::kKindDeviceFont: {
        const GDeviceFontDescription* device = node->font->GetDeviceFont();
        match = (device != nullptr && device->GetScalability() == 1) ||
                SameRendering(*node, description, request);
        break;
      }
      case GDownloadedFontImpBase::kKindTrueType:
        match = (kinds & kCanGoAsTrueType) != 0 && held.vertical == description.vertical &&
                (!extraTrueTypeCheck || extraTrueTypeCheck(*node, font));
        break;
      default:
        match = (kinds & kCanGoAsBitmaps) != 0 && SameRendering(*node, description, request);
        break;
    }
    if (match) {
      // The node keeps its own reference. The clone goes to the font, so the returned pointer is
      // not the caller's to delete.
      GDownloadedFontBase* clone = node->font->Clone();
      font.SetDownloadedFont(clone);
      return clone;
    }
  }
  return nullptr;
}
