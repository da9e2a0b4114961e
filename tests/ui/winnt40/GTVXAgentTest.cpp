// The device-configuration agent's provider and reader against a stand-in
// agent running as a process of its own (tests/ui/fixtures/TestAgent.cpp):
// the request values in the printer's data, the window messages to another
// process, and the answers read back into a device configuration.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GBin.h"
#include "device/GConfiguration.h"
#include "device/GDriverContextBase.h"
#include "device/GDriverServer.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GRangeAttribute.h"
#include "device/GStringAttribute.h"
#include "device/GTray.h"
#include "device/GUIDriverContext.h"
#include "device/GValueAttribute.h"
#include "driver/GNTPrinterIdentifier.h"
#include "foundation/GPortRegistry.h"
#include "foundation/GStreamWrappers.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestPrograms.h"
#include "ui/winnt40/GPrinterUIDriverNT40.h"
#include "ui/winnt40/GTVXConfigurationReader.h"
#include "ui/winnt40/GTVXProvider.h"
#include "ui/winnt40/UIEntryPoints.h"
#include "ui/winnt40/UIModule.h"
#include "win32/WinErrors.h"
#include "win32/WinRegistry.h"
#include "win32/WinSpooler.h"
#include "win32/WinWindowDirectory.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Printer() below spells the same queue name in narrow characters, so the two have to change
// together.
constexpr char16_t kQueue[] = u"Agent Queue";
constexpr char kModel[] = "ZR Agent Printer";
constexpr char kShippedModel[] = "ZR Office Laser M42";

