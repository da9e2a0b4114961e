// The pages the extension adds to each kind of sheet, one table per sheet
// kind: what each page is, when the printer's model has it, and its builder.
// UI_INITIALIZE both counts the pages (the host sizes its array by that
// answer) and builds them from these tables, so that the two cannot
// disagree.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "uiext/sheets/GPageSet.h"

class GDriverContextBase;

// What of the printer decides which pages its sheets have.
struct GSheetModel {
  // The driver object's cached configuration value is 1.
  bool color = false;
  // The language device's class (LanguageClassOf).
  int32_t languageClass = 0;
};
// The model of the printer `context` drives; a printer without colour or a
// known language when `context` is null.
GSheetModel SheetModelOf(GDriverContextBase* context);

// One page of a sheet.
struct GSheetPage {
  // The template and help context its builder gives the page.
  GPageKind kind;
  // The printer's model has the page.
  bool (*present)(const GSheetModel& model);
  GPropertyPage* (*build)(const GPageBuildContext& context);
};

// The pages of one sheet kind (a GUIExtensionInfo sheetKind bit set), in
// their order on the sheet.
struct GSheetPageTable {
  uint32_t sheetKind;
  std::span<const GSheetPage> pages;
};
// The document sheet's table, then the device sheet's: a block asking for
// both kinds gets the document pages first.
std::span<const GSheetPageTable> SheetPageTables();

// The number of pages the sheets of `sheetKind` have for `model`.
int16_t CountSheetPages(uint32_t sheetKind, const GSheetModel& model);

// Builds those pages in their order over the records from `first` on
// (there must be CountSheetPages of them), for the model's language, with
// the resource module and the document they share; the pages built, in that
// order. The pages belong to their records (UI_DESTROY deletes them).
std::vector<GPropertyPage*> BuildSheetPages(uint32_t sheetKind, const GSheetModel& model,
                                            HMODULE resources, GSettingsDocument* document,
                                            PROPSHEETPAGEW* first);
