/*
 * Wraps a print job in PJL on the job's output channel. ProcessCommand picks out document start,
 * document end and job abort, hands each to its Play method and turns a nonzero status into an
 * error command. Document start has to come first: it attaches the channel and fixes jobName_,
 * which the end-of-job text repeats. The header grows in one local string, with the SettingRows
 * writers run in table order, and reaches the channel in a single write after the child devices
 * have handled the start. At document end the children finish first, so that the EOJ line follows
 * what they write.
 */
#include "pdl/pjl/GPJL.h"

#include <cassert>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GConfiguration.h"
#include "device/GInstalledChoices.h"
#include "device/GMedia.h"
#include "device/GOSFactory.h"
#include "device/GSelectionString.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GJobChannel.h"
#include "foundation/GPjlText.h"
#include "foundation/GPortRegistry.h"
#include "foundation/GStatusCodes.h"
#include "foundation/GStringConversion.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "pdl/GPdlSettingsPriv.h"

G_DEFINE_COLLECTABLE(GPJL)

namespace {

// Job settings the header reads (attribute IDs).
constexpr int32_t kSendDateTime = 596;

// The hex escape stops at the percent sign, which is no hex digit, so the string is the ESC byte
// followed by the plain text %-12345X.
const char kUel[] = "\x1B%-12345X";
const char kLineEnd[] = "\r\n";

// `feature` is the whole assignment: "QTY=3" becomes "@PJL SET QTY=3" and CR LF. Nothing is quoted
// or checked here, so a caller that puts a job's free text into it has to run PjlStringPasses
// first.
void AppendSet(RWCString& header, const std::string& feature) {
  header += "@PJL SET ";
  header += feature;
  header += kLineEnd;
}

// Pads but does not cut: 5 gives "05", 12 gives "12" and 123 stays "123". A negative value would
// be padded in front of its sign, so callers pass magnitudes.
std::string TwoDigits(int32_t value) {
  std::string text = std::to_string(value);
  return value < 10 ? "0" + text : text;
}

// Each call builds a separate tree. The default constructor calls it twice, so that the default
// state and the current state start without a common sub-state. The document sub-state is the one
// the job settings are later looked up in.
GState* NewSubStatedState() {
  auto* state = new GState(AttributeId::kPeripheralState);
  state->AddChild(new GState(AttributeId::kGraphicsState));
  state->AddChild(new GState(AttributeId::kPageState));
  state->AddChild(new GState(AttributeId::kDocumentState));
  return state;
}

}  // namespace

GPJL::GPJL() : collectedMedia_(new GState) {
  // The stage's own states start with their three sub-states; they are also
  // its current ones until a configuration change merges the children's.
  GPeripheralComposite::SetDefaultState(NewSubStatedState());
  GPeripheralComposite::SetState(NewSubStatedState());
}

// Unlike the default constructor, this one adds no sub-states: the caller's state goes to the base
// as it is.
GPJL::GPJL(const RWCString& name, GState* state, GConfiguration* configuration,
           const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind, int32_t addOnMode)
    : GPeripheralComposite(name, state, configuration, attributeId, addOnListId, addOnKind,
                           addOnMode),
      collectedMedia_(new GState) {}

GPJL::GPJL(const GPJL& other)
    : GPeripheralComposite(other),
      collectedMedia_(other.collectedMedia_),
      jobName_(other.jobName_) {}

GPJL& GPJL::operator=(const GPJL& other) {
  if (this != &other) {
    GPeripheralComposite::operator=(other);
    collectedMedia_ = other.collectedMedia_;
    jobName_ = other.jobName_;
  }
  return *this;
}

GPJL::~GPJL() = default;

// The cast is unchecked, so nothing but a GState may be put in collectedMedia_. Callers still test
// the result for null before they use it.
GState* GPJL::GetCollectedMedia() const { return static_cast<GState*>(collectedMedia_.Get()); }

// Has to agree with saveGuts item by item: 4 bytes for the version word, the state in pointer
// form, then 4 bytes of length and the characters of the name. A job name of "abc" adds 4 + 3 = 7
// bytes.
RWspace GPJL::binaryStoreSize() const {
  return GPeripheralComposite::binaryStoreSize() + 4 + rwStoreSizeOf(GetCollectedMedia()) + 4 +
         jobName_.length();
}

