/*
 * Assembles the property pages of the settings sheets. Each builder creates a page from its page
 * kind, then attaches controls, each wrapping an adapter over the document in the build context,
 * and returns the finished page. Item tables pair a dialog item with its help id and end with {0,
 * 0}. Most document pages finish with a shared tail, while the tray, device and colour pages add
 * just the about logo. Three small functions classify the device language and derive dialog
 * choices from that class.
 */
#include "uiext/GPageSet.h"

#include "device/GPdlDeviceBase.h"
#include "foundation/GClassIds.h"
#include "uiext/GAbout.h"
#include "uiext/GConflictIndicator.h"
#include "uiext/GDeviceOptions.h"
#include "uiext/GInstalledAccessories.h"
#include "uiext/GPaperSource.h"
#include "uiext/GPostScriptControls.h"
#include "uiext/GPropertyPage.h"
#include "uiext/GSettingsDialog.h"
#include "uiext/GSubDialogButton.h"
#include "uiext/GTrayMedia.h"

namespace {

// Template and help context come from the page kind, everything else from the build context, so
// all pages share the same document, resources and help.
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
  // Being last with a default, it can be left out: the three-value places of the finishing and
  // effects pages become group indicators.
  int32_t kind = kGroupIndicator;
};

void AddIndicator(GPropertyPage* page, const GPageBuildContext& context,
                  const GIndicatorPlace& place) {
  // The table lives only until this function returns, so the control cannot rely on the pointer
  // afterwards. The same holds for the local tables in the builders below.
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

// Returns 0 both for a null device and for a device of none of the three classes, so callers
// cannot tell the two apart.
int32_t LanguageClassOf(const GPdlDeviceBase* device) {
  if (device == nullptr) return 0;
  // PCL 5e first: a class test answers for base classes too.
  for (int32_t kind : {kLanguagePcl5e, kLanguagePostScript, kLanguagePclXL})
    if (device->IsKindOf(static_cast<RWClassID>(kind))) return kind;
  return 0;
}

// Both PCL classes share template 9000 and PostScript uses 13000. Any other class, including the 0
// from LanguageClassOf, yields 0, which must be checked before it is used as a template id.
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

// Everything except PCL 5e has the button, so class 0, an unknown or null device, answers true as
// well.
bool HasCustomSizeButton(int32_t languageClass) { return languageClass != kLanguagePcl5e; }

GPropertyPage* BuildBasicsPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kBasicsPage);
  const GItemHelp about[] = {{1050, 105}, {0, 0}};
  page->AddControl(new GAboutButton(new GAboutAdapter(context.document), about));
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildPaperPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kPaperPage);
  // Follows its own lock and message pair, separate from the page-wide result shown on 2025
  // further down.
  AddIndicator(page, context, {2024, 0x40000046, 0x40000047, kGroupIndicator});
  const GItemHelp source[] = {{2020, 205}, {0, 0}};
  page->AddControl(new GPaperSourceListControl(new GPaperSourceAdapter(context.document), source));
  // The page-wide result appears twice on this page, here and on 1013 from the common tail. Both
  // read the same two ids, so they show the same state.
  AddIndicator(page, context, {2025, kPageLockId, kPageMessageId, kPageIndicator});
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildFinishingPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kFinishingPage);
  // In each of these places the message id is the lock id plus one, for example 0x4000001C and
  // 0x4000001D for item 3013. Both are still passed explicitly because that does not hold for
  // every indicator.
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
  GSettingsDocument* document = context.document;
  // Items marked kNoHelp still belong to the control; they just have no help topic of their own.
  const GItemHelp output[] = {{6528, kNoHelp}, {6514, 802}, {6529, kNoHelp}, {6515, 803}, {0, 0}};
  page->AddControl(new GPostScriptOutputControl(new GPostScriptOutputAdapter(document), output));
  const GItemHelp handling[] = {{6527, kNoHelp}, {6523, 805}, {6041, 808}, {6042, 809}, {0, 0}};
  page->AddControl(new GPostScriptPageControl(new GPostScriptPageAdapter(document), handling));
  auto* options = new GSettingsDialog(kPostScriptOptionsDialog.templateId, document, context.help,
                                      kPostScriptOptionsDialog.helpContext);
  const GItemHelp indicator[] = {{6707, kNoHelp}, {0, 0}};
  // The two ids are not neighbours here, 0x40000073 and 0x40000076, so the message id must not be
  // computed from the lock id.
  options->AddControl(new GConflictIndicatorControl(
      new GConflictIndicatorAdapter(document, 0x40000073, 0x40000076), indicator, kGroupIndicator));
  const GItemHelp switches[] = {{6704, 830}, {6705, 831}, {6706, 832},
                                {6701, 828}, {6702, 829}, {0, 0}};
  options->AddControl(
      new GPostScriptOptionsControl(new GPostScriptOptionsAdapter(document), switches));
  const GItemHelp button[] = {{6530, 817}, {0, 0}};
  // The options dialog is filled first and then handed to the button instead of being added to the
  // page. Controls meant for the dialog go on options, not on page.
  page->AddControl(
      new GPostScriptOptionsButton(new GSettingAdapterBase(document), options, button));
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildEffectsPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kEffectsPage);
  // Item 6014 repeats the page-wide pair that the common tail also puts on 1013.
  for (const GIndicatorPlace& place : {GIndicatorPlace{6025, 0x4000002B, 0x4000002C},
                                       GIndicatorPlace{6026, 0x40000031, 0x40000032},
                                       GIndicatorPlace{6014, kPageLockId, kPageMessageId}})
    AddIndicator(page, context, place);
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildColorPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kColorPage);
  // Adds the logo directly instead of the common tail, so this page carries no page-wide
  // indicator.
  AddAboutLogo(page, context);
  return page;
}