// The stand-in agent, started on a free port of its own and stopped by its
// process id.
class AgentProcess {
 public:
  // The description is written before the program starts, so the agent finds it at its first read.
  // The path of the program is also passed as the first argument, followed by the options that
  // change its behaviour.
  AgentProcess(const std::filesystem::path& directory, const json& description,
               std::vector<std::string> options = {})
      : description_(directory / "agent.json"), errors_(directory / "agent.err") {
    Describe(description);
    std::vector<std::string> arguments{ZR_TEST_AGENT, "--description", description_.string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    pid_ = StartProgramCapturingErrors(ZR_TEST_AGENT, arguments, errors_);
  }
  ~AgentProcess() { Stop(); }
  AgentProcess(const AgentProcess&) = delete;
  AgentProcess& operator=(const AgentProcess&) = delete;

  // Waits until the agent's window is published.
  bool Ready() const {
    // The agent starts asynchronously, so its window is polled every 20 ms for up to 30 s. The
    // steady clock keeps the limit independent of changes to the system time. On false a test has
    // to stop, as there is nobody to answer.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
      if (FindWindowW(u"kqtvx", nullptr) != nullptr) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Opening the stream truncates the old description, and the temporary closes at the end of the
  // statement, so the new text is on disk on return. Tests call this while the agent runs to
  // change what the printer reports.
  void Describe(const json& description) const {
    std::ofstream(description_) << description.dump();
  }
  void Stop() {
    // Stop may run twice, once from a test and once from the destructor, and the second call
    // returns here. The check also keeps kill from getting 0 or -1, which would signal a whole
    // group of processes instead of one.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int signal = 0;
    // The error file is read after the process has ended, so that a report written during shutdown
    // is included.
    WaitForProgram(pid_, &signal);
    pid_ = -1;
    // Anything the agent reported, such as a sanitizer's finding, fails the test.
    std::ifstream in(errors_);
    const std::string report((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(report, "") << "the agent's errors";
    // signal starts at 0, so an agent that had already exited by itself does not pass as one
    // stopped by SIGTERM.
    EXPECT_EQ(signal, SIGTERM) << "the agent ran until it was stopped";
  }

 private:
  std::filesystem::path description_;
  std::filesystem::path errors_;
  // -1 means that no process is left to stop.
  int pid_ = -1;
};

// Returning the raw pointer lets calls nest, so that a test writes a whole tree as one expression.
// The children keep the order of the list.
GAttributeComposite* Composite(int32_t id, std::initializer_list<GObjectBase*> children) {
  auto* composite = new GAttributeComposite(id);
  for (GObjectBase* child : children) composite->AddChild(child);
  return composite;
}

// The id comes first here but last in the constructor, where the current value stands just before
// it. The step is fixed at 1.
GRangeAttribute* Range(int32_t id, int16_t minimum, int16_t maximum, int16_t value = 0) {
  return new GRangeAttribute(minimum, maximum, 1, value, id);
}

// The constructor takes the value before the id, the reverse of this helper.
GValueAttribute* Value(int32_t id, int16_t value) { return new GValueAttribute(value, id); }

GTray* Tray(int16_t trayId, int32_t capacity) {
  auto* tray = new GTray("tray", trayId, 0);
  tray->SetCapacity(capacity);
  return tray;
}

// method picks how the reader recognises the device: 1 and 2 by the reported model, 3 by tray
// capacities. With replyMode 1 the reported device memory picks the member. The keys given with
// the members are the numbers that GetSelectedMemberId returns.
GPaperHandlingDevice* Device(const char* name, int32_t parent, int32_t method, int32_t replyMode,
                             std::initializer_list<std::pair<uint16_t, GObjectBase*>> members) {
  auto* device = new GPaperHandlingDevice(name, parent, 1, 0, method, replyMode, 0);
  for (const auto& [key, member] : members) device->AddMember(key, member);
  return device;
}

// A missing object makes both casts yield null and ends at the failure. ADD_FAILURE is used
// because the fatal assertions of the framework need a void function; the test goes on with -1, a
// value no test here expects.
int16_t ValueOf(GObjectBase* root, int32_t id) {
  GObjectBase* found = root->FindById(id);
  if (auto* value = dynamic_cast<GValueAttribute*>(found)) return value->GetValue();
  if (auto* range = dynamic_cast<GRangeAttribute*>(found)) return range->GetValue();
  ADD_FAILURE() << "no number " << id;
  return -1;
}

// The iterator starts before the first child, so Advance comes before Current. Children that are
// not strings are passed over without a failure.
std::vector<std::string> StringsOf(GObjectBase* list) {
  std::vector<std::string> strings;
  std::unique_ptr<GIteratorBase> iterator(list->CreateIterator());
  while (iterator->Advance()) {
    if (auto* text = dynamic_cast<GStringAttribute*>(iterator->Current()))
      strings.push_back(text->GetValue().str());
  }
  return strings;
}

// A context that only names the printer, as the reader needs.
class QueueContext : public GDriverContextBase {
 public:
  // This is the queue that SetUp opens, so the requests a reader stores for this context can be
  // read back through printer_.
  QueueContext() { SetNames(kQueue, u"Agent Model", u"LPT1:"); }
};

// A configuration with every object the reader asks for: the options
// composite (228) with its handled children, and the ranges of the numbered
// objects.
struct TestConfiguration {
  // devices has its default initializer and therefore exists before this body puts it into the
  // options composite.
  TestConfiguration() {
    // 226 and 441 start at 9 and 5, values that no answer in these tests produces, so a result of
    // 0 proves that the handler wrote it.
    options =
        Composite(228, {Range(202, 0, 32767), Value(201, 0), Value(204, 0), Value(231, 0),
                        Value(226, 9), Value(441, 5), Composite(701, {}), devices, Value(999, 0)});
    configuration.AddChild(options);
    configuration.AddChild(new GStringAttribute("", 229));
    // The list of accepted models. It holds kModel alone, which is why a reader that checks the
    // model refuses any other name.
    configuration.AddChild(Composite(230, {new GStringAttribute(kModel, 0)}));
    // 313 records the outcome of the answer pass: it stays 0 if there was none, becomes 1 after a
    // refused model or a failed handler, and 2 after success.
    configuration.AddChild(Value(313, 0));
    configuration.AddChild(Range(232, 1, 3));
    configuration.AddChild(Range(233, 1, 7));
    configuration.AddChild(Range(234, 1, 2));
    configuration.AddChild(Range(236, 1, 3));
    configuration.AddChild(Range(700, 1, 3));
  }
  GConfiguration configuration;
  GAttributeComposite* devices = Composite(90, {});
  GAttributeComposite* options = nullptr;
};

class GTVXAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(kQueue, &printer, nullptr));
    printer_ = printer;
  }
  // TearDown runs before the members are destroyed, so the printer is closed while the settings
  // root still exists.
  void TearDown() override { ClosePrinter(printer_); }

  // Runs one update through a reader of `provider`.
  int Update(GTVXProvider& provider, GConfiguration& configuration, int32_t checkModel = 1) {
    // Declared before the reader, the port string outlives it; the reader is opened with a pointer
    // to it.
    const RWWString port(u"LPT1:");
    std::unique_ptr<GPrinterDataBase> reader(provider.OpenProvider(&context_, "", 0x10000, &port));
    const int status = reader->UpdateDeviceConfiguration(&configuration, checkModel);
    // The reason has to be copied out here, because the reader that holds it is destroyed on
    // return.
    reason_ = static_cast<GTVXConfigurationReader*>(reader.get())->GetReason();
    return status;
  }
  // An absent value and one of another type both give nullopt, so comparing the result with 0u
  // cannot succeed by accident.
  std::optional<DWORD> DwordData(const char16_t* name) {
    DWORD type = 0, needed = 0, value = 0;
    if (GetPrinterDataW(printer_, name, &type, reinterpret_cast<BYTE*>(&value), 4, &needed) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
      return std::nullopt;
    return value;
  }
  static json Printer(json objects) {
    return json{{"printer", "Agent Queue"}, {"objects", std::move(objects)}};
  }

  // Declared first, the settings root is in place before the other members and before SetUp opens
  // the printer, and it is destroyed last.
  ScopedSettingsRoot root_;
  QueueContext context_;
  HANDLE printer_ = nullptr;
  std::string reason_;
};

TEST_F(GTVXAgentTest, AnswersSetTheConfiguration) {
  AgentProcess agent(root_.Path(), Printer({{"MODEL_NAME", kModel},
                                            {"HOST-APPLICATION-AVAILABLE-MEMORY", 10485760},
                                            {"hrMemorySize", 65536},
                                            {"MOPY_MODE", 6},
                                            {"prtMediaPathType2", 1},
                                            {"hrDiskStorageMedia1", 3},
                                            {"hrDiskStorageMedia2", 5},
                                            {"hrDiskStorageMedia3", 3},
                                            {"HELD-JOB-ENABLE", 2},
                                            {"MEDIA1-NAME", "Plain"},
                                            {"MEDIA3-NAME", "Bond"}}));
  ASSERT_TRUE(agent.Ready());
  TestConfiguration test;
  // This old name must be gone afterwards: the list is emptied before the reported names are
  // added.
  test.options->FindById(701)->AddChild(new GStringAttribute("stale", 0));
  GTVXProvider provider;
  ASSERT_EQ(Update(provider, test.configuration), 0) << reason_;
  EXPECT_TRUE(reason_.empty());
  // The division drops the remainder: 999 * 10486 is 10475514 and 1000 * 10486 is 10486000, which
  // is 240 more than reported.
  EXPECT_EQ(ValueOf(test.options, 202), 999) << "10485760 / 10486";
  EXPECT_EQ(ValueOf(test.options, 201), 64) << "65536 >> 10";
  EXPECT_EQ(ValueOf(test.options, 231), 0) << "mopier mode 6";
  EXPECT_EQ(ValueOf(test.options, 204), 1);
  // Disks that answer 3 are counted and the 5 is not, which makes 2.
  EXPECT_EQ(ValueOf(test.options, 226), 2) << "disks 3, 5, 3";
  EXPECT_EQ(ValueOf(test.options, 441), 1) << "held jobs 2";
  // Number 2 was not reported, so the gap must neither end the list nor leave an empty entry.
  EXPECT_EQ(StringsOf(test.options->FindById(701)), (std::vector<std::string>{"Plain", "Bond"}));
  EXPECT_EQ(static_cast<GStringAttribute*>(test.configuration.FindById(229))->GetValue().str(),
            kModel);
  EXPECT_EQ(ValueOf(&test.configuration, 313), 2);
  EXPECT_EQ(DwordData(u"KQrdbUpdateRequest"), 1u) << "left set for the agent";

  // The other roundings, from the same agent with a changed printer; the
  // agent leaves what it does not know as asked, which changes nothing.
  agent.Describe(Printer({{"MODEL_NAME", kModel},
                          {"HOST-APPLICATION-AVAILABLE-MEMORY", 10486000},
                          {"MOPY_MODE", 4},
                          {"HELD-JOB-ENABLE", 1}}));
  // 7 tells an untouched value from a wrong one: the 6400 sent as the request, shifted right by
  // 10, would give 6, and the earlier answer gave 64.
  static_cast<GValueAttribute*>(test.options->FindById(201))->SetValue(7);
  ASSERT_EQ(Update(provider, test.configuration), 0) << reason_;
  // 10486000 is the smallest amount that reaches 1000, where the 10485760 above still gave 999.
  EXPECT_EQ(ValueOf(test.options, 202), 1000);
  EXPECT_EQ(ValueOf(test.options, 231), 1);
  EXPECT_EQ(ValueOf(test.options, 441), 0);
  EXPECT_EQ(ValueOf(test.options, 201), 7) << "6400 is no answer";
  // It was 1 after the first update, so here a path left unanswered does change the value, unlike
  // 201 above.
  EXPECT_EQ(ValueOf(test.options, 204), 0) << "the duplex path answers 0 for no answer";
  EXPECT_EQ(ValueOf(test.options, 226), 0);
  EXPECT_TRUE(StringsOf(test.options->FindById(701)).empty());

  // A quotient beyond 16 bits takes the range's maximum.
  agent.Describe(
      Printer({{"MODEL_NAME", kModel}, {"HOST-APPLICATION-AVAILABLE-MEMORY", 4000000000u}}));
  // 4000000000 / 10486 is 381460, far beyond an int16_t. The maximum is lowered from 32767 to
  // 20800 to show that the limit comes from the range object and not from the type.
  static_cast<GRangeAttribute*>(test.options->FindById(202))->SetMaximum(20800);
  ASSERT_EQ(Update(provider, test.configuration), 0) << reason_;
  EXPECT_EQ(ValueOf(test.options, 202), 20800);
}

TEST_F(GTVXAgentTest, DevicesAreFoundByModelOrByCapacities) {
  TestConfiguration test;
  // Method 1: the name within a reported model, in any case; method 2: the
  // whole model; with reply selection, the member the device memory names.
  GPaperHandlingDevice* envelope = Device("Envelope", 0, 1, 0, {{1, Composite(0, {Tray(6, 50)})}});
  // Two members let the reply selection show: taking the first would leave member 1 selected, but
  // the reported memory has to lead to member 3.
  GPaperHandlingDevice* feeder = Device(
      "HCI", 0, 2, 1, {{1, Composite(0, {Tray(22, 2000)})}, {3, Composite(0, {Tray(22, 3000)})}});
  // The reported model is "Stacker 2", which contains this name. Method 1 would install the
  // device, method 2 must not.
  GPaperHandlingDevice* stacker = Device("Stacker", 1, 2, 0, {{1, Composite(0, {})}});
  // Method 3: members tried against the reported capacities.
  GPaperHandlingDevice* drawer = Device(
      "Drawer", 0, 3, 0,
      {{2, Composite(0, {Tray(5, 500), Tray(21, 500)})}, {3, Composite(0, {Tray(99, 500)})}});
  // The first member, a tray of 500 sheets, must fail against the reported capacities, so the
  // search has to go on to the 250 sheets of member 6.
  GPaperHandlingDevice* tray3 = Device(
      "Tray3", 0, 3, 0, {{4, Composite(0, {Tray(9, 500)})}, {6, Composite(0, {Tray(1, 250)})}});
  // Installed output devices name their bins from 1.
  auto* output = new GPaperHandlingDevice("Output", 1, 0, 1, 0, 0, 0);
  // The numbers 1 and 2 of these bins pair them with prtOutputName1 and prtOutputName2, whose
  // names replace the ones given here.
  output->AddMember(1, Composite(0, {new GBin("Face down", 1, 0), new GBin("Face up", 2, 0)}));
  for (GObjectBase* device :
       std::initializer_list<GObjectBase*>{envelope, feeder, stacker, drawer, tray3, output})
    test.devices->AddChild(device);

  AgentProcess agent(root_.Path(), Printer({{"MODEL_NAME", kModel},
                                            {"PHD1-MODEL", "ZR envelope FEEDER"},
                                            {"PHD2-MODEL", "hci"},
                                            {"PHD2-DEVICE-MEMORY", json::array({1, 2, 0})},
                                            {"PHD3-MODEL", "Stacker 2"},
                                            {"prtInputMaxCapacity1", 50},
                                            {"prtInputMaxCapacity2", 250},
                                            {"prtInputMaxCapacity3", 0},
                                            {"prtInputMaxCapacity4", 500},
                                            {"prtInputMaxCapacity5", 0},
                                            {"prtInputMaxCapacity6", 0},
                                            {"prtInputMaxCapacity7", 250},
                                            {"prtOutputName1", "Top"},
                                            {"prtOutputName2", "Side"}}));
  ASSERT_TRUE(agent.Ready());
  GTVXProvider provider;
  ASSERT_EQ(Update(provider, test.configuration), 0) << reason_;
  EXPECT_EQ(envelope->IsInstalled(), 1) << "contained, other case";
  EXPECT_EQ(feeder->IsInstalled(), 1) << "equal, other case";
  EXPECT_EQ(feeder->GetSelectedMemberId(), 3) << "memory 1, 2 names member 3";
  EXPECT_EQ(stacker->IsInstalled(), 0) << "method 2 needs the whole model";
  EXPECT_EQ(drawer->IsInstalled(), 0) << "capacities 500, 500 against 500, 250";
  // A device that is not found keeps its earlier member selection; being not installed is recorded
  // separately.
  EXPECT_EQ(drawer->GetSelectedMemberId(), 2) << "the member selected before";
  EXPECT_EQ(tray3->IsInstalled(), 1);
  EXPECT_EQ(tray3->GetSelectedMemberId(), 6);
  // The bins are read from the member itself, since the update renames them in place.
  auto* bins = static_cast<GAttributeComposite*>(output->FindMember(1));
  EXPECT_EQ(static_cast<GBin*>(bins->Children().At(0).Get())->GetName().str(), "Top");
  EXPECT_EQ(static_cast<GBin*>(bins->Children().At(1).Get())->GetName().str(), "Side");
}

TEST_F(GTVXAgentTest, ModelOutsideTheAcceptedListChangesNothingButTheStatus) {
  // Memory and mopier mode are reported as well: had they been applied, 201 would be 64 and 231
  // would be 1, so the zeros below prove that a refused model stops the other handlers.
  AgentProcess agent(
      root_.Path(),
      Printer({{"MODEL_NAME", "Another Printer"}, {"hrMemorySize", 65536}, {"MOPY_MODE", 4}}));
  ASSERT_TRUE(agent.Ready());
  TestConfiguration test;
  GTVXProvider provider;
  EXPECT_EQ(Update(provider, test.configuration), 8);
  EXPECT_NE(reason_.find("Another Printer"), std::string::npos) << reason_;
  EXPECT_EQ(ValueOf(&test.configuration, 313), 1);
  EXPECT_EQ(ValueOf(test.options, 201), 0);
  EXPECT_EQ(ValueOf(test.options, 231), 0);
  EXPECT_EQ(static_cast<GStringAttribute*>(test.configuration.FindById(229))->GetValue().str(), "");

  // Without the check the model is taken.
  EXPECT_EQ(Update(provider, test.configuration, 0), 0) << reason_;
  EXPECT_EQ(ValueOf(test.options, 201), 64);
}

TEST_F(GTVXAgentTest, UnreadableAnswersFailTheirHandler) {
  // A DWORD answered as a string, and a name one byte over the 4 KiB limit;
  // a name of exactly 4096 bytes is read.
  AgentProcess agent(root_.Path(),
                     Printer({{"MODEL_NAME", kModel},
                              {"hrMemorySize", {{"type", "REG_SZ"}, {"value", "65536"}}},
                              {"MOPY_MODE", 4},
                              {"MEDIA1-NAME", std::string(2048, 'A')}}));
  ASSERT_TRUE(agent.Ready());
  TestConfiguration test;
  GTVXProvider provider;
  // One failed handler makes the whole status 1 even though the others have done their work, so a
  // configuration can be partly updated after a failure.
  EXPECT_EQ(Update(provider, test.configuration), 1);
  EXPECT_NE(reason_.find("hrMemorySize"), std::string::npos) << reason_;
  // The reason must fit on one line.
  EXPECT_EQ(reason_.find('\n'), std::string::npos);
  EXPECT_EQ(ValueOf(test.options, 201), 0) << "left as it was";
  EXPECT_EQ(ValueOf(test.options, 231), 1) << "the other handlers still ran";
  EXPECT_EQ(StringsOf(test.options->FindById(701)),
            std::vector<std::string>{std::string(2048, 'A')});
  EXPECT_EQ(ValueOf(&test.configuration, 313), 1);

  // 2049 letters at two bytes each make 4098 bytes, over the limit of 4096, while the 2048 letters
  // above fit exactly.
  agent.Describe(Printer(
      {{"MODEL_NAME", kModel}, {"hrMemorySize", 65536}, {"MEDIA2-NAME", std::string(2049, 'B')}}));
  EXPECT_EQ(Update(provider, test.configuration), 1);
  EXPECT_NE(reason_.find("MEDIA2-NAME"), std::string::npos) << reason_;
  // The list is emptied before the names are read, so a name that fails leaves it empty rather
  // than with the long name of the previous update.
  EXPECT_TRUE(StringsOf(test.options->FindById(701)).empty()) << "emptied, nothing added";
  // The memory answer has its proper type this time, so its handler succeeds beside the failing
  // one.
  EXPECT_EQ(ValueOf(test.options, 201), 64);
}

TEST_F(GTVXAgentTest, RefusedUpdateResetsTheRequestFlag) {
  // The option makes the agent answer the update message with 5, which the provider has to take as
  // a refusal.
  AgentProcess agent(root_.Path(), Printer({{"MODEL_NAME", kModel}, {"hrMemorySize", 65536}}),
                     {"--answer-update", "5"});
  ASSERT_TRUE(agent.Ready());
  TestConfiguration test;
  GTVXProvider provider;
  EXPECT_EQ(Update(provider, test.configuration), 602);
  EXPECT_NE(reason_.find("refused the update"), std::string::npos) << reason_;
  // Left at 1, the flag would still ask for an update that has been given up.
  EXPECT_EQ(DwordData(u"KQrdbUpdateRequest"), 0u);
  // 6400 is the request value, stored before the agent is contacted. Still finding it shows that
  // the agent wrote no answer over it.
  EXPECT_EQ(DwordData(u"hrMemorySize"), 6400u) << "the request was never sent";
  EXPECT_EQ(ValueOf(test.options, 201), 0);
  EXPECT_EQ(ValueOf(&test.configuration, 313), 0) << "no answer pass";
}

TEST_F(GTVXAgentTest, GarbledOrSilentAgentFailsWithinTheTimeLimit) {
  // The call returns the previous limit, which the end of the test puts back. 1.5 s keeps the
  // silent case short.
  const DWORD previousTimeout = WinSetSendMessageTimeout(1500);
  // A wrong answer and a missing one must look the same to the caller: status 602, the same reason
  // and the request flag reset.
  for (const char* mode : {"--garbled", "--silent"}) {
    SCOPED_TRACE(mode);
    AgentProcess agent(root_.Path(), Printer({{"MODEL_NAME", kModel}}), {mode});
    ASSERT_TRUE(agent.Ready());
    TestConfiguration test;
    GTVXProvider provider;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Update(provider, test.configuration), 602);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "one bound of 1.5 s";
    EXPECT_NE(reason_.find("no valid answer"), std::string::npos) << reason_;
    EXPECT_EQ(DwordData(u"KQrdbUpdateRequest"), 0u);
    agent.Stop();
  }
  WinSetSendMessageTimeout(previousTimeout);
}

TEST_F(GTVXAgentTest, SecondUpdateReusesTheWindow) {
  AgentProcess agent(root_.Path(), Printer({{"MODEL_NAME", kModel}, {"MOPY_MODE", 4}}));
  ASSERT_TRUE(agent.Ready());
  TestConfiguration test;
  GTVXProvider provider;
  ASSERT_EQ(Update(provider, test.configuration), 0) << reason_;
  // The provider holds the window, not the reader, which is already gone at this point.
  HWND window = provider.GetAgentWindow();
  ASSERT_NE(window, nullptr);
  // The agent's window is no longer listed: only a kept handle reaches it.
  std::filesystem::remove_all(root_.Path() / "windows");
  // This proves that a new search fails, so the success below can come only from the kept handle.
  ASSERT_EQ(FindWindowW(u"kqtvx", nullptr), nullptr);
  // 231 goes back to 0 so that the 1 expected below must come from the second update.
  static_cast<GValueAttribute*>(test.options->FindById(231))->SetValue(0);
  EXPECT_EQ(Update(provider, test.configuration), 0) << reason_;
  EXPECT_EQ(provider.GetAgentWindow(), window);
  EXPECT_EQ(ValueOf(test.options, 231), 1);
}

TEST_F(GTVXAgentTest, WithoutAnAgentTheProviderIsNotOffered) {
  GTVXProvider provider;
  // The provider is offered for its capability bit 0x10000 while an agent window can be found;
  // without a window even that bit gets 0.
  EXPECT_EQ(provider.Supports(0x10000), 0);
  EXPECT_EQ(provider.Supports(0), 0);
  TestConfiguration test;
  // 602 is also the status for a refusal or a garbled answer, so the reason text is what tells
  // these cases apart.
  EXPECT_EQ(Update(provider, test.configuration), 602) << "asked anyway";
  EXPECT_NE(reason_.find("no agent window"), std::string::npos) << reason_;
  EXPECT_EQ(DwordData(u"KQrdbUpdateRequest"), 0u);
  GConfiguration empty;
  // Without an agent the answer is still 1 and not 602, so the missing composite is noticed before
  // the agent is looked for.
  EXPECT_EQ(Update(provider, empty), 1) << "no options composite";

  AgentProcess agent(root_.Path(), Printer({{"MODEL_NAME", kModel}}));
  ASSERT_TRUE(agent.Ready());
  // The same provider answered 0 before, so a failed search must not be remembered.
  EXPECT_EQ(provider.Supports(0x10000), 1);
  EXPECT_EQ(provider.IsAgentKnown(), 1);
}

// The bytes a persisted object stores: two equal byte strings are the same
// object, down to every value.
std::vector<unsigned char> Stored(GObjectBase& object) {
  // The buffer has exactly the size the object announces, and the position check below catches an
  // object that writes fewer bytes than that.
  std::vector<unsigned char> bytes(object.binaryStoreSize());
  GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
  object.saveGuts(*writer.GetStream());
  EXPECT_EQ(writer.GetPosition(), bytes.size());
  return bytes;
}

// Children of other classes are skipped, and with equal names the last one wins. The check is not
// fatal because a function that returns a value cannot use the fatal one.
GPaperHandlingDevice* DeviceNamed(GObjectBase* devices, const char* name) {
  GPaperHandlingDevice* found = nullptr;
  std::unique_ptr<GIteratorBase> iterator(devices->CreateIterator());
  while (iterator->Advance())
    if (auto* device = dynamic_cast<GPaperHandlingDevice*>(iterator->Current());
        device != nullptr && device->GetName() == name)
      found = device;
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// The name of the first bin of the device's selected member (its mode).
std::string FirstBinName(GPaperHandlingDevice* device) {
  // Both a missing member and a member that is no composite end in the text "(no bins)", so a
  // comparison fails with a readable message.
  auto* bins =
      dynamic_cast<GAttributeComposite*>(device->FindMember(device->GetSelectedMemberId()));
  if (bins == nullptr || bins->Children().Count() == 0) return "(no bins)";
  return static_cast<GBin*>(bins->Children().At(0).Get())->GetName().str();
}

// A printer of a built model, installed under the settings root, and its
// driver object from zrui's driver server (zrui attached for the test).
class GTVXInstalledPrinterTest : public GTVXAgentTest {
 protected:
  void TearDown() override {
    // The driver object belongs to the module's server, so it is released before the module is
    // detached. The two checks cover an Install that stopped early.
    if (handle_ != 0) GetUIModuleDriverServer()->ReleaseDriverObject(handle_);
    if (attached_) {
      EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr));
    }
    GTVXAgentTest::TearDown();
  }
  GPrinterUIDriverNT40* Install(const char16_t* model) {
    // PRINTER_INFO_2W takes pointers to writable characters, hence the local copies, which live
    // until the call has returned.
    std::u16string name(kQueue), driverName(model), port(u"LPT1:");
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pDriverName = driverName.data();
    info.pPortName = port.data();
    HANDLE installed = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (installed == nullptr) return nullptr;
    // The handle is not needed further: the queue stays installed and is later found by its name.
    ClosePrinter(installed);
    // Attaching comes before the first use of the driver server. The fixture's own address merely
    // serves as a module handle that is not null.
    attached_ = DllMain(reinterpret_cast<HINSTANCE>(this), DLL_PROCESS_ATTACH, nullptr);
    GUIDriverContext* context = GetUIModuleDriverServer()->AcquireDriverObject(
        new GNTPrinterIdentifier(nullptr, RWWString(kQueue)), &handle_);
    return GPrinterUIDriverNT40::FromContext(context);
  }

