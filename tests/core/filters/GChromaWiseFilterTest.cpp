// The ChromaWise filter: the halftone and colour map it adds to each kind of
// drawing, and when it stays out of the way.
#include <gtest/gtest.h>

#include <vector>

#include "device/GChromaWiseAttribute.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "filters/GChromaWiseFilter.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GColorMap.h"
#include "graphics/GHalftone.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPathGraphic.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GTextGraphic.h"
#include "tests/core/filters/PageFilterSupport.h"
#include "tests/support/TestRecorder.h"

using namespace filtertest;

namespace {

// A recorder whose printer has a chosen colour class.
class ColourClassRecorder : public TestRecorder {
 public:
  explicit ColourClassRecorder(int16_t colorClass) : colorClass_(colorClass) {}
  int16_t GetColorClass() override { return colorClass_; }

 private:
  int16_t colorClass_;
};

GCommandBase* StartFor(GCommandRecorder* recorder, GState* state) {
  return new GDocumentStart(RWWString(u"doc"), RWWString(u"out"), recorder, state,
                            AttributeId::kDocumentState);
}

// Column 0 colour map, column 1 halftone, per kind (text, graphics, images).
GState* ChromaDocument() {
  GState* state = DocumentState();
  state->SetAttribute(new GChromaWiseAttribute(AttributeId::kChromaWise, 1, 2, 3, 4, 5, 6));
  return state;
}

int32_t SelectorOf(GCommandBase* command, RWClassID classId) {
  auto* state = static_cast<GState*>(command->GetAttachedObject());
  GObjectBase* found = state->FindByClassId(classId);
  if (found == nullptr) return -100;
  if (auto* halftone = dynamic_cast<GHalftone*>(found)) return halftone->GetSelector();
  return static_cast<GColorMap*>(found)->GetSelector();
}

}  // namespace

// Each kind of drawing gets its own kind's selectors.
TEST(GChromaWiseFilterTest, EachKindOfDrawingGetsItsSelectors) {
  ColourClassRecorder recorder(1);
  GChromaWiseFilter filter("ChromaWise", nullptr, nullptr, 0, nullptr);
  std::vector<GCountedPtr> held;
  held.emplace_back(filter.ProcessCommand(StartFor(&recorder, ChromaDocument())));
  ASSERT_TRUE(filter.IsEnabled());
  const struct {
    const char* kind;
    GCommandBase* drawing;
    int32_t colorMap, halftone;
  } cases[] = {
      {"rectangle", Drawing(), 3, 4},
      {"path", new GPathGraphic(new GGraphicBundle, 0), 3, 4},
      {"text", new GTextGraphic(), 1, 2},
      {"raster", new GRasterGraphic(), 5, 6},
  };
  for (const auto& c : cases) {
    if (c.drawing->GetAttachedObject() == nullptr) c.drawing->Attach(new GGraphicBundle);
    held.emplace_back(c.drawing);
    // Composites (text) are walked by the chain; the filter itself matches
    // the command it is handed.
    GCommandBase* out = filter.PlayCommand(c.drawing);
    EXPECT_EQ(SelectorOf(out, GColorMap::kClassId), c.colorMap) << c.kind;
    EXPECT_EQ(SelectorOf(out, GHalftone::kClassId), c.halftone) << c.kind;
  }
}

TEST(GChromaWiseFilterTest, MissingSettingsGiveSelectorMinusOne) {
  for (int16_t colorClass : {0, 1}) {
    ColourClassRecorder recorder(colorClass);
    GChromaWiseFilter filter("ChromaWise", nullptr, nullptr, 0, nullptr);
    std::vector<GCountedPtr> held;
    held.emplace_back(filter.ProcessCommand(StartFor(&recorder, DocumentState())));
    ASSERT_TRUE(filter.IsEnabled()) << colorClass;
    for (int32_t kind = 0; kind < 3; ++kind) {
      EXPECT_EQ(filter.GetSelector(kind, 0), -1);
      EXPECT_EQ(filter.GetSelector(kind, 1), -1);
    }
    GCommandBase* drawing = Drawing();
    held.emplace_back(drawing);
    GCommandBase* out = filter.ProcessCommand(drawing);
    EXPECT_EQ(SelectorOf(out, GHalftone::kClassId), -1);
    EXPECT_EQ(SelectorOf(out, GColorMap::kClassId), -1);
  }
}

TEST(GChromaWiseFilterTest, OtherColourClassesOrNoDriverDisableIt) {
  ColourClassRecorder other(2);
  for (GCommandRecorder* recorder :
       {static_cast<GCommandRecorder*>(&other), static_cast<GCommandRecorder*>(nullptr)}) {
    GChromaWiseFilter filter("ChromaWise", nullptr, nullptr, 0, nullptr);
    std::vector<GCountedPtr> held;
    held.emplace_back(filter.ProcessCommand(StartFor(recorder, ChromaDocument())));
    EXPECT_FALSE(filter.IsEnabled());
    EXPECT_FALSE(filter.IsActive());
  }
}