// The order here is the stored format, and restoreGuts reads it back in the same order. The cast
// to a RWCollectable pointer picks the pointer form of the operator, the counterpart of reading
// into a GState pointer.
void GPJL::saveGuts(RWvostream& stream) const {
  GPeripheralComposite::saveGuts(stream);
  stream << kVersion;
  stream << static_cast<const RWCollectable*>(GetCollectedMedia());
  stream << jobName_;
}

// Reads step by step and stores a member only after its own read succeeded. A bad version leaves
// both members as they were; a stream that fails at the name keeps the media already read together
// with the old job name.
void GPJL::restoreGuts(RWvistream& stream) {
  GPeripheralComposite::restoreGuts(stream);
  if (!stream.good() || !GReadVersion(stream, kVersion)) return;
  GState* media = nullptr;
  stream >> media;
  // A failed read may still have left an object in `media`. Nothing else holds it yet, so it is
  // deleted here.
  if (!stream.good()) {
    delete media;
    return;
  }
  // A stored null becomes an empty state, so that ApplyMedia has somewhere to put its copies after
  // a restore.
  collectedMedia_ = media != nullptr ? media : new GState;
  RWCString name;
  stream >> name;
  if (stream.good()) jobName_ = name;
}

int GPJL::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPeripheralComposite::IsKindOf(classId);
}

// The type is tested before the members, because `pjl` is needed to reach them. Two null media
// states count as equal, a null against a real one does not, and two real ones are compared by
// content.
int GPJL::IsSame(const GObjectBase& other) const {
  const auto* pjl = dynamic_cast<const GPJL*>(&other);
  if (pjl == nullptr || !GPeripheralComposite::IsSame(other)) return 0;
  if (jobName_ != pjl->jobName_) return 0;
  const GState* mine = GetCollectedMedia();
  const GState* theirs = pjl->GetCollectedMedia();
  if ((mine == nullptr) != (theirs == nullptr)) return 0;
  return mine == nullptr || mine->IsSame(*theirs);
}

bool GPJL::PjlStringPasses(const RWCString& text) {
  for (size_t i = 0; i < text.length(); ++i) {
    // Without the cast a platform with signed char would see byte 0xE9 as -23, less than 0x20, and
    // refuse every accented letter. As an unsigned byte it is 233 and passes.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"') return false;
    if (byte < 0x20 && byte != '\t') return false;
  }
  return true;
}

// The caller has to go on with the returned pointer instead of the one it passed in, since a
// failure puts a GErrorCommand in its place. The class ID test at the top is also what makes the
// static casts further down valid.
GCommandBase* GPJL::ProcessCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  const RWClassID id = command->isA();
  if (id != ClassId::GDocumentStart && id != ClassId::GDocumentEnd && id != ClassId::GJobAbort) {
    return command;
  }
  // A job without this setting gives an empty optional, which does not compare equal to 0. The
  // stage is therefore switched off by a stored 0 and stays on when the setting is absent.
  if (IntegerValueIn(GetStateFor(AttributeId::kDocumentState), AttributeId::kJobHeader) == 0)
    return command;
  int16_t status = 0;
  if (id == ClassId::GDocumentStart) {
    status = PlayDocumentStart(static_cast<GDocumentStart*>(command));
  } else if (id == ClassId::GDocumentEnd) {
    status = PlayDocumentEnd(static_cast<GDocumentEnd*>(command));
  } else {
    status = PlayJobAbort(static_cast<GJobAbort*>(command));
  }
  if (status == 0) return command;
  return new GErrorCommand(status, command, 0);
}

// Gives the stage its channel in one of two ways, and the second argument of SetChannel records
// which. 0 marks a channel that came with the command, 1 one opened here. PlayDocumentEnd relies
// on that mark to decide whether to call EndJob.
int16_t GPJL::AttachChannel(GDocumentStart* command) {
  // A carried channel is taken as it stands: BeginJob is not called on it here.
  if (GJobChannel* carried = command->GetOwnedObject()) {
    SetChannel(carried, 0);
    return Status::kSuccess;
  }
  GJobChannel* opened = GetPortRegistry().OpenChannel(static_cast<void*>(command->GetDriver()),
                                                      command->GetOutputName(), 0);
  if (opened == nullptr) return Status::kNoOutputChannel;
  // A channel that opened but cannot be used is deleted at once, as neither the stage nor the
  // command holds it yet. The caller gets the same status as when nothing opened.
  if (opened->IsUsable() == 0) {
    delete opened;
    return Status::kNoOutputChannel;
  }
  SetChannel(opened, 1);
  // From here on the command carries the channel, so a device that is given the same command later
  // can find it with GetOwnedObject, as the first branch of this method does.
  command->SetOwnedObject(opened);
  // The stage asks for no PJL of the channel's own: it writes the header.
  return opened->BeginJob(command->GetDocumentName(), 0);
}

