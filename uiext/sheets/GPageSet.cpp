/*
 * Puts together the property pages of the printer's sheets and the sub-dialogs their buttons open.
 * A page builder makes an empty page from the context, then adds controls one by one; as a rule a
 * control takes a new adapter over the settings document and a table of the dialog items it
 * serves. A sub-dialog gets its controls first and is then handed to the control whose button
 * opens it, so the building runs from the inside out. The language class in the context changes
 * what is offered in three places: the custom size button, the quality sub-dialog and the
 * colour-matching controls. The builders write no settings themselves; that is left to the
 * controls and adapters they create.
 */
#include "uiext/sheets/GPageSet.h"

#include "device/GAttributeIds.h"
#include "device/GPdlDevice.h"
#include "foundation/GClassIds.h"
#include "uiext/controls/GAbout.h"
#include "uiext/controls/GConflictIndicator.h"
#include "uiext/controls/GCopiesControl.h"
#include "uiext/controls/GEnumChoice.h"
#include "uiext/controls/GGenericControls.h"
#include "uiext/controls/GLogoControl.h"
#include "uiext/controls/GOrientationControl.h"
#include "uiext/controls/GPagePreviewAdapter.h"
#include "uiext/controls/GPagePreviewControl.h"
#include "uiext/controls/GQuickSet.h"
#include "uiext/controls/GSettingCheckBox.h"
#include "uiext/controls/GSharedControls.h"
#include "uiext/controls/GSubDialogButton.h"
#include "uiext/effects/GScalingControls.h"
#include "uiext/effects/GWatermarkAdapter.h"
#include "uiext/effects/GWatermarkControls.h"
#include "uiext/effects/GWatermarkSelectionAdapter.h"
#include "uiext/finishing/GFinishingPosition.h"
#include "uiext/finishing/GFinishingPreviewAdapter.h"
#include "uiext/finishing/GFinishingPreviewControl.h"
#include "uiext/finishing/GLayoutAdapters.h"
#include "uiext/finishing/GLayoutControls.h"
#include "uiext/fonts/GFontDimmInstall.h"
#include "uiext/fonts/GFontDimmList.h"
#include "uiext/fonts/GNewFontDimm.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/framework/GSettingsDialog.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUiStateIds.h"
#include "uiext/options/GDeviceOptionControls.h"
#include "uiext/options/GDeviceOptions.h"
#include "uiext/options/GInstalledAccessories.h"
#include "uiext/options/GJobRetention.h"
#include "uiext/options/GOptionCheckBoxes.h"
#include "uiext/options/GOutputBin.h"
#include "uiext/paper/GCustomSizeAdapter.h"
#include "uiext/paper/GCustomSizeControls.h"
#include "uiext/paper/GFirstPage.h"
#include "uiext/paper/GMediaType.h"
#include "uiext/paper/GPaperPathPictures.h"
#include "uiext/paper/GPaperSizeListControl.h"
#include "uiext/paper/GPaperSource.h"
#include "uiext/paper/GTrayMedia.h"
#include "uiext/quality/GChromaWiseSettingAdapter.h"
#include "uiext/quality/GColorMode.h"
#include "uiext/quality/GPostScriptControls.h"
#include "uiext/quality/GQualityCheckBoxes.h"
#include "uiext/quality/GQualityPreset.h"
#include "uiext/quality/GResolution.h"

