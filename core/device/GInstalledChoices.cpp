#include "device/GInstalledChoices.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "device/GAttributeBase.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GBin.h"
#include "device/GConfiguration.h"
#include "device/GFormToTrayDatabase.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GStringAttribute.h"
#include "device/GTray.h"
#include "rw/RWCString.h"

namespace {

// Values of the job choices that depend on the installed accessories.
constexpr int16_t kNoStaplePosition = 7;
constexpr int16_t kDefaultStaplePosition = 1;
constexpr int16_t kStandardBin = 1;
constexpr int16_t kSecondStandardBin = 2;
constexpr int16_t kAccessoryBin = 3;
// The output accessory's own bin, which stands for all its bins outside the
// mailbox mode, and the last code of a bin every mode shares; the codes
// above it are the bins one by one, which only the mailbox mode prints to.
constexpr int16_t kOutputAccessoryBin = 4;
constexpr int16_t kLastSharedBin = 6;
// The output accessory's member in mailbox mode.
constexpr uint16_t kMailboxMode = 2;
constexpr int16_t kAutomaticSource = 6;
// Paper-handling parent values.
constexpr int32_t kInputSide = 0;
constexpr int32_t kOutputSide = 1;
constexpr const char* kFinishers[] = {"AX201", "AX205", "MBX-12"};
constexpr const char* kBinder = "AX207";
constexpr const char* kMailbox = "MBX-12";

GObjectBase* FindIn(GObjectBase* holder, int32_t id) {
  return holder != nullptr ? holder->FindById(id) : nullptr;
}

template <typename T>
T* As(GObjectBase* object) {
  return object != nullptr && object->IsKindOf(T::kClassId) ? static_cast<T*>(object) : nullptr;
}

// The direct children of `list`, in order (empty for a leaf).
std::vector<GObjectBase*> IteratedChildren(GObjectBase* list) {
  std::vector<GObjectBase*> children;
  std::unique_ptr<GIteratorBase> iterator(list->CreateIterator());
  while (iterator != nullptr && iterator->Advance()) {
    if (GObjectBase* child = iterator->Current()) children.push_back(child);
  }
  return children;
}

bool IsOneOf(const RWCString& text, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(),
                     [&text](const char* name) { return text == RWCString(name); });
}