// Collects the header in memory and writes it last. A failure to attach the channel returns before
// any text is built, and a failed write returns before the stage counts as being in a document.
int16_t GPJL::PlayDocumentStart(GDocumentStart* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (const int16_t status = AttachChannel(command)) return status;

  RWCString documentName;
  WideToNarrow(command->GetDocumentName(), documentName);
  // Kept in the member because WriteEndOfJob has to name the same job in its EOJ line, long after
  // this command is gone.
  jobName_ = MakePjlJobName(documentName);

  RWCString header;
  header += kUel;
  header += "@PJL JOB NAME=\"";
  header += jobName_;
  header += "\"";
  header += kLineEnd;

  GState* job = GetStateFor(AttributeId::kDocumentState);
  // The line is written whenever the job holds a message text. A kind of 0, or no kind at all,
  // gives RDYMSG and any other kind OPMSG. Text that fails PjlStringPasses leaves the quotes empty
  // but keeps the line.
  if (GStringAttribute* message = FindStringById(job, AttributeId::kMessageText)) {
    header += "@PJL ";
    header += IntegerValueIn(job, AttributeId::kMessageKind, 0) != 0 ? "OPMSG DISPLAY = \""
                                                                     : "RDYMSG DISPLAY = \"";
    if (PjlStringPasses(message->GetValue())) header += message->GetValue();
    header += "\"";
    header += kLineEnd;
  }

  // Building the settings also changes state: it empties the collected media, and a binder value
  // of 3 is reset in the job. It should therefore run once for each document.
  AppendSettings(header, job);

  // Every configured child sees the document start before the language line.
  for (const GCountedPtr& held : ConfiguredSnapshot()) {
    if (auto* child = dynamic_cast<GPeripheralBase*>(held.Get())) child->ProcessCommand(command);
  }

  // The header is still only in memory while the children handle the start. A child that wrote to
  // this channel at that point would get ahead of the opening UEL. ENTER LANGUAGE has to be the
  // last line, since what follows it belongs to the back end's language.
  header += "@PJL ENTER LANGUAGE=";
  if (GStringAttribute* language = FindStringById(GetState(), AttributeId::kPrinterLanguageName)) {
    header += language->GetValue();
  }
  header += kLineEnd;

  GJobChannel* channel = GetChannel();
  int32_t written = 0;
  // EnterDocument comes after the successful write because PlayJobAbort takes "in a document" to
  // mean that the header went out and an EOJ is due.
  if (const int16_t status = channel->WriteString(header, written)) return status;
  EnterDocument();
  return Status::kSuccess;
}

// The writers of the header's setting rows, in the rows' order. Each writes
// nothing when the job does not hold its setting.
struct GPjlSettingWriters {
  // One copy or fewer needs no line; 3 copies give QTY=3.
  static void Copies(GPJL&, RWCString& header, GState* job) {
    if (const std::optional<int32_t> copies = IntegerValueIn(job, AttributeId::kDocumentCopies);
        copies && *copies > 1) {
      AppendSet(header, "QTY=" + std::to_string(*copies));
    }
  }

  // The setting's text goes into the header as it is.
  static void RawPjl(GPJL&, RWCString& header, GState* job) {
    // No line end is added here, so the text has to bring its own. Otherwise the line of the next
    // row would run on from it.
    if (GStringAttribute* raw = FindStringById(job, AttributeId::kPjlText))
      header += raw->GetValue();
  }