namespace {

// The configuration's list of the printer's colour-matching methods.
constexpr int32_t kColorMethodChoicesId = 606;

// Only the template and the help topic come from `kind`; the rest is the same for any page built
// from one context. The language class is not passed on, so a builder that depends on it has to
// test it itself.
GPropertyPage* NewPage(const GPageBuildContext& context, const GPageKind& kind) {
  return new GPropertyPage(context.page, context.resources, kind.templateId, context.document,
                           context.help, kind.helpContext);
}

// A conflict indicator on item `itemId` watching the UI-state pair (lock
// state, message).
struct GIndicatorPlace {
  uint16_t itemId;
  // The lock state comes before the message, as in the adapter's constructor. Both ids are
  // int32_t, so a swapped pair would still compile.
  int32_t lockStateId;
  int32_t messageId;
  // A place that names no kind marks a group of items. The page-wide indicators have to give
  // kPageIndicator themselves.
  int32_t kind = kGroupIndicator;
};

// Takes the base class because indicators go both on pages and in sub-dialogs, which share
// GPropertyPageBase.
void AddIndicator(GPropertyPageBase* page, const GPageBuildContext& context,
                  const GIndicatorPlace& place) {
  // An item table pairs a dialog item with its help id. No count is passed along, so the {0, 0}
  // entry marks the end and must stay last. The table is a local array, so its address is no
  // longer valid once the builder returns.
  const GItemHelp items[] = {{place.itemId, kNoHelp}, {0, 0}};
  page->AddControl(new GConflictIndicatorControl(
      new GConflictIndicatorAdapter(context.document, place.lockStateId, place.messageId), items,
      place.kind));
}

// The logo that opens the about dialog, on every page of both sheets.
void AddAboutLogo(GPropertyPage* page, const GPageBuildContext& context) {
  // Relies on the template having the logo under kAboutLogoItem; the document pages and the tray
  // and device pages use the same id.
  const GItemHelp items[] = {{kAboutLogoItem, kNoHelp}, {0, 0}};
  page->AddControl(new GAboutLogoButton(new GAboutAdapter(context.document), items));
}

// The quick-set box, on every document page.
// The quick sets, with the button that restores the default settings
// beside them.
void AddQuickSets(GPropertyPage* page, const GPageBuildContext& context) {
  // Unlike the logo, this is left off the tray and device pages, which call AddAboutLogo on its
  // own.
  const GItemHelp items[] = {{1011, 902}, {1012, 903}, {1016, 904}, {0, 0}};
  page->AddControl(new GQuickSetListControl(new GQuickSetAdapter(context.document), items));
}

// The picture of the printed sheet with the output accessory's marks, on
// every document page but the colour page and in the finishing and
// watermark sub-dialogs.
void AddFinishingPreview(GPropertyPageBase* page, const GPageBuildContext& context) {
  // Each call makes its own control and adapter, so the preview on the finishing page and the one
  // in its accessory sub-dialog are separate objects over one document. A template that uses this
  // needs an item 1070.
  const GItemHelp items[] = {{1070, 901}, {0, 0}};
  page->AddControl(
      new GFinishingPreviewControl(new GFinishingPreviewAdapter(context.document), items));
}

// The controls every document page but the colour page ends with: the about
// logo, the finishing preview, the quick sets and the page-wide conflict
// indicator.
void AddCommonTail(GPropertyPage* page, const GPageBuildContext& context) {
  // Called as the last step of a builder, so these controls come after the page's own in the order
  // of dispatch. The colour page repeats the parts it needs instead, because its item 1070 holds
  // another preview.
  AddAboutLogo(page, context);
  AddFinishingPreview(page, context);
  AddQuickSets(page, context);
  AddIndicator(page, context,
               {1013, UiStateId::kReadOnlyLock, UiStateId::kReadOnlyMessage, kPageIndicator});
}

// A control of class C over a new adapter A on one item.
template <typename C, typename A>
void AddSimpleControl(GPropertyPageBase* page, const GPageBuildContext& context, GItemHelp item) {
  // Fits only a control whose constructor takes just an adapter and a table, with an adapter made
  // from the document alone. Both classes must be named in the call, since neither can be deduced
  // from the arguments. Controls with more items or more arguments are written out in the
  // builders.
  const GItemHelp items[] = {item, {0, 0}};
  page->AddControl(new C(new A(context.document), items));
}

// A sub-dialog without a help topic of its own.
constexpr uint16_t kNoHelpContext = 65535;

}  // namespace

// Tries the classes from first to last and returns the first match, so the order of the list
// decides when a device answers to more than one. A device that is a kind of both 788 and 767
// gives 788; with PCL XL tested first it would give 767, and the paper page would then offer the
// custom size button.
int32_t LanguageClassOf(const GPdlDevice* device) {
  // No device is treated like one of an unknown class. With 0 the finishing page gets no quality
  // controls, the paper page keeps its custom size button, and the colour page hides the
  // PostScript items.
  if (device == nullptr) return 0;
  // PCL 5e first: a class test answers for base classes too.
  for (int32_t kind : {kLanguagePcl5e, kLanguagePostScript, kLanguagePclXL})
    if (device->IsKindOf(static_cast<RWClassID>(kind))) return kind;
  return 0;
}

// The result also steers BuildQualityDialog: 0 makes it return null, and 9000 switches on the
// controls meant for PCL alone. A new template number for a PCL language would need the test there
// changed as well.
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

// Rules out one class instead of listing those allowed, so the unknown class 0 gets the button
// too.
bool HasCustomSizeButton(int32_t languageClass) { return languageClass != kLanguagePcl5e; }

