/*
 * Checks whether two-sided printing, paper sources, paper and media type go together, and repairs
 * or locks what does not. In each rule Evaluate asks the user only when a related setting changed,
 * but reaches its verdict on every pass, whatever changed. Cancelling a question reverts the
 * document's changes, so settings that a verdict depends on are read again after the questions.
 * Evaluate raises locks and Reset clears them, so Reset has to run before a pass if an old lock is
 * to go.
 */
#include "uiext/paper/GPaperRules.h"

#include <algorithm>
#include <initializer_list>

#include "device/GAttributeIds.h"
#include "uiext/framework/GSettingsAccess.h"
#include "uiext/framework/GSettingsDocument.h"
#include "uiext/framework/GUIUtilities.h"
#include "uiext/framework/GUiStateIds.h"

namespace {

// CheckPaper compares this with the stored accessory text, so it must match that text exactly.
constexpr char kDeepDrawer[] = "Deep Input Drawer";

// Messages.
constexpr uint16_t kCaption = 5100;
constexpr uint16_t kMediaTwoSidedQuestion = 5101;
constexpr uint16_t kPaperTwoSidedQuestion = 5102;
constexpr uint16_t kMediaSourceQuestion = 5103;
constexpr uint16_t kPaperSourceQuestion = 5104;
constexpr uint16_t kMediaSourceNotice = 5105;
constexpr uint16_t kPaperSourceNotice = 5106;
// These three are not shown in a box: GDuplexRule writes them to the kDuplexMessage state, where 0
// means that there is nothing to report.
constexpr int16_t kPaperTwoSidedMessage = 5111;
constexpr int16_t kMediaTwoSidedMessage = 5112;
constexpr int16_t kNeedsFeaturesMessage = 5154;

// Closing such a box with Escape also returns IDCANCEL, so it counts as taking the change back.
constexpr UINT kAsk = MB_OKCANCEL | MB_ICONINFORMATION;
constexpr UINT kTell = MB_OK | MB_ICONINFORMATION;

// The paper printed on: 272 while 270 is on, else the document's 260.
int16_t EffectivePaper(const GSettingsAccess& settings) {
  return static_cast<int16_t>(
      ReadSettingValue(settings, ReadSettingValue(settings, AttributeId::kFitToSize) != 0
                                     ? AttributeId::kFitPaperSize
                                     : AttributeId::kPaperSize));
}

bool Triggered(const std::vector<int32_t>& changed, int32_t full,
               std::initializer_list<int32_t> ids) {
  // A full pass counts as a change of each setting. Otherwise one of the ids in the list is
  // enough, and an empty list of changes triggers no question.
  if (full != 0) return true;
  return std::any_of(ids.begin(), ids.end(), [&](int32_t id) {
    return std::find(changed.begin(), changed.end(), id) != changed.end();
  });
}

bool OneOf(const RWCString& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](const char* known) { return name == RWCString(known); });
}

bool OneOf(int16_t value, std::initializer_list<int16_t> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// A paper source; one the job settings lack counts as automatic selection:
// there is no choice to question or repair.
int16_t Source(const GSettingsAccess& settings, int32_t id) {
  int value = 0;
  if (settings.GetValue(id, value) == 0) return GPaperSourceRule::kAutomaticSource;
  return static_cast<int16_t>(value);
}

// A message box over the document's owner window, captioned 5100.
int Show(GConstraintRuleBase& rule, uint16_t message, UINT style) {
  // Returns the button pressed. Callers compare it with IDCANCEL for kAsk and ignore it for kTell,
  // which has just an OK button.
  RWWString text;
  RWWString caption;
  LoadDisplayString(message, text);
  LoadDisplayString(kCaption, caption);
  return rule.ShowMessage(rule.GetDocument()->GetOwnerWindow(), text.data(), caption.data(), style);
}

void SetStatus(GSettingsDocument* document, int32_t id, int16_t value) {
  document->GetStatusSettings().SetValue(id, value);
}

}  // namespace

// --- GDuplexRule ----------------------------------------------------------------

GDuplexRule::GDuplexRule(GSettingsDocument* document) : GConstraintRuleBase(document) {
  // Read once, so a rule keeps this value for its lifetime. When it is not 0, Evaluate also
  // requires kJobHeader to be on.
  check579_ = static_cast<int16_t>(
      ReadSettingValue(document->GetConfiguration(), AttributeId::kJobHeaderRules));
}

