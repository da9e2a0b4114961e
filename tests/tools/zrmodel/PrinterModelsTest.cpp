// The printer models of models/, as the build made them: each dumps back to
// its normalised source, and each restores into what the driver server and
// the driver context read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GCapabilities.h"
#include "device/GChromaWiseAttribute.h"
#include "device/GConfiguration.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GPeripheralComposite.h"
#include "device/GPrinter.h"
#include "device/GRangeAttribute.h"
#include "device/GResourceMapping.h"
#include "device/GSelectionString.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GTray.h"
#include "device/GValueAttribute.h"
#include "foundation/GStreamWrappers.h"
#include "pdl/pclxl/GOcelin.h"
#include "pdl/pjl/GPJL.h"
#include "pdl/postscript/GPostScript.h"
#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "tests/tools/zrmodel/ModelTestSupport.h"
#include "zrmodel/GModelBuilder.h"

namespace {

struct ModelCase {
  const char* name;
  int16_t memory;       // attribute 202, 1/100 MB
  int16_t monochrome;   // attribute 294
  int16_t colourClass;  // attribute 339
  uint32_t icmBits;     // capability set 137, bit n at 1 << n
  RWClassID language;   // the printer-language chain's back end
  const char* languageName;
  // The back end's paper source of each tray of the tray mappings, in their
  // order: automatic, Tray 1 (multipurpose), Tray 2, Tray 3, manual feed.
  std::vector<int16_t> sources;
};

const ModelCase kModels[] = {
    // PCL XL: auto select, multipurpose tray, upper and lower cassette,
    // manual feed.
    {"office-mono", 1600, 1, 0, 0x1, GOcelin::kClassId, "PCLXL", {1, 3, 4, 5, 2}},
    {"office-colour", 6400, 0, 1, 0x5, GOcelin::kClassId, "PCLXL", {1, 3, 4, 5, 2}},
    // PostScript media positions: the printer's choice (255), 2, 0, 1, and
    // 253 for manual feed.
    {"office-colour-ps", 6400, 0, 1, 0x5, GPostScript::kClassId, "POSTSCRIPT", {255, 2, 0, 1, 253}},
};

std::string SourcePath(const ModelCase& model) {
  return std::string(ZR_MODEL_SOURCE_DIR) + "/" + model.name + ".json";
}

std::string ModelPath(const ModelCase& model) {
  return std::string(ZR_MODEL_BUILD_DIR) + "/" + model.name + ".zrm";
}

class PrinterModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(PrinterModel, DumpEqualsTheNormalisedSource) {
  GModelSource source(SourcePath(GetParam()));
  const GJson normalised = BuildModel(source).normalised;
  const GJson dumped = DumpModel(*ReadModelFile(ModelPath(GetParam())), ModelPath(GetParam()));
  EXPECT_EQ(JsonDifference(normalised, dumped), "");
}

// Finds `id` in `composite` and checks its class; null (and a failure) when
// it is missing or of another class.
template <typename T>
T* Find(GObjectBase* composite, int32_t id) {
  GObjectBase* found = composite == nullptr ? nullptr : composite->FindById(id);
  if (found == nullptr || found->IsKindOf(T::kClassId) == 0) {
    ADD_FAILURE() << "no object of class " << T::kClassId << " with id " << id;
    return nullptr;
  }
  return static_cast<T*>(found);
}

// Restores the model file the way the driver server does and looks at what
// it takes over and what the driver context reads from the device
// configuration.
TEST_P(PrinterModel, RestoresWhatTheServerAndTheContextRead) {
  const ModelCase& model = GetParam();
  GStreamReader reader(RWWString(RWUtf8ToUtf16(ModelPath(model))), kStreamBinary);
  ASSERT_NE(reader.GetStream(), nullptr);
  GObjectBase* restored = nullptr;
  *reader.GetStream() >> restored;
  const std::unique_ptr<GObjectBase> root(restored);
  ASSERT_NE(root, nullptr);

  const std::unique_ptr<GObjectBase> tree(root->RemoveChildById(AttributeId::kDeviceTree));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->isA(), GPeripheralComposite::kClassId);
  for (int32_t id :
       {AttributeId::kResourceMappings, AttributeId::kTrayMappings, AttributeId::kFormMappings}) {
    const std::unique_ptr<GObjectBase> list(root->RemoveChildById(id));
    ASSERT_NE(list, nullptr) << id;
    EXPECT_EQ(list->isA(), GResourceMappingList::kClassId) << id;
    if (id == AttributeId::kResourceMappings) {
      auto* mappings = static_cast<GResourceMappingList*>(list.get());
      ASSERT_NE(mappings->FindByPublicId(9), nullptr);  // A4
      EXPECT_EQ(mappings->FindByPublicId(9)->GetDeviceId(), 23);
    }
    if (id == AttributeId::kTrayMappings) {
      auto* mappings = static_cast<GResourceMappingList*>(list.get());
      ASSERT_NE(mappings->FindByDeviceId(13), nullptr);  // Tray 3
      EXPECT_EQ(mappings->FindByDeviceId(13)->GetPublicId(), 261);
    }
  }
  EXPECT_EQ(root->Entries(), 0u);

