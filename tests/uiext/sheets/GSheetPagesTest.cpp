// The sheets' page tables: each row's builder makes the page the row names,
// and a sheet's pages are counted and built alike, one to a record, for
// every kind of printer model.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/uiext/UIExtPageSupport.h"
#include "ui/GUIExtensionInfo.h"
#include "uiext/framework/GPropertyPage.h"
#include "uiext/sheets/GSheetPages.h"

namespace {

using namespace uiext_test;

class GSheetPagesTest : public PageSetTestBase {};

// The row's builder is run with no sheet around it, so a failure here points at the table rather
// than at the counting or the order of pages.
TEST_F(GSheetPagesTest, EachRowsBuilderMakesThePageTheRowNames) {
  for (const GSheetPageTable& table : SheetPageTables()) {
    for (const GSheetPage& row : table.pages) {
      SCOPED_TRACE(testing::Message()
                   << "sheet " << table.sheetKind << ", template " << row.kind.templateId);
      std::unique_ptr<GPropertyPage> page = Build(row.build);
      // A fatal check, because the next two lines read through the pointer.
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->GetTemplateId(), row.kind.templateId);
      EXPECT_EQ(page->GetHelpContextId(), row.kind.helpContext);
    }
  }
}

// The records a sheet's pages are built over, with one more past them that
// must stay untouched, each with its parameter block.
struct Records {
  // Both vectors get their final size before the body runs and never grow afterwards, so the
  // address kept in each lParam stays good. Growing either one, or copying the struct, would leave
  // records pointing at parameter blocks that are not their own. Fields not set here start as
  // zero, which the checks on the spare record rely on.
  explicit Records(size_t pages) : records(pages + 1), parameters(pages + 1) {
    for (size_t i = 0; i < records.size(); ++i) {
      parameters[i].size = sizeof(GUIPageParameters);
      records[i].dwSize = sizeof(PROPSHEETPAGEW);
      records[i].lParam = reinterpret_cast<LPARAM>(&parameters[i]);
    }
  }
  std::vector<PROPSHEETPAGEW> records;
  std::vector<GUIPageParameters> parameters;
};

TEST_F(GSheetPagesTest, ASheetsPagesAreCountedAndBuiltInOrderOneToARecord) {
  struct Case {
    const char* model;
    uint32_t sheetKind;
    GSheetModel printer;
    std::vector<uint16_t> templates;
  };
  // Document sheets share five templates. PostScript puts 6500 before 1000, colour puts 14000 at
  // the end, and a device sheet gives 12000 and 7000 whatever the printer. With both sheet bits
  // set the document pages come first: 5 + 1 + 2 = 8.
  const Case cases[] = {
      {"mono PCL XL", kUISheetDocument, {false, kLanguagePclXL}, {3000, 6000, 2000, 4000, 1000}},
      {"mono PCL 5e", kUISheetDocument, {false, kLanguagePcl5e}, {3000, 6000, 2000, 4000, 1000}},
      {"colour", kUISheetDocument, {true, kLanguagePclXL}, {3000, 6000, 2000, 4000, 1000, 14000}},
      {"colour PostScript",
       kUISheetDocument,
       {true, kLanguagePostScript},
       {3000, 6000, 2000, 4000, 6500, 1000, 14000}},
      {"mono PostScript",
       kUISheetDocument,
       {false, kLanguagePostScript},
       {3000, 6000, 2000, 4000, 6500, 1000}},
      {"no driver object", kUISheetDocument, {}, {3000, 6000, 2000, 4000, 1000}},
      {"device sheet", kUISheetDevice, {true, kLanguagePostScript}, {12000, 7000}},
      {"both sheets",
       kUISheetDocument | kUISheetDevice,
       {true, kLanguagePclXL},
       {3000, 6000, 2000, 4000, 1000, 14000, 12000, 7000}},
      {"neither sheet", 0, {true, kLanguagePostScript}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const int16_t count = CountSheetPages(c.sheetKind, c.printer);
    // Fatal, since the block below is sized from the expected templates, and building a larger
    // number of pages would run past its single spare record.
    ASSERT_EQ(count, static_cast<int16_t>(c.templates.size()));
    Records block(c.templates.size());
    const std::vector<GPropertyPage*> pages = BuildSheetPages(
        c.sheetKind, c.printer, GetResourceModule(), &Document(), block.records.data());
    ASSERT_EQ(pages.size(), c.templates.size());
    std::vector<uint16_t> templates;
    for (size_t i = 0; i < pages.size(); ++i) {
      templates.push_back(pages[i]->GetTemplateId());
      // MAKEINTRESOURCEW turns the number into a pointer value, so this compares pointers and
      // reads no string.
      EXPECT_EQ(block.records[i].pszTemplate, MAKEINTRESOURCEW(c.templates[i]));
      EXPECT_EQ(block.parameters[i].page, pages[i]) << "page " << i << " owns its record";
    }
    EXPECT_EQ(templates, c.templates);
    // For the case without pages the spare is the only record, so back() is valid there too.
    EXPECT_EQ(block.records.back().pszTemplate, nullptr) << "nothing past the counted records";
    EXPECT_EQ(block.parameters.back().page, nullptr);
    // The built pages are the caller's to delete, and this comes last because the loop above still
    // reads them.
    for (GPropertyPage* page : pages) delete page;
  }
}

}  // namespace