bool GDuplexRule::IsTwoSidedPaper(int16_t paper) {
  // A paper that is not listed counts as unsuitable, so a new paper stays one-sided until its
  // value is added here.
  return OneOf(paper, {1, 6, 17, 21, 22, 23, 27, 39, 40});
}

bool GDuplexRule::IsOneSidedMedia(const RWCString& name) {
  // These are the stored English names, not the translated display texts, so the user's language
  // does not matter. A name that is not listed, such as a printer's own type, is accepted for two
  // sides.
  return OneOf(name, {"Transparency", "Card Stock", "Heavy", "Envelope", "Labels"});
}

void GDuplexRule::Reset() {
  SetStatus(document_, UiStateId::kDuplexMessage, 0);
  ClearStatus(UiStateId::kDuplexLock);
}

void GDuplexRule::Evaluate(const std::vector<int32_t>& changed, int32_t full) {
  GSettingsAccess settings = document_->GetSettings();
  // Without the duplex unit the control is hidden rather than greyed, and the early return skips
  // the questions as well.
  if (ReadSettingValue(settings, AttributeId::kDuplexUnitOption) == 0) {
    RaiseStatus(UiStateId::kDuplexLock, kLockHidden);
    SetStatus(document_, UiStateId::kDuplexMessage, 0);
    return;
  }
  // The paper: a change that puts two-sided printing together with a paper
  // it does not suit is questioned. The verdict itself follows the paper in
  // every pass, so that a later action that leaves the paper alone does not
  // free the control while the paper is still unsuitable.
  if (Triggered(changed, full,
                {AttributeId::kDuplex, AttributeId::kPaperSize, AttributeId::kPaperSource,
                 AttributeId::kFitToSize, AttributeId::kFitPaperSize}) &&
      ReadSettingValue(settings, AttributeId::kDuplex) != 0 &&
      !IsTwoSidedPaper(EffectivePaper(settings))) {
    // Cancel takes back the change that caused the conflict; OK keeps the paper and gives up
    // two-sided printing.
    if (Show(*this, kPaperTwoSidedQuestion, kAsk) == IDCANCEL)
      document_->RevertChanges();
    else
      settings.SetValue(AttributeId::kDuplex, 0);
  }
  // The first reason found is the one reported: paper, then media type, then job header. Paper 5
  // with Labels gives 5111, not 5112. The paper is read again here because the question may have
  // reverted it.
  int16_t message = 0;
  if (!IsTwoSidedPaper(EffectivePaper(settings))) message = kPaperTwoSidedMessage;

  // The first pages' media type.
  if (Triggered(changed, full, {AttributeId::kDuplex, AttributeId::kMediaTypeName}) &&
      ReadSettingValue(settings, AttributeId::kDuplex) != 0 &&
      IsOneSidedMedia(ReadSettingText(settings, AttributeId::kMediaTypeName))) {
    // After an OK to the paper question kDuplex is already 0, so the condition above fails and the
    // user is not asked a second time.
    if (Show(*this, kMediaTwoSidedQuestion, kAsk) == IDCANCEL)
      document_->RevertChanges();
    else
      settings.SetValue(AttributeId::kDuplex, 0);
  }
  // The verdict does not look at kDuplex, so the control is greyed even while two-sided printing
  // is off, and the user cannot switch it on with an unsuitable type.
  if (message == 0 && IsOneSidedMedia(ReadSettingText(settings, AttributeId::kMediaTypeName)))
    message = kMediaTwoSidedMessage;

  // A check reporting 5160 would come here; the device family has no
  // condition for it, so it never fails.

  if (message == 0 && check579_ != 0 && ReadSettingValue(settings, AttributeId::kJobHeader) == 0)
    message = kNeedsFeaturesMessage;

  if (message != 0) RaiseStatus(UiStateId::kDuplexLock, kLockGreyed);
  // Written on each pass, so that a 0 removes the message of an earlier one.
  SetStatus(document_, UiStateId::kDuplexMessage, message);
}

// --- GPaperSourceRule --------------------------------------------------------------

