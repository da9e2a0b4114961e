// The page preview of a shipped model's document sheet draws the watermark
// the job prints: the one chosen now (not the one the sheet opened with) on
// every page that shows the preview, after Apply and after reopening; the
// values a Cancel in the watermark details leaves; and nothing for White,
// which puts no ink down. The sheet is worked over zrsheets' HTTP interface,
// the preview read from what it draws (its texts and its pixels), and the
// job zrprint prints with the saved record is decoded. With several pages to
// a sheet, each page of the preview shows the watermark where and whether
// the print, rendered by the PCL interpreter, puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/PclRender.h"
#include "tests/support/XLDecoder.h"
#include "tests/ui/sheets/SheetsDriver.h"
#include "tests/ui/sheets/SheetsSweep.h"
#include "tests/ui/sheets/SheetsWebTestSupport.h"
#include "win32/WinDib.h"

// A named namespace: the unity build joins this file with the other sheet
// tests, whose helpers live in anonymous namespaces.
namespace watermark_preview {

using Json = nlohmann::json;
using sheets_sweep::ShippedModelFile;

constexpr int kPreview = 1070;
constexpr int kWatermarkList = 6011, kWatermarkEdit = 6013;
constexpr int kShades = 5014, kColours = 5027;
constexpr int kDialogOk = 1, kDialogCancel = 2;

// Two pages of text: the watermark prints on both.
std::filesystem::path WriteTwoPages(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "two.json";
  std::ofstream(file, std::ios::binary) << R"({"title": "preview", "pages": [
    {"operations": [{"op": "rectangle", "rect": [10, 10, 14, 14], "brush": {"color": "#000000"}}]},
    {"operations": [{"op": "rectangle", "rect": [10, 10, 14, 14], "brush": {"color": "#000000"}}]}]})";
  return file;
}

// The pages of the open sheet that show the preview.
std::vector<int> PreviewPages(const SheetsDriver& sheets) {
  std::vector<int> pages;
  const Json& all = sheets.State()["sheet"]["pages"];
  for (size_t page = 0; page < all.size(); ++page)
    if (!sheets.ControlOnPage(static_cast<int>(page), kPreview).empty())
      pages.push_back(static_cast<int>(page));
  return pages;
}

// What the preview of `page` drew when that page was shown last.
struct Preview {
  std::vector<std::string> texts;
  std::string pixels;  // a "data:image/bmp;base64," URL
};

testing::AssertionResult ShowPreview(SheetsDriver& sheets, int page, Preview* preview) {
  if (!sheets.Act({{"action", "page"}, {"page", page}}))
    return testing::AssertionFailure() << sheets.Problem();
  const Json control = sheets.ControlOnPage(page, kPreview);
  preview->texts.clear();
  for (const Json& op : control.value("drawing", Json::array()))
    if (op.value("op", "") == "text") preview->texts.push_back(op.value("text", ""));
  preview->pixels = control.value("pixels", "");
  if (preview->pixels.empty()) return testing::AssertionFailure() << "no pixels of page " << page;
  return testing::AssertionSuccess();
}

// Pixels of the picture that differ from `page` (the same picture without a
// watermark) and whose colour leans clearly to red or to blue.
struct Tints {
  size_t reddish = 0, bluish = 0;
};
Tints TintsOf(const std::string& url, const std::string& page) {
  const WinDibImage image = DecodeBmpUrl(url), plain = DecodeBmpUrl(page);
  EXPECT_GT(image.width, 0) << "the preview's pixels decode";
  EXPECT_EQ(image.pixels.size(), plain.pixels.size());
  Tints tints;
  for (size_t at = 0; at < image.pixels.size() && at < plain.pixels.size(); ++at) {
    const uint32_t pixel = image.pixels[at];
    if (pixel == plain.pixels[at]) continue;
    // COLORREF: red in the low byte.
    const int red = static_cast<int>(pixel & 0xFF), green = static_cast<int>((pixel >> 8) & 0xFF),
              blue = static_cast<int>((pixel >> 16) & 0xFF);
    if (red > green + 40 && red > blue + 40) ++tints.reddish;
    if (blue > green + 40 && blue > red + 40) ++tints.bluish;
  }
  return tints;
}