// Takes only the document, so the help argument is fixed at 1, which is also the default of
// GPageBuildContext::help. The four controls each get an adapter of their own, and the document is
// the one thing handed to them in common.
GSettingsDialog* BuildCustomSizeDialog(GSettingsDocument* document) {
  auto* dialog = new GSettingsDialog(8000, document, 1, 219);
  // The dialog's OK uses the size on show as its "Use This Size" (8) does.
  const GItemHelp names[] = {{2050, 218}, {2051, 217}, {8, kNoHelp}, {IDOK, kNoHelp}, {0, 0}};
  dialog->AddControl(new GCustomSizeListControl(new GCustomSizeAdapter(document), names));
  const GItemHelp height[] = {
      {11421, 211}, {11422, 211}, {11431, kNoHelp}, {11433, kNoHelp}, {0, 0}};
  // The height and width controls have tables of the same shape: two items that share a help id,
  // then two without help. Height has 11421, 11422, 11431 and 11433; width has 11411, 11412, 11430
  // and 11432. Keep the two in step when one changes.
  dialog->AddControl(new GCustomHeightEdit(new GCustomSizeAdapter(document), height));
  const GItemHelp width[] = {
      {11411, 212}, {11412, 212}, {11430, kNoHelp}, {11432, kNoHelp}, {0, 0}};
  dialog->AddControl(new GCustomWidthEdit(new GCustomSizeAdapter(document), width));
  const GItemHelp unit[] = {{2052, 213}, {0, 0}};
  dialog->AddControl(new GUnitToggleButton(new GCustomSizeAdapter(document), unit));
  return dialog;
}

GSettingsDialog* BuildWatermarkDialog(const GPageBuildContext& context) {
  GSettingsDocument* document = context.document;
  auto* dialog = new GSettingsDialog(5000, document, context.help, 522);
  const GItemHelp font[] = {{5012, 515}, {5014, 516}, {5019, 517}, {5027, 523}, {0, 0}};
  // The list control joins after the font control, although its items have lower ids. Controls are
  // dispatched to in the order they are added, not in the order of their ids.
  dialog->AddControl(new GWatermarkFontControl(new GWatermarkAdapter(document), font));
  const GItemHelp list[] = {{5002, 510}, {5003, 511}, {5004, 512}, {5006, 521}, {0, 0}};
  dialog->AddControl(new GWatermarkListControl(new GWatermarkAdapter(document), list));
  const GItemHelp size[] = {{5016, 518}, {5017, 518}, {0, 0}};
  dialog->AddControl(new GWatermarkSizeEdit(new GWatermarkAdapter(document), size));
  const GItemHelp angle[] = {{5008, 513}, {5009, 514}, {5021, 519},
                             {5022, 520}, {5028, 524}, {0, 0}};
  // The angle control is the one here that takes a second adapter, for the page preview, besides
  // its watermark adapter.
  dialog->AddControl(new GWatermarkAngleControl(new GWatermarkAdapter(document), angle,
                                                new GPagePreviewAdapter(document)));
  // The list-full note, and the sheet with the watermark being edited.
  AddIndicator(dialog, context,
               {5020, UiStateId::kWatermarkListFull, UiStateId::kWatermarkListFullMessage});
  // The same helper as on the pages, so template 5000 also carries the picture as item 1070 with
  // help 901.
  AddFinishingPreview(dialog, context);
  return dialog;
}

GSettingsDialog* BuildColorSettingsDialog(GSettingsDocument* document) {
  auto* dialog = new GSettingsDialog(kColorSettingsDialog.templateId, document, 1,
                                     kColorSettingsDialog.helpContext);
  // One row per kind of object (text, graphics, photos), one column per
  // colour-matching value of it, each with its list of choices.
  struct GCell {
    // The fields of one cell: the dialog item and its help, the configuration list its choices
    // come from, then the row and the column of the value it edits.
    uint16_t itemId;
    uint32_t helpId;
    int32_t choiceListId;
    int32_t kind;
    int32_t column;
  };
  // The numbers follow a pattern that helps in checking a change. In column 0 the list is 534 plus
  // the row, in column 1 it is 530 plus the row; the items go up by 5 per row and by 2 from column
  // 0 to column 1. For graphics (row 1) in column 1 that gives item 13506 + 5 + 2 = 13513 and list
  // 531, as in the fourth entry.
  constexpr GCell kCells[] = {{13506, 1209, 534, 0, 0}, {13508, 1208, 530, 0, 1},
                              {13511, 1209, 535, 1, 0}, {13513, 1208, 531, 1, 1},
                              {13516, 1209, 536, 2, 0}, {13518, 1208, 532, 2, 1}};
  // A pass makes one list on one item, so the six lists are independent controls that differ only
  // in the cell they were built from.
  for (const GCell& cell : kCells) {
    const GItemHelp items[] = {{cell.itemId, cell.helpId}, {0, 0}};
    dialog->AddControl(new GEnumChoiceListControl(
        new GChromaWiseSettingAdapter(document, AttributeId::kJobOptions, AttributeId::kChromaWise,
                                      cell.choiceListId, cell.kind, cell.column),
        items));
  }
  const GItemHelp note[] = {{13523, kNoHelp}, {0, 0}};
  // The note works from the colour mode, not from the cells, so it has a different adapter from
  // the lists above.
  dialog->AddControl(new GTransparencyNoteControl(new GColorModeAdapter(document), note));
  return dialog;
}

