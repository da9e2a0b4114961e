// The driver context: installed options copied into the device configuration
// and the paper-handling devices, the default paper of a country, custom-size
// indexes, paper-code and resolution checks, the media pool with symmetric
// margins, the media, tray and form enumerations, mass-storage font lists,
// and the device-status update.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GBin.h"
#include "device/GConfiguration.h"
#include "device/GCustomMediaSize.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GInstalledChoices.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GPeripheralComposite.h"
#include "device/GRangeAttribute.h"
#include "device/GResourceMapping.h"
#include "device/GStringAttribute.h"
#include "device/GTray.h"
#include "device/GValueAttribute.h"
#include "foundation/GPortHandler.h"
#include "foundation/GPortRegistry.h"
#include "foundation/GPrinterDataBase.h"
#include "tests/core/device/TestDriverContexts.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

// The children are handed over as raw pointers and keep the order given. Nothing in the tests
// deletes them afterwards, so a node belongs in one tree.
GAttributeComposite* Composite(int32_t id, std::vector<GAttributeBase*> children) {
  auto* composite = new GAttributeComposite(id);
  for (GAttributeBase* child : children) composite->AddChild(child);
  return composite;
}

// The attribute's constructor takes the value before the id. This helper turns the two round so
// that the trees below read as id, value pairs.
GValueAttribute* Value(int32_t id, int16_t value) { return new GValueAttribute(value, id); }

GStringAttribute* String(int32_t id, const char* value) {
  auto* text = new GStringAttribute;
  text->SetId(id);
  text->SetValue(value);
  return text;
}

// Absence is reported as -1, so a stored -1 would look the same. Apart from ranges, the node found
// is taken to be a GValueAttribute without a check, so the helper must not be given the id of a
// string attribute.
int16_t ValueOf(GObjectBase* holder, int32_t id) {
  GObjectBase* found = holder->FindById(id);
  if (found == nullptr) return -1;
  // The range has to be told apart before the cast, because it is read through its own class and
  // not as a GValueAttribute.
  if (found->IsKindOf(GRangeAttribute::kClassId))
    return static_cast<GRangeAttribute*>(found)->GetValue();
  return static_cast<GValueAttribute*>(found)->GetValue();
}

GMedia* Media(int16_t paperId, int32_t orientation, GPoint16 size, GPoint16 imageable,
              GPoint16 origin) {
  // Each sheet is made for 600 by 600, which is why the matching test finds media at that
  // resolution and none when it asks for 300 by 300.
  return new GMedia("Paper", size, imageable, origin, orientation, paperId, 600, 600, 190, 0, "",
                    "");
}

// A UI context over a device tree built in memory: the printer (353) holds
// the device peripheral (76) with the configuration `Configuration()`, which
// holds the chain peripheral (101) reporting the configuration `Chain()`.
// The job settings come from `buildJob` on first need.
class ContextFixture : public TestUIContext {
 public:
  // The port name matters to the device-status test, which expects the provider to be asked for
  // exactly LPT1:.
  ContextFixture() : TestUIContext(TestIdentifier(1, u"Context Printer", u"Model X", u"LPT1:")) {
    auto* printer = new GPeripheralComposite(353);
    device_ = new GPeripheralComposite(76);
    auto* chain = new GPeripheralComposite(101);
    chain_ = chain;
    chain->SetConfiguration(new GConfiguration(198));
    device_->AddChild(chain);
    // The job-control chain (106) starts with a paper path of its own.
    jobControl_ = new GPeripheralComposite(106);
    jobControl_->SetConfiguration(new GConfiguration(198));
    // This paper path is a different object from the one the installed-options test configures.
    // That makes it visible whether the job-control chain was switched over to the shared path or
    // still reports its own.
    jobControl_->GetOwnConfiguration()->AddChild(new MPersistentComposite(90));
    device_->AddChild(jobControl_);
    configuration_ = new GConfiguration(198);
    device_->SetConfiguration(configuration_);
    printer->AddChild(device_);
    SetPrinter(printer);
    // The three mapping lists start empty. A test adds the public codes it needs, and a code
    // without a mapping counts as unavailable for trays and media.
    SetResourceMappings(new GResourceMappingList(191));
    SetTrayMappings(new GResourceMappingList(84));
    SetFormMappings(new GResourceMappingList(194));
  }

  // Without a builder the context has no job settings at all, the state in which applying the
  // installed options returns 0 and the media pool is handed out unchanged.
  GAttributeBase* BuildJobSettings() override { return buildJob ? buildJob() : nullptr; }

  // The device's own configuration; a change is reported to the tree.
  void Configure(GObjectBase* object) {
    // The configuration takes the object itself, so a test can keep its pointer and see later
    // changes through it. The report has to follow the insertion, since it is what tells the tree
    // about the new content.
    configuration_->AddChild(object);
    device_->ConfigurationChanged(device_);
  }
  GConfiguration& Configuration() { return *configuration_; }
  // The configuration the chain reports.
  GConfiguration& Chain() { return *chain_->GetConfiguration(); }
  // The configuration the job-control chain reports.
  GConfiguration& JobControl() { return *jobControl_->GetConfiguration(); }

  // The builders often capture a test's locals by reference, while the fixture's context outlives
  // the test body. The settings must therefore be asked for while the body is still running, and
  // each call has to return a new tree.
  std::function<GAttributeBase*()> buildJob;

 private:
  // These four are plain observers into the tree given to SetPrinter. They are there to reach the
  // nodes again and are not deleted here.
  GPeripheralComposite* device_;
  GConfiguration* configuration_;
  GPeripheralComposite* chain_;
  GPeripheralComposite* jobControl_;
};

// The order of the members is part of the setup. The services take the address of the log, so the
// log is built first; the context is built last and destroyed first, while the services still
// exist.
class GDriverContextBaseTest : public ::testing::Test {
 protected:
  ContextLog log_;
  ScopedSettingsRoot root_;
  ScopedTestServices services_{&log_};
  ContextFixture context_;
};

// 1 is Letter and 23 is A4. The cases sit on both sides of each change: 2 gives Letter and 3 A4,
// 49 A4 and 50 Letter, 59 Letter and 60 A4, 499 A4 and 500 Letter, 599 Letter and 600 A4. No
// locale at all counts as Letter.
TEST_F(GDriverContextBaseTest, DefaultMediaFollowsTheCountry) {
  struct Case {
    std::optional<int32_t> country;
    int16_t media;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 1}, {0, 1},  {1, 1},   {2, 1},    {3, 23},  {49, 23}, {50, 1},
      {55, 1},           {59, 1}, {60, 23}, {499, 23}, {500, 1}, {599, 1}, {600, 23},
  };
  for (const Case& c : cases) {
    // The same context is asked again after each change, so the answer must follow the current
    // country and may not be remembered from the first call.
    services_->country = c.country;
    EXPECT_EQ(context_.GetDefaultMediaForCountry(), c.media)
        << (c.country ? std::to_string(*c.country) : "no locale");
  }
}