// The watermark texts the PCL XL job draws, each as its characters, page by
// page.
std::vector<std::vector<std::string>> JobTexts(const std::string& bytes) {
  std::vector<std::vector<std::string>> pages;
  const XLJob job = DecodeXL(bytes);
  EXPECT_TRUE(job.error.empty()) << job.error;
  for (const XLOperator& op : job.operators) {
    if (op.code == xl::kBeginPage) pages.emplace_back();
    if (op.code != xl::kText || pages.empty()) continue;
    const auto found = op.attributes.find(xl::kTextData);
    if (found == op.attributes.end()) continue;
    std::string text;
    for (double code : found->second.numbers) text += static_cast<char>(code);
    pages.back().push_back(text);
  }
  return pages;
}

bool Holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Selects `text` in list `control` of the top dialog.
testing::AssertionResult ChooseInDialog(SheetsDriver& sheets, int control,
                                        const std::string& text) {
  const Json items = sheets.Control(control, true).value("items", Json::array());
  for (size_t index = 0; index < items.size(); ++index)
    if (items[index] == text) {
      if (sheets.Act({{"action", "select"},
                      {"dialog", sheets.TopDialog()},
                      {"control", control},
                      {"index", static_cast<int>(index)}}))
        return testing::AssertionSuccess();
      return testing::AssertionFailure() << sheets.Problem();
    }
  return testing::AssertionFailure() << "no '" << text << "' in " << items.dump();
}

// The watermark details opened, `colour` and `shade` chosen (empty: left as
// they are), ended with `end`.
testing::AssertionResult SetDetails(SheetsDriver& sheets, const std::string& colour,
                                    const std::string& shade, int end) {
  if (!sheets.Click(kWatermarkEdit)) return testing::AssertionFailure() << sheets.Problem();
  if (!colour.empty()) {
    const testing::AssertionResult chosen = ChooseInDialog(sheets, kColours, colour);
    if (!chosen) return chosen;
  }
  if (!shade.empty()) {
    const testing::AssertionResult chosen = ChooseInDialog(sheets, kShades, shade);
    if (!chosen) return chosen;
  }
  if (!sheets.ClickInDialog(end)) return testing::AssertionFailure() << sheets.Problem();
  return testing::AssertionSuccess();
}

class WatermarkPreviewTest : public testing::TestWithParam<const char*> {};

// A record saved with CONFIDENTIAL; the sheet opened on it, COPY chosen: the
// preview of every page draws COPY (and no CONFIDENTIAL) at once, after
// Apply and on a sheet opened again, in the pixels the reopened sheet shows;
// the job prints COPY on every page.
TEST_P(WatermarkPreviewTest, ThePreviewDrawsTheWatermarkChosenNowOnEveryPage) {
  const char* model = GetParam();
  SheetsWebEnvironment environment;
  const std::filesystem::path script = WriteTwoPages(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model))) << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  ASSERT_TRUE(sheets.Choose(kWatermarkList, "CONFIDENTIAL")) << sheets.Problem();
  ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();

  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  const std::vector<int> pages = PreviewPages(sheets);
  ASSERT_GE(pages.size(), 2u) << "the preview shows on several pages";
  Preview shown;
  for (int page : pages) {
    ASSERT_TRUE(ShowPreview(sheets, page, &shown));
    EXPECT_TRUE(Holds(shown.texts, "CONFIDENTIAL")) << "page " << page << " as opened";
  }
  ASSERT_TRUE(sheets.Choose(kWatermarkList, "COPY")) << sheets.Problem();
  std::vector<Preview> chosen;
  const auto drawsCopy = [&](const char* when) {
    chosen.clear();
    for (int page : pages) {
      SCOPED_TRACE(std::string(when) + ", page " + std::to_string(page));
      Preview preview;
      ASSERT_TRUE(ShowPreview(sheets, page, &preview));
      EXPECT_TRUE(Holds(preview.texts, "COPY"));
      EXPECT_FALSE(Holds(preview.texts, "CONFIDENTIAL"));
      chosen.push_back(preview);
    }
  };
  drawsCopy("chosen");
  ASSERT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
  drawsCopy("applied");
  ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();

  // The same pictures as a sheet opened on the record shows.
  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  for (size_t at = 0; at < pages.size(); ++at) {
    SCOPED_TRACE("reopened, page " + std::to_string(pages[at]));
    ASSERT_TRUE(ShowPreview(sheets, pages[at], &shown));
    EXPECT_TRUE(Holds(shown.texts, "COPY"));
    EXPECT_TRUE(shown.pixels == chosen[at].pixels) << "the picture the choice showed";
  }
  ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();

  const std::vector<std::vector<std::string>> printed =
      JobTexts(PrintExpectingJob(environment, script));
  ASSERT_EQ(printed.size(), 2u);
  for (const std::vector<std::string>& page : printed) {
    EXPECT_TRUE(Holds(page, "COPY"));
    EXPECT_FALSE(Holds(page, "CONFIDENTIAL"));
  }
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