bool Contains(const std::vector<int16_t>& list, int16_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The output accessory the job header writes the output bin for: the first
// optional, installed output device; null without one.
GPaperHandlingDevice* OutputAccessory(const std::vector<GPaperHandlingDevice*>& installed) {
  for (GPaperHandlingDevice* device : installed)
    if (device->IsOptional() != 0 && device->GetParent() == kOutputSide) return device;
  return nullptr;
}

// The mode the job header writes the output bin for: the output accessory's
// selected member; the mailbox mode without one.
uint16_t OutputMode(const std::vector<GPaperHandlingDevice*>& installed) {
  const GPaperHandlingDevice* accessory = OutputAccessory(installed);
  return accessory != nullptr ? accessory->GetSelectedMemberId() : kMailboxMode;
}

// The settings being corrected, with a note of whether any changed.
class GChoices {
 public:
  explicit GChoices(GAttributeBase& settings) : settings_(settings) {}

  bool Read(int32_t id, int16_t* value) const { return ReadValue16(settings_.FindById(id), value); }
  // Writes `value` into the setting when it holds another one.
  void Correct(int32_t id, int16_t value) {
    GObjectBase* setting = settings_.FindById(id);
    int16_t held = 0;
    if (!ReadValue16(setting, &held) || held == value) return;
    SetIntegerValue(setting, value);
    changed_ = 1;
  }
  // Writes `text` into the string setting when it holds another one.
  void CorrectText(int32_t id, const RWCString& text) {
    auto* setting = As<GStringAttribute>(settings_.FindById(id));
    if (setting == nullptr || setting->GetValue() == text) return;
    setting->SetValue(text);
    changed_ = 1;
  }
  int32_t Changed() const { return changed_; }

 private:
  GAttributeBase& settings_;
  int32_t changed_ = 0;
};

// The paper the printer feeds: the output paper while the pages are fitted
// to one; false for settings that name none.
bool PrintedPaper(const GChoices& choices, int16_t* paper) {
  int16_t fitted = 0;
  choices.Read(AttributeId::kFitToSize, &fitted);
  return choices.Read(fitted != 0 ? AttributeId::kFitPaperSize : AttributeId::kPaperSize, paper);
}

RWCString TextOf(GAttributeBase& settings, int32_t id) {
  const auto* text = As<GStringAttribute>(settings.FindById(id));
  return text != nullptr ? text->GetValue() : RWCString();
}

// A paper the lists leave to the accessory's size window: the sheets
// measure the papers the device does not list, which here are the custom
// sizes; those are taken (their window is not measured here).
bool Taken(GBinsTakePaper answer, int16_t paper) {
  if (answer != GBinsTakePaper::kMeasure) return answer == GBinsTakePaper::kYes;
  return paper >= AttributeId::kFirstCustomPaperId && paper <= AttributeId::kLastCustomPaperId;
}

// The output accessory's bins do not take the job: its first media type is
// heavy, its lists refuse the paper, or the mailbox keeps it out. A paper
// the lists leave to measuring counts as taken.
bool AccessoryBinsRefuse(const GChoices& choices, GAttributeBase& settings,
                         const RWCString& model) {
  if (!HasAccessoryBins(model)) return false;
  if (IsHeavyMediaType(TextOf(settings, AttributeId::kMediaTypeName))) return true;
  int16_t paper = 0;
  if (!PrintedPaper(choices, &paper)) return false;
  if (!Taken(AccessoryBinsTakePaper(model, paper), paper)) return true;
  if (!(model == RWCString(kMailbox))) return false;
  int16_t bookletMode = 0;
  int16_t bookletPaper = 0;
  int16_t paperSize = 0;
  choices.Read(AttributeId::kBookletMode, &bookletMode);
  choices.Read(AttributeId::kBookletPaperSize, &bookletPaper);
  choices.Read(AttributeId::kPaperSize, &paperSize);
  return MailboxRefusesPaper(paperSize, bookletMode, bookletPaper);
}

// The stapling choices as the installed finishing accessory (the output
// accessory, a finisher) takes them, the way the sheets' finishing rule
// leaves them: the flag on, a stapled job in the accessory's stapled bin, an
// unstapled one out of the stapler's bin (the binder's own while it is
// installed), the position by the accessory.
void CorrectFinishing(GChoices& choices, GAttributeBase& settings,
                      const std::vector<GPaperHandlingDevice*>& installed, bool binder) {
  const GPaperHandlingDevice* device = OutputAccessory(installed);
  const RWCString model = device != nullptr ? device->GetName() : RWCString();
  const GFinishingAccessory accessory = FinishingAccessoryOf(model);
  choices.Correct(AttributeId::kFinisherInstalled, 1);
  // Stapling that the stapler refuses for the media types or the paper, or
  // whose bin does not take the job, is off, as the sheets turn it off.
  int16_t paper = 0;
  const bool staplerRefuses =
      IsHeavyMediaType(TextOf(settings, AttributeId::kMediaTypeName)) ||
      IsHeavyMediaType(TextOf(settings, AttributeId::kOtherPagesMediaTypeName)) ||
      (PrintedPaper(choices, &paper) && !Taken(StaplerTakesPaper(model, paper), paper));
  if (staplerRefuses || AccessoryBinsRefuse(choices, settings, model))
    choices.Correct(AttributeId::kStapling, 0);
  int16_t stapling = 0;
  int16_t bin = 0;
  const bool stapled = choices.Read(AttributeId::kStapling, &stapling) && stapling == 1;
  if (stapled) {
    choices.Correct(AttributeId::kOutputBin, accessory.stapledBin);
  } else if (!binder && choices.Read(AttributeId::kOutputBin, &bin) && bin == kAccessoryBin) {
    choices.Correct(AttributeId::kOutputBin, kStandardBin);
  }
  int16_t position = kNoStaplePosition;
  if (accessory.keepsPosition && stapled) {
    choices.Read(AttributeId::kStaplePosition, &position);
    if (position == kNoStaplePosition) position = kDefaultStaplePosition;
  }
  choices.Correct(AttributeId::kStaplePosition, position);
}

std::vector<GPaperHandlingDevice*> InstalledDevices(GObjectBase* devices) {
  std::vector<GPaperHandlingDevice*> installed;
  for (GObjectBase* child : IteratedChildren(devices)) {
    auto* device = As<GPaperHandlingDevice>(child);
    if (device != nullptr && device->IsInstalled() != 0) installed.push_back(device);
  }
  return installed;
}

}  // namespace

bool HasAccessoryBins(const RWCString& model) {
  return IsOneOf(model, {"AX201", "AX202", "AX203", kMailbox, "AX205", "AX207", "AX206"});
}

bool IsHeavyMediaType(const RWCString& mediaType) {
  return IsOneOf(mediaType, {"Transparency", "Labels", "Heavy", "Envelope", "Card Stock"});
}