TEST_F(GDriverContextBaseTest, CustomSizesTakeTheLowestFreeIndexAndReplaceTheirName) {
  GAttributeComposite list(276);
  // The size goes in with index 0 and its changed mark cleared. An index in the list and a set
  // mark afterwards can then only come from AddCustomMediaSize.
  const auto add = [&](const char* name) {
    auto* size = new GCustomMediaSize(0, name, GCustomMediaSize::kUnitMillimetre, 100, 200, 0);
    size->ClearChanged();
    EXPECT_EQ(context_.AddCustomMediaSize(size, &list), 1) << name;
    EXPECT_EQ(size->IsChanged(), 1) << name;
    return size;
  };
  // Names and indexes are read in list order, so the comparisons also check where a replaced entry
  // ends up.
  const auto indexes = [&] {
    std::vector<std::pair<std::string, int16_t>> held;
    for (uint32_t i = 0; i < list.Entries(); ++i) {
      const auto* size = static_cast<const GCustomMediaSize*>(list.Children().At(i).Get());
      held.emplace_back(size->GetName().str(), size->GetIndex());
    }
    return held;
  };
  using Held = std::vector<std::pair<std::string, int16_t>>;

  add("A");
  add("B");
  EXPECT_EQ(indexes(), (Held{{"A", 16385}, {"B", 16386}}));
  // The index is chosen while the old entry of that name still holds its own.
  add("A");
  // The new A finds 16385 and 16386 taken and gets 16387. The old A is then dropped and the new
  // one stands at the end of the list.
  EXPECT_EQ(indexes(), (Held{{"B", 16386}, {"A", 16387}}));
  add("C");
  // Dropping the old A freed 16385, so C gets that gap and not 16388.
  EXPECT_EQ(indexes(), (Held{{"B", 16386}, {"A", 16387}, {"C", 16385}}));

  // C is the third entry after the additions above. The pointer is not used again once the list
  // has let go of it.
  GCustomMediaSize* c = static_cast<GCustomMediaSize*>(list.Children().At(2).Get());
  EXPECT_EQ(context_.RemoveCustomMediaSize(c, &list), 1);
  EXPECT_EQ(indexes(), (Held{{"B", 16386}, {"A", 16387}}));
  // A size that the list does not hold gives 0 and leaves both entries in place.
  EXPECT_EQ(context_.RemoveCustomMediaSize(new GCustomMediaSize(1, "Z", 0, 1, 1, 0), &list), 0);
  EXPECT_EQ(list.Entries(), 2u);

  // Every index taken: refused, the list and the size unchanged.
  GAttributeComposite full(276);
  // The indexes run from 16385 to 17383 inclusive, which is 17383 - 16385 + 1 = 999 entries.
  for (int16_t index = 16385; index <= 17383; ++index)
    full.AddChild(new GCustomMediaSize(index, std::to_string(index), 0, 1, 1, 0));
  // This size can live on the stack because a refused size is not taken into the list.
  GCustomMediaSize extra(0, "Extra", 0, 1, 1, 0);
  EXPECT_EQ(context_.AddCustomMediaSize(&extra, &full), 0);
  EXPECT_EQ(extra.GetIndex(), 0);
  EXPECT_EQ(full.Entries(), 999u);
}

// A result of 1 means supported and 2 not supported. Standard codes end at 0x3FFF; from 0x4000 on
// the answer is 2 whatever the device lists. Without a list each standard code passes, with one
// just the codes in it.
TEST_F(GDriverContextBaseTest, PaperCodesAreCheckedAgainstTheDeviceList) {
  struct Case {
    const char* edge;
    bool withList;
    uint32_t code;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"no list: any standard code", false, 9, 1},
      {"no list: last standard code", false, 0x3FFF, 1},
      {"no list: custom code", false, 0x4000, 2},
      {"listed code", true, 9, 1},
      {"code not listed", true, 10, 2},
      {"custom code, even when listed", true, 0x4001, 2},
  };
  for (const Case& c : cases) {
    // A list stays in a configuration once it is added, so each case needs a context of its own.
    ContextFixture context;
    if (c.withList)
      context.Configure(Composite(192, {Value(0, 9), Value(0, 0x4001), Value(0, 11)}));
    // Both entry points are held to the same answer. The first also takes an orientation and a
    // resolution, which do not alter the result in these cases.
    EXPECT_EQ(context.IsPaperCodeSupported(nullptr, c.code, 0, 600, 600), c.expected) << c.edge;
    EXPECT_EQ(context.CheckPaperCode(nullptr, c.code), c.expected) << c.edge;
  }
}