GPropertyPage* BuildBasicsPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kBasicsPage);
  const GItemHelp copies[] = {{1021, 101}, {1022, 101}, {1024, 101}, {1023, 101}, {0, 0}};
  // Item 1024 stands before 1023 here. Keep the order of such tables: a control can know its items
  // by their place, as the resolution list does with its label first and its drop-down list
  // second.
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
  const GItemHelp tabs[] = {{2010, 216}, {2011, kNoHelp}, {0, 0}};
  page->AddControl(new GPageTabControl(new GPageTabAdapter(context.document), tabs));
  const GItemHelp firstPage[] = {{2022, 214}, {2023, 214}, {0, 0}};
  page->AddControl(new GFirstPageCheckBox(new GFirstPageAdapter(context.document), firstPage));
  const GItemHelp paperSizes[] = {{2015, 202}, {2014, 215}, {0, 0}};
  // Takes two adapters, because the list deals with the custom size as well as with the paper
  // sizes. The table again is not in id order: 2015 comes before 2014.
  page->AddControl(new GPaperSizeListControl(new GPaperSizeAdapter(context.document),
                                             new GCustomSizeAdapter(context.document), paperSizes));
  AddIndicator(page, context,
               {2024, UiStateId::kOutputSizeLock, UiStateId::kOutputSizeMessage, kGroupIndicator});
  // For PCL 5e the whole block is skipped, so the sub-dialog is not built either and item 2016
  // gets no control. For other classes the sub-dialog is built here together with the page, not
  // when the button is pressed.
  if (HasCustomSizeButton(context.languageClass)) {
    const GItemHelp button[] = {{2016, 206}, {0, 0}};
    page->AddControl(new GCustomSizeButton(new GCustomSizeAdapter(context.document),
                                           BuildCustomSizeDialog(context.document), button));
  }
  AddSimpleControl<GMediaTypeListControl, GMediaTypeAdapter>(page, context, {2018, 203});
  const GItemHelp source[] = {{2020, 205}, {0, 0}};
  page->AddControl(new GPaperSourceListControl(new GPaperSourceAdapter(context.document), source));
  const GItemHelp sourcePicture[] = {{2021, 210}, {0, 0}};
  page->AddControl(
      new GPrinterPictureControl(new GPaperSourcePicture(context.document), sourcePicture, 1));
  // Watches the same state pair as item 1013, which AddCommonTail adds below, so this page has two
  // page-wide indicators for one lock.
  AddIndicator(page, context,
               {2025, UiStateId::kReadOnlyLock, UiStateId::kReadOnlyMessage, kPageIndicator});
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildFinishingPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kFinishingPage);
  GSettingsDocument* document = context.document;
  const GItemHelp frame[] = {{3010, kNoHelp}, {3030, kNoHelp}, {0, 0}};
  // The adapters on this page are made per control, even where two controls use the same adapter
  // class, such as the quality presets and their details button.
  page->AddControl(new GLayoutFrameControl(new GFinishingFrameAdapter(document), frame));
  const GItemHelp duplex[] = {{3011, 302}, {3012, 303}, {0, 0}};
  page->AddControl(new GDuplexControl(new GDuplexAdapter(document), duplex));
  AddIndicator(page, context, {3013, UiStateId::kDuplexLock, UiStateId::kDuplexMessage});
  const GItemHelp booklet[] = {{3024, 301}, {3025, 301}, {0, 0}};
  page->AddControl(new GValueComboControl(new GBookletAdapter(document), booklet));
  // The type is spelled out on each entry because a loop over a braced list can't deduce it from
  // bare braces. None of the three gives a kind, so they are group indicators.
  for (const GIndicatorPlace& place :
       {GIndicatorPlace{3026, UiStateId::kBookletLock, UiStateId::kBookletMessage},
        GIndicatorPlace{3028, UiStateId::kFinishingLock, UiStateId::kFinishingMessage},
        GIndicatorPlace{3043, UiStateId::kAlternateFinishingLock,
                        UiStateId::kAlternateFinishingMessage}})
    AddIndicator(page, context, place);
  const GItemHelp pagesPerSheet[] = {{3015, 323},     {3016, 323}, {3017, 323}, {3019, 324},
                                     {3040, kNoHelp}, {3041, 325}, {0, 0}};
  page->AddControl(new GPagesPerSheetControl(new GPagesPerSheetAdapter(document), pagesPerSheet));
  AddIndicator(page, context,
               {3018, UiStateId::kPagesPerSheetLock, UiStateId::kPagesPerSheetMessage});
  AddSimpleControl<GCheckBoxControl, GFinishingOptionAdapter>(page, context, {3027, 305});
  AddSimpleControl<GCheckBoxControl, GAlternateFinishingOptionAdapter>(page, context, {3042, 343});
  // The options of the AX205 accessory: where it staples, the sheet with
  // its staples, and the orientation verdict of the finishing rule.
  auto* accessory = new GSettingsDialog(3500, context.document, context.help, kNoHelpContext);
  const GItemHelp positions[] = {{3502, kNoHelp}, {3503, kNoHelp}, {3504, kNoHelp}, {3505, kNoHelp},
                                 {3506, kNoHelp}, {3507, kNoHelp}, {0, 0}};
  // The accessory sub-dialog gets its three controls here, before the options button below takes
  // it over. Its indicator is item 1014, not the page-wide 1013 of the common tail.
  accessory->AddControl(
      new GFinishingPositionControl(new GFinishingPositionAdapter(document), positions));
  AddFinishingPreview(accessory, context);
  AddIndicator(
      accessory, context,
      {1014, UiStateId::kFinishingOrientationLock, UiStateId::kFinishingOrientationMessage});
  const GItemHelp options[] = {{3029, 306}, {0, 0}};
  page->AddControl(
      new GAccessoryOptionsButton(new GOutputModelAdapter(context.document), accessory, options));
  // The quality presets and their details; without a details sub-dialog for
  // the language neither is offered.
  // The two-sided printing frame goes with what it holds (the duplex and
  // booklet controls and their indicators).
  const GItemHelp twoSidedFrame[] = {{3901, kNoHelp}, {0, 0}};
  // The list has to name the items that stand inside the frame: 3011 and 3012 for duplex with
  // indicator 3013, 3024 and 3025 for the booklet with indicator 3026. An item added to the frame
  // later belongs in this list too, or the frame takes no account of it.
  page->AddControl(new GGroupFrameControl(new GSettingAdapterBase(document), twoSidedFrame,
                                          {3011, 3012, 3013, 3024, 3025, 3026}));
  // The sub-dialog is built once, and its pointer is both the test and what the button receives.
  // When it is null, as for class 0, items 3031 to 3034 get no control.
  if (GSettingsDialog* details = BuildQualityDialog(context)) {
    const GItemHelp presets[] = {{3031, 310}, {3032, 315}, {3033, 312}, {0, 0}};
    page->AddControl(
        new GQualityPresetControl(new GQualityPresetAdapter(context.document), presets));
    const GItemHelp button[] = {{3034, 321}, {0, 0}};
    page->AddControl(
        new GQualityDetailsButton(new GQualityPresetAdapter(context.document), details, button));
  }
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildDestinationPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kDestinationPage);
  GSettingsDocument* document = context.document;
  auto* retention = new GSettingsDialog(kJobRetentionDialog.templateId, document, context.help,
                                        kJobRetentionDialog.helpContext);
  const GItemHelp fields[] = {{11003, 413}, {11004, 421},     {11005, 415},     {11006, 416},
                              {11007, 417}, {11018, 420},     {11009, 418},     {11010, kNoHelp},
                              {11011, 419}, {11019, kNoHelp}, {11012, kNoHelp}, {11013, 414},
                              {0, 0}};
  // The retention sub-dialog needs its control before the page's summary control takes it. The two
  // use different adapters: one for the fields in the sub-dialog, the other for the summary on the
  // page.
  retention->AddControl(new GJobRetentionControl(new GJobRetentionAdapter(document), fields));
  const GItemHelp summary[] = {{4017, kNoHelp}, {4018, 410}, {4019, 411}, {0, 0}};
  page->AddControl(new GJobRetentionSummaryControl(new GJobRetentionButtonAdapter(document),
                                                   retention, 1, summary));
  const GItemHelp bins[] = {{4009, kNoHelp}, {4021, kNoHelp}, {4022, 402},
                            {4023, kNoHelp}, {4024, kNoHelp}, {0, 0}};
  page->AddControl(new GOutputBinControl(new GOutputBinAdapter(context.document), bins));
  const GItemHelp binPicture[] = {{2021, 401}, {0, 0}};
  // Item 2021 is also the printer picture on the paper and device pages. The id can repeat because
  // each page has its own template; what differs is the adapter, here the one for the output bins.
  page->AddControl(
      new GPrinterPictureControl(new GOutputBinPicture(context.document), binPicture, 1));
  AddCommonTail(page, context);
  return page;
}