  auto* printer = Find<GPrinter>(tree.get(), 76);
  ASSERT_NE(printer, nullptr);
  GObjectBase* configuration = printer->GetConfiguration();
  ASSERT_NE(configuration, nullptr);

  auto* pool = Find<GMediaPool>(configuration, 189);
  ASSERT_NE(pool, nullptr);
  const GMedia* a4 = pool->FindMedia(23, 0, 600);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->GetSize().GetX(), 4961);           // 210 mm at 600 dpi
  EXPECT_EQ(a4->GetSize().GetY(), 7016);           // 297 mm
  EXPECT_EQ(a4->GetImageableOrigin().GetX(), 99);  // 4.2 mm
  const GMedia* letter = pool->FindMedia(1, 90, 1200);
  ASSERT_NE(letter, nullptr);
  EXPECT_EQ(letter->GetSize().GetX(), 13200);  // 11 in across in landscape
  EXPECT_EQ(letter->GetImageableSize().GetY(), 10200 - 2 * 198);
  EXPECT_NE(pool->FindMedia(17384, 0, 600), nullptr);  // custom-size limits
  EXPECT_NE(pool->FindMedia(17385, 90, 1200), nullptr);

  // The default state's document medium is the pool's Letter at 600 dpi,
  // portrait.
  auto* medium = Find<GMedia>(Find<GState>(printer->GetDefaultState(), 246), 259);
  const GMedia* letter600 = pool->FindMedia(1, 0, 600);
  ASSERT_NE(medium, nullptr);
  ASSERT_NE(letter600, nullptr);
  EXPECT_EQ(medium->GetSize().GetX(), letter600->GetSize().GetX());
  EXPECT_EQ(medium->GetSize().GetY(), letter600->GetSize().GetY());
  EXPECT_EQ(medium->GetImageableSize().GetX(), letter600->GetImageableSize().GetX());
  EXPECT_EQ(medium->GetImageableSize().GetY(), letter600->GetImageableSize().GetY());
  EXPECT_EQ(medium->GetImageableOrigin().GetX(), letter600->GetImageableOrigin().GetX());
  EXPECT_EQ(medium->GetImageableOrigin().GetY(), letter600->GetImageableOrigin().GetY());
  EXPECT_EQ(medium->GetOrientation(), 0);
  EXPECT_EQ(medium->GetXResolution(), 600);
  EXPECT_EQ(medium->GetPaperId(), 1);

  auto* resolutions = Find<GAttributeComposite>(configuration, 206);
  ASSERT_NE(resolutions, nullptr);
  ASSERT_EQ(resolutions->Entries(), 2u);
  auto* second = static_cast<GAttributeComposite*>(resolutions->Children().At(1).Get());
  EXPECT_EQ(Find<GValueAttribute>(second, 323)->GetValue(), 1200);

  auto* memory = Find<GRangeAttribute>(Find<GAttributeComposite>(configuration, 228), 202);
  ASSERT_NE(memory, nullptr);
  EXPECT_EQ(memory->GetValue(), model.memory);
  EXPECT_EQ(Find<GValueAttribute>(configuration, 294)->GetValue(), model.monochrome);
  EXPECT_EQ(Find<GValueAttribute>(configuration, 339)->GetValue(), model.colourClass);
  EXPECT_EQ(Find<GRangeAttribute>(configuration, 199)->GetMaximum(), 999);

  auto* icm = Find<GCapabilities>(Find<MPersistentComposite>(configuration, 112), 137);
  ASSERT_NE(icm, nullptr);
  for (uint32_t bit = 0; bit < 3; ++bit) {
    EXPECT_EQ(icm->HasCapability(bit), ((model.icmBits >> bit) & 1) != 0) << bit;
  }
  // The text the printer draws itself: it emboldens, slants and rotates
  // (127 bits 10, 11, 19) but does not stretch one axis (bit 20), and takes
  // outlines at every size (128 bit 21 clear).
  auto* text = Find<GCapabilities>(Find<MPersistentComposite>(configuration, 112), 127);
  auto* outlines = Find<GCapabilities>(Find<MPersistentComposite>(configuration, 112), 128);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(outlines, nullptr);
  for (uint32_t bit = 0; bit < text->GetSize(); ++bit) {
    EXPECT_EQ(text->HasCapability(bit), bit == 10 || bit == 11 || bit == 19) << bit;
  }
  EXPECT_FALSE(outlines->HasCapability(21));

  auto* devices = Find<GAttributeComposite>(configuration, 90);
  ASSERT_NE(devices, nullptr);
  std::vector<std::string> optional;
  int32_t inputTrays = 0;
  for (uint32_t index = 0; index < devices->Entries(); ++index) {
    auto* device = static_cast<GPaperHandlingDevice*>(devices->Children().At(index).Get());
    if (device->IsOptional() != 0) optional.push_back(device->GetName().str());
    if (device->GetParent() == 0 && device->IsInstalled() != 0) {
      inputTrays += static_cast<int32_t>(device->GetSelectedMemberEntries());
    }
  }
  EXPECT_EQ(optional, (std::vector<std::string>{"AX211", "PILEMAX 20", "AX205", "MBX-12"}));
  EXPECT_EQ(inputTrays, 4);  // automatic, Tray 1, Tray 2, manual feed
}