  // A level above 4 leaves the value empty.
  static void ResolutionEnhancement(GPJL&, RWCString& header, GState* job) {
    const std::optional<int32_t> ret = IntegerValueIn(job, AttributeId::kResolutionEnhancement);
    if (!ret || *ret < 0) return;
    // Indexed by the setting itself, so the order of the words is fixed: 3 gives RET=DARK and 5 a
    // bare RET=. Negative values have already returned, which keeps the index inside the table.
    static const char* const kLevels[] = {"OFF", "LIGHT", "MEDIUM", "DARK", "ON"};
    AppendSet(header, std::string("RET=") + (*ret <= 4 ? kLevels[*ret] : ""));
  }

  // Duplex printing takes two lines, one to switch it on and one for the binding edge. A value
  // without a case writes neither.
  static void Duplex(GPJL&, RWCString& header, GState* job) {
    const std::optional<int32_t> duplex = IntegerValueIn(job, AttributeId::kDuplex);
    if (!duplex) return;
    switch (*duplex) {
      case AttributeId::kDuplexOff:
        AppendSet(header, "DUPLEX=OFF");
        break;
      case AttributeId::kDuplexShortEdge:
        AppendSet(header, "DUPLEX=ON");
        AppendSet(header, "BINDING=SHORTEDGE");
        break;
      case AttributeId::kDuplexLongEdge:
        AppendSet(header, "DUPLEX=ON");
        AppendSet(header, "BINDING=LONGEDGE");
        break;
      default:
        break;
    }
  }

  // A stored 0 is written out as OFF, while a job without the setting gets no line at all. The
  // cleaning page and the extended print area make the same distinction.
  static void PrintOnBackSide(GPJL&, RWCString& header, GState* job) {
    if (const std::optional<int32_t> back = IntegerValueIn(job, AttributeId::kManualDuplex)) {
      AppendSet(header, *back != 0 ? "PRINTONBACKSIDE=ON" : "PRINTONBACKSIDE=OFF");
    }
  }

  // Both lines depend on one clock reading: if there is no OS factory or GetLocalTime returns 0,
  // neither is written. `shifted` is there because the call fills it; the lines use `local`. Day
  // and month are not padded, so day 7 is written 7, while hours and minutes get two digits.
  static void DateAndTime(GPJL&, RWCString& header, GState* job) {
    if (IntegerValueIn(job, kSendDateTime) != 1) return;
    GOSFactory* services = GetOSFactory();
    GTimeRecord local;
    GTimeRecord shifted;
    int16_t bias = 0;
    if (services == nullptr || services->GetLocalTime(&local, &shifted, &bias) == 0) return;
    // The line feed at the end of each value is part of the value, so the
    // DATE and TIME lines end LF CR LF where every other line ends CR LF.
    // It belongs to the header this stage sends (the header tests pin these
    // bytes); it is not a stray line end.
    AppendSet(header, "DATE=" + std::to_string(local.day) + "-" + std::to_string(local.month) +
                          "-" + std::to_string(local.year) + "\n");
    // A zero bias is written as (GMT-00:00).
    const bool ahead = bias > 0;
    // Sign and size are written apart, so that the division and the remainder work on a positive
    // number. A bias of -330 becomes 330, then 05 and 30, and at five past nine the value reads
    // TIME=(GMT-05:30)09:05. The negation is done in 32 bits, where even -32768 has a positive
    // counterpart.
    const int32_t minutes = ahead ? bias : -static_cast<int32_t>(bias);
    AppendSet(header, std::string("TIME=(GMT") + (ahead ? "+" : "-") + TwoDigits(minutes / 60) +
                          ":" + TwoDigits(minutes % 60) + ")" + TwoDigits(local.hour) + ":" +
                          TwoDigits(local.minute) + "\n");
  }

  static void CleaningPage(GPJL&, RWCString& header, GState* job) {
    if (const std::optional<int32_t> cleaning = IntegerValueIn(job, AttributeId::kCleaningPage)) {
      AppendSet(header, *cleaning != 0 ? "CLEANING=ON" : "CLEANING=OFF");
    }
  }

  // Values other than 0 and 1 write nothing.
  static void EconomyMode(GPJL&, RWCString& header, GState* job) {
    // An empty optional equals neither 0 nor 1, so a job without the setting writes nothing
    // either.
    const std::optional<int32_t> economy = IntegerValueIn(job, AttributeId::kEconomyMode);
    if (economy == 0) AppendSet(header, "ECONOMODE=OFF");
    if (economy == 1) AppendSet(header, "ECONOMODE=ON");
  }

