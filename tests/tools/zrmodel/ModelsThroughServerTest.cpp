// The built printer models, loaded the way the driver loads them: the driver
// server reads the model file for a printer and hands out a driver object whose
// device tree, printer object and mapping lists come from that file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "device/GAttributeIds.h"
#include "device/GConfiguration.h"
#include "device/GDriverServer.h"
#include "device/GPeripheralBase.h"
#include "device/GResourceMapping.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/MPersistentComposite.h"
#include "pdl/GPdlDeviceBase.h"
#include "tests/core/device/TestDriverContexts.h"
#include "tests/support/RenderChecks.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"

namespace {

// The tests share one setup: the model directory points at the build's output, the settings root
// and services belong to the test, and a new server is made for each test. Members are built in
// declaration order and destroyed in reverse, so the order below is part of the setup. Tests
// written with TEST_F name their models themselves and must not call GetParam(), which has no
// value there.
class ModelsThroughServer : public ::testing::TestWithParam<const char16_t*> {
 protected:
  // First, because the services and the printer identifiers hold its address; it has to outlive
  // both.
  ContextLog log_;
  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable modelDirectory_{"ZR_MODEL_DIR", ZR_MODEL_BUILD_DIR};
  ScopedTestServices services_{&log_};
  // Last, so that the server is built after the environment is in place and destroyed before any
  // of it goes away.
  std::unique_ptr<GDriverServer> server_ = std::make_unique<GDriverServer>();
};

TEST_P(ModelsThroughServer, LoadsTheDeviceTreeAndMappings) {
  uint32_t handle = 0;
  GUIDriverContext* object = server_->AcquireDriverObject(
      new TestIdentifier(3, u"Office printer", GetParam(), u"LPT1:", &log_), &handle);
  ASSERT_NE(object, nullptr) << "model file not loaded";
  ASSERT_NE(object->GetPrinter(), nullptr);
  // The context's printer is the root of the device tree; the printer object
  // sits inside it.
  EXPECT_EQ(object->GetPrinter()->GetId(), 353);
  GObjectBase* printer = object->GetPrinter()->FindById(76);
  ASSERT_NE(printer, nullptr);
  EXPECT_TRUE(printer->IsKindOf(ClassId::GPrinter));
  ASSERT_NE(object->GetResourceMappings(), nullptr);
  EXPECT_GT(object->GetResourceMappings()->Entries(), 0u);
  ASSERT_NE(object->GetTrayMappings(), nullptr);
  EXPECT_GT(object->GetTrayMappings()->Entries(), 0u);
  // Only presence is checked: unlike the other two lists, this one may be empty.
  EXPECT_NE(object->GetFormMappings(), nullptr);
  EXPECT_EQ(server_->ReleaseDriverObject(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(BuiltModels, ModelsThroughServer,
                         ::testing::Values(u"office-mono", u"office-colour"), [](const auto& info) {
                           // Test names can't contain the hyphen of the model names, so the name
                           // comes from the index. A third model would also be called "colour",
                           // and a duplicate name is an error: extend this together with the
                           // values.
                           return std::string(info.index == 0 ? "mono" : "colour");
                         });

// The language name the printer's state holds for the job-control header.
std::string LanguageName(GUIDriverContext* object) {
  // A missing printer, state or attribute gives "", because dynamic_cast of null is null. The
  // caller then sees a failed comparison instead of a crash.
  GPeripheralBase* printer = object->GetDevicePeripheral();
  GState* state = printer != nullptr ? printer->GetState() : nullptr;
  auto* name = dynamic_cast<GStringAttribute*>(
      state != nullptr ? state->FindById(AttributeId::kPrinterLanguageName) : nullptr);
  return name != nullptr ? std::string(name->GetValue().data()) : "";
}

// Jobs on one printer choose their back end in turn: the chain holds the
// one each selects, a job without a selection gets the model's default back
// again, and a back end the model does not offer leaves the chain alone.
TEST_F(ModelsThroughServer, JobsSelectTheBackEndsTheModelOffers) {
  struct Model {
    const char16_t* name;
    bool offersPostScript;
  };
  for (const Model& model : {Model{u"office-colour", true}, Model{u"office-mono", false}}) {
    uint32_t handle = 0;
    GUIDriverContext* object = server_->AcquireDriverObject(
        new TestIdentifier(3, u"Office printer", model.name, u"LPT1:", &log_), &handle);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->GetPdlDevice(), nullptr);
    EXPECT_EQ(object->GetPdlDevice()->isA(), ClassId::GOcelin);
    // Selection 0 stands for the model's default back end, so it is on offer whatever the model.
    EXPECT_EQ(object->OffersPrinterLanguage(0), 1);
    EXPECT_EQ(object->OffersPrinterLanguage(ClassId::GOcelin), 1);
    EXPECT_EQ(object->OffersPrinterLanguage(ClassId::GPcl5e), 1);
    EXPECT_EQ(object->OffersPrinterLanguage(ClassId::GPostScript), model.offersPostScript ? 1 : 0);

    // Order matters, since each job starts from the chain the one before left. On office-mono job
    // 1 is refused and GOcelin stays; job 2 switches to GPcl5e; job 3, without a selection, brings
    // GOcelin back; job 4 is refused and again finds GOcelin. Placed straight after job 2, a
    // refused job would have to expect GPcl5e and "PCL".
    const struct {
      int32_t selection;
      int32_t result;
      RWClassID chain;
      const char* languageName;
    } jobs[] = {
        {ClassId::GPostScript, model.offersPostScript ? 1 : 0,
         model.offersPostScript ? ClassId::GPostScript : ClassId::GOcelin,
         model.offersPostScript ? "POSTSCRIPT" : "PCLXL"},
        {ClassId::GPcl5e, 1, ClassId::GPcl5e, "PCL"},
        {0, 1, ClassId::GOcelin, "PCLXL"},
        {ClassId::GPostScript, model.offersPostScript ? 1 : 0,
         model.offersPostScript ? ClassId::GPostScript : ClassId::GOcelin,
         model.offersPostScript ? "POSTSCRIPT" : "PCLXL"},
        {ClassId::GOcelin, 1, ClassId::GOcelin, "PCLXL"},
    };
    int job = 0;
    for (const auto& j : jobs) {
      ++job;
      EXPECT_EQ(object->SelectPrinterLanguage(j.selection), j.result) << "job " << job;
      // Asked for again after each selection, as a pointer taken earlier could name the previous
      // back end.
      ASSERT_NE(object->GetPdlDevice(), nullptr) << "job " << job;
      EXPECT_EQ(object->GetPdlDevice()->isA(), j.chain) << "job " << job;
      EXPECT_EQ(object->GetPdlDevice()->GetId(), AttributeId::kPrinterLanguageChain);
      // The name has to change with the chain: otherwise the job header would announce one
      // language and the job data follow in another.
      EXPECT_EQ(LanguageName(object), j.languageName) << "job " << job;
    }
    EXPECT_EQ(server_->ReleaseDriverObject(handle), 0);
  }
}

// The colour model's PostScript back end: every line its setting maps hold
// runs in Ghostscript without an error, and each resolution the model offers
// has its dither matrix, whole.
TEST_F(ModelsThroughServer, ThePostScriptBackEndsMapsAndMatricesAreUsable) {
  uint32_t handle = 0;
  GUIDriverContext* object = server_->AcquireDriverObject(
      new TestIdentifier(3, u"Office printer", u"office-colour", u"LPT1:", &log_), &handle);
  ASSERT_NE(object, nullptr);
  // Must come before the configuration is fetched: the model starts on GOcelin, whose
  // configuration is a different one.
  ASSERT_EQ(object->SelectPrinterLanguage(ClassId::GPostScript), 1);
  GConfiguration* configuration = object->GetPdlDevice()->GetConfiguration();
  ASSERT_NE(configuration, nullptr);

  std::string program;
  for (const int32_t id : {607, 609, 537, 533}) {
    auto* map = dynamic_cast<MAssociationList*>(configuration->FindById(id));
    ASSERT_NE(map, nullptr) << id;
    // Keys 0 to 7 are tried, and those without a string are passed over; an entry with a higher
    // key would go unchecked.
    for (uint32_t key = 0; key < 8; ++key) {
      GValueAttribute probe(static_cast<int16_t>(key), 0);
      if (auto* line = dynamic_cast<GStringAttribute*>(map->FindValue(probe))) {
        // The newline keeps the last token of one entry from running into the first of the next.
        program += std::string(line->GetValue().data()) + "\n";
      }
    }
  }
  // Since absent keys are skipped silently, an almost empty program would otherwise pass.
  EXPECT_GT(program.size(), 200u);
  if (GhostscriptAvailable()) {
    const auto gs = FindOnPath("gs");
    ScopedTemporaryDirectory directory;
    const auto file = directory.Path() / "lines.ps";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Ghostscript opens it.
    std::ofstream(file) << program << "count 0 ne { (stack left over) = quit } if\n";
    const auto errors = directory.Path() / "errors.txt";
    // The argument list begins with the program's own name. Without -dBATCH Ghostscript would wait
    // at its prompt after the file; nullpage produces no output.
    EXPECT_EQ(RunProgramCapturingErrors(*gs,
                                        {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                         "-sDEVICE=nullpage", file.string()},
                                        errors),
              0);
    std::ifstream text(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(text), std::istreambuf_iterator<char>()),
              "");
  }

  std::set<int> resolutions;
  auto* matrices = dynamic_cast<MPersistentComposite*>(configuration->FindById(330));
  ASSERT_NE(matrices, nullptr);
  for (uint32_t i = 0; i < matrices->Entries(); ++i) {
    auto* matrix = dynamic_cast<GDitherMatrix*>(matrices->Children().At(i).Get());
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->GetWidth(), matrix->GetHeight());
    // An ordered matrix: every threshold different.
    std::set<int> thresholds;
    for (uint32_t row = 0; row < matrix->GetHeight(); ++row) {
      for (uint32_t column = 0; column < matrix->GetWidth(); ++column) {
        thresholds.insert(matrix->GetValue(row, column));
      }
    }
    // The set drops repeats, so its size equals the cell count only if no threshold occurs twice:
    // a 4 by 4 matrix needs 16, and one repeat leaves 15.
    EXPECT_EQ(thresholds.size(), static_cast<size_t>(matrix->GetWidth()) * matrix->GetHeight());
    resolutions.insert(matrix->GetParameter());
  }
  // Equality of sets fails on a missing resolution and on an extra one alike.
  EXPECT_EQ(resolutions, (std::set<int>{600, 1200}));
  for (int resolution : {600, 1200}) {
    EXPECT_EQ(object->IsResolutionSupported(static_cast<int16_t>(resolution),
                                            static_cast<int16_t>(resolution)),
              1);
  }
  EXPECT_EQ(server_->ReleaseDriverObject(handle), 0);
}

}  // namespace