// Doesn't look at the language class, so the caller has to decide whether the printer gets this
// page.
GPropertyPage* BuildPostScriptPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kPostScriptPage);
  GSettingsDocument* document = context.document;
  const GItemHelp output[] = {{6528, kNoHelp}, {6514, 802}, {6529, kNoHelp}, {6515, 803}, {0, 0}};
  page->AddControl(new GPostScriptOutputControl(new GPostScriptOutputAdapter(document), output));
  const GItemHelp handling[] = {{6527, kNoHelp}, {6523, 805}, {6041, 808}, {6042, 809}, {0, 0}};
  page->AddControl(new GPostScriptPageControl(new GPostScriptPageAdapter(document), handling));
  auto* options = new GSettingsDialog(kPostScriptOptionsDialog.templateId, document, context.help,
                                      kPostScriptOptionsDialog.helpContext);
  const GItemHelp indicator[] = {{6707, kNoHelp}, {0, 0}};
  // Builds the same control that AddIndicator would for item 6707 with this state pair; only the
  // call is written out.
  options->AddControl(new GConflictIndicatorControl(
      new GConflictIndicatorAdapter(document, UiStateId::kExclusiveOptionLock,
                                    UiStateId::kExclusiveOptionMessage),
      indicator, kGroupIndicator));
  const GItemHelp switches[] = {{6704, 830}, {6705, 831}, {6706, 832},
                                {6701, 828}, {6702, 829}, {0, 0}};
  options->AddControl(
      new GPostScriptOptionsControl(new GPostScriptOptionsAdapter(document), switches));
  const GItemHelp button[] = {{6530, 817}, {0, 0}};
  // The button gets a plain base adapter, as the settings in the sub-dialog are handled by the
  // adapter of the control added to it above.
  page->AddControl(
      new GPostScriptOptionsButton(new GSettingAdapterBase(document), options, button));
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildEffectsPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kEffectsPage);
  const GItemHelp logo[] = {{6019, kNoHelp}, {0, 0}};
  page->AddControl(new GLogoControl(new GSettingAdapterBase(context.document), logo));
  const GItemHelp scaling[] = {{6021, 505}, {6022, 505}, {6023, 506}, {0, 0}};
  page->AddControl(new GScalingControl(new GScaleAdapter(context.document), scaling));
  AddIndicator(page, context, {6025, UiStateId::kScalingLock, UiStateId::kScalingMessage});
  const GItemHelp otherPaper[] = {{6024, 507}, {6033, 508}, {6034, 509}, {0, 0}};
  // The second adapter is for custom sizes, as with the size list of the paper page, since a
  // custom size can matter for the substitute paper too.
  page->AddControl(new GPaperSubstitutionControl(new GPaperSubstitutionAdapter(context.document),
                                                 new GCustomSizeAdapter(context.document),
                                                 otherPaper));
  AddIndicator(page, context,
               {6026, UiStateId::kPaperSubstitutionLock, UiStateId::kPaperSubstitutionMessage});
  const GItemHelp watermarkSwitch[] = {{6012, 503}, {0, 0}};
  page->AddControl(
      new GOptionalCheckBoxControl(new GWatermarkSwitchAdapter(context.document), watermarkSwitch));
  const GItemHelp watermarks[] = {{6011, 501}, {0, 0}};
  page->AddControl(
      new GWatermarkSelectControl(new GWatermarkSelectionAdapter(context.document), watermarks));
  // Watches the same pair as the page-wide item 1013 in the common tail, but as a group indicator
  // for the watermark part of the page.
  AddIndicator(page, context, {6014, UiStateId::kReadOnlyLock, UiStateId::kReadOnlyMessage});
  const GItemHelp edit[] = {{6013, 502}, {0, 0}};
  // The watermark sub-dialog is complete when BuildWatermarkDialog returns, so the button needs
  // nothing more done to it.
  page->AddControl(new GWatermarkEditButton(new GWatermarkAdapter(context.document), edit,
                                            BuildWatermarkDialog(context)));
  AddCommonTail(page, context);
  return page;
}