  static void OutputBin(GPJL& stage, RWCString& header, GState* job) {
    if (const std::optional<int32_t> bin = IntegerValueIn(job, AttributeId::kOutputBin)) {
      stage.AppendOutputBin(header, static_cast<int16_t>(*bin), stage.GetConfiguration());
    }
  }

  // The position is looked up only while stapling is on: position 3 gives FINISH=STAPLE and
  // STAPLEOPTION=TWO, and a position outside 0 to 6 gives the FINISH line alone. With stapling
  // off, position 2 gives FINISH=NONE and STAPLEOPTION=NONE.
  static void Stapling(GPJL&, RWCString& header, GState* job) {
    const std::optional<int32_t> stapling = IntegerValueIn(job, AttributeId::kStapling);
    if (!stapling) return;
    const std::optional<int32_t> option = IntegerValueIn(job, AttributeId::kStaplePosition);
    if (*stapling != 0) {
      AppendSet(header, "FINISH=STAPLE");
      static const char* const kOptions[] = {"DEFAULT", "ONE", "ONEANGLED", "TWO",
                                             "THREE",   "SIX", "CUSTOM"};
      if (option && *option >= 0 && *option <= 6) {
        AppendSet(header, std::string("STAPLEOPTION=") + kOptions[*option]);
      }
    } else {
      AppendSet(header, "FINISH=NONE");
      // Finishing position 7 is "none" already: no line takes it back.
      if (option && *option != 7) AppendSet(header, "STAPLEOPTION=NONE");
    }
  }

  // Binder value 3 turns the binder off for this job and clears the setting.
  static void BindingFinisher(GPJL&, RWCString& header, GState* job) {
    // This row stands after the stapling row and can write FINISH too, so when both do, the
    // binder's line is the later one in the header.
    const std::optional<int32_t> binding = IntegerValueIn(job, AttributeId::kBindingFinishing);
    if (binding == 1) {
      AppendSet(header, "FINISH=ON");
      AppendSet(header, "FINISHERTYPE=THERMALBINDER");
      AppendSet(header, "FINISHEROPTION=REGULARBIND");
    } else if (binding == 3) {
      AppendSet(header, "FINISH=NONE");
      // `binding` can be 3 only if the setting was found in the job, so `job` is not null here.
      // With the 0 stored, the next header built from this state has no binder line.
      SetIntegerValue(job->FindById(AttributeId::kBindingFinishing), 0);
    }
  }

  // A mode above 5 is written AUTO.
  static void PageProtection(GPJL&, RWCString& header, GState* job) {
    const std::optional<int32_t> protection = IntegerValueIn(job, AttributeId::kPageProtection);
    if (!protection || *protection < 0) return;
    // The table order is the setting's numbering: 3 gives PAGEPROTECT=LETTER and 9 gives
    // PAGEPROTECT=AUTO. Negative values have returned above and write nothing.
    static const char* const kModes[] = {"ON", "AUTO", "OFF", "LETTER", "LEGAL", "A4"};
    AppendSet(header,
              std::string("PAGEPROTECT=") + (*protection <= 5 ? kModes[*protection] : "AUTO"));
  }

  static void Paper(GPJL& stage, RWCString& header, GState* job) {
    // FindById is called on the job directly below, so a null job has to be turned away first.
    if (job == nullptr) return;
    if (auto* paper = dynamic_cast<GAttributeBase*>(job->FindById(AttributeId::kMedia))) {
      stage.AppendPaper(header, paper);
    }
  }

  static void Retention(GPJL& stage, RWCString& header, GState* job) {
    // 0 is let through on purpose: AppendRetention answers it with HOLD=OFF. A negative or absent
    // mode writes no line.
    if (const std::optional<int32_t> retention = IntegerValueIn(job, AttributeId::kRetentionMode);
        retention && *retention >= 0) {
      stage.AppendRetention(header, job, static_cast<int16_t>(*retention));
    }
  }

  // Written for every job: without the setting, the default resolution.
  static void Resolution(GPJL& stage, RWCString& header, GState* job) {
    stage.AppendResolution(header, job, stage.GetConfiguration());
  }