GBinsTakePaper AccessoryBinsTakePaper(const RWCString& model, int16_t paper) {
  const auto answer = [](bool taken) { return taken ? GBinsTakePaper::kYes : GBinsTakePaper::kNo; };
  const bool wide = IsOneOf(model, {"AX203", "AX205", "AX207", "AX206"});
  switch (paper) {
    case 1:
    case 6:
    case 23:
      return GBinsTakePaper::kYes;
    case 17:
    case 40:
      return answer(wide);
    case 27:
      return answer(IsOneOf(model, {"AX205", "AX207", "AX206"}));
    case 21:
    case 22:
      return answer(wide || model == RWCString(kMailbox));
    case 39:
      return answer(model == RWCString("AX203"));
    case 42:
    case 43:
    case 44:
      return GBinsTakePaper::kNo;
    default:
      break;
  }
  return IsOneOf(model, {"AX205", "AX207", "AX203", kMailbox}) ? GBinsTakePaper::kMeasure
                                                               : GBinsTakePaper::kNo;
}

bool MailboxRefusesPaper(int16_t paper, int16_t bookletMode, int16_t bookletPaper) {
  if (paper == 1) return bookletPaper == 1 || bookletMode == 0;
  return bookletPaper == 23;
}

GBinsTakePaper StaplerTakesPaper(const RWCString& model, int16_t paper) {
  const auto listed = [paper](std::initializer_list<int16_t> papers) {
    return std::find(papers.begin(), papers.end(), paper) != papers.end();
  };
  if (model == RWCString(kMailbox))
    return listed({1, 6, 21, 22, 23, 39}) ? GBinsTakePaper::kYes : GBinsTakePaper::kNo;
  if (!(model == RWCString("AX205"))) return GBinsTakePaper::kYes;
  if ((paper >= 8 && paper <= 16) || (paper >= 41 && paper <= 44)) return GBinsTakePaper::kNo;
  return listed({1, 6, 17, 21, 22, 23, 27, 39, 40}) ? GBinsTakePaper::kYes
                                                    : GBinsTakePaper::kMeasure;
}

GFinishingAccessory FinishingAccessoryOf(const RWCString& model) {
  const bool mailbox = model == RWCString(kMailbox);
  return {.stapledBin = mailbox ? kOutputAccessoryBin : kAccessoryBin,
          .keepsPosition = model == RWCString("AX205")};
}

RWCString ProcessingLineFor(const RWCString& model, const RWCString& line, bool stapled,
                            int16_t bin) {
  const RWCString processing(kOutputProcessingLine);
  if (!line.isNull() && !(line == processing)) return line;
  if (model == RWCString(kMailbox)) return stapled ? processing : RWCString();
  if (IsOneOf(model, {"PILEMAX 20", "PILEMAX 30", "BULK OUTPUT MODULE"}) && bin != kStandardBin)
    return line;
  return RWCString();
}

bool OutputAccessoryMode(GObjectBase* devices, uint16_t* mode) {
  const std::vector<GPaperHandlingDevice*> installed =
      devices != nullptr ? InstalledDevices(devices) : std::vector<GPaperHandlingDevice*>();
  *mode = OutputMode(installed);
  return OutputAccessory(installed) != nullptr;
}

int16_t BinInMode(int16_t bin, uint16_t mode) {
  return mode != kMailboxMode && bin > kLastSharedBin ? kOutputAccessoryBin : bin;
}

int16_t OutputBinCodeOf(int16_t binId, bool mailbox) {
  if (binId == 1) return 1;
  if (binId == 2 || binId == 3) return 2;
  if (binId == 4) return mailbox ? 4 : 7;
  if (binId >= 5 && binId <= 19) return static_cast<int16_t>(binId + 3);
  if (binId >= 20 && binId <= 22) return 4;
  if (binId >= 24 && binId <= 39) return 3;
  return -1;
}

int16_t AssignedTrayFor(const GFormToTrayDatabase& database, int16_t paper,
                        const std::vector<int16_t>& trays) {
  const GCountedPtrVector& associations = database.GetAssociations().Children();
  for (uint32_t index = 0; index < associations.Count(); ++index) {
    const auto* association =
        dynamic_cast<const GFormToTrayAssociation*>(associations.At(index).Get());
    if (association != nullptr && association->GetForm() == paper &&
        Contains(trays, association->GetTray()))
      return association->GetTray();
  }
  return 0;
}