// The text `table` (an association list) maps `key` to, or "" (and a
// failure) when it has no such key or maps it to something else.
std::string NameFor(MAssociationList* table, int16_t key) {
  if (table == nullptr) return "";
  const GValueAttribute lookup(key, 0);
  auto* name = dynamic_cast<GSelectionString*>(table->FindValue(lookup));
  if (name == nullptr) {
    ADD_FAILURE() << "no paper name for " << key;
    return "";
  }
  return name->GetString().str();
}

// The printer holds its job-control chain (the PJL stage) and its
// printer-language chain (the model's own back end), each with tables that
// cover every paper and tray the model's mapping lists name.
TEST_P(PrinterModel, PrinterHoldsItsChainsWithTheirTables) {
  const std::unique_ptr<GObjectBase> root = ReadModelFile(ModelPath(GetParam()));
  const std::unique_ptr<GObjectBase> tree(root->RemoveChildById(AttributeId::kDeviceTree));
  const std::unique_ptr<GObjectBase> papers(root->RemoveChildById(AttributeId::kResourceMappings));
  const std::unique_ptr<GObjectBase> trays(root->RemoveChildById(AttributeId::kTrayMappings));
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(papers, nullptr);
  ASSERT_NE(trays, nullptr);
  auto* printer = Find<GPrinter>(tree.get(), 76);
  ASSERT_NE(printer, nullptr);

  GPeripheralBase* jobControl = printer->GetJobControlChain();
  GPeripheralBase* language = printer->GetPrinterLanguageChain();
  ASSERT_NE(jobControl, nullptr);
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(jobControl->isA(), GPJL::kClassId);
  EXPECT_EQ(jobControl->GetId(), 106);
  EXPECT_EQ(language->isA(), GetParam().language);
  EXPECT_EQ(language->GetId(), 101);

  // The language the PJL header enters is the back end's name, in the state
  // the printer shares with both chains.
  EXPECT_EQ(jobControl->GetState(), printer->GetState());
  EXPECT_EQ(language->GetState(), printer->GetState());
  auto* entered = Find<GStringAttribute>(jobControl->GetState(), 373);
  ASSERT_NE(entered, nullptr);
  EXPECT_EQ(entered->GetValue().str(), GetParam().languageName);
  EXPECT_EQ(language->GetName().str(), GetParam().languageName);

  GConfiguration* pjl = jobControl->GetConfiguration();
  GConfiguration* xl = language->GetConfiguration();
  ASSERT_NE(pjl, nullptr);
  ASSERT_NE(xl, nullptr);
  auto* pjlPapers = Find<MAssociationList>(pjl, 192);
  auto* xlTrays = Find<MAssociationList>(xl, 85);
  EXPECT_NE(Find<GAttributeComposite>(pjl, 206), nullptr);
  EXPECT_NE(Find<GAttributeComposite>(pjl, 90), nullptr);
  EXPECT_NE(xl->FindById(330), nullptr);
  ASSERT_NE(xlTrays, nullptr);

  // Every device paper value of the model has a PJL name, and a PCL XL name
  // where PCL XL is the language (PostScript sends the paper's size); the
  // two languages name some papers differently.
  const bool ocelin = GetParam().language == GOcelin::kClassId;
  auto* xlPapers = ocelin ? Find<MAssociationList>(xl, 192) : nullptr;
  const auto& paperList = static_cast<const GResourceMappingList&>(*papers);
  ASSERT_EQ(paperList.Children().Count(), 10u);
  for (uint32_t index = 0; index < paperList.Children().Count(); ++index) {
    const int16_t paper =
        static_cast<GResourceMapping*>(paperList.Children().At(index).Get())->GetDeviceId();
    EXPECT_NE(NameFor(pjlPapers, paper), "") << paper;
    if (ocelin) {
      EXPECT_NE(NameFor(xlPapers, paper), "") << paper;
    }
  }
  EXPECT_EQ(NameFor(pjlPapers, 39), "EXECUTIVE");
  EXPECT_EQ(NameFor(pjlPapers, 17), "JISB5");
  if (ocelin) {
    EXPECT_EQ(NameFor(xlPapers, 23), "A4");
    EXPECT_EQ(NameFor(xlPapers, 39), "EXEC");
    EXPECT_EQ(NameFor(xlPapers, 17), "JB5");
  }

  // Every tray of the model has a media source in the back end; each its own.
  const auto& trayList = static_cast<const GResourceMappingList&>(*trays);
  std::vector<int16_t> sources;
  for (uint32_t index = 0; index < trayList.Children().Count(); ++index) {
    const int16_t tray =
        static_cast<GResourceMapping*>(trayList.Children().At(index).Get())->GetDeviceId();
    const GValueAttribute key(tray, 0);
    auto* source = dynamic_cast<GValueAttribute*>(xlTrays->FindValue(key));
    ASSERT_NE(source, nullptr) << "tray " << tray;
    sources.push_back(source->GetValue());
  }
  EXPECT_EQ(sources, GetParam().sources);
}

