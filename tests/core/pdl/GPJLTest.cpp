// The PJL job header and end-of-job lines the job-control stage writes, byte
// for byte, for the settings a job can carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GConfiguration.h"
#include "device/GMedia.h"
#include "device/GRangeAttribute.h"
#include "device/GSelectionString.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GJobChannel.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "pdl/pjl/GPJL.h"
#include "rw/RWWString.h"
#include "tests/support/SettingIds.h"

namespace {

// Keeps every byte written to it.
class CapturingChannel : public GJobChannel {
 public:
  CapturingChannel() : GJobChannel(RWWString(u"capture")) {}
  // Any nonzero return counts as a failed write; the 5 has no meaning of its own and is chosen so
  // that a test can recognise it when it comes back as the error number.
  int16_t Write(const char* data, int32_t length, int32_t& written) override {
    if (failWrites) {
      written = 0;
      return 5;
    }
    // The length decides how much is kept, not a terminating zero, so the captured text matches
    // the write byte for byte.
    bytes.append(data, static_cast<size_t>(length));
    written = length;
    return 0;
  }
  int32_t IsUsable() override { return 1; }

  // Grows across writes until a test empties it. Start() empties it after each header, but a
  // command sent straight to ProcessCommand leaves its bytes here.
  std::string bytes;
  bool failWrites = false;
};

// The hex escape ends at the percent sign, which is not a hex digit, so the string is one escape
// byte followed by eight printable characters, nine bytes in all.
const std::string kUel = "\x1B%-12345X";

// Holds one stage and one channel per test. A test puts settings into the job state first and then
// calls Start(), because the header is built from what the state holds when the start command
// arrives. Gtest builds a new fixture for each test, so settings don't leak from one test to
// another.
class GPJLTest : public ::testing::Test {
 protected:
  GPJLTest() {
    // This name ends up in the ENTER LANGUAGE line, which SetLines() searches for. It goes into
    // the stage's own state, not the document state that Job() returns.
    pjl_.GetState()->SetAttribute(new GStringAttribute("PCLXL", Setting::kPrinterLanguageName));
  }

  // Settings must go through this state to reach the header; the stage keeps the pointer's object,
  // so callers don't delete it.
  GState* Job() { return pjl_.GetStateFor(Setting::kDocumentState); }
  // Stores a 16-bit attribute; values beyond that range need a GValue32Attribute set directly. The
  // attribute constructors take the value before the ID, the reverse of this helper. Setting the
  // same ID again makes the later value the one the next header shows.
  void SetValue(int32_t id, int16_t value) { Job()->SetAttribute(new GValueAttribute(value, id)); }
  void SetString(int32_t id, const char* value) {
    Job()->SetAttribute(new GStringAttribute(value, id));
  }

  // Plays a document start named `name` through the stage; the header bytes.
  std::string Start(const char16_t* name = u"Report") {
    // Allocated on the heap because, on failure, the error command takes part in the start's
    // lifetime and its deletion must be able to free it.
    auto* start = new GDocumentStart(RWWString(name), RWWString(u"out"), nullptr, 1);
    start->SetOwnedObject(&channel_);
    GCommandBase* result = pjl_.ProcessCommand(start);
    // The channel is a fixture member and only lent to the command, so it is taken back before
    // either delete below can run.
    start->TakeOwnedObject();
    status_ = 0;
    // The stage hands back the very same pointer when it succeeds. Any other result is taken to be
    // a GErrorCommand, which the unchecked cast relies on.
    if (result != start) {
      // The error command holds the start by counted reference: deleting it
      // lets go of both.
      status_ = static_cast<GErrorCommand*>(result)->GetErrorNumber();
      delete result;
    } else {
      delete start;
    }
    // Copies the bytes before emptying the channel, so that several starts in one test each return
    // their own header alone.
    std::string header = channel_.bytes;
    channel_.bytes.clear();
    return header;
  }