  uint32_t handle_ = 0;
  bool attached_ = false;
};

// zrui's start-up registers the provider, and the driver context's update
// from the device status reaches the agent for a printer of a shipped model,
// which holds every object the agent is asked for and the models it accepts.
TEST_F(GTVXInstalledPrinterTest, ShippedModelIsUpdatedThroughTheRegisteredProvider) {
  ScopedEnvironmentVariable models("ZR_MODEL_DIR", ZR_MODEL_BUILD_DIR);
  GPrinterUIDriverNT40* driver = Install(u"office-mono");
  ASSERT_NE(driver, nullptr);
  // The calls through this reference take no flag, while the calls on driver pass one that decides
  // about the UI extensions.
  GDriverContextBase& context = *driver;
  EXPECT_NE(GetPortRegistry().FindHandler("KQTVX 1.0"), nullptr);
  // The handler is registered, as the line above shows, but it counts for a capability only while
  // it supports it.
  EXPECT_EQ(GetPortRegistry().CountHandlers(0x10000), 0) << "no agent yet";
  // 603 means that no provider was offered. It differs from 602, where a provider was asked and
  // failed.
  EXPECT_EQ(context.UpdateFromDeviceStatus(), 603) << "no agent, no provider";
  GConfiguration* configuration = context.GetDeviceConfiguration();
  ASSERT_NE(configuration, nullptr);
  GObjectBase* options = configuration->FindById(228);
  ASSERT_NE(options, nullptr);

  // Another model of the family is refused: 313 = 1 and nothing else moves.
  const json answers = {{"HOST-APPLICATION-AVAILABLE-MEMORY", 3200 * 10486},
                        {"hrMemorySize", 32768},
                        {"MOPY_MODE", 5},
                        {"prtMediaPathType2", 1},
                        {"hrDiskStorageMedia1", 3},
                        {"HELD-JOB-ENABLE", 2},
                        {"MEDIA1-NAME", "Plain"},
                        {"MEDIA2-NAME", "Recycled"},
                        {"PHD1-MODEL", "PILEMAX 20 STACKER"},
                        {"prtInputMaxCapacity2", 100},
                        {"prtInputMaxCapacity3", 250},
                        {"prtInputMaxCapacity5", 500},
                        {"prtOutputName1", "Face down"},
                        {"prtOutputName2", "Stacker"}};
  // The refused and the accepted run share these answers and differ in the model alone, so a
  // different outcome must come from the model.
  json reported = answers;
  reported["MODEL_NAME"] = "ZR Office Laser C42";
  AgentProcess agent(root_.Path(), Printer(reported));
  ASSERT_TRUE(agent.Ready());
  const std::vector<unsigned char> before = Stored(*configuration);
  EXPECT_EQ(context.UpdateFromDeviceStatus(), 8);
  EXPECT_EQ(ValueOf(configuration, 313), 1);
  // The snapshot was taken before the refused update, so 313 has to be set back to 0 for the bytes
  // to match.
  static_cast<GValueAttribute*>(configuration->FindById(313))->SetValue(0);
  EXPECT_EQ(Stored(*configuration), before) << "only 313 changed";

  reported["MODEL_NAME"] = kShippedModel;
  agent.Describe(Printer(reported));
  EXPECT_EQ(context.UpdateFromDeviceStatus(), 0);
  EXPECT_EQ(ValueOf(configuration, 313), 2);
  EXPECT_EQ(static_cast<GStringAttribute*>(configuration->FindById(229))->GetValue().str(),
            kShippedModel);
  // The reported amount is 3200 * 10486 bytes, so the division comes out even.
  EXPECT_EQ(ValueOf(options, 202), 3200) << "answers are counted in units of 10486 bytes";
  EXPECT_EQ(ValueOf(options, 201), 32);
  EXPECT_EQ(ValueOf(options, 231), 1);
  EXPECT_EQ(ValueOf(options, 204), 1);
  EXPECT_EQ(ValueOf(options, 226), 1);
  EXPECT_EQ(ValueOf(options, 441), 1);
  EXPECT_EQ(StringsOf(options->FindById(701)), (std::vector<std::string>{"Plain", "Recycled"}));
  GObjectBase* devices = options->FindById(90);
  ASSERT_NE(devices, nullptr) << "the paper-handling devices are installed options";
  EXPECT_EQ(DeviceNamed(devices, "AX211")->IsInstalled(), 1) << "500 sheets at input 5";
  // The reported "PILEMAX 20 STACKER" contains the device's name.
  EXPECT_EQ(DeviceNamed(devices, "PILEMAX 20")->IsInstalled(), 1) << "named by the reported model";
  EXPECT_EQ(FirstBinName(DeviceNamed(devices, "Output")), "Face down");
  EXPECT_EQ(FirstBinName(DeviceNamed(devices, "PILEMAX 20")), "Stacker");
  EXPECT_EQ(driver->UpdateFromDeviceStatus(0), 0) << "a model that names no UI extension";

  // A printer without the accessories takes them out again.
  reported.erase("PHD1-MODEL");
  // The accessories go in two ways: the stacker's model is no longer reported, and input 5 now
  // reports no sheets. Both devices must be marked as removed, not left from the last update.
  reported["prtInputMaxCapacity5"] = 0;
  agent.Describe(Printer(reported));
  EXPECT_EQ(context.UpdateFromDeviceStatus(), 0);
  EXPECT_EQ(DeviceNamed(devices, "AX211")->IsInstalled(), 0);
  EXPECT_EQ(DeviceNamed(devices, "PILEMAX 20")->IsInstalled(), 0);
}