GPaperSourceRule::GPaperSourceRule(GSettingsDocument* document)
    : GConstraintRuleBase(document), sources_(document) {}

bool GPaperSourceRule::MediaConflicts(int16_t tray, const RWCString& media) {
  // The lists name what a tray refuses. A tray without a case accepts each media type, the
  // opposite of the default in PaperConflicts.
  switch (tray) {
    case 1:
    case 3:
      return OneOf(media, {"Labels", "Heavy", "Card Stock", "Envelope"});
    case 5:
      return media == RWCString("Transparency");
    case 13:
    case 20:
      return OneOf(media, {"Transparency", "Labels", "Card Stock", "Heavy", "Envelope"});
    default:
      return false;
  }
}

bool GPaperSourceRule::PaperConflicts(int16_t tray, int16_t paper, bool deepDrawer) {
  switch (tray) {
    case 1:
      // Unlike the media lists, these name what the tray accepts. Paper 21 conflicts with tray 1
      // but not with tray 3.
      return !OneOf(paper, {1, 6, 23, 39});
    case 13:
      // Tray 13 is stricter on the deep drawer and otherwise shares the list of tray 3: paper 6
      // conflicts with the drawer installed and is accepted without it.
      if (deepDrawer) return !OneOf(paper, {1, 23});
      [[fallthrough]];
    case 3:
      return !OneOf(paper, {1, 6, 21, 22, 23, 39});
    case 5:
      return !OneOf(paper, {8, 13, 14, 15, 16, 41});
    case 6:
    case 18:
    case 19:
      // These sources take any paper.
      return false;
    default:
      return true;
  }
}

void GPaperSourceRule::Reset() {
  ClearStatus(UiStateId::kFirstPagesSourceLock);
  ClearStatus(UiStateId::kOtherPagesSourceLock);
}

void GPaperSourceRule::Evaluate(const std::vector<int32_t>& changed, int32_t full) {
  // Availability comes first so that the later checks see the replaced sources. Media comes before
  // paper: a tray that CheckMedia has moved to automatic selection no longer raises the paper
  // question.
  if (Triggered(changed, full,
                {AttributeId::kInputAccessory, AttributeId::kPaperSource,
                 AttributeId::kOtherPagesPaperSource, AttributeId::kEnvelopeFeederOption}))
    CheckAvailability();
  CheckMedia(Triggered(changed, full,
                       {AttributeId::kMediaTypeName, AttributeId::kOtherPagesMediaTypeName,
                        AttributeId::kOtherPagesPaperSource, AttributeId::kPaperSource}));
  CheckPaper(Triggered(
      changed, full,
      {AttributeId::kPaperSize, AttributeId::kPaperSource, AttributeId::kOtherPagesPaperSource,
       AttributeId::kFitToSize, AttributeId::kFitPaperSize}));
}

void GPaperSourceRule::CheckAvailability() {
  std::vector<int16_t> trays;
  // When the trays cannot be enumerated the sources stay as they are; judging them by an
  // incomplete list could replace valid ones.
  if (!sources_.EnumerateTrays(trays, nullptr)) return;
  GSettingsAccess settings = document_->GetSettings();
  for (int32_t id : {AttributeId::kPaperSource, AttributeId::kOtherPagesPaperSource}) {
    const auto source = static_cast<int16_t>(ReadSettingValue(settings, id));
    // An unavailable source is replaced without asking the user.
    if (std::find(trays.begin(), trays.end(), source) == trays.end())
      settings.SetValue(id, kAnySource);
  }
}

void GPaperSourceRule::CheckMedia(bool triggered) {
  GSettingsAccess settings = document_->GetSettings();
  // The sources are read once for the whole method, while the media names are read again after the
  // questions, so a media type taken back by Cancel is no longer held against the tray.
  const auto first = Source(settings, AttributeId::kPaperSource);
  const auto other = Source(settings, AttributeId::kOtherPagesPaperSource);
  if (triggered) {
    if (first != kAutomaticSource &&
        MediaConflicts(first, ReadSettingText(settings, AttributeId::kMediaTypeName)))
      MediaQuestion();
    // While the other pages follow the first, the question above already covers them, and a second
    // one would only repeat it.
    if (other != kAutomaticSource &&
        ReadSettingValue(settings, AttributeId::kOtherPagesOwnPaper) != 0 &&
        MediaConflicts(other, ReadSettingText(settings, AttributeId::kOtherPagesMediaTypeName)))
      MediaQuestion();
  }
  // The other pages' media type is held against their tray whether or not
  // they have their own paper settings.
  if (MediaConflicts(first, ReadSettingText(settings, AttributeId::kMediaTypeName)))
    RaiseFirstSource();
  if (MediaConflicts(other, ReadSettingText(settings, AttributeId::kOtherPagesMediaTypeName)))
    RaiseSecondSource();
}

