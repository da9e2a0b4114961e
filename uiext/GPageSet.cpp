#include "uiext/GPageSet.h"

#include "device/GPdlDeviceBase.h"
#include "foundation/GClassIds.h"
#include "uiext/GPropertyPage.h"

namespace {

GPropertyPage* NewPage(const GPageBuildContext& context, const GPageKind& kind) {
  return new GPropertyPage(context.page, context.resources, kind.templateId, context.document,
                           context.help, kind.helpContext);
}

// The controls every document page but the colour page ends with: the about
// logo, the finishing preview, the quick sets and the page-wide conflict
// indicator. They join with their feature areas.
void AddCommonTail(GPropertyPage*, const GPageBuildContext&) {}

}  // namespace

int32_t LanguageClassOf(const GPdlDeviceBase* device) {
  if (device == nullptr) return 0;
  // PCL 5e first: a class test answers for base classes too.
  for (int32_t kind : {kLanguagePcl5e, kLanguagePostScript, kLanguagePclXL})
    if (device->IsKindOf(static_cast<RWClassID>(kind))) return kind;
  return 0;
}

uint16_t QualityDialogTemplate(int32_t languageClass) {
  switch (languageClass) {
    case kLanguagePclXL:
    case kLanguagePcl5e:
      return 9000;
    case kLanguagePostScript:
      return 13000;
    default:
      return 0;
  }
}

bool HasCustomSizeButton(int32_t languageClass) { return languageClass != kLanguagePcl5e; }

GPropertyPage* BuildBasicsPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kBasicsPage);
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildPaperPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kPaperPage);
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildFinishingPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kFinishingPage);
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildDestinationPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kDestinationPage);
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildPostScriptPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kPostScriptPage);
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildEffectsPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kEffectsPage);
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildColorPage(const GPageBuildContext& context) {
  return NewPage(context, kColorPage);
}

GPropertyPage* BuildTrayPage(const GPageBuildContext& context) {
  return NewPage(context, kTrayPage);
}

GPropertyPage* BuildDevicePage(const GPageBuildContext& context) {
  return NewPage(context, kDevicePage);
}