  // The SET lines a header carries between its JOB line and the language line.
  std::string SetLines(const std::string& header) {
    // Needs a header that was really written: the first line end is taken as the end of the JOB
    // line. The slice runs up to the language line and so includes the RESOLUTION line, which is
    // why the expected strings end with it.
    const size_t jobEnd = header.find("\r\n") + 2;
    const size_t language = header.find("@PJL ENTER LANGUAGE=");
    return header.substr(jobEnd, language - jobEnd);
  }

  GPJL pjl_;
  CapturingChannel channel_;
  // Zero after a start that came back unchanged, otherwise the number carried by the error
  // command. Start() resets it each time.
  int16_t status_ = 0;
};

TEST_F(GPJLTest, WorkedExampleHeaderAndEndOfJob) {
  SetValue(Setting::kDocumentCopies, 2);
  SetValue(Setting::kDuplex, 2);
  SetValue(Setting::kEconomyMode, 0);
  SetValue(Setting::kOutputBin, 1);
  // Duplex value 2 yields two lines, DUPLEX=ON and a LONGEDGE binding. No resolution is set here,
  // yet the header still states one, 600.
  EXPECT_EQ(Start(), kUel +
                         "@PJL JOB NAME=\"Report\"\r\n"
                         "@PJL SET QTY=2\r\n"
                         "@PJL SET DUPLEX=ON\r\n"
                         "@PJL SET BINDING=LONGEDGE\r\n"
                         "@PJL SET ECONOMODE=OFF\r\n"
                         "@PJL SET OUTBIN=UPPER\r\n"
                         "@PJL SET RESOLUTION=600\r\n"
                         "@PJL ENTER LANGUAGE=PCLXL\r\n");
  EXPECT_EQ(status_, 0);
  EXPECT_TRUE(pjl_.IsInDocument());

  // The end command can live on the stack because the stage is expected to return the same command
  // and not wrap it. The lent channel is taken out again before the command goes out of scope.
  GDocumentEnd end(RWWString(u"Report"), RWWString(u"out"), 2);
  end.SetOwnedObject(&channel_);
  EXPECT_EQ(pjl_.ProcessCommand(&end), &end);
  end.TakeOwnedObject();
  EXPECT_EQ(channel_.bytes, kUel + "@PJL EOJ NAME=\"Report\"\r\n" + kUel);
  EXPECT_FALSE(pjl_.IsInDocument());
}

TEST_F(GPJLTest, AnAbortedJobStillEndsWithItsEndOfJob) {
  Start();
  // The abort is given no channel, yet the end-of-job line arrives in channel_. The stage
  // therefore goes on using the channel it got with the start command, even after Start() has
  // taken it back from that command.
  GJobAbort abort(3);
  EXPECT_EQ(pjl_.ProcessCommand(&abort), &abort);
  EXPECT_EQ(channel_.bytes, kUel + "@PJL EOJ NAME=\"Report\"\r\n" + kUel);
  EXPECT_FALSE(pjl_.IsInDocument());
  // A second abort, with no job open, writes nothing more.
  channel_.bytes.clear();
  // The first abort has closed the job, so this one must find nothing to end; a second EOJ line
  // would be unmatched by any JOB line.
  GJobAbort again(4);
  EXPECT_EQ(pjl_.ProcessCommand(&again), &again);
  EXPECT_EQ(channel_.bytes, "");
}

TEST_F(GPJLTest, TheJobNameIsCutToEightyCharacters) {
  const std::u16string eAcute(1, u'\u00E9');
  const std::u16string clef = u"\U0001D11E";  // a surrogate pair, 4 bytes of UTF-8
  // The limit counts whole characters, not bytes or UTF-16 units. With 79 letters and two clefs,
  // one clef still fits as the 80th character, although the result is 81 UTF-16 units and 83 bytes
  // of UTF-8. With the two-byte letter the result is 81 bytes.
  const struct {
    const char* edge;
    std::u16string name;
    std::string jobName;
  } cases[] = {
      {"80 characters stay", std::u16string(80, u'a'), std::string(80, 'a')},
      {"81 become 80", std::u16string(81, u'a'), std::string(80, 'a')},
      {"5,000,000 become 80", std::u16string(5000000, u'b'), std::string(80, 'b')},
      {"two-byte characters are counted whole", std::u16string(79, u'a') + eAcute + eAcute,
       std::string(79, 'a') + "\xC3\xA9"},
      {"a four-byte character is not split", std::u16string(79, u'a') + clef + clef,
       std::string(79, 'a') + "\xF0\x9D\x84\x9E"},
  };
  for (const auto& c : cases) {
    const std::string header = Start(c.name.c_str());
    // The 15 is the length of the JOB text up to and including the opening quote, and the 3 covers
    // the closing quote and the line end. Each pass starts a job while the previous one is still
    // open, and the output must still begin with the JOB bracket, not with an end-of-job line.
    EXPECT_EQ(header.substr(0, kUel.size() + 15 + c.jobName.size() + 3),
              kUel + "@PJL JOB NAME=\"" + c.jobName + "\"\r\n")
        << c.edge;
    EXPECT_EQ(std::string(pjl_.GetJobName().data(), pjl_.GetJobName().length()), c.jobName)
        << c.edge;
  }
}

TEST_F(GPJLTest, SwitchedOffStageWritesNothing) {
  // The switch covers both ends of the job: no header on the start, and no end-of-job line on the
  // abort, which still passes through as the same command.
  SetValue(Setting::kPjlEnable, 0);
  EXPECT_EQ(Start(), "");
  GJobAbort abort(3);
  EXPECT_EQ(pjl_.ProcessCommand(&abort), &abort);
  EXPECT_EQ(channel_.bytes, "");
}

TEST_F(GPJLTest, UnsafeTextNeverLeavesItsQuotes) {
  SetString(Setting::kMessageText, "Hello \"there\"");
  SetValue(Setting::kMessageKind, 1);
  const std::string header = Start(u"bad\"name");
  // The 30 is 15 for the text up to the opening quote, 8 for the name, 3 for the closing quote and
  // line end, and 4 for the start of the next line. A quote in the job name is swapped for an
  // apostrophe, whereas the message with quotes is dropped whole, leaving an empty DISPLAY value.
  EXPECT_EQ(header.substr(0, kUel.size() + 30), kUel + "@PJL JOB NAME=\"bad'name\"\r\n@PJL");
  EXPECT_NE(header.find("@PJL OPMSG DISPLAY = \"\"\r\n"), std::string::npos);
}

// The stage's JOB line and a job channel's own bracket name a job alike:
// quotes and control bytes replaced, 80 characters kept.
TEST_F(GPJLTest, TheJobNameIsTheChannelsJobName) {
  // Replacement is one for one, so a carriage return and line feed become two blanks. In the last
  // case 79 line feeds become 79 blanks, b is the 80th character and c is cut.
  const struct {
    const char* edge;
    std::u16string name;
    std::string jobName;
  } cases[] = {
      {"a quote", u"say \"hi\"", "say 'hi'"},
      {"a line break and an escape", u"a\r\n@PJL X\x1B%-12345X", "a  @PJL X %-12345X"},
      {"a tab", u"tab\tname", "tab name"},
      {"81 characters, the 81st a quote", std::u16string(80, u'a') + u"\"", std::string(80, 'a')},
      {"control bytes count as the blanks they become", std::u16string(79, u'\n') + u"bc",
       std::string(79, ' ') + "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const std::string header = Start(c.name.c_str());
    EXPECT_EQ(header.substr(0, kUel.size() + 15 + c.jobName.size() + 3),
              kUel + "@PJL JOB NAME=\"" + c.jobName + "\"\r\n");
    EXPECT_EQ(pjl_.GetJobName().str(), c.jobName);
    // A fresh channel, so that BeginJob's output stands alone and can be compared with the JOB
    // line that the stage wrote for the same name.
    CapturingChannel channel;
    ASSERT_EQ(channel.BeginJob(RWWString(c.name), 1), 0);
    EXPECT_EQ(channel.bytes, kUel + "@PJL JOB NAME=\"" + c.jobName + "\"\r\n");
  }
}

struct SettingCase {
  // Becomes part of the gtest test name, so it must be unique and contain only letters and digits.
  const char* name;
  std::vector<std::pair<int32_t, int16_t>> values;
  // The lines expected from these values alone; the test appends the default RESOLUTION line. An
  // empty string means that the values add no line.
  const char* lines;
};

class GPJLSettingTest : public GPJLTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(GPJLSettingTest, SetLines) {
  for (const auto& [id, value] : GetParam().values) SetValue(id, value);
  EXPECT_EQ(SetLines(Start()), std::string(GetParam().lines) + "@PJL SET RESOLUTION=600\r\n");
}

// Out-of-range values behave differently by setting: duplex 3 and economy mode 2 write nothing,
// page protection 9 falls back to AUTO, and staple option 7 loses only its own line while FINISH
// stays. Output bin numbers don't match the printed suffix: 3 gives OPTIONALOUTBIN7, 7 gives
// OPTIONALOUTBIN2, and 12 gives OPTIONALOUTBIN7 again. The retention cases set no names, so
// USERNAME becomes a question mark and JOBNAME stays empty.
INSTANTIATE_TEST_SUITE_P(
    Header, GPJLSettingTest,
    ::testing::Values(
        SettingCase{"OneCopy", {{Setting::kDocumentCopies, 1}}, ""},
        SettingCase{"ShortEdge",
                    {{Setting::kDuplex, 1}},
                    "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"},
        SettingCase{"DuplexThree", {{Setting::kDuplex, 3}}, ""},
        SettingCase{"DuplexOff", {{Setting::kDuplex, 0}}, "@PJL SET DUPLEX=OFF\r\n"},
        SettingCase{"Ret", {{Setting::kResolutionEnhancement, 3}}, "@PJL SET RET=DARK\r\n"},
        SettingCase{"BackSide", {{Setting::kManualDuplex, 5}}, "@PJL SET PRINTONBACKSIDE=ON\r\n"},
        SettingCase{"Cleaning", {{Setting::kCleaningPage, 0}}, "@PJL SET CLEANING=OFF\r\n"},
        SettingCase{"EconomyTwo", {{Setting::kEconomyMode, 2}}, ""},
        SettingCase{"BinTwo", {{Setting::kOutputBin, 2}}, "@PJL SET OUTBIN=LOWER\r\n"},
        SettingCase{"BinThree", {{Setting::kOutputBin, 3}}, "@PJL SET OUTBIN=OPTIONALOUTBIN7\r\n"},
        SettingCase{"BinSeven", {{Setting::kOutputBin, 7}}, "@PJL SET OUTBIN=OPTIONALOUTBIN2\r\n"},
        SettingCase{
            "BinTwelve", {{Setting::kOutputBin, 12}}, "@PJL SET OUTBIN=OPTIONALOUTBIN7\r\n"},
        SettingCase{"StapleTwo",
                    {{Setting::kStapling, 1}, {Setting::kStapleOption, 3}},
                    "@PJL SET FINISH=STAPLE\r\n@PJL SET STAPLEOPTION=TWO\r\n"},
        SettingCase{"NoStapleOptionSeven",
                    {{Setting::kStapling, 0}, {Setting::kStapleOption, 7}},
                    "@PJL SET FINISH=NONE\r\n"},
        SettingCase{"NoStaple",
                    {{Setting::kStapling, 0}, {Setting::kStapleOption, 1}},
                    "@PJL SET FINISH=NONE\r\n@PJL SET STAPLEOPTION=NONE\r\n"},
        SettingCase{"Binder",
                    {{Setting::kBindingFinisher, 1}},
                    "@PJL SET FINISH=ON\r\n@PJL SET FINISHERTYPE=THERMALBINDER\r\n"
                    "@PJL SET FINISHEROPTION=REGULARBIND\r\n"},
        SettingCase{
            "ProtectNine", {{Setting::kPageProtection, 9}}, "@PJL SET PAGEPROTECT=AUTO\r\n"},
        SettingCase{"ProtectA4", {{Setting::kPageProtection, 5}}, "@PJL SET PAGEPROTECT=A4\r\n"},
        SettingCase{"HoldOff", {{Setting::kRetentionMode, 0}}, "@PJL SET HOLD=OFF\r\n"},
        SettingCase{"HoldStorePublic",
                    {{Setting::kRetentionMode, 3}},
                    "@PJL SET HOLD=STORE\r\n@PJL SET USERNAME=\"?\"\r\n@PJL SET JOBNAME=\"\"\r\n"},
        SettingCase{"HoldProof",
                    {{Setting::kRetentionMode, 2}},
                    "@PJL SET HOLD=PROOF\r\n@PJL SET USERNAME=\"?\"\r\n@PJL SET JOBNAME=\"\"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GPJLTest, BinderThreeClearsTheSetting) {
  // Building the header is not read-only here: value 3 prints FINISH=NONE and is also written back
  // to the job state as 0, which later readers of the state will see.
  SetValue(Setting::kBindingFinisher, 3);
  EXPECT_EQ(SetLines(Start()), "@PJL SET FINISH=NONE\r\n@PJL SET RESOLUTION=600\r\n");
  EXPECT_EQ(static_cast<GValueAttribute*>(Job()->FindById(Setting::kBindingFinisher))->GetValue(),
            0);
}

// A setting may be held in any of the integer attribute classes; the header
// reads each of them, a 32-bit value with all its bits.
TEST_F(GPJLTest, ReadsRangeAndThirtyTwoBitSettings) {
  // 70000 doesn't fit in 16 bits; a reader that cut it down would print 4464.
  Job()->SetAttribute(new GValue32Attribute(70000, Setting::kDocumentCopies));
  Job()->SetAttribute(new GRangeAttribute(0, 2, 1, 1, Setting::kDuplex));
  Job()->SetAttribute(new GValue32Attribute(3, Setting::kBindingFinisher));
  // The resolution sits one level down, inside a group state, and not directly among the job's
  // settings.
  auto* group = new GState(Setting::kResolutionGroup);
  group->SetAttribute(new GValue32Attribute(1200, Setting::kHorizontalResolution));
  Job()->SetAttribute(group);
  EXPECT_EQ(SetLines(Start()),
            "@PJL SET QTY=70000\r\n"
            "@PJL SET DUPLEX=ON\r\n@PJL SET BINDING=SHORTEDGE\r\n"
            "@PJL SET FINISH=NONE\r\n"
            "@PJL SET RESOLUTION=1200\r\n");
  // The write-back of 0 must keep the attribute's class, or this cast to the 32-bit class would be
  // wrong.
  EXPECT_EQ(static_cast<GValue32Attribute*>(Job()->FindById(Setting::kBindingFinisher))->GetValue(),
            0);
}

TEST_F(GPJLTest, PrivateRetentionCarriesThePinAndChecksQuotedValues) {
  SetValue(Setting::kRetentionMode, 4);
  SetString(Setting::kUserName, "alice");
  // A retention job name with quotes is not repaired like the name in the JOB line; the whole
  // value is dropped and JOBNAME is written empty.
  SetString(Setting::kRetentionJobName, "quarterly \"draft\"");
  SetString(Setting::kJobPin, "1234");
  EXPECT_EQ(SetLines(Start()),
            "@PJL SET HOLD=ON\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"1234\"\r\n"
            "@PJL SET USERNAME=\"alice\"\r\n@PJL SET JOBNAME=\"\"\r\n"
            "@PJL SET RESOLUTION=600\r\n");
  // A line break in the PIN would let its tail start a new PJL line. The HOLDKEY line is still
  // written, with an empty value, while the job name, now without quotes, comes through.
  SetString(Setting::kJobPin, "12\r\n34");
  SetString(Setting::kRetentionJobName, "quarterly");
  EXPECT_EQ(SetLines(Start()),
            "@PJL SET HOLD=ON\r\n@PJL SET HOLDTYPE=PRIVATE\r\n@PJL SET HOLDKEY=\"\"\r\n"
            "@PJL SET USERNAME=\"alice\"\r\n@PJL SET JOBNAME=\"quarterly\"\r\n"
            "@PJL SET RESOLUTION=600\r\n");
}

TEST_F(GPJLTest, RawTextAndResolutionGroup) {
  // Raw text is copied as it stands and brings its own line end; the header adds none.
  SetString(Setting::kRawPjl, "@PJL SET DENSITY=3\r\n");
  auto* group = new GState(Setting::kResolutionGroup);
  group->SetAttribute(new GValueAttribute(1200, Setting::kHorizontalResolution));
  // Has no effect on the first header, since no configuration yet lists 2 bits per pixel. The same
  // job gains the line once the configuration below is installed.
  group->SetAttribute(new GValueAttribute(2, Setting::kBitsPerPixel));
  Job()->SetAttribute(group);
  EXPECT_EQ(SetLines(Start()), "@PJL SET DENSITY=3\r\n@PJL SET RESOLUTION=1200\r\n");

  // The bits-per-pixel line only when the configuration offers 2.
  auto* configuration = new GConfiguration;
  auto* capabilities = new GState(Setting::kResolutionList);
  auto* member = new GState(1);
  member->SetAttribute(new GValueAttribute(2, Setting::kBitsPerPixel));
  capabilities->SetAttribute(member);
  configuration->AddChild(capabilities);
  pjl_.SetConfiguration(configuration);
  pjl_.GetState()->SetAttribute(new GStringAttribute("PCLXL", Setting::kPrinterLanguageName));
  EXPECT_EQ(SetLines(Start()),
            "@PJL SET DENSITY=3\r\n@PJL SET RESOLUTION=1200\r\n@PJL SET BITSPERPIXEL=2\r\n");
}

TEST_F(GPJLTest, PaperNamesComeFromTheConfiguration) {
  auto* configuration = new GConfiguration;
  auto* names = new MAssociationList(Setting::kPaperNames);
  // Maps paper ID 1 to the text printed in the PAPER line.
  names->Insert(new MPersistentAssociation(new GValueAttribute(1, 0),
                                           new GSelectionString(RWCString("LETTER"), 1)));
  configuration->AddChild(names);
  pjl_.SetConfiguration(configuration);
  pjl_.GetState()->SetAttribute(new GStringAttribute("PCLXL", Setting::kPrinterLanguageName));
  SetValue(Setting::kMedia, 4);  // not a medium: paper ID 1
  EXPECT_EQ(SetLines(Start()), "@PJL SET PAPER=LETTER\r\n@PJL SET RESOLUTION=600\r\n");
}

TEST_F(GPJLTest, FailedWriteBecomesAnErrorCommand) {
  channel_.failWrites = true;
  EXPECT_EQ(Start(), "");
  // The 5 is the channel's own return value, carried unchanged through the error command. The job
  // must not count as open after this, or a later abort would write an end-of-job line without a
  // header.
  EXPECT_EQ(status_, 5);
  EXPECT_FALSE(pjl_.IsInDocument());
}

TEST_F(GPJLTest, OtherCommandsPassUntouched) {
  GPageStart page(4);
  EXPECT_EQ(pjl_.ProcessCommand(&page), &page);
  EXPECT_EQ(channel_.bytes, "");
}

// A services object with a fixed clock and time-zone bias.
class FixedClockServices : public GOSFactoryUser {
 public:
  int32_t GetLocalTime(GTimeRecord* time, GTimeRecord* shifted, int16_t* bias) override {
    time->year = 2026;
    time->month = 3;
    time->day = 7;
    time->hour = 9;
    time->minute = 5;
    *shifted = *time;
    *bias = bias_;
    return 1;
  }
  // Offset in minutes, copied out on each clock call, so a test can change it between headers: 330
  // prints as +05:30 and -60 as -01:00. Zero takes the minus sign.
  int16_t bias_ = 0;
};

TEST_F(GPJLTest, DateAndTimeCarryTheBias) {
  FixedClockServices services;
  GOSFactory* previous = GetOSFactory();
  SetOSFactory(&services);
  SetValue(Setting::kSendDateTime, 1);
  const struct {
    int16_t bias;
    const char* time;
  } cases[] = {{-60, "(GMT-01:00)09:05"}, {330, "(GMT+05:30)09:05"}, {0, "(GMT-00:00)09:05"}};
  for (const auto& c : cases) {
    services.bias_ = c.bias;
    // Both values carry a line feed of their own before the normal line end, and the date is
    // written day first without padding, while the time is padded to two digits.
    EXPECT_EQ(SetLines(Start()), std::string("@PJL SET DATE=7-3-2026\n\r\n@PJL SET TIME=") +
                                     c.time + "\n\r\n@PJL SET RESOLUTION=600\r\n")
        << c.bias;
  }
  // The factory is global and services is a local object, so the old pointer must be back before
  // this test returns.
  SetOSFactory(previous);
}

// The variables the SET lines of a header set, with their values (a DATE or
// TIME value without the line feed it carries).
std::map<std::string, std::string> SetVariables(const std::string& lines) {
  std::map<std::string, std::string> variables;
  std::istringstream in(lines);
  std::string line;
  // Splitting at line feeds turns a DATE line into two pieces: the line itself, and a lone
  // carriage return that becomes empty and is then skipped.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string set = "@PJL SET ";
    const size_t equals = line.find('=');
    if (line.rfind(set, 0) != 0 || equals == std::string::npos) continue;
    // For "@PJL SET QTY=3" the prefix is 9 long and the equals sign is at 12, giving QTY and 3. If
    // a variable occurs twice, emplace keeps the first value.
    variables.emplace(line.substr(set.size(), equals - set.size()), line.substr(equals + 1));
  }
  return variables;
}

// Every row of the header's settings table: a job holding the row's setting
// gets the row's variable, with the value a printer reads back.
TEST_F(GPJLTest, EveryHeaderSettingRowSetsItsVariable) {
  FixedClockServices services;
  GOSFactory* previous = GetOSFactory();
  SetOSFactory(&services);
  auto* configuration = new GConfiguration;
  auto* names = new MAssociationList(Setting::kPaperNames);
  names->Insert(new MPersistentAssociation(new GValueAttribute(1, 0),
                                           new GSelectionString(RWCString("LETTER"), 1)));
  configuration->AddChild(names);
  pjl_.SetConfiguration(configuration);
  pjl_.GetState()->SetAttribute(new GStringAttribute("PCLXL", Setting::kPrinterLanguageName));

  using Expected = std::vector<std::pair<std::string, std::string>>;
  const struct {
    int32_t setting;
    // Run only after the job state has been cleared for the row, which is why the settings are
    // wrapped in a function and not applied while the table is built.
    std::function<void()> give;
    Expected variables;
  } cases[] = {
      {Setting::kDocumentCopies, [&] { SetValue(Setting::kDocumentCopies, 3); }, {{"QTY", "3"}}},
      {Setting::kRawPjl,
       [&] { SetString(Setting::kRawPjl, "@PJL SET DENSITY=3\r\n"); },
       {{"DENSITY", "3"}}},
      {Setting::kResolutionEnhancement,
       [&] { SetValue(Setting::kResolutionEnhancement, 2); },
       {{"RET", "MEDIUM"}}},
      {Setting::kDuplex,
       [&] { SetValue(Setting::kDuplex, 2); },
       {{"DUPLEX", "ON"}, {"BINDING", "LONGEDGE"}}},
      {Setting::kManualDuplex,
       [&] { SetValue(Setting::kManualDuplex, 1); },
       {{"PRINTONBACKSIDE", "ON"}}},
      {Setting::kSendDateTime,
       [&] { SetValue(Setting::kSendDateTime, 1); },
       {{"DATE", "7-3-2026"}, {"TIME", "(GMT-00:00)09:05"}}},
      {Setting::kCleaningPage, [&] { SetValue(Setting::kCleaningPage, 1); }, {{"CLEANING", "ON"}}},
      {Setting::kEconomyMode, [&] { SetValue(Setting::kEconomyMode, 1); }, {{"ECONOMODE", "ON"}}},
      {Setting::kOutputBin, [&] { SetValue(Setting::kOutputBin, 2); }, {{"OUTBIN", "LOWER"}}},
      {Setting::kStapling,
       [&] {
         SetValue(Setting::kStapling, 1);
         SetValue(Setting::kStapleOption, 3);
       },
       {{"FINISH", "STAPLE"}, {"STAPLEOPTION", "TWO"}}},
      {Setting::kBindingFinisher,
       [&] { SetValue(Setting::kBindingFinisher, 1); },
       {{"FINISH", "ON"}, {"FINISHERTYPE", "THERMALBINDER"}, {"FINISHEROPTION", "REGULARBIND"}}},
      {Setting::kPageProtection,
       [&] { SetValue(Setting::kPageProtection, 5); },
       {{"PAGEPROTECT", "A4"}}},
      // Not a medium: paper ID 1, named by the configuration.
      {Setting::kMedia, [&] { SetValue(Setting::kMedia, 4); }, {{"PAPER", "LETTER"}}},
      {Setting::kRetentionMode, [&] { SetValue(Setting::kRetentionMode, 0); }, {{"HOLD", "OFF"}}},
      {Setting::kHorizontalResolution,
       [&] {
         auto* group = new GState(Setting::kResolutionGroup);
         group->SetAttribute(new GValueAttribute(1200, Setting::kHorizontalResolution));
         Job()->SetAttribute(group);
       },
       {{"RESOLUTION", "1200"}}},
      {Setting::kExtendedPrintArea,
       [&] { SetValue(Setting::kExtendedPrintArea, 1); },
       {{"EXTENDEDPRINTAREA", "YES"}}},
  };
  // The stage's own table drives the loop, so a row added there without a case here makes the test
  // fail.
  for (const GPJL::SettingRow& row : GPJL::SettingRows()) {
    SCOPED_TRACE("setting " + std::to_string(row.settingId));
    const auto found = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const auto& c) { return c.setting == row.settingId; });
    ASSERT_NE(found, std::end(cases)) << "no case for the row";
    // Without this, settings of earlier rows would stay in the header; stapling and the binding
    // finisher both write FINISH, and the first would hide the second.
    Job()->Clear();
    found->give();
    std::map<std::string, std::string> variables = SetVariables(SetLines(Start()));
    // A row may name no single variable; then only the case's list is checked.
    if (row.variable != nullptr) {
      EXPECT_EQ(variables.count(row.variable), 1u) << row.variable;
    }
    for (const auto& [variable, value] : found->variables) {
      // Indexing yields an empty string for a variable that is absent, so a missing line fails
      // here too. Variables outside the list, such as the default RESOLUTION, are ignored.
      EXPECT_EQ(variables[variable], value) << variable;
    }
  }
  SetOSFactory(previous);
}

TEST(GPJLStringCheck, Table) {
  EXPECT_TRUE(GPJL::PjlStringPasses(RWCString("")));
  // A tab passes this check although a job name turns it into a blank, and UTF-8 bytes above 127
  // must not be mistaken for control bytes where char is signed.
  EXPECT_TRUE(GPJL::PjlStringPasses(RWCString("a\tb \xC3\xA9")));
  EXPECT_FALSE(GPJL::PjlStringPasses(RWCString("a\"b")));
  EXPECT_FALSE(GPJL::PjlStringPasses(RWCString("a\x1B")));
  EXPECT_FALSE(GPJL::PjlStringPasses(RWCString("a\rb")));
}

}  // namespace