  static void ExtendedPrintArea(GPJL&, RWCString& header, GState* job) {
    if (const std::optional<int32_t> extended =
            IntegerValueIn(job, AttributeId::kExtendedPrintArea);
        extended && *extended >= 0) {
      AppendSet(header, *extended != 0 ? "EXTENDEDPRINTAREA=YES" : "EXTENDEDPRINTAREA=NO");
    }
  }
};

// The rows are static, so the returned span stays valid after the call. Moving a row moves its
// lines in the header, which matters where two writers use the same variable, as stapling and the
// binder do with FINISH.
std::span<const GPJL::SettingRow> GPJL::SettingRows() {
  using W = GPjlSettingWriters;
  // clang-format off
  static constexpr SettingRow kRows[] = {
  //  setting                               variable             writer
    {AttributeId::kDocumentCopies,          "QTY",               &W::Copies},
    {AttributeId::kPjlText,                               nullptr,             &W::RawPjl},
    {AttributeId::kResolutionEnhancement,   "RET",               &W::ResolutionEnhancement},
    {AttributeId::kDuplex,                  "DUPLEX",            &W::Duplex},
    {AttributeId::kManualDuplex,            "PRINTONBACKSIDE",   &W::PrintOnBackSide},
    {kSendDateTime,                         "DATE",              &W::DateAndTime},
    {AttributeId::kCleaningPage,                         "CLEANING",          &W::CleaningPage},
    {AttributeId::kEconomyMode,             "ECONOMODE",         &W::EconomyMode},
    {AttributeId::kOutputBin,                            "OUTBIN",            &W::OutputBin},
    {AttributeId::kStapling,                             "FINISH",            &W::Stapling},
    {AttributeId::kBindingFinishing,                      "FINISHERTYPE",      &W::BindingFinisher},
    {AttributeId::kPageProtection,                       "PAGEPROTECT",       &W::PageProtection},
    {AttributeId::kMedia,                   "PAPER",             &W::Paper},
    {AttributeId::kRetentionMode,                        "HOLD",              &W::Retention},
    {AttributeId::kHorizontalResolution,    "RESOLUTION",        &W::Resolution},
    {AttributeId::kExtendedPrintArea,       "EXTENDEDPRINTAREA", &W::ExtendedPrintArea},
  };
  // clang-format on
  return kRows;
}

// Runs every row without testing the job for the setting first, because each writer decides that
// for itself and the resolution writer also writes without one. The media go after the loop, so
// ApplyMedia starts from an empty collection for the next document.
void GPJL::AppendSettings(RWCString& header, GState* job) {
  for (const SettingRow& row : SettingRows()) row.append(*this, header, job);
  // The media collected for this document have served it.
  if (GState* media = GetCollectedMedia()) media->Clear();
}

void GPJL::AppendOutputBin(RWCString& header, int16_t bin, GConfiguration* configuration) {
  // The output accessory's mode by the rule the stored record's correction
  // reads it by.
  uint16_t mode = 2;
  const bool accessory = OutputAccessoryMode(
      configuration != nullptr ? configuration->FindById(AttributeId::kPaperHandlingDevices)
                               : nullptr,
      &mode);
  // `mode` alone cannot show that an accessory is present, because it starts at 2. Bin 2 is
  // therefore OPTIONALOUTBIN1 only when the accessory was found and its mode is 2; otherwise it is
  // LOWER.
  const bool optionalBinFlag = accessory && mode == 2;
  std::string text;
  switch (bin) {
    case 1:
      text = "UPPER";
      break;
    case 2:
      text = optionalBinFlag ? "OPTIONALOUTBIN1" : "LOWER";
      break;
    case 3:
      text = mode == 2 ? "OPTIONALOUTBIN7" : "OPTIONALOUTBIN2";
      break;
    case 4:
      text = "OPTIONALOUTBIN2";
      break;
    case 5:
      text = "HCO-D";
      break;
    case 6:
      text = "HCO-U";
      break;
    default:
      // Bins 7 and above are the optional bins from 2 on: bin 7 is
      // OPTIONALOUTBIN2.
      text = "OPTIONALOUTBIN" + std::to_string(bin - 5);
      break;
  }
  AppendSet(header, "OUTBIN=" + text);
}

