// The built printer models, loaded the way the driver loads them: the driver
// server reads the model file for a printer and hands out a driver object whose
// device tree, printer object and mapping lists come from that file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/GAttributeIds.h"
#include "device/GDriverServer.h"
#include "device/GPdlDeviceBase.h"
#include "device/GPeripheralBase.h"
#include "device/GResourceMapping.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "tests/core/device/TestDriverContexts.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

class ModelsThroughServer : public ::testing::TestWithParam<const char16_t*> {
 protected:
  ContextLog log_;
  ScopedSettingsRoot root_;
  ScopedEnvironmentVariable modelDirectory_{"ZR_MODEL_DIR", ZR_MODEL_BUILD_DIR};
  ScopedTestServices services_{&log_};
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
  EXPECT_NE(object->GetFormMappings(), nullptr);
  EXPECT_EQ(server_->ReleaseDriverObject(handle), 0);
}

INSTANTIATE_TEST_SUITE_P(BuiltModels, ModelsThroughServer,
                         ::testing::Values(u"office-mono", u"office-colour"), [](const auto& info) {
                           return std::string(info.index == 0 ? "mono" : "colour");
                         });

// The language name the printer's state holds for the job-control header.
std::string LanguageName(GUIDriverContext* object) {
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
    EXPECT_EQ(object->OffersPrinterLanguage(0), 1);
    EXPECT_EQ(object->OffersPrinterLanguage(ClassId::GOcelin), 1);
    EXPECT_EQ(object->OffersPrinterLanguage(ClassId::GPcl5e), 0);
    EXPECT_EQ(object->OffersPrinterLanguage(ClassId::GPostScript), model.offersPostScript ? 1 : 0);

    const struct {
      int32_t selection;
      int32_t result;
      RWClassID chain;
      const char* languageName;
    } jobs[] = {
        {ClassId::GPostScript, model.offersPostScript ? 1 : 0,
         model.offersPostScript ? ClassId::GPostScript : ClassId::GOcelin,
         model.offersPostScript ? "POSTSCRIPT" : "PCLXL"},
        {ClassId::GPcl5e, 0, model.offersPostScript ? ClassId::GPostScript : ClassId::GOcelin,
         model.offersPostScript ? "POSTSCRIPT" : "PCLXL"},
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
      ASSERT_NE(object->GetPdlDevice(), nullptr) << "job " << job;
      EXPECT_EQ(object->GetPdlDevice()->isA(), j.chain) << "job " << job;
      EXPECT_EQ(object->GetPdlDevice()->GetId(), AttributeId::kPrinterLanguageChain);
      EXPECT_EQ(LanguageName(object), j.languageName) << "job " << job;
    }
    EXPECT_EQ(server_->ReleaseDriverObject(handle), 0);
  }
}

}  // namespace
