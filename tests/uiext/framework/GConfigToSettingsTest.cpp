// The copy of the installed options into the job's installable options: the
// mode gate, the plain values, and the walk over the paper-handling devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GBin.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GRangeAttribute.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/framework/GConfigToSettings.h"

namespace {

using uiext_test::Block;
using uiext_test::Composite;
using uiext_test::FakeDriver;
using uiext_test::String;
using uiext_test::Value;
using uiext_test::ValueIn;

// Runs ConfigToSettings on small hand-built trees and compares the job's options before and after.
// A Device row describes one paper-handling device; Make turns it into an object and Installed
// hangs it in the configuration under 228, which the fake driver hands out. Options builds the
// target 365 with 9 or "old" in its slots, so a 9 still there afterwards shows that the copy left
// that slot alone. CopyRun joins the steps for most tests; the configuration has to be with the
// driver before ConfigToSettings is called.
struct Device {
  const char* name;
  int32_t parent;
  int32_t optional;
  int32_t installed;
  std::vector<uint16_t> members;  // the last one is selected
  std::vector<int16_t> bins;      // of every member, named "Bin <id>"
};

// Builds the device a row describes. The selection comes after the loop because it names a key
// that must already have been added: {7, 2} selects 2, {1, 7} selects 7.
GPaperHandlingDevice* Make(const Device& d) {
  auto* device = new GPaperHandlingDevice(d.name, d.parent, d.optional, d.installed, 1, 0, 0);
  for (uint16_t key : d.members) {
    // A fresh composite with its own GBin objects for each key, so no node hangs under two
    // parents.
    auto* member = Composite(0, {});
    for (int16_t bin : d.bins)
      member->AddChild(new GBin(("Bin " + std::to_string(bin)).c_str(), bin, 0));
    device->AddMember(key, member);
  }
  // A row without members gets no selection; back() on an empty vector would be undefined.
  if (!d.members.empty()) device->SelectMember(d.members.back());
  return device;
}

// The installable options before the copy: every target set to a value the
// copy never writes.
GAttributeComposite* Options() {
  // 441 is a switch the copy reads, not a target: at 1 it lets 520 be written. 701 and 314 start
  // empty, so what they hold after a run came from the copy.
  return Composite(
      365, {Value(313, 9), Value(307, 9), Value(308, 9), Composite(701, {}), Value(239, 9),
            Value(441, 1), Value(520, 9), String(315, "old"), Value(275, 9), String(316, "old"),
            Value(213, 9), Composite(314, {}), Value(274, 9), Value(320, 9)});
}

// Installed options in mode `mode`: 202 at 2400, 204 = 1, 226 = `disk`, the
// forms list holding one name, and the devices.
GAttributeComposite* Installed(int16_t mode, int16_t disk, const std::vector<Device>& devices) {
  // The devices keep the order of the rows, which decides the cases where the first accessory
  // wins.
  auto* list = Composite(AttributeId::kPaperHandlingDevices, {});
  for (const Device& d : devices) list->AddChild(Make(d));
  return Composite(
      228, {Value(313, mode), new GRangeAttribute(1600, 20800, 800, 2400, 202), Value(204, 1),
            Composite(701, {String(0, "Form")}), Value(226, disk), list});
}

std::string StringIn(GObjectBase* holder, int32_t id) {
  auto* text = static_cast<GStringAttribute*>(holder->FindById(id));
  return text != nullptr ? std::string(text->GetValue().data()) : "<none>";
}

// Lists the bin names under 314 in child order. Advance must run before the first Current, the
// caller deletes the iterator, and 314 has to exist since the lookup is not checked.
std::vector<std::string> BinNames(GObjectBase* options) {
  std::vector<std::string> names;
  GIteratorBase* children = options->FindById(314)->CreateIterator();
  while (children->Advance() != 0)
    names.emplace_back(static_cast<GStringAttribute*>(children->Current())->GetValue().data());
  delete children;
  return names;
}

// One complete copy, done in the constructor. The result is checked with EXPECT_EQ because the
// ASSERT_ macros return from the function, which a constructor does not allow.
struct CopyRun {
  CopyRun(int16_t mode, int16_t disk, const std::vector<Device>& devices)
      : block(Composite(360, {Options()}), &driver) {
    // The block already exists here; the configuration only has to be in place by the time of the
    // call below.
    driver.Configure(Installed(mode, disk, devices));
    EXPECT_EQ(ConfigToSettings(&block.info), 0);
    options = block.info.jobSettings->FindById(365);
  }
  // Declared before the block, which is given its address: members are built in this order and
  // destroyed in reverse, so the driver outlives the block.
  FakeDriver driver;
  Block block;
  GObjectBase* options = nullptr;
};

// The input would change a lot in mode 2: disk 1 would set 239 and the installed AX214 would set
// 275 to 1. The 9s show that the gate stops both the values and the device walk.
TEST(ConfigToSettings, OutsideMode2OnlyTheModeIsCopied) {
  CopyRun run(1, 1, {{"AX214", 0, 1, 1, {1}, {}}});
  EXPECT_EQ(ValueIn(run.options, 313), 1);
  for (int32_t id : {307, 308, 239, 520, 275, 213, 274, 320})
    EXPECT_EQ(ValueIn(run.options, id), 9) << id;
  EXPECT_EQ(StringIn(run.options, 315), "old");
  EXPECT_EQ(run.options->FindById(701)->Entries(), 0u);
}

TEST(ConfigToSettings, Mode2CopiesTheValues) {
  struct Case {
    const char* edge;
    int16_t disk;
    int linked;  // S.441
    int diskSetting;
    int storage;
  };
  // 226 is reduced to a flag: 3 gives 239 = 1, 0 gives 0. With 441 = 1 the same flag goes to 520;
  // with 441 = 0, 520 keeps its 9.
  for (const Case& c : std::vector<Case>{{"disk, linked", 3, 1, 1, 1},
                                         {"no disk, linked", 0, 1, 0, 0},
                                         {"disk, not linked", 3, 0, 1, 9}}) {
    FakeDriver driver;
    // CopyRun does not fit here, since 441 has to be changed between building the options and
    // copying.
    driver.Configure(Installed(2, c.disk, {}));
    Block block(Composite(360, {Options()}), &driver);
    GObjectBase* options = block.info.jobSettings->FindById(365);
    static_cast<GValueAttribute*>(options->FindById(441))->SetValue(c.linked);
    ConfigToSettings(&block.info);
    EXPECT_EQ(ValueIn(options, 313), 2) << c.edge;
    EXPECT_EQ(ValueIn(options, 307), 2400) << c.edge;
    EXPECT_EQ(ValueIn(options, 308), 1) << c.edge;
    EXPECT_EQ(ValueIn(options, 239), c.diskSetting) << c.edge;
    EXPECT_EQ(ValueIn(options, 520), c.storage) << c.edge;
    EXPECT_EQ(options->FindById(701)->Entries(), 1u) << c.edge;
    // The old accessory strings and the envelope flag are reset even though no device is
    // configured, so an accessory that is gone leaves nothing behind.
    EXPECT_EQ(StringIn(options, 315), "") << c.edge;
    EXPECT_EQ(StringIn(options, 316), "") << c.edge;
    EXPECT_EQ(ValueIn(options, 275), 0) << c.edge;
  }
}

// In each row a 9 means "not written". Parent 1 marks the output accessories and parent 0 the
// input ones.
TEST(ConfigToSettings, TheDevicesSetTheAccessories) {
  struct Case {
    const char* edge;
    std::vector<Device> devices;
    std::string output;  // S.316
    int mode;            // S.213
    std::vector<std::string> bins;
    std::string input;  // S.315
    int envelopes;      // S.275
    int storage;        // S.520 (S.441 is 1, no disk: 0 unless a drawer sets it)
    int member;         // S.274
    int memberSeven;    // S.320
  };
  // {"Stacker", 1, 1, 1, {3}, {4}} gives 316 = "Stacker", 213 = 3 from the selected member and
  // "Bin 4" in 314. The deep drawer clears only the name, so 213 and the bin list survive it.
  // Devices with optional = 0 set 274 and 320 only when they have more than one member: {1, 7}
  // gives 7 and 1, {7, 2} gives 2 and 0, {7} alone gives nothing.
  const std::vector<Case> cases = {
      {"the first of two output accessories wins",
       {{"Stacker", 1, 1, 1, {3}, {4}}, {"Sorter", 1, 1, 1, {5}, {5}}},
       "Stacker",
       3,
       {"Bin 4"},
       "",
       0,
       0,
       9,
       9},
      {"only bins 4 to 17 are listed",
       {{"Mailbox", 1, 1, 1, {2}, {1, 4, 17, 18}}},
       "Mailbox",
       2,
       {"Bin 4", "Bin 17"},
       "",
       0,
       0,
       9,
       9},
      {"an accessory that is not installed counts for nothing",
       {{"Stacker", 1, 1, 0, {3}, {4}}, {"Feeder", 0, 1, 0, {1}, {}}},
       "",
       9,
       {},
       "",
       0,
       0,
       9,
       9},
      {"AX212 is reported as AX211 and keeps its place",
       {{"AX212", 0, 1, 1, {1}, {}}, {"Feeder", 0, 1, 1, {1}, {}}},
       "",
       9,
       {},
       "AX211",
       0,
       0,
       9,
       9},
      {"the first input accessory keeps its place",
       {{"Feeder", 0, 1, 1, {1}, {}}, {"AX212", 0, 1, 1, {1}, {}}},
       "",
       9,
       {},
       "Feeder",
       0,
       0,
       9,
       9},
      {"the envelope feeder sets its flag only",
       {{"AX214", 0, 1, 1, {1}, {}}},
       "",
       9,
       {},
       "",
       1,
       0,
       9,
       9},
      {"the deep drawer empties the output accessory and sets storage",
       {{"Stacker", 1, 1, 1, {3}, {4}}, {"Deep Input Drawer", 0, 1, 1, {1}, {}}},
       "",
       3,
       {"Bin 4"},
       "Deep Input Drawer",
       0,
       1,
       9,
       9},
      {"a built-in device on member 7",
       {{"Tray 2", 0, 0, 0, {1, 7}, {}}},
       "",
       9,
       {},
       "",
       0,
       0,
       7,
       1},
      {"a built-in device on another member",
       {{"Tray 2", 0, 0, 0, {7, 2}, {}}},
       "",
       9,
       {},
       "",
       0,
       0,
       2,
       0},
      {"a built-in device with one member",
       {{"Tray 1", 0, 0, 0, {7}, {}}},
       "",
       9,
       {},
       "",
       0,
       0,
       9,
       9},
  };
  for (const Case& c : cases) {
    // Without a disk the plain copy puts 0 in 520, so a 1 there can only come from the device
    // walk.
    CopyRun run(2, 0, c.devices);
    EXPECT_EQ(StringIn(run.options, 316), c.output) << c.edge;
    EXPECT_EQ(ValueIn(run.options, 213), c.mode) << c.edge;
    EXPECT_EQ(BinNames(run.options), c.bins) << c.edge;
    EXPECT_EQ(StringIn(run.options, 315), c.input) << c.edge;
    EXPECT_EQ(ValueIn(run.options, 275), c.envelopes) << c.edge;
    EXPECT_EQ(ValueIn(run.options, 520), c.storage) << c.edge;
    EXPECT_EQ(ValueIn(run.options, 274), c.member) << c.edge;
    EXPECT_EQ(ValueIn(run.options, 320), c.memberSeven) << c.edge;
  }
}

TEST(ConfigToSettings, MissingPartsSkipTheirSteps) {
  // No 228 in the configuration: nothing changes.
  {
    // The driver is left unconfigured on purpose. The 9 is read through the whole job, as the
    // lookup goes down into 365.
    FakeDriver driver;
    Block block(Composite(360, {Options()}), &driver);
    EXPECT_EQ(ConfigToSettings(&block.info), 0);
    EXPECT_EQ(ValueIn(block.info.jobSettings, 313), 9);
  }
  // Targets missing from 365: the others are still written.
  {
    FakeDriver driver;
    driver.Configure(Installed(2, 1, {{"Stacker", 1, 1, 1, {3}, {4}}}));
    // Both values start at 0, so 2 and 1 prove they were written. The Stacker's name, member and
    // bins find no target here and must not stop the copy.
    Block block(Composite(360, {Composite(365, {Value(313, 0), Value(308, 0)})}), &driver);
    EXPECT_EQ(ConfigToSettings(&block.info), 0);
    EXPECT_EQ(ValueIn(block.info.jobSettings, 313), 2);
    EXPECT_EQ(ValueIn(block.info.jobSettings, 308), 1);
  }
  // A bare block.
  Block bare(Composite(360, {}));
  // Having nothing to copy is no error: a block without driver or options, and even a null block,
  // return 0.
  EXPECT_EQ(ConfigToSettings(&bare.info), 0);
  EXPECT_EQ(ConfigToSettings(nullptr), 0);
}

}  // namespace