GPropertyPage* BuildTrayPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kTrayPage);
  // One control serves all four items, each with its own help topic.
  const GItemHelp trays[] = {{12003, 701}, {12006, 702}, {12008, 703}, {12009, 704}, {0, 0}};
  page->AddControl(new GTrayMediaControl(new GTrayMediaAdapter(context.document), trays));
  AddAboutLogo(page, context);
  return page;
}

GPropertyPage* BuildDevicePage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kDevicePage);
  GSettingsDocument* document = context.document;
  AddIndicator(page, context, {7021, 0x4000003D, 0x4000003E, kGroupIndicator});
  const GItemHelp duplexUnit[] = {{7023, 607}, {0, 0}};
  page->AddControl(new GDuplexUnitCheckBox(new GDuplexUnitAdapter(document), duplexUnit));
  // Items 7036 and 7035 deliberately share help id 603, so a help id does not identify a single
  // item.
  const GItemHelp output[] = {{7033, 602}, {7036, 603}, {7035, 603}, {0, 0}};
  page->AddControl(new GOutputAccessoryControl(new GOutputAccessoryAdapter(document), output));
  const GItemHelp input[] = {{7037, 604}, {7038, kNoHelp}, {0, 0}};
  page->AddControl(new GInputAccessoryControl(new GInputAccessoryAdapter(document), input));
  // The options of the sub-dialog join it with their controls.
  auto* options = new GSettingsDialog(kDeviceOptionsDialog.templateId, document, context.help,
                                      kDeviceOptionsDialog.helpContext);
  const GItemHelp optionsButton[] = {{7049, 628}, {0, 0}};
  // As on the PostScript page, the sub-dialog is reached through the button and is not itself a
  // control of the page.
  page->AddControl(
      new GDeviceOptionsButton(new GSettingAdapterBase(document), options, optionsButton));
  AddIndicator(page, context, {7051, 0x40000040, 0x40000041, kGroupIndicator});
  const GItemHelp update[] = {{7052, 605}, {0, 0}};
  page->AddControl(
      new GConfigurationUpdateButton(new GConfigurationUpdateAdapter(document), update));
  AddAboutLogo(page, context);
  return page;
}