TEST_F(GDriverContextBaseTest, InstalledOptionsReachTheConfigurationAndThePaperPath) {
  // This configuration is nested in the device's own. Its values start at 0 so that each one
  // changed below shows that an option reached it.
  auto* installed = new GConfiguration(228);
  auto* range = new GRangeAttribute(0, 100, 1, 0, 202);
  installed->AddChild(range);
  installed->AddChild(Value(204, 0));
  installed->AddChild(Value(226, 0));
  installed->AddChild(Value(231, 0));
  installed->AddChild(Value(441, 0));
  auto* devices = new MPersistentComposite(90);
  // The first three numbers after the name say whether the device is on the output side, whether
  // it is optional and whether it is installed. The stacker starts as an optional output device
  // that is not installed.
  auto* stacker = new GPaperHandlingDevice("Stacker", 1, 1, 0, 0, 0, 0);
  stacker->AddMember(1, Value(0, 1));
  stacker->AddMember(2, Value(0, 2));
  auto* mailbox = new GPaperHandlingDevice("Mailbox", 1, 1, 1, 0, 0, 0);
  auto* main = new GPaperHandlingDevice("Main", 0, 0, 1, 0, 0, 0);
  main->AddMember(1, new GTray("Tray 1", 1, 0));
  // A member's number is the key by which a device selects it. The tray's id is a separate number
  // and need not agree with it: the feeder below has trays 3 and 4 as its members 1 and 2.
  main->AddMember(7, new GTray("Tray 7", 7, 0));
  auto* envelopes = new GPaperHandlingDevice("Envelopes", 0, 1, 0, 0, 0, 0);
  envelopes->AddMember(1, new GTray("Envelope", 5, 0));
  auto* feeder = new GPaperHandlingDevice("Feeder", 0, 1, 0, 0, 0, 0);
  feeder->AddMember(1, new GTray("Tray 3", 3, 0));
  feeder->AddMember(2, new GTray("Tray 4", 4, 0));
  // A second device of the same name, marked installed from the start. The options name Feeder
  // once, so the first match is installed and this one must end up uninstalled.
  auto* sameName = new GPaperHandlingDevice("Feeder", 0, 1, 1, 0, 0, 0);
  for (GPaperHandlingDevice* device : {stacker, mailbox, main, envelopes, feeder, sameName})
    devices->AddChild(device);
  installed->AddChild(devices);
  context_.Configure(installed);
  // 317 is placed in the chain's configuration and not in the installed one, so the options have
  // to reach both places.
  context_.Chain().AddChild(Value(317, 0));

  // The options carry ids of their own, which differ from most of their targets. 307 with 150 ends
  // in range 202, 308 with 3 in value 204, and 316 with 213 installs the stacker and selects its
  // member 2. 441 has the same id on both sides.
  auto* options =
      Composite(365, {Value(307, 150), Value(308, 3), Value(310, 1), Value(239, 1), Value(317, 5),
                      String(316, "Stacker"), Value(213, 2), String(315, "Feeder"), Value(318, 2),
                      Value(275, 1), Value(274, 7), Value(441, 9)});
  context_.buildJob = [&] { return Composite(0, {options}); };
  EXPECT_EQ(context_.ApplyInstalledOptions(nullptr), 1);

  // The chain shares the range; the range keeps within its bounds.
  EXPECT_EQ(context_.Chain().FindById(202), range);
  // The job-control chain, which names the output bin in the job header,
  // reads the paper path the options were applied to, not its own copy.
  EXPECT_EQ(context_.JobControl().FindById(90), devices);
  // The option asks for 150, but the range runs from 0 to 100, so it holds 100.
  EXPECT_EQ(range->GetValue(), 100);
  EXPECT_EQ(ValueOf(installed, 204), 3);
  EXPECT_EQ(ValueOf(installed, 231), 1);
  EXPECT_EQ(ValueOf(installed, 226), 1);
  EXPECT_EQ(ValueOf(&context_.Chain(), 317), 5);
  EXPECT_EQ(ValueOf(installed, 441), 9);
  struct Expected {
    GPaperHandlingDevice* device;
    int32_t installed;
    uint16_t selected;
  };
  // The mailbox was installed at the start and loses that because the options name the stacker.
  // The main input device is not optional; it stays installed and just changes its selected member
  // to 7.
  for (const Expected& e : std::vector<Expected>{{stacker, 1, 2},
                                                 {mailbox, 0, 0},
                                                 {main, 1, 7},
                                                 {envelopes, 1, 1},
                                                 {feeder, 1, 2},
                                                 {sameName, 0, 0}}) {
    EXPECT_EQ(e.device->IsInstalled(), e.installed) << e.device->GetName().str();
    EXPECT_EQ(e.device->GetSelectedMemberId(), e.selected) << e.device->GetName().str();
  }

  // The trays of the installed input devices, with and without mappings.
  context_.GetTrayMappings()->AddMapping(new GResourceMapping(1, 257, 3));
  // A mapping's second number is the public code and its third the device's own id, so the public
  // source 258 means tray 5.
  context_.GetTrayMappings()->AddMapping(new GResourceMapping(2, 258, 5));
  uint32_t count = 0;
  // Without a callback the trays are merely counted: two in the main device, one for envelopes and
  // two in the feeder, so 5. All members of an installed device count, not just the selected one,
  // and the uninstalled second feeder adds none.
  EXPECT_EQ(context_.EnumerateTrays(nullptr, nullptr, 0, &count), 1);
  EXPECT_EQ(count, 5u);
  std::vector<int16_t> mapped;
  const auto collect = [](GTray* tray, GResourceMapping*, uint32_t, void* user,
                          int32_t*) -> int32_t {
    static_cast<std::vector<int16_t>*>(user)->push_back(tray->GetTrayID());
    return 1;
  };
  // With the flag set, trays that have no mapping are skipped, which leaves 5 and 3. They come in
  // device order, envelopes before feeder, and not in the order of the mappings. The return value
  // is -1 although each callback returned 1, so the number of trays must be taken from the count.
  EXPECT_EQ(context_.EnumerateTrays(collect, &mapped, 1, &count), -1);
  EXPECT_EQ(mapped, (std::vector<int16_t>{5, 3}));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(context_.IsPaperSourceAvailable(257), 1);
  EXPECT_EQ(context_.IsPaperSourceAvailable(258), 1);
  EXPECT_EQ(context_.IsPaperSourceAvailable(259), 0);

  // The option set itself may be given.
  const std::unique_ptr<GAttributeComposite> given(Composite(365, {Value(441, 4)}));
  EXPECT_EQ(context_.ApplyInstalledOptions(given.get()), 1);
  EXPECT_EQ(ValueOf(installed, 441), 4);
}