// A bundle that already has a halftone keeps it; only the colour map is
// added, and a bundle shared with another holder is left as it was.
TEST(GChromaWiseFilterTest, ExistingHalftoneStaysAndSharedBundlesAreCopied) {
  ColourClassRecorder recorder(1);
  GChromaWiseFilter filter("ChromaWise", nullptr, nullptr, 0, nullptr);
  std::vector<GCountedPtr> held;
  held.emplace_back(filter.ProcessCommand(StartFor(&recorder, ChromaDocument())));
  auto* bundle = new GGraphicBundle;
  bundle->SetAttribute(new GHalftone(77, 0));
  GCountedPtr shared(bundle);
  auto* drawing = new GRectangleGraphic(GRect16(0, 0, 5, 5), bundle);
  held.emplace_back(drawing);
  GCommandBase* out = filter.ProcessCommand(drawing);
  EXPECT_EQ(SelectorOf(out, GHalftone::kClassId), 77);
  EXPECT_EQ(SelectorOf(out, GColorMap::kClassId), 3);
  EXPECT_EQ(bundle->FindByClassId(GColorMap::kClassId), nullptr);
}

// A selector the bundle already holds, directly or in a state inside it,
// stays; only the missing one is added.
TEST(GChromaWiseFilterTest, SelectorsFoundAnywhereInTheBundleStay) {
  struct Case {
    const char* where;
    bool halftoneNested;  // else a direct child (-1: none)
    int halftone;         // selector, or -1 for none
    bool colorMapNested;
    int colorMap;
  } cases[] = {
      {"halftone inside a state", true, 77, false, -1},
      {"colour map inside a state", false, -1, true, 88},
      {"both inside a state", true, 77, true, 88},
      {"halftone direct, colour map inside", false, 77, true, 88},
      {"neither", false, -1, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ColourClassRecorder recorder(1);
    GChromaWiseFilter filter("ChromaWise", nullptr, nullptr, 0, nullptr);
    std::vector<GCountedPtr> held;
    held.emplace_back(filter.ProcessCommand(StartFor(&recorder, ChromaDocument())));
    auto* bundle = new GGraphicBundle;
    auto* inside = new GState(900);
    if (c.halftone >= 0) {
      (c.halftoneNested ? inside : static_cast<GState*>(bundle))
          ->SetAttribute(new GHalftone(static_cast<int16_t>(c.halftone), 0));
    }
    if (c.colorMap >= 0) {
      (c.colorMapNested ? inside : static_cast<GState*>(bundle))
          ->SetAttribute(new GColorMap(static_cast<int16_t>(c.colorMap), 0));
    }
    bundle->SetAttribute(inside);
    auto* drawing = new GRectangleGraphic(GRect16(0, 0, 5, 5), bundle);
    held.emplace_back(drawing);
    GCommandBase* out = filter.ProcessCommand(drawing);
    // The document's graphics selectors: colour map 3, halftone 4.
    EXPECT_EQ(SelectorOf(out, GHalftone::kClassId), c.halftone >= 0 ? c.halftone : 4);
    EXPECT_EQ(SelectorOf(out, GColorMap::kClassId), c.colorMap >= 0 ? c.colorMap : 3);
    // Nothing added beside one it holds already.
    const GCountedPtrVector& direct = static_cast<GState*>(out->GetAttachedObject())->Children();
    int halftones = 0;
    int colorMaps = 0;
    for (uint32_t i = 0; i < direct.Count(); ++i) {
      halftones += direct.At(i)->isA() == GHalftone::kClassId ? 1 : 0;
      colorMaps += direct.At(i)->isA() == GColorMap::kClassId ? 1 : 0;
    }
    EXPECT_EQ(halftones, c.halftone >= 0 && c.halftoneNested ? 0 : 1);
    EXPECT_EQ(colorMaps, c.colorMap >= 0 && c.colorMapNested ? 0 : 1);
  }
}

// The selectors of a kind are one pair of objects for the drawings of a page
// once a device has applied them (marked changed again for each drawing);
// a drawing whose selectors still wait to be applied keeps its own, and a
// new page makes new ones.
TEST(GChromaWiseFilterTest, AppliedSelectorsAreSharedByTheNextDrawingsOfThePage) {
  ColourClassRecorder recorder(1);
  GChromaWiseFilter filter("ChromaWise", nullptr, nullptr, 0, nullptr);
  std::vector<GCountedPtr> held;
  held.emplace_back(filter.ProcessCommand(StartFor(&recorder, ChromaDocument())));
  auto halftoneOf = [](GCommandBase* command) {
    return static_cast<GHalftone*>(
        static_cast<GState*>(command->GetAttachedObject())->FindByClassId(GHalftone::kClassId));
  };
  auto draw = [&] {
    GCommandBase* drawing = Drawing();
    held.emplace_back(drawing);
    return halftoneOf(filter.ProcessCommand(drawing));
  };
  GHalftone* first = draw();
  GHalftone* waiting = draw();
  EXPECT_NE(waiting, first);
  first->ClearChanged();
  waiting->ClearChanged();
  GHalftone* again = draw();
  EXPECT_TRUE(again == first || again == waiting);
  EXPECT_EQ(again->IsChanged(), 1);
  EXPECT_EQ(again->GetSelector(), 4);
  again->ClearChanged();
  held.emplace_back(filter.ProcessCommand(new GPageEnd(0)));
  held.emplace_back(filter.ProcessCommand(new GPageStart(0)));
  GHalftone* nextPage = draw();
  EXPECT_NE(nextPage, again);
  EXPECT_EQ(nextPage->GetSelector(), 4);
}

TEST(GChromaWiseFilterTest, SettingLookUpAnswersNoSettingOutOfRange) {
  GCountedPtr document(ChromaDocument());
  EXPECT_EQ(GetChromaWiseSetting(3, 0, document.Get()), 0xFFFF);
  EXPECT_EQ(GetChromaWiseSetting(0, 2, document.Get()), 0xFFFF);
  EXPECT_EQ(GetImageHalftoneSetting(document.Get()), 6);
  EXPECT_EQ(GetTextColorMapSetting(nullptr), 0xFFFF);
}

namespace {

// Settings holding, one level down, the colour-map map (537: 1 -> 11,
// 2 -> -12, 3 -> a string), the halftone map (533: 1 -> 21) and a map of
// lines (607: 1 -> "econo", 2 -> a value).
GCountedPtr MappedSettings() {
  auto* colorMaps = new MAssociationList(537);
  colorMaps->Insert(
      new MPersistentAssociation(new GValueAttribute(1, 0), new GValueAttribute(11, 0), 1));
  colorMaps->Insert(
      new MPersistentAssociation(new GValueAttribute(2, 0), new GValueAttribute(-12, 0), 2));
  colorMaps->Insert(
      new MPersistentAssociation(new GValueAttribute(3, 0), new GStringAttribute("x", 0), 3));
  auto* halftones = new MAssociationList(533);
  halftones->Insert(
      new MPersistentAssociation(new GValueAttribute(1, 0), new GValueAttribute(21, 0), 1));
  auto* lines = new MAssociationList(607);
  lines->Insert(
      new MPersistentAssociation(new GValueAttribute(1, 0), new GStringAttribute("econo", 0), 1));
  lines->Insert(
      new MPersistentAssociation(new GValueAttribute(2, 0), new GValueAttribute(5, 0), 2));
  auto* nested = new MPersistentComposite(363);
  nested->AddChild(colorMaps);
  nested->AddChild(halftones);
  nested->AddChild(lines);
  auto* settings = new MPersistentComposite(362);
  settings->AddChild(nested);
  return GCountedPtr(settings);
}

}  // namespace

TEST(GChromaWiseFilterTest, AttributeMapsGiveTheDeviceValueOfAChoice) {
  const GCountedPtr settings = MappedSettings();
  EXPECT_EQ(GetColorMapOption(settings, 1), 11);
  EXPECT_EQ(GetColorMapOption(settings, 2), -12) << "a signed 16-bit value";
  EXPECT_EQ(GetHalftoneOption(settings, 1), 21) << "each option reads its own map";
  // Nothing found: 0 and the empty string.
  const struct {
    const char* what;
    int32_t map, key;
    GCountedPtr holder;
  } missing[] = {
      {"a key the halftone map does not hold", 533, 2, settings},
      {"a map the settings do not hold", 538, 1, settings},
      {"no settings", 537, 1, GCountedPtr()},
      {"settings without maps", 537, 1, GCountedPtr(DocumentState())},
  };
  for (const auto& m : missing) {
    EXPECT_EQ(GetAttributeMapValue(m.map, m.holder, m.key), 0) << m.what;
    EXPECT_EQ(GetAttributeMapString(m.map, m.holder, m.key), RWCString()) << m.what;
  }
  EXPECT_EQ(GetAttributeMapString(607, settings, 1), RWCString("econo"));
  // An entry of the other kind counts as missing.
  EXPECT_EQ(GetColorMapOption(settings, 3), 0);
  EXPECT_EQ(GetAttributeMapString(537, settings, 3), RWCString("x"));
  EXPECT_EQ(GetAttributeMapString(607, settings, 2), RWCString());
  EXPECT_EQ(GetAttributeMapValue(607, settings, 2), 5);
}