GPropertyPage* BuildColorPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kColorPage);
  const GItemHelp mode[] = {{14002, 1205}, {14003, 1206}, {14001, kNoHelp}, {0, 0}};
  page->AddControl(new GColorModeControl(new GColorModeAdapter(context.document), mode));
  const GItemHelp settings[] = {{14004, 1207}, {0, 0}};
  // The settings button works from the colour mode, as the mode control above does, while the
  // lists in its sub-dialog use adapters of their own.
  page->AddControl(new GColorSettingsButton(new GColorModeAdapter(context.document),
                                            BuildColorSettingsDialog(context.document), settings));
  const GItemHelp greyscale[] = {{14116, 1211}, {0, 0}};
  page->AddControl(new GCheckBox(
      new GNamedSettingAdapter(context.document, AttributeId::kColorMode), greyscale));
  // The template is the same for every language, so both branches deal with the same items:
  // PostScript puts controls on 13526 and 13525, and any other class, 0 included, hides them.
  if (context.languageClass == kLanguagePostScript) {
    // Colour matching in the printer, and its method.
    const GItemHelp matching[] = {{13526, 1213}, {0, 0}};
    page->AddControl(new GTwoValueCheckBoxControl(
        new GNamedSettingAdapter(context.document, AttributeId::kPostScriptPrinterMatching), 1, 0,
        matching));
    const GItemHelp method[] = {{13525, 1214}, {0, 0}};
    page->AddControl(new GEnumChoiceListControl(
        new GEnumChoiceAdapter(context.document, AttributeId::kJobOptions,
                               AttributeId::kPostScriptColorMethod, kColorMethodChoicesId),
        method));
  } else {
    // Besides the two items that carry controls for PostScript, the list holds 13528, 13530 and
    // 13527, which have no control in the other branch. A PostScript item added to the template
    // must be entered here, or it stays visible for the other languages.
    const GItemHelp postScriptOnly[] = {{13526, 1213}, {13528, kNoHelp}, {13530, kNoHelp},
                                        {13525, 1214}, {13527, kNoHelp}, {0, 0}};
    page->AddControl(
        new GHiddenItemsControl(new GSettingAdapterBase(context.document), postScriptOnly));
  }
  AddAboutLogo(page, context);
  const GItemHelp preview[] = {{1070, 901}, {0, 0}};
  // Takes item 1070 with help 901, the place AddFinishingPreview uses elsewhere, so a page can
  // have only one of the two previews.
  page->AddControl(new GPagePreviewControl(new GPagePreviewAdapter(context.document), preview));
  // No page-wide indicator on this page.
  AddQuickSets(page, context);
  return page;
}

