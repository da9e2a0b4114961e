/*
 * Decides which property pages a printer's sheets get and builds them. SheetModelOf reduces the
 * driver context to the facts the page predicates test. Counting and building then walk the same
 * tables through one filter, so an equal kind and model give equal numbers. Callers count first,
 * check their array has room, then build.
 */
#include "uiext/sheets/GSheetPages.h"

#include "device/GDriverContextBase.h"
#include "ui/GUIExtensionInfo.h"

namespace {

// Unconditional rows need this because the walk calls `present` without a null test.
bool EveryModel(const GSheetModel&) { return true; }
bool PrintsInColor(const GSheetModel& model) { return model.color; }
bool SpeaksPostScript(const GSheetModel& model) {
  return model.languageClass == kLanguagePostScript;
}

// Each sheet's pages in their order on the sheet.
constexpr GSheetPage kDocumentSheetPages[] = {
    {kFinishingPage, EveryModel, BuildFinishingPage},
    {kEffectsPage, EveryModel, BuildEffectsPage},
    {kPaperPage, EveryModel, BuildPaperPage},
    {kDestinationPage, EveryModel, BuildDestinationPage},
    {kPostScriptPage, SpeaksPostScript, BuildPostScriptPage},
    {kBasicsPage, EveryModel, BuildBasicsPage},
    {kColorPage, PrintsInColor, BuildColorPage},
};

constexpr GSheetPage kDeviceSheetPages[] = {
    {kTrayPage, EveryModel, BuildTrayPage},
    {kDevicePage, EveryModel, BuildDevicePage},
};

constexpr GSheetPageTable kSheetPageTables[] = {
    {kUISheetDocument, kDocumentSheetPages},
    {kUISheetDevice, kDeviceSheetPages},
};

// Calls `visit` with each page the sheets of `sheetKind` have for `model`,
// in their order.
template <typename Visit>
void ForEachSheetPage(uint32_t sheetKind, const GSheetModel& model, Visit visit) {
  for (const GSheetPageTable& table : kSheetPageTables) {
    // The kind is a bit mask: with both bits set, a monochrome printer without PostScript gets 5 +
    // 2 = 7 pages; with neither, none.
    if ((sheetKind & table.sheetKind) == 0) continue;
    for (const GSheetPage& page : table.pages)
      if (page.present(model)) visit(page);
  }
}

}  // namespace

GSheetModel SheetModelOf(GDriverContextBase* context) {
  GSheetModel model;
  if (context == nullptr) return model;
  model.languageClass = LanguageClassOf(context->GetPdlDevice());
  model.color = context->GetColorClass() == 1;
  return model;
}

std::span<const GSheetPageTable> SheetPageTables() { return kSheetPageTables; }

int16_t CountSheetPages(uint32_t sheetKind, const GSheetModel& model) {
  int16_t count = 0;
  // Captured by reference, since the visitor itself is passed by value.
  ForEachSheetPage(sheetKind, model, [&count](const GSheetPage&) { ++count; });
  return count;
}

std::vector<GPropertyPage*> BuildSheetPages(uint32_t sheetKind, const GSheetModel& model,
                                            HMODULE resources, GSettingsDocument* document,
                                            PROPSHEETPAGEW* first) {
  // One context serves every builder; only its `page` field changes between calls.
  GPageBuildContext context;
  context.resources = resources;
  context.document = document;
  context.languageClass = model.languageClass;
  PROPSHEETPAGEW* record = first;
  std::vector<GPropertyPage*> built;
  ForEachSheetPage(sheetKind, model, [&](const GSheetPage& page) {
    // Advances only for pages the model has, so the records filled are contiguous; nothing here
    // checks the array's end.
    context.page = record++;
    built.push_back(page.build(context));
  });
  return built;
}
