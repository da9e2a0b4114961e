// Every command class plays itself through its own device operation, and a
// peripheral turns a failing operation into an error command that holds the
// command. Driven by the shared dispatch table (CommandPlayCases).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "graphics/GControlCommands.h"
#include "tests/core/device/RecordingPeripheral.h"
#include "tests/support/CommandPlayCases.h"

namespace {

class EveryCommand : public ::testing::TestWithParam<CommandPlayCase> {};

// ProcessCommand plays neither error commands nor no-op commands (they are
// answers travelling back to the caller of the chain), and it walks a
// composite's children instead of playing the composite itself.
bool IsPlayedByProcessCommand(const CommandPlayCase& c) {
  if (c.operation == nullptr || c.classId == ClassId::GErrorCommand) return false;
  return std::unique_ptr<GCommandBase>(c.make())->IsComposite() == 0;
}

// A status for every operation of the table, so that a class that plays
// nothing cannot pass by hitting an operation that answers 0.
void FailEveryOperation(RecordingPeripheral& device, int16_t status) {
  for (const CommandPlayCase& c : CommandPlayCases()) {
    if (c.operation != nullptr) device.statusByOperation[c.operation] = status;
  }
}

TEST_P(EveryCommand, PlaysItsOwnDeviceOperation) {
  const CommandPlayCase& c = GetParam();
  const std::unique_ptr<GCommandBase> command(c.make());
  ASSERT_EQ(command->isA(), c.classId);
  EXPECT_TRUE(command->IsKindOf(ClassId::GCommandBase));
  RecordingPeripheral device;
  FailEveryOperation(device, 33);
  const int16_t status = command->Play(&device);
  if (c.operation == nullptr) {
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(device.commands.empty());
  } else {
    EXPECT_EQ(status, 33);
    ASSERT_EQ(device.commands.size(), 1u);
    EXPECT_EQ(device.commands[0].operation, c.operation);
    EXPECT_EQ(device.commands[0].command, dynamic_cast<const void*>(command.get()));
  }
  EXPECT_TRUE(device.calls.empty()) << "Play applies no state";
  EXPECT_EQ(command->Play(nullptr), 0);
}

TEST_P(EveryCommand, AFailingOperationComesBackAsAnErrorCommandHoldingIt) {
  const CommandPlayCase& c = GetParam();
  RecordingPeripheral device;
  FailEveryOperation(device, 601);
  GCommandBase* command = c.make();
  GCommandBase* result = device.ProcessCommand(command);
  if (!IsPlayedByProcessCommand(c)) {
    EXPECT_EQ(result, command);
    EXPECT_EQ(command->References(), 0u) << "handed back as it came";
    delete command;
    return;
  }
  ASSERT_NE(result, command);
  ASSERT_EQ(result->isA(), ClassId::GErrorCommand);
  auto* error = static_cast<GErrorCommand*>(result);
  EXPECT_EQ(error->GetErrorNumber(), 601);
  EXPECT_EQ(error->GetFailedCommand(), command);
  EXPECT_EQ(command->References(), 1u) << "only the error command holds it";
  delete result;  // takes the failed command with it
}

TEST_P(EveryCommand, ASucceedingOperationPassesTheCommandOn) {
  RecordingPeripheral device;
  std::unique_ptr<GCommandBase> command(GetParam().make());
  EXPECT_EQ(device.ProcessCommand(command.get()), command.get());
  EXPECT_EQ(command->References(), 0u);
  EXPECT_EQ(device.commands.size(), IsPlayedByProcessCommand(GetParam()) ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand, ::testing::ValuesIn(CommandPlayCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandPlayCases, EveryRegisteredCommandClassHasARow) {
  std::set<RWClassID> listed;
  for (const CommandPlayCase& c : CommandPlayCases()) listed.insert(c.classId);
  for (RWClassID id : rwFactoryClassIds()) {
    const std::unique_ptr<RWCollectable> created(rwCreateFromFactory(id));
    const auto* object = dynamic_cast<const GObjectBase*>(created.get());
    if (object == nullptr || !object->IsKindOf(ClassId::GCommandBase)) continue;
    EXPECT_TRUE(listed.count(id)) << "command class " << id << " (" << rwFactoryClassName(id)
                                  << ") has no row in CommandPlayCases";
  }
}

}  // namespace