// The details of CONFIDENTIAL changed through OK, Cancel and Apply: after
// each the preview shows what the job prints. A first look (red, or on the
// monochrome model a dark shade) kept with OK, a second (blue, or a light
// shade) chosen and cancelled: the preview is the first one again, and the
// job prints as before; the second kept with OK: the second; the first
// cancelled: still the second, and a sheet opened again shows the same.
// White: the preview of the page without a watermark, as the print puts no
// ink down.
TEST_P(WatermarkPreviewTest, ThePreviewFollowsOkCancelAndApplyInTheDetails) {
  const char* model = GetParam();
  const bool colour = std::string(model) != "office-mono";
  // Colour and shade of the two looks (empty: as they are).
  const std::string firstColour = colour ? "Red" : "", secondColour = colour ? "Blue" : "";
  const std::string firstShade = colour ? "Medium" : "Dark", secondShade = colour ? "" : "Light";
  SheetsWebEnvironment environment;
  const std::filesystem::path script = WriteTwoPages(environment.Work());
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile(model))) << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  const std::vector<int> pages = PreviewPages(sheets);
  ASSERT_FALSE(pages.empty());
  const int page = sheets.PageOf(kWatermarkList);
  ASSERT_NE(std::find(pages.begin(), pages.end(), page), pages.end())
      << "the watermark's page shows the preview";
  const auto preview = [&] {
    Preview shown;
    EXPECT_TRUE(ShowPreview(sheets, page, &shown));
    return shown.pixels;
  };
  const auto print = [&] {
    EXPECT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
    return PrintExpectingJob(environment, script);
  };

  const std::string none = preview();
  ASSERT_TRUE(sheets.Choose(kWatermarkList, "CONFIDENTIAL")) << sheets.Problem();
  ASSERT_TRUE(SetDetails(sheets, firstColour, firstShade, kDialogOk));
  const std::string first = preview();
  EXPECT_NE(first, none);
  const std::string firstJob = print();
  EXPECT_EQ(preview(), first) << "Apply changes nothing";
  if (colour) {
    const Tints tints = TintsOf(first, none);
    EXPECT_GT(tints.reddish, 50u);
    EXPECT_EQ(tints.bluish, 0u);
  }

  ASSERT_TRUE(SetDetails(sheets, secondColour, secondShade, kDialogCancel));
  EXPECT_TRUE(preview() == first) << "Cancel puts the first look back";
  EXPECT_TRUE(print() == firstJob) << "the job keeps it";

  ASSERT_TRUE(SetDetails(sheets, secondColour, secondShade, kDialogOk));
  const std::string second = preview();
  EXPECT_NE(second, first);
  if (colour) {
    const Tints tints = TintsOf(second, none);
    EXPECT_GT(tints.bluish, 50u);
    EXPECT_EQ(tints.reddish, 0u);
  }
  const std::string secondJob = print();
  EXPECT_FALSE(secondJob == firstJob);
  ASSERT_TRUE(SetDetails(sheets, firstColour, firstShade, kDialogCancel));
  EXPECT_TRUE(preview() == second) << "Cancel keeps the second look";
  EXPECT_TRUE(print() == secondJob);
  ASSERT_TRUE(sheets.Act({{"action", "ok"}})) << sheets.Problem();
  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  EXPECT_TRUE(preview() == second) << "the reopened sheet shows what the last one did";

  // White: no watermark in the picture.
  ASSERT_TRUE(SetDetails(sheets, "", "White", kDialogOk));
  EXPECT_TRUE(preview() == none) << "White leaves the page as it is";
  ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

// The watermark's marks on one sheet, page by page: the sheet cut in two
// across its long side, or in four, in the order the pages are numbered
// across, then down.
struct Mark {
  int64_t pixels = 0;
  double x = 0, y = 0;  // their centre, as a share of the sheet's width and height
  double extent = 0;    // the diagonal of their box, as a share of the sheet's width
};