// A record saved while an accessory was installed, printed after it was
// removed: the choices the printer no longer has are corrected as the
// sheets' rules correct them, and nothing else changes.
TEST_F(GDriverContextBaseTest, ChoicesTheInstalledOptionsNoLongerAllowAreCorrected) {
  // Finishing, its position and presence flags, the bin, the two sources.
  constexpr int32_t kIds[] = {278, 289, 311, 612, 613, 248, 258, 263};
  // The accessories installed ("stapler", "binder", "drawer"); without a
  // paper path (null) the configuration has no paper-handling devices.
  struct Case {
    // The numbers in before and after stand in the order of kIds. A position of 7 goes with no
    // stapling, bin 1 is the standard bin and source 6 is automatic selection. With the stapler
    // gone, for example, 1, 1, 1 in the first three places becomes 0, 7, 0.
    const char* edge;
    const char* installed;
    std::vector<int16_t> before, after;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"everything still installed: nothing changes", "stapler binder drawer",
       {1, 1, 1, 1, 1, 3, 13, 13}, {1, 1, 1, 1, 1, 3, 13, 13}},
      {"stapler removed: no stapling or position, the binder's bin stays", "binder drawer",
       {1, 1, 1, 0, 1, 3, 6, 6},   {0, 7, 0, 0, 1, 3, 6, 6}},
      {"stapler and binder removed: the accessory bin is gone", "drawer",
       {1, 1, 1, 1, 1, 3, 6, 6},   {0, 7, 0, 0, 0, 1, 6, 6}},
      {"the stapler's own bin code goes with it, a position without its flag too", "binder",
       {1, 1, 0, 0, 1, 4, 6, 6},   {0, 7, 0, 0, 1, 1, 6, 6}},
      {"a bin no device has", "stapler binder drawer",
       {0, 7, 1, 0, 1, 5, 6, 6},   {0, 7, 1, 0, 1, 1, 6, 6}},
      {"a bin above 6 outside the mailbox mode: the accessory's own bin", "stapler binder drawer",
       {0, 7, 1, 0, 1, 9, 6, 6},   {0, 7, 1, 0, 1, 4, 6, 6}},
      {"a bin above 6 without an optional output device", "drawer",
       {0, 7, 0, 0, 0, 9, 6, 6},   {0, 7, 0, 0, 0, 1, 6, 6}},
      {"drawer removed: its tray becomes automatic selection", "stapler binder",
       {0, 7, 1, 0, 1, 1, 13, 13}, {0, 7, 1, 0, 1, 1, 6, 6}},
      {"manual feed and a source named by media type stay", "stapler binder",
       {0, 7, 1, 0, 1, 1, 18, 19}, {0, 7, 1, 0, 1, 1, 18, 19}},
      {"without a paper path nothing is judged", nullptr,
       {1, 1, 1, 1, 1, 3, 13, 13}, {1, 1, 1, 1, 1, 3, 13, 13}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    ContextFixture context;
    auto* installed = new GConfiguration(228);
    if (c.installed != nullptr) {
      // A plain substring search, so no accessory's word may be part of another's.
      const auto has = [&](const char* name) { return std::strstr(c.installed, name) != nullptr; };
      // A member of a device is a composite of bins or trays, because one mode can offer several
      // of them.
      const auto bins = [](std::vector<std::pair<const char*, int16_t>> list) {
        auto* member = new MPersistentComposite(0);
        for (const auto& [name, id] : list) member->AddChild(new GBin(name, id, 0));
        return member;
      };
      const auto trays = [](std::vector<std::pair<const char*, int16_t>> list) {
        auto* member = new MPersistentComposite(0);
        for (const auto& [name, id] : list) member->AddChild(new GTray(name, id, 0));
        return member;
      };
      auto* output = new GPaperHandlingDevice("Output", 1, 0, 1, 0, 0, 0);
      output->AddMember(1, bins({{"Standard", 1}}));
      // The accessories are in the list in each case that has a paper path; just their installed
      // flag differs. The correction therefore has to go by the flag and not by whether the device
      // is found.
      auto* stapler = new GPaperHandlingDevice("AX205", 1, 1, has("stapler") ? 1 : 0, 0, 0, 0);
      stapler->AddMember(1, bins({{"Stapler", 21}}));
      auto* binder = new GPaperHandlingDevice("AX207", 1, 1, has("binder") ? 1 : 0, 0, 0, 0);
      binder->AddMember(1, bins({{"Binder", 24}}));
      auto* input = new GPaperHandlingDevice("Input", 0, 0, 1, 0, 0, 0);
      // Automatic selection and manual feed are trays of the fixed input device, so they stay
      // valid without the drawer. Source 19 belongs to no tray and must be left alone all the
      // same.
      input->AddMember(1, trays({{"Auto", 6}, {"Tray 1", 1}, {"Tray 2", 3}, {"Manual", 18}}));
      auto* drawer = new GPaperHandlingDevice("AX211", 0, 1, has("drawer") ? 1 : 0, 0, 0, 0);
      drawer->AddMember(1, trays({{"Tray 3", 13}}));
      auto* devices = new MPersistentComposite(90);
      for (GPaperHandlingDevice* device : {output, stapler, binder, input, drawer})
        devices->AddChild(device);
      installed->AddChild(devices);
    }
    context.Configure(installed);
    std::vector<GAttributeBase*> values;
    for (size_t i = 0; i < std::size(kIds); ++i) values.push_back(Value(kIds[i], c.before[i]));
    // The values are spread over two groups, so they have to be found by id at any depth. Each of
    // the eight pointers goes into exactly one group, as the groups take them over.
    const std::unique_ptr<GAttributeComposite> settings(
        Composite(360, {Composite(362, {values[0], values[1], values[3], values[5]}),
                        Composite(364, {values[2], values[4], values[6], values[7]})}));
    // The return value says whether something was changed: 0 for a record that was already right,
    // 1 otherwise.
    EXPECT_EQ(CorrectUninstalledChoices(context.GetDeviceConfiguration(), settings.get()),
              c.before != c.after ? 1 : 0);
    std::vector<int16_t> after;
    for (int32_t id : kIds) after.push_back(ValueOf(settings.get(), id));
    EXPECT_EQ(after, c.after);
  }
}