// Turns the paper ID into the printer's word by way of the configuration's paper list. Without a
// configuration or a list no line is written; with a list that lacks the ID the line reads
// PAPER=CUSTOM. An attribute that is not a GMedia is looked up as paper 1.
void GPJL::AppendPaper(RWCString& header, GAttributeBase* paper) {
  int16_t paperId = 1;
  if (auto* media = dynamic_cast<GMedia*>(paper)) paperId = media->GetPaperId();
  GConfiguration* combined = GetConfiguration();
  if (combined == nullptr) return;
  auto* names = dynamic_cast<MAssociationList*>(combined->FindById(AttributeId::kPaperList));
  if (names == nullptr) return;
  GValueAttribute key(paperId, 0);
  auto* name = dynamic_cast<GSelectionString*>(names->FindValue(key));
  AppendSet(header, name != nullptr ? "PAPER=" + std::string(name->GetString().data())
                                    : std::string("PAPER=CUSTOM"));
}

// All the texts are checked before the mode is looked at, so every branch can quote them as they
// are. Mode 3 with a PIN in use gives HOLD=STORE, HOLDTYPE=PRIVATE and HOLDKEY, followed by
// USERNAME and JOBNAME.
void GPJL::AppendRetention(RWCString& header, GState* job, int16_t mode) {
  GStringAttribute* userAttribute = FindStringById(job, AttributeId::kRetentionUserName);
  RWCString user = userAttribute != nullptr ? userAttribute->GetValue() : RWCString();
  if (user.length() == 0 || !PjlStringPasses(user)) user = RWCString("?");
  GStringAttribute* jobNameAttribute = FindStringById(job, AttributeId::kRetentionJobName);
  RWCString retentionName =
      jobNameAttribute != nullptr ? jobNameAttribute->GetValue() : RWCString();
  // The retention job name goes between double quotes like the user name, so
  // it passes the same check (a failing name is sent empty).
  if (!PjlStringPasses(retentionName)) retentionName = RWCString();
  GStringAttribute* pinAttribute = FindStringById(job, AttributeId::kRetentionPin);
  RWCString pin = pinAttribute != nullptr ? pinAttribute->GetValue() : RWCString();
  if (!PjlStringPasses(pin)) pin = RWCString();

  // Shared by modes 3 and 4. Mode 3 writes these lines only when the job says a PIN is in use,
  // mode 4 does so in any case.
  auto privateLines = [&] {
    AppendSet(header, "HOLDTYPE=PRIVATE");
    AppendSet(header, "HOLDKEY=\"" + std::string(pin.data(), pin.length()) + "\"");
  };
  switch (mode) {
    case 1:
      AppendSet(header, "HOLD=ON");
      AppendSet(header, "HOLDTYPE=PUBLIC");
      break;
    case 2:
      AppendSet(header, "HOLD=PROOF");
      break;
    case 3:
      AppendSet(header, "HOLD=STORE");
      if (IntegerValueIn(job, AttributeId::kRetentionPinInUse, 0) != 0) {
        privateLines();
      }
      break;
    case 4:
      AppendSet(header, "HOLD=ON");
      privateLines();
      break;
    default:
      AppendSet(header, "HOLD=OFF");
      // Returns instead of breaking, because a job that is not held gets no USERNAME and JOBNAME
      // lines. Mode 0 and unknown modes end here.
      return;
  }
  AppendSet(header, "USERNAME=\"" + std::string(user.data(), user.length()) + "\"");
  AppendSet(header,
            "JOBNAME=\"" + std::string(retentionName.data(), retentionName.length()) + "\"");
}

