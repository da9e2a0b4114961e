#include "uiext/GPageSet.h"

#include "device/GPdlDeviceBase.h"
#include "foundation/GClassIds.h"
#include "uiext/GAbout.h"
#include "uiext/GConflictIndicator.h"
#include "uiext/GCopiesControl.h"
#include "uiext/GCustomSizeAdapter.h"
#include "uiext/GCustomSizeControls.h"
#include "uiext/GOrientationControl.h"
#include "uiext/GPaperSizeListControl.h"
#include "uiext/GPropertyPage.h"
#include "uiext/GSettingsDialog.h"

namespace {

GPropertyPage* NewPage(const GPageBuildContext& context, const GPageKind& kind) {
  return new GPropertyPage(context.page, context.resources, kind.templateId, context.document,
                           context.help, kind.helpContext);
}

// A conflict indicator on item `itemId` watching the UI-state pair (lock
// state, message).
struct GIndicatorPlace {
  uint16_t itemId;
  int32_t lockStateId;
  int32_t messageId;
  int32_t kind = kGroupIndicator;
};

void AddIndicator(GPropertyPage* page, const GPageBuildContext& context,
                  const GIndicatorPlace& place) {
  const GItemHelp items[] = {{place.itemId, kNoHelp}, {0, 0}};
  page->AddControl(new GConflictIndicatorControl(
      new GConflictIndicatorAdapter(context.document, place.lockStateId, place.messageId), items,
      place.kind));
}

// The page-wide indicator: the result of every rule of the document sheet.
constexpr int32_t kPageLockId = 0x40000049;
constexpr int32_t kPageMessageId = 0x4000004A;

// The logo that opens the about dialog, on every page of both sheets.
void AddAboutLogo(GPropertyPage* page, const GPageBuildContext& context) {
  const GItemHelp items[] = {{kAboutLogoItem, kNoHelp}, {0, 0}};
  page->AddControl(new GAboutLogoButton(new GAboutAdapter(context.document), items));
}

// The controls every document page but the colour page ends with: the about
// logo, the finishing preview, the quick sets and the page-wide conflict
// indicator. The preview and the quick sets join with their feature areas.
void AddCommonTail(GPropertyPage* page, const GPageBuildContext& context) {
  AddAboutLogo(page, context);
  AddIndicator(page, context, {1013, kPageLockId, kPageMessageId, kPageIndicator});
}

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

GSettingsDialog* BuildCustomSizeDialog(GSettingsDocument* document) {
  auto* dialog = new GSettingsDialog(8000, document, 1, 219);
  const GItemHelp names[] = {{2050, 218}, {2051, 217}, {8, kNoHelp}, {0, 0}};
  dialog->AddControl(new GCustomSizeListControl(new GCustomSizeAdapter(document), names));
  const GItemHelp height[] = {
      {11421, 211}, {11422, 211}, {11431, kNoHelp}, {11433, kNoHelp}, {0, 0}};
  dialog->AddControl(new GCustomHeightEdit(new GCustomSizeAdapter(document), height));
  const GItemHelp width[] = {
      {11411, 212}, {11412, 212}, {11430, kNoHelp}, {11432, kNoHelp}, {0, 0}};
  dialog->AddControl(new GCustomWidthEdit(new GCustomSizeAdapter(document), width));
  const GItemHelp unit[] = {{2052, 213}, {0, 0}};
  dialog->AddControl(new GUnitToggleButton(new GCustomSizeAdapter(document), unit));
  return dialog;
}

GPropertyPage* BuildBasicsPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kBasicsPage);
  const GItemHelp copies[] = {{1021, 101}, {1022, 101}, {1024, 101}, {1023, 101}, {0, 0}};
  page->AddControl(new GCopiesControl(new GCopiesAdapter(context.document), copies));
  const GItemHelp orientation[] = {{1031, 102}, {1032, 103}, {1033, 104}, {0, 0}};
  page->AddControl(new GOrientationControl(new GOrientationAdapter(context.document), orientation));
  const GItemHelp about[] = {{1050, 105}, {0, 0}};
  page->AddControl(new GAboutButton(new GAboutAdapter(context.document), about));
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildPaperPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kPaperPage);
  const GItemHelp paperSizes[] = {{2015, 202}, {2014, 215}, {0, 0}};
  page->AddControl(new GPaperSizeListControl(new GPaperSizeAdapter(context.document),
                                             new GCustomSizeAdapter(context.document), paperSizes));
  AddIndicator(page, context, {2024, 0x40000046, 0x40000047, kGroupIndicator});
  if (HasCustomSizeButton(context.languageClass)) {
    const GItemHelp button[] = {{2016, 206}, {0, 0}};
    page->AddControl(new GCustomSizeButton(new GCustomSizeAdapter(context.document),
                                           BuildCustomSizeDialog(context.document), button));
  }
  AddIndicator(page, context, {2025, kPageLockId, kPageMessageId, kPageIndicator});
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildFinishingPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kFinishingPage);
  for (const GIndicatorPlace& place : {GIndicatorPlace{3013, 0x4000001C, 0x4000001D},
                                       GIndicatorPlace{3026, 0x4000002E, 0x4000002F},
                                       GIndicatorPlace{3028, 0x4000003A, 0x4000003B},
                                       GIndicatorPlace{3043, 0x40000079, 0x4000007A},
                                       GIndicatorPlace{3018, 0x40000028, 0x40000029}})
    AddIndicator(page, context, place);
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
  for (const GIndicatorPlace& place : {GIndicatorPlace{6025, 0x4000002B, 0x4000002C},
                                       GIndicatorPlace{6026, 0x40000031, 0x40000032},
                                       GIndicatorPlace{6014, kPageLockId, kPageMessageId}})
    AddIndicator(page, context, place);
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildColorPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kColorPage);
  AddAboutLogo(page, context);
  return page;
}

GPropertyPage* BuildTrayPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kTrayPage);
  AddAboutLogo(page, context);
  return page;
}

GPropertyPage* BuildDevicePage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kDevicePage);
  AddIndicator(page, context, {7021, 0x4000003D, 0x4000003E, kGroupIndicator});
  AddIndicator(page, context, {7051, 0x40000040, 0x40000041, kGroupIndicator});
  AddAboutLogo(page, context);
  return page;
}