// With flag 0 (a printer being installed), a successful update goes on to
// every UI extension the model names, loaded for the call; with flag 1 or a
// failed update none is called.
TEST_F(GTVXInstalledPrinterTest, UpdateWithoutFlagRunsEveryExtensionsConfigurationCopy) {
  ScopedEnvironmentVariable models("ZR_MODEL_DIR", ZR_UITEST_MODEL_DIR);
  ScopedTemporaryDirectory drivers, logDirectory;
  // Two real copies are needed because the loader would treat two names of one file as a single
  // library.
  for (const char* name : {"libzrtestuiext.so", "zrtestuiext-second.so"})
    std::filesystem::copy_file(ZR_TEST_UIEXT_LIBRARY, drivers.Path() / name);
  ScopedEnvironmentVariable driverDirectory("ZR_DRIVER_DIR", drivers.Path().c_str());
  const std::filesystem::path logFile = logDirectory.Path() / "log";
  ScopedEnvironmentVariable log("ZR_TEST_UIEXT_LOG", logFile.c_str());
  // Reading also removes the log, so each check sees the lines written since the one before, and a
  // missing file reads as empty text.
  const auto readLog = [&] {
    std::ifstream in(logFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(logFile);
    return text;
  };
  GPrinterUIDriverNT40* driver = Install(u"office-uitest");
  ASSERT_NE(driver, nullptr);
  // An update that fails must not reach the extensions even with flag 0, which the empty log below
  // confirms.
  EXPECT_EQ(driver->UpdateFromDeviceStatus(0), 603) << "no agent";
  EXPECT_EQ(readLog(), "");

  AgentProcess agent(root_.Path(), Printer({{"MODEL_NAME", kShippedModel}, {"MOPY_MODE", 4}}));
  ASSERT_TRUE(agent.Ready());
  // Flag 1 comes first: the update succeeds but no extension may run.
  EXPECT_EQ(driver->UpdateFromDeviceStatus(1), 0);
  EXPECT_EQ(readLog(), "") << "the caller copies the configuration itself";
  EXPECT_EQ(driver->UpdateFromDeviceStatus(0), 0);
  EXPECT_EQ(readLog(),
            "libzrtestuiext.so config-to-settings\nzrtestuiext-second.so config-to-settings\n");
  EXPECT_NE(driver->GetJobSettings(), nullptr) << "built from the defaults for the extensions";

  ScopedEnvironmentVariable modes("ZR_TEST_UIEXT", "zrtestuiext-second.so=c7");
  // The update itself succeeds; the 1 comes from the second extension. The log shows that both
  // were still called in order.
  EXPECT_EQ(driver->UpdateFromDeviceStatus(0), 1) << "an extension answered nonzero";
  EXPECT_EQ(readLog(),
            "libzrtestuiext.so config-to-settings\nzrtestuiext-second.so config-to-settings\n");
  for (const char* name : {"libzrtestuiext.so", "zrtestuiext-second.so"}) {
    const std::string path = (drivers.Path() / name).string();
    // RTLD_NOLOAD returns a handle only if the library is already in the process. Such a handle
    // adds a reference, which the dlclose below gives back.
    void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(loaded, nullptr) << name << " is unloaded";
    if (loaded != nullptr) dlclose(loaded);
  }
}

TEST(GTVXProviderTest, KeepsAndCopiesItsCompositesAndForgetsTheWindowOnRestore) {
  GTVXProvider provider;
  provider.GetRequests().AddChild(new GStringAttribute("hrMemorySize", 1));
  provider.GetReplies().AddChild(new GValueAttribute(64, 2));
  EXPECT_EQ(provider.isA(), 957u);
  EXPECT_TRUE(provider.IsKindOf(952));
  EXPECT_TRUE(provider.IsKindOf(751));
  EXPECT_EQ(provider.GetCapabilityMask(), 0x10000u);

  std::unique_ptr<GTVXProvider> copy(static_cast<GTVXProvider*>(provider.copy()));
  // Comparing the pointers shows that the copy has its own composite but the same child objects,
  // so a change to a child is seen through both.
  EXPECT_EQ(copy->GetRequests().Children().At(0).Get(),
            provider.GetRequests().Children().At(0).Get())
      << "the copy shares the children";
  EXPECT_TRUE(provider.IsSame(provider));
  EXPECT_FALSE(provider.IsSame(*copy)) << "a port handler is the same only as itself";

  std::vector<unsigned char> buffer(provider.binaryStoreSize());
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  provider.saveGuts(*writer.GetStream());
  // The buffer was sized by binaryStoreSize, so the two must agree for a reader to find the end of
  // the object.
  EXPECT_EQ(writer.GetPosition(), buffer.size()) << "the stored size is what is written";
  GStreamReader reader(buffer.data(), buffer.size(), kStreamPortable);
  GTVXProvider restored;
  restored.restoreGuts(*reader.GetStream());
  ASSERT_TRUE(reader.GetStream()->good());
  EXPECT_EQ(restored.GetAgentWindow(), nullptr);
  // The composites compare by content, unlike the provider itself: the restored children are new
  // objects read from the stream and still count as the same.
  EXPECT_TRUE(restored.GetRequests().IsSame(provider.GetRequests()));
  EXPECT_TRUE(restored.GetReplies().IsSame(provider.GetReplies()));
}

}  // namespace