void GPJL::AppendResolution(RWCString& header, GState* job, GConfiguration* configuration) {
  // Without a resolution group the job prints at 600 dpi, one bit a pixel.
  uint16_t resolution = 600;
  uint16_t bitsPerPixel = 1;
  if (job != nullptr) {
    if (GObjectBase* group = job->FindById(AttributeId::kResolutionGroup)) {
      // The current value is passed as the fallback, so a group that lacks one of the two entries
      // keeps the default for that entry alone.
      resolution = static_cast<uint16_t>(
          IntegerValueIn(group, AttributeId::kHorizontalResolution, resolution));
      bitsPerPixel =
          static_cast<uint16_t>(IntegerValueIn(group, AttributeId::kBitsPerPixel, bitsPerPixel));
    }
  }
  // BITSPERPIXEL goes only to a printer that offers two bits a pixel at
  // some resolution; the others know one depth.
  bool wantBitsPerPixel = false;
  if (configuration != nullptr) {
    if (const GCountedPtrVector* members =
            ChildrenOf(configuration->FindById(AttributeId::kResolutionList))) {
      // Stops at the first member with two bits a pixel. The job's own depth plays no part in this
      // test: a one-bit job on such a printer still gets BITSPERPIXEL=1.
      for (uint32_t i = 0; i < members->Count() && !wantBitsPerPixel; ++i) {
        wantBitsPerPixel = IntegerValueIn(members->At(i).Get(), AttributeId::kBitsPerPixel) == 2;
      }
    }
  }
  AppendSet(header, "RESOLUTION=" + std::to_string(resolution));
  if (wantBitsPerPixel) AppendSet(header, "BITSPERPIXEL=" + std::to_string(bitsPerPixel));
}

// The end-of-job lines: UEL, the EOJ with the kept job name, UEL.
int16_t GPJL::WriteEndOfJob() {
  RWCString trailer;
  trailer += kUel;
  trailer += "@PJL EOJ NAME=\"";
  trailer += jobName_;
  trailer += "\"";
  trailer += kLineEnd;
  // No line end follows the closing UEL: it would be the first thing read by whatever comes next
  // on the channel.
  trailer += kUel;
  GJobChannel* channel = GetChannel();
  if (channel == nullptr) return Status::kNoOutputChannel;
  int32_t written = 0;
  return channel->WriteString(trailer, written);
}

// The stage goes idle before anything is written, so an abort that follows a failed end does not
// send a second EOJ. The children come before WriteEndOfJob because their closing output belongs
// inside the job.
int16_t GPJL::PlayDocumentEnd(GDocumentEnd* command) {
  EnterIdle();
  for (const GCountedPtr& held : ConfiguredSnapshot()) {
    if (auto* child = dynamic_cast<GPeripheralBase*>(held.Get())) child->ProcessCommand(command);
  }
  if (const int16_t status = WriteEndOfJob()) return status;
  GJobChannel* channel = GetChannel();
  // A channel that came with the command is left open for its owner; only one opened by
  // AttachChannel is ended here. WriteEndOfJob has already returned an error for a null channel,
  // so the pointer can be used.
  if (OwnsChannel() != 0) {
    if (const int16_t status = channel->EndJob()) return status;
  }
  return Status::kSuccess;
}

// An aborted job still ends with its EOJ and the closing UEL, after the back
// end has closed its own session: the printer's job accounting sees the job
// end, and the next job starts from a clean printer. Only a job whose header
// went out gets them.
int16_t GPJL::PlayJobAbort(GJobAbort* command) {
  // Has to be tested before EnterIdle, which ends the in-document state. The status of the write
  // is not looked at, because an abort reports success even when the channel no longer takes data.
  if (IsInDocument() != 0 && GetChannel() != nullptr) WriteEndOfJob();
  EnterIdle();
  GPeripheralBase::PlayJobAbort(command);
  return Status::kSuccess;
}

int16_t GPJL::ApplyValue(GValueAttribute*) { return Status::kSuccess; }
int16_t GPJL::ApplyString(GStringAttribute*) { return Status::kSuccess; }
int16_t GPJL::ApplyEnum(GEnumAttribute*) { return Status::kSuccess; }
int16_t GPJL::ApplyRange(GRangeAttribute*) { return Status::kSuccess; }
int16_t GPJL::ApplyOcelinBackEnd(GOcelin*) { return Status::kSuccess; }
int16_t GPJL::ApplyPcl5eBackEnd(GPcl5e*) { return Status::kSuccess; }
int16_t GPJL::ApplyPostScriptBackEnd(GPostScript*) { return Status::kSuccess; }

int16_t GPJL::ApplyMedia(GMedia* attribute) {
  assert(attribute && "an attribute applies itself to the device, so it is never null");
  // Stores a copy, so the collection does not depend on how long the caller's attribute lives.
  // AppendSettings empties it when the next header is built.
  if (GState* media = GetCollectedMedia()) media->SetAttribute(new GMedia(*attribute));
  return Status::kSuccess;
}

void GPJL::ConfigurationChanged(GPeripheralBase*) { RebuildMergedStates(); }