// Descends from `holder` through the composites `path` (each found by ID
// inside the one before) to the object `id`; null (and a failure) when a
// step is missing.
GObjectBase* Descend(GObjectBase* holder, const std::vector<int32_t>& path, int32_t id) {
  for (const int32_t step : path) {
    holder = holder != nullptr ? holder->FindById(step) : nullptr;
    if (holder == nullptr) {
      ADD_FAILURE() << "no composite " << step;
      return nullptr;
    }
  }
  return holder->FindById(id);
}

// The settings the sheets edit and the job header reads, and the
// configuration values they take their ranges, presets and defaults from,
// with the value every shipped model gives them.
TEST_P(PrinterModel, HoldsTheSheetsSettingsWithTheirFirstValues) {
  const std::unique_ptr<GObjectBase> root = ReadModelFile(ModelPath(GetParam()));
  const std::unique_ptr<GObjectBase> tree(root->RemoveChildById(AttributeId::kDeviceTree));
  auto* printer = Find<GPrinter>(tree.get(), 76);
  ASSERT_NE(printer, nullptr);
  GObjectBase* configuration = printer->GetConfiguration();
  // The job's document sub-state as every job starts with it, and the job
  // settings a new printer starts with.
  GObjectBase* document = Find<GState>(printer->GetDefaultState(), 246);
  GObjectBase* jobSettings = Find<GAttributeComposite>(configuration, 359);
  ASSERT_NE(document, nullptr);
  ASSERT_NE(jobSettings, nullptr);
  const bool colour = GetParam().colourClass == 1;

  struct ValueRow {
    const char* setting;
    GObjectBase* holder;
    std::vector<int32_t> path;
    int32_t id;
    int16_t value;
  };
  const ValueRow values[] = {
      // The header's settings, each off: their off lines go into every header.
      {"output bin: the standard bin", document, {}, 248, 1},
      {"resolution enhancement off", document, {}, 250, 0},
      {"EconoMode off", document, {}, 252, 0},
      {"no stapling", document, {}, 278, 0},
      {"no stapling position", document, {}, 289, 7},
      {"no binding finisher", document, {}, 612, 0},
      {"no job retention", document, {}, 287, 0},
      {"PIN not in use", document, {}, 290, 0},
      {"one page per sheet", document, {329}, 266, 1},
      {"no page frames", document, {329}, 267, 0},
      {"pages in rows from the left", document, {329}, 268, 0},
      // The quality presets: 1200 dpi, and 600 dpi as a new job.
      {"preset 0: no enhancement", configuration, {326}, 218, 0},
      {"preset 0: 1200 dpi across", configuration, {326, 222}, 223, 1200},
      {"preset 0: 1200 dpi down", configuration, {326, 222}, 224, 1200},
      {"preset 1: no enhancement", configuration, {327}, 218, 0},
      {"preset 1: 600 dpi across", configuration, {327, 222}, 223, 600},
      {"preset 1: 600 dpi down", configuration, {327, 222}, 224, 600},
      {"preset 1's label", configuration, {327}, 550, 11905},
      {"preset 1's note", configuration, {327}, 551, 11906},
      {"presets leave the screen settings alone", configuration, {}, 593, 0},
      {"the graphics-mode choice is offered", configuration, {}, 566, 1},
      {"the first set of retention descriptions", configuration, {}, 238, 0},
  };
  for (const ValueRow& row : values) {
    SCOPED_TRACE(row.setting);
    auto* value = dynamic_cast<GValueAttribute*>(Descend(row.holder, row.path, row.id));
    ASSERT_NE(value, nullptr) << "no value " << row.id;
    EXPECT_EQ(value->GetValue(), row.value);
  }

  struct StringRow {
    const char* setting;
    GObjectBase* holder;
    std::vector<int32_t> path;
    int32_t id;
  };
  const StringRow emptyStrings[] = {
      {"no PJL text of the sheets' own", document, {}, 240},
      {"no retention job name", document, {}, 282},
      {"no PIN", document, {}, 284},
      {"no user name", document, {}, 440},
      {"no media type on the first pages", jobSettings, {364}, 261},
      {"no media type on the other pages", jobSettings, {364}, 262},
  };
  for (const StringRow& row : emptyStrings) {
    SCOPED_TRACE(row.setting);
    auto* text = dynamic_cast<GStringAttribute*>(Descend(row.holder, row.path, row.id));
    ASSERT_NE(text, nullptr) << "no string " << row.id;
    EXPECT_EQ(text->GetValue().str(), "");
  }

  // The print-quality details' settings, each off. The graphics mode is 0
  // in the job options, which leaves it to the calling program as a job
  // without one does; patterns keep their size but on office-colour-ps,
  // whose PostScript back end scales them up unless told otherwise.
  const bool postScript = std::string(GetParam().name) == "office-colour-ps";
  const ValueRow details[] = {
      {"outline fonts as outlines", jobSettings, {364}, 293, 0},
      {"text in its colours", jobSettings, {364}, 585, 0},
      {"the graphics mode from the program", jobSettings, {364}, 255, 0},
      {"patterns scaled up only by PostScript",
       document,
       {},
       277,
       static_cast<int16_t>(postScript ? 1 : 0)},
      {"the presets scale patterns as a new job",
       configuration,
       {326},
       221,
       static_cast<int16_t>(postScript ? 1 : 0)},
  };
  for (const ValueRow& row : details) {
    SCOPED_TRACE(row.setting);
    auto* value = dynamic_cast<GValueAttribute*>(Descend(row.holder, row.path, row.id));
    if (!postScript && row.id == 221) {
      EXPECT_EQ(value, nullptr) << "a preset without 221 writes 0";
      continue;
    }
    ASSERT_NE(value, nullptr) << "no value " << row.id;
    EXPECT_EQ(value->GetValue(), row.value);
  }
  EXPECT_EQ(document->FindById(255), nullptr) << "only in the job options";

  auto* scaling = Find<GRangeAttribute>(configuration, 200);
  ASSERT_NE(scaling, nullptr);
  EXPECT_EQ(scaling->GetMinimum(), 10);
  EXPECT_EQ(scaling->GetMaximum(), 400);
  EXPECT_EQ(scaling->GetStep(), 1);
  EXPECT_EQ(scaling->GetValue(), 100);

  auto* pin = Find<GStringAttribute>(configuration, 286);
  ASSERT_NE(pin, nullptr);
  const std::string digits = pin->GetValue().str();
  EXPECT_EQ(digits.size(), 4u) << digits;
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;

  // Colour matching by media type, on the colour models only: for paper as a
  // new job's, so that it reads as the automatic mode; for transparencies
  // another.
  GObjectBase* mode = Descend(jobSettings, {364}, 304);
  GObjectBase* paper = configuration->FindById(208);
  GObjectBase* transparency = configuration->FindById(227);
  if (!colour) {
    EXPECT_EQ(mode, nullptr);
    EXPECT_EQ(paper, nullptr);
    EXPECT_EQ(transparency, nullptr);
    return;
  }
  ASSERT_NE(dynamic_cast<GValueAttribute*>(mode), nullptr);
  EXPECT_EQ(static_cast<GValueAttribute*>(mode)->GetValue(), 7);
  auto* paperMatching = dynamic_cast<GChromaWiseAttribute*>(paper);
  auto* transparencyMatching = dynamic_cast<GChromaWiseAttribute*>(transparency);
  auto* job = dynamic_cast<GChromaWiseAttribute*>(Descend(jobSettings, {364}, 295));
  ASSERT_NE(paperMatching, nullptr);
  ASSERT_NE(transparencyMatching, nullptr);
  ASSERT_NE(job, nullptr);
  EXPECT_TRUE(paperMatching->HasSameSettings(*job));
  EXPECT_FALSE(transparencyMatching->HasSameSettings(*job));
  // Both travel with the job as well: a job that mixes transparencies and
  // paper (304 = 9 or 10) prints its paper pages with the job's 208.
  for (const auto& [id, expected] :
       {std::pair{208, paperMatching}, std::pair{227, transparencyMatching}}) {
    auto* carried = dynamic_cast<GChromaWiseAttribute*>(Descend(jobSettings, {364}, id));
    ASSERT_NE(carried, nullptr) << id;
    EXPECT_TRUE(carried->HasSameSettings(*expected)) << id;
  }
}