// The mailbox accessory's bins are each a person's in its mailbox mode only:
// a record saved there with one of them, printed in another mode, goes to
// the accessory's own bin (4), where the sheets put it; the shared bins stay
// in every mode.
TEST_F(GDriverContextBaseTest, AMailboxBinOutsideTheMailboxModeBecomesTheAccessorysBin) {
  // The modes are the keys of the device's members, so the selected member tells in which mode the
  // accessory works.
  constexpr uint16_t kMailboxMode = 2, kStackerMode = 3, kSeparatorMode = 5;
  struct Case {
    const char* edge;
    uint16_t mode;
    // A mailbox bin is stored as its number plus 6, so bin 2 is 8 and bin 12 is 18. The first
    // mailbox bin is the exception: it is the accessory's own bin and has code 4.
    int16_t before, after;
  };
  const Case cases[] = {
      {"mailbox bin 12 in mailbox mode", kMailboxMode, 18, 18},
      {"mailbox bin 12 in stacker mode", kStackerMode, 18, 4},
      {"mailbox bin 2 as job separator", kSeparatorMode, 8, 4},
      {"the accessory's bin (mailbox bin 1) in mailbox mode", kMailboxMode, 4, 4},
      {"the accessory's bin in stacker mode", kStackerMode, 4, 4},
      {"the standard bin in stacker mode", kStackerMode, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    ContextFixture context;
    auto* installed = new GConfiguration(228);
    auto* output = new GPaperHandlingDevice("Output", 1, 0, 1, 0, 0, 0);
    auto* standard = new MPersistentComposite(0);
    standard->AddChild(new GBin("Standard", 1, 0));
    output->AddMember(1, standard);
    auto* mailbox = new GPaperHandlingDevice("MBX-12", 1, 1, 1, 0, 0, 0);
    // Each mode gets the same twelve bins, so the selected mode alone decides whether a bin code
    // may stay.
    for (uint16_t mode : {kMailboxMode, kStackerMode, kSeparatorMode}) {
      auto* bins = new MPersistentComposite(0);
      // The device numbers its bins from 4 to 15, while the record stores other codes: mailbox bin
      // 12 has id 15 here and code 18 in the record. The two numberings must not be compared
      // directly.
      for (int16_t id = 4; id <= 15; ++id) bins->AddChild(new GBin("Mailbox", id, 0));
      mailbox->AddMember(mode, bins);
    }
    mailbox->SelectMember(c.mode);
    auto* devices = new MPersistentComposite(90);
    devices->AddChild(output);
    devices->AddChild(mailbox);
    installed->AddChild(devices);
    context.Configure(installed);
    const std::unique_ptr<GAttributeComposite> settings(
        Composite(360, {Composite(362, {Value(248, c.before)})}));
    EXPECT_EQ(CorrectUninstalledChoices(context.GetDeviceConfiguration(), settings.get()),
              c.before != c.after ? 1 : 0);
    EXPECT_EQ(ValueOf(settings.get(), 248), c.after);
  }
}

// The output-processing line by the accessory a job is printed with: the
// mailbox's while stapled, the stacker's kept off the standard bin, no
// other accessory's; other text is no processing line and stays.
TEST(ProcessingLineForTest, TheLineIsWhatTheInstalledAccessoryMakesOfIt) {
  const std::string line = kOutputProcessingLine;
  // The mailbox gets the line from its stapling alone: added when stapled, dropped when not,
  // whatever the record held. The stacker keeps a line already held, except in bin 1, and adds
  // none of its own. The other accessories, and no accessory, lose it.
  const struct {
    const char* model;
    const char* held;
    bool stapled;
    int16_t bin;
    std::string printed;
  } cases[] = {
      {"MBX-12", "", true, 4, line},
      {"MBX-12", kOutputProcessingLine, false, 4, ""},
      {"PILEMAX 20", kOutputProcessingLine, false, 2, line},
      {"PILEMAX 20", kOutputProcessingLine, false, 1, ""},
      {"PILEMAX 20", "", false, 2, ""},
      {"BULK OUTPUT MODULE", kOutputProcessingLine, false, 1, ""},
      {"AX205", kOutputProcessingLine, true, 3, ""},
      {"AX201", kOutputProcessingLine, true, 3, ""},
      {"", kOutputProcessingLine, false, 1, ""},
      {"", "@PJL SET OTHER=1\r\n", false, 1, "@PJL SET OTHER=1\r\n"},
  };
  for (const auto& c : cases) {
    // The result is turned into a std::string because comparing character pointers would compare
    // addresses and not text.
    EXPECT_EQ(
        std::string(
            ProcessingLineFor(RWCString(c.model), RWCString(c.held), c.stapled, c.bin).data()),
        c.printed)
        << c.model << ", '" << c.held << "', stapled " << c.stapled << ", bin " << c.bin;
  }
}

// A record's stapling choices follow the finishing accessory it is printed
// with, as the sheets' finishing rule leaves them: a stapled job goes to the
// accessory's stapled bin (the mailbox's own bin, never one of its bins by
// the stapler's code), the staple position is the stapler's alone, and the
// mailbox's output processing line goes with its stapling.
TEST_F(GDriverContextBaseTest, TheStaplingChoicesFollowTheFinishingAccessory) {
  constexpr const char* kLine = kOutputProcessingLine;
  // Stapling (278), position (289), the finisher flag (311), the bin (248),
  // and the PJL lines (240).
  struct Choices {
    // The order of the fields is relied on below, where the result is built from a plain list of
    // values.
    int16_t stapling, position, flag, bin;
    std::string lines;
    // The comparison covers the text lines as well, so a processing line left behind fails a case
    // even when the four numbers agree.
    bool operator==(const Choices&) const = default;
  };
  struct Case {
    const char* edge;
    const char* accessory;
    uint16_t mode;
    Choices before, after;
    // Paper and media type matter because they can rule out stapling or the bin. On the mailbox,
    // paper 1 sends a job in bin 18 to bin 1, and paper 27 turns its stapling off. Cases that
    // don't name them use plain A4.
    int16_t paper = 23;  // A4
    const char* mediaType = "Plain";
  };
  // clang-format off
  const Case cases[] = {
      {"the stapler's record in the mailbox's mailbox mode: its own bin, not bin 6", "MBX-12", 2,
       {1, 1, 1, 3, ""},    {1, 7, 1, 4, kLine}},
      {"the stapler's record in the mailbox's stacker mode", "MBX-12", 3,
       {1, 1, 1, 3, ""},    {1, 7, 1, 4, kLine}},
      {"the mailbox's stapled record on the stapler: its bin and first position, no line",
       "AX205", 3,
       {1, 7, 1, 4, kLine}, {1, 1, 1, 3, ""}},
      {"unstapled in the stapler's bin, a stacker's line: both gone on the mailbox", "MBX-12", 2,
       {0, 7, 1, 3, kLine}, {0, 7, 1, 1, ""}},
      {"a record saved without a finisher takes its flag", "AX205", 5,
       {0, 7, 0, 1, ""},    {0, 7, 1, 1, ""}},
      {"the stapler's own record keeps its position", "AX205", 5,
       {1, 2, 1, 3, ""},    {1, 2, 1, 3, ""}},
      {"the mailbox's own stapled record stays", "MBX-12", 2,
       {1, 7, 1, 4, kLine}, {1, 7, 1, 4, kLine}},
      {"Letter, which the mailbox's bins do not take: standard bin, no stapling", "MBX-12", 2,
       {1, 1, 1, 3, ""},    {0, 7, 1, 1, ""},    1},
      {"a mailbox bin on Letter: the standard bin", "MBX-12", 2,
       {0, 7, 1, 18, ""},   {0, 7, 1, 1, ""},    1},
      {"a paper the mailbox does not staple: off, and its line with it", "MBX-12", 3,
       {1, 7, 1, 4, kLine}, {0, 7, 1, 1, ""},    27},
      {"heavy media: unstapled, in the standard bin", "AX205", 3,
       {1, 1, 1, 3, ""},    {0, 7, 1, 1, ""},    23, "Heavy"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    ContextFixture context;
    auto* installed = new GConfiguration(228);
    auto* output = new GPaperHandlingDevice("Output", 1, 0, 1, 0, 0, 0);
    auto* standard = new MPersistentComposite(0);
    standard->AddChild(new GBin("Standard", 1, 0));
    output->AddMember(1, standard);
    auto* accessory = new GPaperHandlingDevice(c.accessory, 1, 1, 1, 0, 0, 0);
    auto* bins = new MPersistentComposite(0);
    // The kind of accessory is told by its name. The stapler has a single bin, while the others
    // get the mailbox's twelve.
    if (std::strcmp(c.accessory, "AX205") == 0) {
      bins->AddChild(new GBin("Stapler", 24, 0));
    } else {
      for (int16_t id = 4; id <= 15; ++id) bins->AddChild(new GBin("Mailbox", id, 0));
    }
    // The bins are added under the mode of the case and that member is then selected, so the
    // configuration shows one working mode for each accessory.
    accessory->AddMember(c.mode, bins);
    accessory->SelectMember(c.mode);
    auto* devices = new MPersistentComposite(90);
    devices->AddChild(output);
    devices->AddChild(accessory);
    installed->AddChild(devices);
    context.Configure(installed);
    const Choices& b = c.before;
    // The record is built complete, with the paper and media type beside the choices, because the
    // correction reads them to decide. The finisher flag lies in the second group.
    const std::unique_ptr<GAttributeComposite> settings(
        Composite(360, {Composite(362, {Value(278, b.stapling), Value(289, b.position),
                                        Value(248, b.bin), String(240, b.lines.c_str()),
                                        Value(260, c.paper), String(261, c.mediaType)}),
                        Composite(364, {Value(311, b.flag)})}));
    EXPECT_EQ(CorrectUninstalledChoices(context.GetDeviceConfiguration(), settings.get()),
              b == c.after ? 0 : 1);
    // The node was put into the record above and a correction changes its text without removing
    // it, so it is read without a check for null.
    const auto* lines = static_cast<GStringAttribute*>(settings->FindById(240));
    const Choices after{ValueOf(settings.get(), 278), ValueOf(settings.get(), 289),
                        ValueOf(settings.get(), 311), ValueOf(settings.get(), 248),
                        lines->GetValue().data()};
    // Choices cannot be printed to a stream, so the message writes out each field to show which
    // one is wrong.
    EXPECT_TRUE(after == c.after) << "stapling " << after.stapling << ", position "
                                  << after.position << ", flag " << after.flag << ", bin "
                                  << after.bin << ", lines '" << after.lines << "'";
  }
}

// While forms are assigned to trays the installed tray holding the paper
// the job feeds decides both sources, whatever the record asked for; no
// tray holding it gives automatic selection. Without the duplex unit the
// job is one-sided.
TEST_F(GDriverContextBaseTest, TrayAssignmentsAndTheDuplexUnitCorrectTheJob) {
  // Paper, fit to size, output paper, the two sources, two-sided.
  constexpr int32_t kIds[] = {260, 270, 272, 258, 263, 253};
  // The numbers follow kIds. With 1, 1, 9 the job has paper 1 but is fitted to paper 9, so tray 3
  // with form 9 is chosen and not tray 1 with form 1. A form of 0 assigns nothing.
  struct Case {
    const char* edge;
    std::vector<std::vector<int16_t>> assigned;  // tray, form, media type
    int16_t duplexUnit;                          // -1: the printer names none
    std::vector<int16_t> before, after;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"A4 in Tray 2 after manual feed", {{3, 9, 11913}}, 1,
       {9, 0, 0, 18, 19, 1},  {9, 0, 0, 3, 3, 1}},
      {"the first installed tray holding it: Tray 3 is not installed", {{13, 9, 11913}, {1, 9, 11102}}, 1,
       {9, 0, 0, 6, 6, 0},    {9, 0, 0, 1, 1, 0}},
      {"no tray holds the paper: automatic selection", {{3, 9, 11913}}, 1,
       {1, 0, 0, 18, 18, 0},  {1, 0, 0, 6, 6, 0}},
      {"pages fitted to a paper: the output paper decides", {{3, 9, 11913}, {1, 1, 11913}}, 1,
       {1, 1, 9, 18, 18, 0},  {1, 1, 9, 3, 3, 0}},
      {"assignments of nothing leave the sources", {{3, 0, 11913}}, 1,
       {9, 0, 0, 18, 19, 0},  {9, 0, 0, 18, 19, 0}},
      {"without the duplex unit the job is one-sided", {}, 0,
       {9, 0, 0, 3, 3, 2},    {9, 0, 0, 3, 3, 0}},
      {"a printer that names no duplex unit duplexes", {}, -1,
       {9, 0, 0, 3, 3, 2},    {9, 0, 0, 3, 3, 2}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    ContextFixture context;
    auto* installed = new GConfiguration(228);
    // With -1 the value is left out altogether, which is different from 0: a printer without the
    // entry keeps two-sided printing, one with 0 loses it.
    if (c.duplexUnit >= 0) installed->AddChild(Value(204, c.duplexUnit));
    auto* input = new GPaperHandlingDevice("Input", 0, 0, 1, 0, 0, 0);
    auto* trays = new MPersistentComposite(0);
    for (const auto& [name, id] : std::vector<std::pair<const char*, int16_t>>{
             {"Auto", 6}, {"Tray 1", 1}, {"Tray 2", 3}, {"Manual", 18}})
      trays->AddChild(new GTray(name, id, 0));
    input->AddMember(1, trays);
    // The drawer is present but not installed. Form 9 assigned to its tray 13 must be passed over,
    // so that the job goes to tray 1, the next tray with that form.
    auto* drawer = new GPaperHandlingDevice("AX211", 0, 1, 0, 0, 0, 0);
    auto* drawerTrays = new MPersistentComposite(0);
    drawerTrays->AddChild(new GTray("Tray 3", 13, 0));
    drawer->AddMember(1, drawerTrays);
    auto* devices = new MPersistentComposite(90);
    devices->AddChild(input);
    devices->AddChild(drawer);
    installed->AddChild(devices);
    context.Configure(installed);

    // The assignments are part of the job settings and not of the device. The database is there in
    // each case, and an empty one leaves both sources as they were.
    auto* database = new GFormToTrayDatabase;
    database->SetId(510);
    for (const std::vector<int16_t>& a : c.assigned) database->SetAssociation(a[0], a[1], a[2]);
    std::vector<GAttributeBase*> values;
    for (size_t i = 0; i < std::size(kIds); ++i) values.push_back(Value(kIds[i], c.before[i]));
    const std::unique_ptr<GAttributeComposite> settings(
        Composite(360, {Composite(362, {values[0], values[1], values[2], values[5]}),
                        Composite(364, {values[3], values[4]}), Composite(365, {database})}));
    EXPECT_EQ(CorrectUninstalledChoices(context.GetDeviceConfiguration(), settings.get()),
              c.before != c.after ? 1 : 0);
    // All six values are compared, so a correction that touches a choice it should leave alone
    // fails too.
    std::vector<int16_t> after;
    for (int32_t id : kIds) after.push_back(ValueOf(settings.get(), id));
    EXPECT_EQ(after, c.after);
  }
}

TEST_F(GDriverContextBaseTest, NoSettingsAppliesNothing) {
  // No builder is set, so the context has neither given options nor job settings to read, and it
  // reports that nothing was applied.
  EXPECT_EQ(context_.ApplyInstalledOptions(nullptr), 0);
}

TEST_F(GDriverContextBaseTest, SymmetricMarginsGiveACachedCentredPool) {
  // Pool 189 is the ordinary one and 195 the alternative. In the job settings 711 chooses between
  // them and 713 asks for symmetric margins.
  auto* pool = new GMediaPool(189);
  pool->AddChild(Media(3, 0, {100, 200}, {80, 150}, {5, 20}));
  context_.Configure(pool);
  context_.Configure(new GMediaPool(195));
  int16_t alternative = 0;
  int16_t symmetric = 1;
  context_.buildJob = [&] {
    return Composite(0, {Value(711, alternative), Value(713, symmetric)});
  };

  GMediaPool* centred = context_.GetMediaPool();
  ASSERT_NE(centred, nullptr);
  // The centred pool must be a new object, because the device's pool keeps its own margins.
  ASSERT_NE(centred, pool);
  ASSERT_EQ(centred->Entries(), 1u);
  const auto* media = static_cast<const GMedia*>(centred->Children().At(0).Get());
  // Left 5, right 15: both 15. Top 20, bottom 30: both 30.
  EXPECT_EQ(media->GetImageableOrigin(), GPoint16(15, 30));
  // The size follows from the larger margin on each axis, taken off twice: 100 - 2 * 15 = 70 wide
  // and 200 - 2 * 30 = 140 high.
  EXPECT_EQ(media->GetImageableSize(), GPoint16(70, 140));
  EXPECT_EQ(media->GetSize(), GPoint16(100, 200));
  EXPECT_EQ(media->GetPaperId(), 3);

  // Kept until the cached state is reset.
  pool->AddChild(Media(4, 0, {100, 100}, {90, 90}, {0, 0}));
  EXPECT_EQ(context_.GetMediaPool(), centred);
  EXPECT_EQ(centred->Entries(), 1u);
  // The reset drops the remembered pool, so the next call builds it again from the two media now
  // in the device's pool. The old pointer is not used after this.
  context_.ResetCachedState(TestIdentifier(1, u"", u"", u""));
  EXPECT_EQ(context_.GetMediaPool()->Entries(), 2u);

  ContextFixture plain;
  plain.Configure(pool = new GMediaPool(189));
  auto* other = new GMediaPool(195);
  plain.Configure(other);
  plain.buildJob = [&] { return Composite(0, {Value(711, 1)}); };
  // Without symmetric margins no copy is made: the alternative pool itself is returned.
  EXPECT_EQ(plain.GetMediaPool(), other);
  ContextFixture noSwitches;
  noSwitches.Configure(pool = new GMediaPool(189));
  // With no job settings both switches count as off, which gives the ordinary pool itself.
  EXPECT_EQ(noSwitches.GetMediaPool(), pool);
}

TEST_F(GDriverContextBaseTest, MatchingMediaSkipUnmappedPaperAndCustomSizesCount) {
  auto* pool = new GMediaPool(189);
  // Three media: papers 3 and 4 upright, and paper 3 again turned by 90. Just paper 3 gets a
  // mapping below.
  pool->AddChild(Media(3, 0, {100, 100}, {90, 90}, {5, 5}));
  pool->AddChild(Media(4, 0, {200, 200}, {190, 190}, {5, 5}));
  pool->AddChild(Media(3, 90, {100, 100}, {90, 90}, {5, 5}));
  context_.Configure(pool);
  context_.GetResourceMappings()->AddMapping(new GResourceMapping(1, 9, 3));
  // The public code 300 leads to 16390, which is no medium in the pool but the index of the custom
  // size in the job settings.
  context_.GetResourceMappings()->AddMapping(new GResourceMapping(2, 300, 16390));
  context_.buildJob = [] {
    return Composite(0, {Composite(276, {new GCustomMediaSize(16390, "Mine", 0, 1, 1, 0)})});
  };

  uint32_t count = 0;
  // Orientation 0 matches the first two media and leaves out the turned one. The last number
  // before the count asks for mapped paper, which in the next call drops paper 4 and leaves one.
  EXPECT_EQ(context_.EnumerateMatchingMedia(nullptr, nullptr, 0, 600, 600, 0, &count), 1);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(context_.EnumerateMatchingMedia(nullptr, nullptr, 0, 600, 600, 1, &count), 1);
  EXPECT_EQ(count, 1u);
  // No match gives -1 and sets the count to 0, so a count from an earlier call does not survive.
  EXPECT_EQ(context_.EnumerateMatchingMedia(nullptr, nullptr, 0, 300, 300, 0, &count), -1);
  EXPECT_EQ(count, 0u);

  EXPECT_EQ(context_.IsMediaAvailable(0, 600, 600, 9), 1);
  // Paper 9 maps to paper 3, which the pool holds at 0 and 90 but not at 180. The custom size in
  // the next check is accepted at 180, as it does not depend on a medium in the pool.
  EXPECT_EQ(context_.IsMediaAvailable(180, 600, 600, 9), 0);
  EXPECT_EQ(context_.IsMediaAvailable(180, 600, 600, 300), 1);
  EXPECT_EQ(context_.IsMediaAvailable(0, 600, 600, 301), 0);
}

TEST_F(GDriverContextBaseTest, UserFormsFollowTheFormMappings) {
  // One mapping exists beforehand. The two media types in list 701 have none and are given codes
  // when the forms are enumerated.
  context_.GetFormMappings()->AddMapping(new GResourceMapping(5, 16384, 40));
  context_.buildJob = [] {
    return Composite(0, {Composite(701, {String(0, "Plain"), String(0, "Heavy")})});
  };
  struct Seen {
    uint16_t code;
    std::string name;
  };
  std::vector<Seen> seen;
  const auto collect = [](GResourceMapping* mapping, uint32_t, void* user, int32_t*,
                          const char* name) -> int32_t {
    // The existing mapping comes without a name. The null has to be replaced first, since a
    // std::string may not be built from it.
    static_cast<std::vector<Seen>*>(user)->push_back(
        {mapping->GetPublicId(), name != nullptr ? name : "(none)"});
    return 1;
  };
  uint32_t count = 0;
  EXPECT_EQ(context_.EnumerateFormMappings(collect, &seen, 1, &count), -1);
  EXPECT_EQ(count, 3u);
  // The count is asserted because the checks below read three entries by position.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].code, 16384);
  EXPECT_EQ(seen[0].name, "(none)");
  EXPECT_EQ(seen[1].code, 16690);
  EXPECT_EQ(seen[1].name, "Plain");
  EXPECT_EQ(seen[2].code, 16691);
  EXPECT_EQ(seen[2].name, "Heavy");

  GResourceMappingList built;
  // The list belongs to the caller and is filled with the generated forms, so their device ids can
  // be checked: the second media type has code 16691 and device id 51.
  context_.BuildFormMappings(&built);
  ASSERT_NE(built.FindByPublicId(16691), nullptr);
  EXPECT_EQ(built.FindByPublicId(16691)->GetDeviceId(), 51);
  EXPECT_EQ(context_.FindFormMapping(16384), 1);
  EXPECT_EQ(context_.FindFormMapping(16691), 1);
  EXPECT_EQ(context_.FindFormMapping(16692), 0);
}

TEST_F(GDriverContextBaseTest, DeviceConfigurationQueries) {
  context_.Configure(String(401, "zrres"));
  // The resolutions are stored as pairs. 1200 by 600 is accepted but 600 by 1200 is not, so both
  // numbers must match within one entry and in their order.
  context_.Configure(Composite(206, {Composite(0, {Value(323, 600), Value(324, 600)}),
                                     Composite(0, {Value(323, 1200), Value(324, 600)})}));
  auto* preset = Composite(360, {Value(291, 4)});
  // A named entry holds its name in 370 and its settings in a composite with the id of the target,
  // 360. Applying it brings the value 4 for 291 into the target; an unknown name gives 0.
  context_.Configure(Composite(369, {Composite(0, {String(370, "Draft"), preset})}));
  auto* cached = Value(339, 3);
  context_.Configure(cached);

  EXPECT_EQ(context_.GetConfigurationString(), RWWString(u"zrres"));
  EXPECT_EQ(context_.IsResolutionSupported(600, 600), 1);
  EXPECT_EQ(context_.IsResolutionSupported(1200, 600), 1);
  EXPECT_EQ(context_.IsResolutionSupported(600, 1200), 0);

  GAttributeComposite target(360);
  EXPECT_EQ(context_.ApplyNamedEntry(u"Fine", &target), 0);
  EXPECT_EQ(context_.ApplyNamedEntry(u"Draft", &target), 1);
  EXPECT_EQ(ValueOf(&target, 291), 4);

  EXPECT_EQ(context_.GetColorClass(), 3);
  // The change is made behind the context's back. The old value 3 must still be returned until the
  // cached state is reset.
  cached->SetValue(4);
  EXPECT_EQ(context_.GetColorClass(), 3);
  context_.ResetCachedState(TestIdentifier(1, u"", u"", u""));
  EXPECT_EQ(context_.GetColorClass(), 4);
  EXPECT_EQ(context_.GetCachedConfigurationValue(), 4) << "the colour class is the cached value";

  // A configuration without these entries gives a null string and 0 for a named entry.
  ContextFixture bare;
  EXPECT_TRUE(bare.GetConfigurationString().isNull());
  EXPECT_EQ(bare.ApplyNamedEntry(u"Draft", &target), 0);
}

TEST_F(GDriverContextBaseTest, MassStorageListsFollowTheAddedFonts) {
  struct Case {
    const char* edge;
    std::vector<int32_t> added;  // empty: no added composite
    std::vector<int32_t> expected;
  };
  const std::vector<Case> cases = {
      {"no added fonts: every source list goes", {}, {500}},
      {"added lists replace the sources'; new ones go first", {417, 418}, {418, 500, 417}},
  };
  for (const Case& c : cases) {
    ContextFixture context;
    // 416 and 417 are lists the sources supply and 500 is another kind, which must stay in each
    // case. With 417 and 418 added, 416 goes, 417 stands after 500 and the new 418 comes to the
    // front.
    auto* lists = new GDeviceFontListComposite(414);
    for (const int32_t id : {416, 500, 417}) lists->AddChild(new MPersistentComposite(id));
    context.Configure(lists);
    // It stays null when the case adds nothing, and a null argument is how the merge is told that
    // there are no added fonts.
    std::unique_ptr<GDeviceFontListComposite> added;
    if (!c.added.empty()) {
      added = std::make_unique<GDeviceFontListComposite>();
      for (const int32_t id : c.added) added->AddChild(new MPersistentComposite(id));
    }
    context.MergeMassStorageFonts(added.get());
    std::vector<int32_t> held;
    for (uint32_t i = 0; i < lists->Entries(); ++i)
      held.push_back(lists->Children().At(i)->GetId());
    EXPECT_EQ(held, c.expected) << c.edge;
  }

  // Nothing stored and mass-storage fonts off: nothing read, nothing written.
  EXPECT_EQ(context_.LoadAddedFonts(), nullptr);
  uint32_t size = 0;
  EXPECT_EQ((*services_).GetPrinterDataBinary(&context_, u"AddedFonts", nullptr, 0, &size), 0);
}

// A provider of device status that answers a chosen status.
class StatusProvider : public GPrinterDataBase {
 public:
  explicit StatusProvider(GConfiguration** seen) : GPrinterDataBase(0, 0, u""), seen_(seen) {}
  int HasModelName() const override { return 1; }
  int UpdateDeviceConfiguration(GConfiguration* configuration, int32_t checkModel) override {
    *seen_ = checkModel == 1 ? configuration : nullptr;
    // A value unlike 603, the result without a provider, so the test can see that the provider's
    // answer is passed on unchanged.
    return 7;
  }

 private:
  GConfiguration** seen_;
};

class StatusHandler : public GPortHandler {
 public:
  // The last argument arrives untyped and is read as the port name without a check. The handler
  // keeps no pointer to the provider it creates, so the caller has to take it over.
  GPrinterDataBase* OpenProvider(void* context, const RWCString&, uint32_t,
                                 const void* extra) override {
    askedBy = context;
    port = *static_cast<const RWWString*>(extra);
    return new StatusProvider(&seen);
  }
  uint32_t GetCapabilityMask() const override { return 0x10000; }

  void* askedBy = nullptr;
  RWWString port;
  GConfiguration* seen = nullptr;
};

TEST_F(GDriverContextBaseTest, DeviceStatusComesFromAProviderForThePort) {
  // No handler is registered yet, so no provider can be opened and the result is 603.
  EXPECT_EQ(context_.UpdateFromDeviceStatus(), 603);
  StatusHandler handler;
  ASSERT_EQ(GetPortRegistry().Register(&handler, "Driver Context Status"), 0);
  EXPECT_EQ(context_.UpdateFromDeviceStatus(), 7);
  // The context was passed as an untyped pointer to its base class. The cast to that base is
  // needed because the address of a base part may differ from that of the whole object.
  EXPECT_EQ(handler.askedBy, static_cast<GDriverContextBase*>(&context_));
  EXPECT_EQ(handler.port, RWWString(u"LPT1:"));
  // The provider records the configuration just when it is asked to check the model, so this
  // comparison covers that flag as well.
  EXPECT_EQ(handler.seen, context_.GetDeviceConfiguration());
  // The handler is still registered here, so this 603 comes from the missing device tree and not
  // from a missing provider.
  TestUIContext noTree(TestIdentifier(1, u"P", u"M", u"LPT1:"));
  EXPECT_EQ(noTree.UpdateFromDeviceStatus(), 603);
  // The registry holds a pointer to a handler on this test's stack, so it must be removed before
  // the test ends. The checks after the registration are EXPECT and not ASSERT, so a failure does
  // not skip this line.
  GetPortRegistry().Unregister("Driver Context Status");
}

}  // namespace