GPropertyPage* BuildTrayPage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kTrayPage);
  const GItemHelp trays[] = {{12003, 701}, {12006, 702}, {12008, 703}, {12009, 704}, {0, 0}};
  page->AddControl(new GTrayMediaControl(new GTrayMediaAdapter(context.document), trays));
  // The page ends with the logo alone, without preview, quick sets or page-wide indicator, so it
  // must not call AddCommonTail.
  AddAboutLogo(page, context);
  return page;
}

GPropertyPage* BuildDevicePage(const GPageBuildContext& context) {
  GPropertyPage* page = NewPage(context, kDevicePage);
  GSettingsDocument* document = context.document;
  // Font DIMMs that a cancelled or killed installation left are undone
  // before the sheet lists any.
  SweepUnconfirmedDimms(document->GetDriverContext());
  // Has to stay after the clean-up above, as do the other controls, because the font controls must
  // not be set up while leftovers of an installation are still there.
  AddIndicator(
      page, context,
      {7021, UiStateId::kAccessoryListLock, UiStateId::kAccessoryListMessage, kGroupIndicator});
  const GItemHelp drawer[] = {{7022, 627}, {0, 0}};
  page->AddControl(new GCheckBox(new GInputDrawerAdapter(context.document), drawer));
  const GItemHelp duplexUnit[] = {{7023, 607}, {0, 0}};
  page->AddControl(new GDuplexUnitCheckBox(new GDuplexUnitAdapter(document), duplexUnit));
  const GItemHelp output[] = {{7033, 602}, {7036, 603}, {7035, 603}, {0, 0}};
  page->AddControl(new GOutputAccessoryControl(new GOutputAccessoryAdapter(document), output));
  const GItemHelp input[] = {{7037, 604}, {7038, kNoHelp}, {0, 0}};
  page->AddControl(new GInputAccessoryControl(new GInputAccessoryAdapter(document), input));
  auto* options = new GSettingsDialog(kDeviceOptionsDialog.templateId, document, context.help,
                                      kDeviceOptionsDialog.helpContext);
  const GItemHelp storage[] = {{7046, 610}, {7061, 617}, {0, 0}};
  // The controls of the options sub-dialog are added in two steps: two here, and the font storage
  // control further down, once the dialogs it leads to exist.
  options->AddControl(new GJobStorageOptionControl(new GLinkedOptionAdapter(document), storage));
  const GItemHelp option[] = {{7062, 307}, {0, 0}};
  options->AddControl(new GOptionCheckControl(new GOption451Adapter(document), option));
  // The font DIMMs' controls join their sub-dialog with their feature.
  auto* fontDimms = new GSettingsDialog(kFontDimmDialog.templateId, document, context.help,
                                        kFontDimmDialog.helpContext);
  // The manager's new-DIMM button opens the installer (dialog 7200).
  auto* newFontDimm = new GSettingsDialog(7200, document, context.help, 65535);
  // One install adapter: the installer fills its lists, the report dialog
  // (7300) shows them.
  auto* install = new GFontDimmInstallAdapter(document);
  auto* report = new GSettingsDialog(7300, document, context.help, 65535);
  const GItemHelp reportItems[] = {
      {7303, kNoHelp}, {7306, kNoHelp}, {7309, kNoHelp}, {1, kNoHelp}, {0, 0}};
  auto* reportControl =
      new GFontInstallReportControl(new GSettingAdapterBase(document), reportItems);
  // The control starts on a plain adapter and is switched to the installer's before it joins its
  // dialog. Without this call it would have no access to the lists the installation fills.
  reportControl->SetAdapter(install);
  report->AddControl(reportControl);
  const GItemHelp newItems[] = {{7204, 626}, {7205, 624}, {7201, 625}, {1, kNoHelp}, {0, 0}};
  // Gets the same adapter as the report control; it is the one adapter in this builder that serves
  // two controls. The report dialog is already filled, since it is passed on here.
  newFontDimm->AddControl(new GNewFontDimmControl(install, newItems, report));
  const GItemHelp dimms[] = {{7105, 620}, {7106, 623},  {7109, 621},  {7107, 622},
                             {7110, 619}, {1, kNoHelp}, {2, kNoHelp}, {0, 0}};
  // The font dialogs form a chain: the list in 7100 opens the installer 7200, which shows the
  // report 7300. Each is passed to the control of the one before it, so they are filled starting
  // from the report. Items 1 and 2 are the standard OK and Cancel buttons.
  fontDimms->AddControl(
      new GFontDimmListControl(new GFontDimmListAdapter(document), dimms, newFontDimm));
  const GItemHelp fonts[] = {{7071, kNoHelp}, {7047, 614}, {7048, 615}, {0, 0}};
  // Links the font dialogs to the options sub-dialog, which the button below in turn links to the
  // page. If this control were left out, nothing would lead to the list, the installer or the
  // report.
  options->AddControl(
      new GOptionWithSettingsControl(new GFontStorageAdapter(document), fontDimms, fonts));
  const GItemHelp optionsButton[] = {{7049, 628}, {0, 0}};
  page->AddControl(
      new GDeviceOptionsButton(new GSettingAdapterBase(document), options, optionsButton));
  AddIndicator(page, context,
               {7051, UiStateId::kConfigurationUpdateLock, UiStateId::kConfigurationUpdateMessage,
                kGroupIndicator});
  const GItemHelp update[] = {{7052, 605}, {0, 0}};
  page->AddControl(
      new GConfigurationUpdateButton(new GConfigurationUpdateAdapter(document), update));
  const GItemHelp picture[] = {{2021, 606}, {0, 0}};
  // Uses the same picture adapter as the paper page, but passes 0 as the last argument where the
  // paper and destination pages pass 1.
  page->AddControl(new GPrinterPictureControl(new GPaperSourcePicture(document), picture, 0));
  AddAboutLogo(page, context);
  return page;
}

