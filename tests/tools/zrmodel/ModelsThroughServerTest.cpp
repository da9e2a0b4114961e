// The built printer models, loaded the way the driver loads them: the driver
// server reads the model file for a printer and hands out a driver object whose
// device tree, printer object and mapping lists come from that file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/GDriverServer.h"
#include "device/GPeripheralBase.h"
#include "device/GResourceMapping.h"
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

}  // namespace