int32_t CorrectUninstalledChoices(GConfiguration* deviceConfiguration, GAttributeBase* settings) {
  GObjectBase* devices = FindIn(FindIn(deviceConfiguration, AttributeId::kDeviceOptions),
                                AttributeId::kPaperHandlingDevices);
  if (settings == nullptr || devices == nullptr) return 0;
  const std::vector<GPaperHandlingDevice*> installed = InstalledDevices(devices);
  const auto isInstalled = [&](const char* name) {
    return std::any_of(installed.begin(), installed.end(), [&](GPaperHandlingDevice* device) {
      return device->GetParent() == kOutputSide && device->GetName() == RWCString(name);
    });
  };
  const bool finisher = std::any_of(std::begin(kFinishers), std::end(kFinishers), isInstalled);
  const bool binder = isInstalled(kBinder);

  GChoices choices(*settings);
  if (!finisher) {
    choices.Correct(AttributeId::kFinisherInstalled, 0);
    choices.Correct(AttributeId::kStaplePosition, kNoStaplePosition);
    choices.Correct(AttributeId::kStapling, 0);
  }
  if (!binder) {
    choices.Correct(AttributeId::kBinderInstalled, 0);
    choices.Correct(AttributeId::kBindingFinishing, 0);
  }

  // The bins and the trays the installed devices offer; the finishing
  // accessories deliver into the accessory bin, where the rules put a
  // finished job.
  const bool mailbox = isInstalled(kMailbox);
  std::vector<int16_t> bins;
  std::vector<int16_t> trays;
  if (finisher || binder) bins.push_back(kAccessoryBin);
  for (GPaperHandlingDevice* device : installed) {
    if (device->GetParent() == kInputSide) {
      for (const GTray* tray : device->ListTrays()) trays.push_back(tray->GetTrayID());
    } else if (device->GetParent() == kOutputSide) {
      std::unique_ptr<GIteratorBase> members(device->CreateIterator());
      while (members != nullptr && members->Advance() != 0) {
        if (const GBin* bin = As<GBin>(members->Current()))
          bins.push_back(OutputBinCodeOf(bin->GetBinID(), mailbox));
      }
    }
  }
  int16_t value = 0;
  // Outside the mailbox mode the accessory's bins are not each a person's:
  // the sheets offer its own bin for all of them and put a job that names
  // one of them there, as the printer fills them itself.
  const uint16_t mode = OutputMode(installed);
  for (int16_t& bin : bins) bin = BinInMode(bin, mode);
  if (choices.Read(AttributeId::kOutputBin, &value))
    choices.Correct(AttributeId::kOutputBin, BinInMode(value, mode));
  if (choices.Read(AttributeId::kOutputBin, &value) && !Contains(bins, value))
    choices.Correct(AttributeId::kOutputBin, kStandardBin);
  if (finisher) CorrectFinishing(choices, *settings, installed, binder);
  // A job the output accessory's bins do not take goes to the standard bin.
  const GPaperHandlingDevice* outputAccessory = OutputAccessory(installed);
  if (outputAccessory != nullptr && choices.Read(AttributeId::kOutputBin, &value) &&
      value != kStandardBin && value != kSecondStandardBin &&
      AccessoryBinsRefuse(choices, *settings, outputAccessory->GetName()))
    choices.Correct(AttributeId::kOutputBin, kStandardBin);
  // The processing line by the accessory, from the stapling and bin as
  // corrected.
  int16_t stapling = 0;
  const bool stapled = choices.Read(AttributeId::kStapling, &stapling) && stapling == 1;
  int16_t bin = kStandardBin;
  choices.Read(AttributeId::kOutputBin, &bin);
  choices.CorrectText(
      AttributeId::kPjlText,
      ProcessingLineFor(outputAccessory != nullptr ? outputAccessory->GetName() : RWCString(),
                        TextOf(*settings, AttributeId::kPjlText), stapled, bin));
  const auto* database = As<GFormToTrayDatabase>(settings->FindById(AttributeId::kFormToTray));
  if (database != nullptr && database->HasAssignments() != 0) {
    // The paper the printer feeds: the output paper while the pages are
    // fitted to one.
    int16_t fitted = 0;
    int16_t paper = 0;
    choices.Read(AttributeId::kFitToSize, &fitted);
    choices.Read(fitted != 0 ? AttributeId::kFitPaperSize : AttributeId::kPaperSize, &paper);
    const int16_t tray = AssignedTrayFor(*database, paper, trays);
    for (int32_t id : {AttributeId::kPaperSource, AttributeId::kOtherPagesPaperSource})
      choices.Correct(id, tray != 0 ? tray : kAutomaticSource);
  } else {
    for (int32_t id : {AttributeId::kPaperSource, AttributeId::kOtherPagesPaperSource}) {
      if (choices.Read(id, &value) && value != AttributeId::kNamedPaperSource &&
          !Contains(trays, value))
        choices.Correct(id, kAutomaticSource);
    }
  }
  // Without the duplex unit (the installed options' flag; a printer that
  // names none duplexes itself) the sheets offer no two-sided printing.
  int16_t duplexUnit = 1;
  if (ReadValue16(FindIn(FindIn(deviceConfiguration, AttributeId::kDeviceOptions),
                         AttributeId::kDuplexUnit),
                  &duplexUnit) &&
      duplexUnit == 0)
    choices.Correct(AttributeId::kDuplex, AttributeId::kDuplexOff);
  return choices.Changed();
}