GSettingsDialog* BuildQualityDialog(const GPageBuildContext& context) {
  const uint16_t templateId = QualityDialogTemplate(context.languageClass);
  // Returns before anything is allocated, so a language without a quality dialog leaves nothing to
  // free.
  if (templateId == 0) return nullptr;
  auto* dialog =
      new GSettingsDialog(templateId, context.document, context.help, kQualityDialogHelp);
  const GItemHelp note[] = {{9002, kNoHelp}, {0, 0}};
  dialog->AddControl(
      new GQualityPresetNoteControl(new GQualityPresetAdapter(context.document), note));
  // The quality option 293 and the four-way quality choice only in the
  // dialog of the PCL back ends (9000).
  if (templateId == 9000) {
    // These three controls are the whole difference between the languages: the dialog gets
    // thirteen controls for template 9000 and ten for 13000. Testing the template instead of the
    // class treats PCL XL and PCL 5e alike.
    AddSimpleControl<GQualityCheckBoxControl, GQualityCheckBoxAdapter>(dialog, context,
                                                                       {3021, 313});
    AddIndicator(dialog, context,
                 {3023, UiStateId::kQualityOptionLock, UiStateId::kQualityOptionMessage});
    const GItemHelp quality[] = {{9020, kNoHelp}, {9021, 335}, {9022, 336},
                                 {9023, 337},     {9024, 338}, {0, 0}};
    dialog->AddControl(
        new GQualityChoiceControl(new GSetting255Adapter(context.document), quality));
  }
  // From here on the controls join for both templates under the same item ids, so an id changed in
  // 9000 has to be changed in 13000 as well.
  AddSimpleControl<GDetailCheckBoxControl, GDetailCheckBoxAdapter>(dialog, context, {9016, 331});
  AddSimpleControl<GTriStateCheckBox, GManualDuplexAdapter>(dialog, context, {9030, 345});
  AddIndicator(dialog, context,
               {3037, UiStateId::kAccessoryOptionLock, UiStateId::kAccessoryOptionMessage});
  AddSimpleControl<GQualityOptionCheckBox, GSetting585Adapter>(dialog, context, {6044, 346});
  AddSimpleControl<GCheckBox, GCleaningPageAdapter>(dialog, context, {9032, 344});
  AddIndicator(dialog, context,
               {3039, UiStateId::kLinkedOptionLock, UiStateId::kLinkedOptionMessage});
  const GItemHelp resolution[] = {{9008, 326}, {9009, 326}, {0, 0}};
  // The order of the table matters: 9008 is the label and 9009 the drop-down list. The control
  // owns the adapter it is given, so the adapter is made just for it and must not be passed to
  // another control.
  dialog->AddControl(
      new GResolutionListControl(new GResolutionAdapter(context.document), resolution));
  AddSimpleControl<GCheckBox, GDiskFormsAdapter>(dialog, context, {9031, 347});
  AddIndicator(dialog, context,
               {3038, UiStateId::kStorageOptionLock, UiStateId::kStorageOptionMessage});
  return dialog;
}