void GPaperSourceRule::CheckPaper(bool triggered) {
  GSettingsAccess settings = document_->GetSettings();
  const bool deepDrawer =
      ReadSettingText(settings, AttributeId::kInputAccessory) == RWCString(kDeepDrawer);
  if (triggered) {
    const int16_t paper = EffectivePaper(settings);
    const auto first = Source(settings, AttributeId::kPaperSource);
    const auto other = Source(settings, AttributeId::kOtherPagesPaperSource);
    if (first != kAutomaticSource && PaperConflicts(first, paper, deepDrawer)) PaperQuestion();
    if (other != kAutomaticSource &&
        ReadSettingValue(settings, AttributeId::kOtherPagesOwnPaper) != 0 &&
        PaperConflicts(other, paper, deepDrawer))
      PaperQuestion();
  }
  // The sources as they stand after the questions: a notice that put the
  // user's tray back must not then replace the restored tray as well.
  const int16_t paper = EffectivePaper(settings);
  // This is also where an OK to the paper question takes effect: with tray 1 and paper 21 the
  // paper stays, and the tray moves to automatic selection with its control greyed.
  if (PaperConflicts(Source(settings, AttributeId::kPaperSource), paper, deepDrawer))
    RaiseFirstSource();
  if (PaperConflicts(Source(settings, AttributeId::kOtherPagesPaperSource), paper, deepDrawer))
    RaiseSecondSource();
}

// A tray the user just chose is moved to automatic selection with a notice;
// a media type the user just chose is questioned.
void GPaperSourceRule::MediaQuestion() {
  GSettingsAccess settings = document_->GetSettings();
  // The method is not told which pages conflict, so the changed setting decides between notice and
  // question. The first pages' source is looked at before the other pages'.
  if (settings.IsChanged(AttributeId::kPaperSource) != 0) {
    Show(*this, kMediaSourceNotice, kTell);
    RaiseFirstSource();
  } else if (settings.IsChanged(AttributeId::kOtherPagesPaperSource) != 0) {
    Show(*this, kMediaSourceNotice, kTell);
    RaiseSecondSource();
  } else if (Show(*this, kMediaSourceQuestion, kAsk) == IDCANCEL) {
    // After an OK nothing is done here; the media type stays, and the checks at the end of
    // CheckMedia move the tray to automatic selection.
    document_->RevertChanges();
  }
}

// A tray the user just chose is put back with a notice; a paper the user
// just chose is questioned.
void GPaperSourceRule::PaperQuestion() {
  if (document_->GetSettings().IsChanged(AttributeId::kPaperSource) != 0) {
    Show(*this, kPaperSourceNotice, kTell);
    // Reverting takes back the document's changes as a whole, not just the tray, which is why
    // CheckPaper reads paper and sources again afterwards.
    document_->RevertChanges();
  } else if (Show(*this, kPaperSourceQuestion, kAsk) == IDCANCEL) {
    document_->RevertChanges();
  }
}

void GPaperSourceRule::RaiseFirstSource() {
  // The value and the lock belong together: while the conflict lasts, the source stays automatic
  // and its control greyed, until Reset clears the lock for a new pass.
  document_->GetSettings().SetValue(AttributeId::kPaperSource, kAutomaticSource);
  RaiseStatus(UiStateId::kFirstPagesSourceLock, kLockGreyed);
}

void GPaperSourceRule::RaiseSecondSource() {
  // The same for the other pages, with a lock of their own, so that one group can be locked while
  // the other stays free.
  document_->GetSettings().SetValue(AttributeId::kOtherPagesPaperSource, kAutomaticSource);
  RaiseStatus(UiStateId::kOtherPagesSourceLock, kLockGreyed);
}