// Adds the marked point (x, y) of a sheet of `width` x `height` to the
// page of `marks` it lies on.
void AddMark(std::vector<Mark>& marks, std::vector<std::array<int, 4>>& boxes, int x, int y,
             int width, int height) {
  const size_t column = x * 2 >= width ? 1 : 0, row = y * 2 >= height ? 1 : 0;
  const size_t page = marks.size() == 4 ? row * 2 + column : (width >= height ? column : row);
  Mark& mark = marks[page];
  ++mark.pixels;
  mark.x += x;
  mark.y += y;
  std::array<int, 4>& box = boxes[page];
  box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
         std::max(box[3], y + 1)};
}

void FinishMarks(std::vector<Mark>& marks, const std::vector<std::array<int, 4>>& boxes, int width,
                 int height) {
  for (size_t page = 0; page < marks.size(); ++page) {
    Mark& mark = marks[page];
    if (mark.pixels == 0) continue;
    mark.x /= static_cast<double>(mark.pixels) * width;
    mark.y /= static_cast<double>(mark.pixels) * height;
    const std::array<int, 4>& box = boxes[page];
    mark.extent = std::hypot(box[2] - box[0], box[3] - box[1]) / width;
  }
}

// The preview's marks: the pixels of the sheet (the white of `plain`, the
// same picture without a watermark) that differ in `url`.
std::vector<Mark> PreviewMarks(const std::string& url, const std::string& plain, size_t pages) {
  const WinDibImage image = DecodeBmpUrl(url), page = DecodeBmpUrl(plain);
  EXPECT_EQ(image.pixels.size(), page.pixels.size());
  const auto at = [](const WinDibImage& picture, int x, int y) {
    return picture.pixels[static_cast<size_t>(y) * picture.width + x] & 0xFFFFFF;
  };
  int left = page.width, top = page.height, right = 0, bottom = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (at(page, x, y) == 0xFFFFFF) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  std::vector<Mark> marks(pages);
  std::vector<std::array<int, 4>> boxes(pages, {right - left, bottom - top, 0, 0});
  if (right <= left || image.pixels.size() != page.pixels.size()) return marks;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (at(image, x, y) != at(page, x, y))
        AddMark(marks, boxes, x - left, y - top, right - left, bottom - top);
  FinishMarks(marks, boxes, right - left, bottom - top);
  return marks;
}

// The printed sheet's marks: its light grey (the pages themselves are
// blank). A sheet the interpreter puts on the paper turned a quarter (a
// landscape sheet on upright paper) is turned back, clockwise, to lie as
// the preview draws it, `wide` or not.
std::vector<Mark> PrintedMarks(const PsRaster& sheet, size_t pages, bool wide) {
  const bool turn = wide != (sheet.width >= sheet.height);
  const int width = turn ? sheet.height : sheet.width, height = turn ? sheet.width : sheet.height;
  std::vector<Mark> marks(pages);
  std::vector<std::array<int, 4>> boxes(pages, {width, height, 0, 0});
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) {
      const int level = sheet.At(x, y);
      if (level <= 150 || level >= 250) continue;
      if (turn)
        AddMark(marks, boxes, sheet.height - 1 - y, x, width, height);
      else
        AddMark(marks, boxes, x, y, width, height);
    }
  FinishMarks(marks, boxes, width, height);
  return marks;
}

