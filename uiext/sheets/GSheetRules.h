// The constraint rules the sheets run, in one table in their order of
// evaluation: each pass of the settings document runs them in this order,
// which matters where one rule repairs what another looks at.
#pragma once

#include <span>

class GPropertyPage;
class GSettingsDocument;

// Adds every rule of the table to `document`, in the table's order. The
// pages-per-sheet rule, first, lays out items of the finishing page: it is
// added only when `pages` (the pages built for the sheet) hold that page.
void RegisterConstraintRules(GSettingsDocument* document, std::span<GPropertyPage* const> pages);
// The rules of a sheet without the finishing page: all but pages per sheet.
void RegisterConstraintRules(GSettingsDocument* document);
