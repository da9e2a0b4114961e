// What the tests of the output accessories' rules and the output bin share:
// job settings with every setting those rules read (defaults a test
// overrides), a printer whose configuration holds the media of the papers
// the tests print on, its resolution and its list of papers, and a sheet of
// every rule over them, changed as a user changes it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "tests/uiext/UIExtModuleSupport.h"
#include "uiext/sheets/GSheetRules.h"

namespace uiext_test {

using Values = std::map<int32_t, int16_t>;
using Texts = std::map<int32_t, std::string>;

// Letter portrait at 600 dpi on the standard bin, one-sided, one page per
// sheet at 100 % (the scaling every model's document settings carry), plain
// paper, no accessory, nothing finished, the printer features on, no
// retention.
inline GAttributeComposite* AccessoryJob(const Values& values, const Texts& texts) {
  Values all{{311, 0}, {613, 0}, {278, 0}, {612, 0},   {289, 7},   {248, 1},  {253, 0},
             {279, 0}, {280, 0}, {308, 1}, {260, 1},   {270, 0},   {272, 1},  {265, 0},
             {376, 0}, {11, 0},  {579, 1}, {287, 0},   {520, 1},   {239, 1},  {213, 0},
             {250, 0}, {252, 0}, {266, 1}, {323, 600}, {324, 600}, {269, 100}};
  for (const auto& [id, value] : values) all[id] = value;
  Texts strings{{316, ""}, {261, "Plain"}, {262, "Plain"}, {240, ""}};
  for (const auto& [id, text] : texts) strings[id] = text;
  auto* job = Composite(360, {Composite(329, {Value(266, all[266])}),
                              Composite(249, {Value(323, all[323]), Value(324, all[324])})});
  for (const auto& [id, value] : all)
    if (id != 266 && id != 323 && id != 324) job->AddChild(Value(id, value));
  for (const auto& [id, text] : strings) job->AddChild(String(id, text.c_str()));
  return job;
}

// A paper of `width` x `height` dots at `resolution` dpi, portrait.
inline GMedia* Medium(int16_t paperId, int16_t width, int16_t height, uint16_t resolution = 600) {
  const GPoint16 size(width, height);
  return new GMedia("Paper", size, size, GPoint16(), 0, paperId, resolution, resolution, 190, 0, "",
                    "");
}

// Papers at 600 dpi: Letter (1), A4 (23), 17 and 39 as listed papers;
// outside the printer's paper list 5 (8.5 x 14 in), 7 (5 x 7 in), 41 (8.5 x
// 11 in), 60 (5.83 x 7.48 in, the smallest an AX205 takes) and 61 (5.82 in
// across); 62 measures 8.5 x 14 in but is in the list.
inline GMediaPool* AccessoryMedia() {
  auto* pool = new GMediaPool(AttributeId::kMediaPool);
  pool->AddChild(Medium(1, 5100, 6600));
  pool->AddChild(Medium(23, 4961, 7016));
  pool->AddChild(Medium(17, 4350, 6300));
  pool->AddChild(Medium(39, 6600, 10200));
  pool->AddChild(Medium(5, 5100, 8400));
  pool->AddChild(Medium(7, 3000, 4200));
  pool->AddChild(Medium(41, 5100, 6600));
  pool->AddChild(Medium(60, 3498, 4488));
  pool->AddChild(Medium(61, 3492, 4488));
  pool->AddChild(Medium(62, 5100, 8400));
  return pool;
}

inline GAttributeComposite* ResolutionList(int16_t x, int16_t y) {
  return Composite(AttributeId::kResolutionList,
                   {Composite(0, {Value(AttributeId::kHorizontalResolution, x),
                                  Value(AttributeId::kVerticalResolution, y)})});
}

inline GAttributeComposite* PaperList() {
  return Composite(AttributeId::kPaperList,
                   {Value(0, 1), Value(0, 23), Value(0, 17), Value(0, 39), Value(0, 62)});
}

class AccessoryRulesTest : public ModulePageTest {
 protected:
  // A new sheet over `job` with the rules `addRules` adds (by default every
  // rule of a sheet), the printer holding `configuration` (by default the
  // media above, 600 dpi and the paper list).
  void Start(GAttributeComposite* job, std::vector<GObjectBase*> configuration = {},
             void (*addRules)(GSettingsDocument*) = &RegisterConstraintRules) {
    Close();
    document_.reset();
    for (int32_t id : {int32_t{AttributeId::kMediaPool}, int32_t{AttributeId::kResolutionList},
                       int32_t{AttributeId::kPaperList}, int32_t{611}, int32_t{90}})
      delete driver_.Configuration().RemoveChildById(id);
    if (configuration.empty())
      configuration = {AccessoryMedia(), ResolutionList(600, 600), PaperList()};
    for (GObjectBase* object : configuration) driver_.Configure(object);
    block_ = std::make_unique<Block>(job, &driver_);
    addRules(&Document());
    UiResetRecords();
  }
  void RunAll() { Document().RunRules(1); }
  // A user action: the write, then the rules over what it changed.
  void Change(int32_t id, int16_t value) {
    Document().BeginChange(nullptr);
    Document().GetSettings().SetValue(id, value);
    Document().RunRules(0);
    Document().EndChange();
  }
  void ChangeText(int32_t id, const char* text) {
    Document().BeginChange(nullptr);
    Document().GetSettings().SetNarrowString(id, RWCString(text));
    Document().RunRules(0);
    Document().EndChange();
  }
  int Status(int32_t id) { return ValueIn(Document().GetStatusComposite(), id); }
  // The message IDs of the boxes shown since the sheet started, by text.
  std::vector<uint16_t> Asked(std::initializer_list<uint16_t> known) {
    std::vector<uint16_t> asked;
    for (const UiMessageBox& box : UiMessageBoxes()) {
      uint16_t id = 0;
      for (uint16_t candidate : known)
        if (box.text == ResourceString(candidate)) id = candidate;
      EXPECT_NE(id, 0) << "an unexpected message box";
      EXPECT_EQ(box.caption, ResourceString(5100));
      asked.push_back(id);
    }
    return asked;
  }
};

}  // namespace uiext_test