// Two and four pages to a sheet and a booklet on Letter, with DRAFT as it
// comes (48 points, diagonal, light grey), a watermark small enough to lie
// under the picture's page number: on every page, then on the first page
// only. Each page of the preview shows it where and whether the first sheet
// of the print does. The print of four blank pages is read from the job's
// texts and, when the PCL interpreter is there, from its render: each
// page's mark is centred where the preview's is, and is of a like size (the
// preview draws its pages with wider margins, so somewhat smaller). The
// picture without a watermark tells the marks apart from the page.
TEST(WatermarkLayoutPreviewTest, EachPageOfTheSheetShowsTheWatermarkWhereAndWhetherItPrints) {
  SheetsWebEnvironment environment;
  const std::filesystem::path script = environment.Work() / "four.json";
  std::ofstream(script, std::ios::binary) << R"({"title": "layout", "pages": [
    {"operations": []}, {"operations": []}, {"operations": []}, {"operations": []}]})";
  ASSERT_TRUE(environment.StartSheets(true, ShippedModelFile("office-colour")))
      << environment.SheetsErrors();
  SheetsDriver sheets(environment);
  ASSERT_TRUE(sheets.Open("document")) << sheets.Problem();
  const int page = sheets.PageOf(kWatermarkList);
  constexpr int kPagesPerSheet = 3015, kBothSides = 3011, kBooklet = 3025, kFirstPageOnly = 6012;
  struct Layout {
    const char* name;
    size_t pages;
    bool wide;
    size_t firstPageAt;  // where the first page lies on the sheet
    std::function<bool()> choose;
  };
  const Layout layouts[] = {
      {"two pages per sheet", 2, true, 0, [&] { return sheets.Type(kPagesPerSheet, "2"); }},
      {"four pages per sheet", 4, false, 0, [&] { return sheets.Type(kPagesPerSheet, "4"); }},
      // Bound at the left, a booklet's first sheet has its first page on the right.
      {"a booklet on Letter", 2, true, 1,
       [&] {
         return sheets.Type(kPagesPerSheet, "1") && sheets.Click(kBothSides) &&
                sheets.Choose(kBooklet, "Left binding, on Letter");
       }},
  };
  const bool rendered = PclInterpreterAvailable();
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    ASSERT_TRUE(layout.choose()) << sheets.Problem();
    Preview plain, shown;
    ASSERT_TRUE(sheets.Choose(kWatermarkList, "(none)")) << sheets.Problem();
    ASSERT_TRUE(ShowPreview(sheets, page, &plain));
    ASSERT_TRUE(sheets.Choose(kWatermarkList, "DRAFT")) << sheets.Problem();
    for (const bool firstOnly : {false, true}) {
      SCOPED_TRACE(firstOnly ? "first page only" : "every page");
      if (firstOnly) ASSERT_TRUE(sheets.Click(kFirstPageOnly)) << sheets.Problem();
      ASSERT_EQ(sheets.Checked(kFirstPageOnly), firstOnly);
      ASSERT_TRUE(ShowPreview(sheets, page, &shown));
      const std::vector<Mark> previewed = PreviewMarks(shown.pixels, plain.pixels, layout.pages);
      for (size_t at = 0; at < layout.pages; ++at) {
        EXPECT_EQ(previewed[at].pixels > 0, !firstOnly || at == layout.firstPageAt)
            << "page at " << at;
      }
      ASSERT_TRUE(sheets.Act({{"action", "apply"}})) << sheets.Problem();
      const std::string job = PrintExpectingJob(environment, script);
      const std::vector<std::vector<std::string>> texts = JobTexts(job);
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(std::count(texts[0].begin(), texts[0].end(), "DRAFT"),
                firstOnly ? 1 : static_cast<std::ptrdiff_t>(layout.pages))
          << "the watermarks of the first sheet";
      if (!rendered) continue;
      const std::vector<PsRaster> sheetsPrinted = RenderJob(job, 30, "layout-watermark");
      ASSERT_FALSE(sheetsPrinted.empty());
      const std::vector<Mark> printed = PrintedMarks(sheetsPrinted[0], layout.pages, layout.wide);
      for (size_t at = 0; at < layout.pages; ++at) {
        SCOPED_TRACE("page at " + std::to_string(at));
        ASSERT_EQ(previewed[at].pixels > 0, printed[at].pixels > 0);
        if (printed[at].pixels == 0) continue;
        EXPECT_NEAR(previewed[at].x, printed[at].x, 0.03);
        EXPECT_NEAR(previewed[at].y, printed[at].y, 0.03);
        EXPECT_GT(previewed[at].extent, printed[at].extent * 0.6);
        EXPECT_LT(previewed[at].extent, printed[at].extent * 1.2);
      }
    }
    ASSERT_TRUE(sheets.Click(kFirstPageOnly)) << sheets.Problem();
  }
  ASSERT_TRUE(sheets.Act({{"action", "cancel"}})) << sheets.Problem();
  EXPECT_EQ(environment.StopSheets(), 0) << environment.SheetsErrors();
}

INSTANTIATE_TEST_SUITE_P(Models, WatermarkPreviewTest,
                         testing::Values("office-colour", "office-mono"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace watermark_preview