// The children of a composite, in order.
std::vector<GObjectBase*> Children(GObjectBase* composite) {
  std::vector<GObjectBase*> children;
  std::unique_ptr<GIteratorBase> walk(composite->CreateIterator());
  while (walk != nullptr && walk->Advance()) children.push_back(walk->Current());
  return children;
}

// True when the resource module's source names `id` as a non-empty string.
bool ResourceSourceHasString(int32_t id) {
  std::ifstream source(ZR_UIEXT_RESOURCE_SOURCE);
  const std::string prefix = "string " + std::to_string(id) + " \"";
  for (std::string line; std::getline(source, line);) {
    if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() + 1) return true;
  }
  return false;
}

// The watermark choice, the watermark definitions and the quick sets: a new
// job prints no watermark and starts with an empty list; a quick set holds
// each setting of the template with the value a new job has, so that a new
// job matches the factory-defaults quick set, and each preset holds the same
// settings in the same order, a name the resource module has, and the name.
TEST_P(PrinterModel, NewJobsMatchTheQuickSetTemplateAndChooseNoWatermark) {
  const std::unique_ptr<GObjectBase> root = ReadModelFile(ModelPath(GetParam()));
  const std::unique_ptr<GObjectBase> tree(root->RemoveChildById(AttributeId::kDeviceTree));
  auto* printer = Find<GPrinter>(tree.get(), 76);
  ASSERT_NE(printer, nullptr);
  GObjectBase* configuration = printer->GetConfiguration();
  GObjectBase* document = Find<GState>(printer->GetDefaultState(), 246);
  GObjectBase* jobSettings = Find<GAttributeComposite>(configuration, 359);
  ASSERT_NE(document, nullptr);
  ASSERT_NE(jobSettings, nullptr);

  auto* choice = dynamic_cast<GAttributeComposite*>(Descend(jobSettings, {364}, 379));
  ASSERT_NE(choice, nullptr);
  const std::pair<int32_t, int16_t> choiceValues[] = {{381, 0}, {382, 2}};
  for (const auto& [id, expected] : choiceValues) {
    auto* value = Find<GValueAttribute>(choice, id);
    ASSERT_NE(value, nullptr) << id;
    EXPECT_EQ(value->GetValue(), expected) << id;
  }
  auto* choiceName = Find<GStringAttribute>(choice, 383);
  ASSERT_NE(choiceName, nullptr);
  EXPECT_EQ(choiceName->GetValue().str(), "");
  auto* list = dynamic_cast<GAttributeComposite*>(Descend(jobSettings, {366}, 378));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(Children(list).empty());

  auto* selected = dynamic_cast<GStringAttribute*>(Descend(jobSettings, {364}, 376));
  auto* modified = dynamic_cast<GValueAttribute*>(Descend(jobSettings, {364}, 377));
  ASSERT_NE(selected, nullptr);
  ASSERT_NE(modified, nullptr);
  EXPECT_EQ(selected->GetValue().str(), "");
  EXPECT_EQ(modified->GetValue(), 1);

  auto* size = Find<GRangeAttribute>(configuration, 391);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->GetMinimum(), 10);
  EXPECT_EQ(size->GetMaximum(), 300);

  // The template: each setting as a new job has it (the paper, which every
  // copy replaces by the country's, only by its class).
  auto* templateSet = Find<GAttributeComposite>(configuration, 375);
  ASSERT_NE(templateSet, nullptr);
  std::vector<int32_t> templateIds;
  for (GObjectBase* setting : Children(templateSet)) {
    const int32_t id = setting->GetId();
    templateIds.push_back(id);
    SCOPED_TRACE(testing::Message() << "template setting " << id);
    if (id == AttributeId::kPaperSize) {
      EXPECT_NE(dynamic_cast<GValueAttribute*>(setting), nullptr);
      continue;
    }
    GObjectBase* job = jobSettings->FindById(id);
    if (job == nullptr) job = document->FindById(id);
    ASSERT_NE(job, nullptr) << "a new job lacks it";
    EXPECT_TRUE(setting->isEqual(job)) << "a new job holds another value";
  }
  EXPECT_EQ(templateIds.front(), AttributeId::kPaperSize);

  auto* presets = Find<GAttributeComposite>(configuration, 431);
  ASSERT_NE(presets, nullptr);
  const std::vector<GObjectBase*> presetList = Children(presets);
  EXPECT_EQ(presetList.size(), 2u);
  for (size_t index = 0; index < presetList.size(); ++index) {
    SCOPED_TRACE(testing::Message() << "preset " << index);
    GObjectBase* preset = presetList[index];
    const std::vector<GObjectBase*> settings = Children(preset);
    std::vector<int32_t> ids;
    for (GObjectBase* setting : settings) ids.push_back(setting->GetId());
    std::vector<int32_t> expected = templateIds;
    expected.insert(expected.end(), {432, 376});
    EXPECT_EQ(ids, expected);
    size_t changed = 0;
    for (size_t i = 0; i + 2 < settings.size() && i < templateIds.size(); ++i) {
      if (!settings[i]->isEqual(templateSet->FindById(templateIds[i]))) ++changed;
    }
    EXPECT_GT(changed, 0u) << "a preset that is the factory defaults";
    auto* nameId = Find<GValueAttribute>(preset, 432);
    ASSERT_NE(nameId, nullptr);
    EXPECT_TRUE(ResourceSourceHasString(nameId->GetValue())) << nameId->GetValue();
  }
}

// The program the build runs: it builds, dumps and refuses with the exit
// status the build relies on, and leaves no model file behind a bad source.
TEST(ModelProgram, ExitStatus) {
  ScopedTemporaryDirectory directory;
  const std::filesystem::path bad = directory.Path() / "bad.json";
  const std::filesystem::path out = directory.Path() / "out.zrm";
  WriteTextFile(bad, R"({"format": 1, "deviceTree": {"class": "GFoo"}})");
  const std::string tool = ZR_MODEL_TOOL;
  const std::string good = SourcePath(kModels[0]);

  EXPECT_EQ(RunProgram(tool, {"zrmodel", bad.string(), out.string()}), 1);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(RunProgram(tool, {"zrmodel", good, out.string()}), 0);
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(RunProgram(tool, {"zrmodel", "--dump", bad.string()}), 1);
  EXPECT_EQ(RunProgram(tool, {"zrmodel", good}), 2);
  EXPECT_EQ(RunProgram(tool, {"zrmodel", "--frobnicate", good}), 2);
}

INSTANTIATE_TEST_SUITE_P(Family, PrinterModel, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
