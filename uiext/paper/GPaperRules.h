// The paper-handling rules of the document sheet: whether two-sided printing
// can be offered for the chosen paper, media type and printer features, and
// whether the chosen paper sources suit the installed trays, the media types
// and the paper size. Both ask the user before undoing a choice (Cancel puts
// the user's action back) and leave their verdicts as lock states (and, for
// two-sided printing, a message ID) in the UI-state composite.
#pragma once

#include <cstdint>
#include <vector>

#include "rw/RWCString.h"
#include "uiext/framework/GConstraintRuleBase.h"
#include "uiext/paper/GPaperSource.h"

// Two-sided printing (253). Without the duplex unit (308) the control is
// hidden. Otherwise two-sided printing is switched off, after a question,
// for a paper or a first-page media type it does not suit, and the control
// is greyed while the paper or media type stays unsuitable or while the
// printer features (579) are off where the device links them (611).
class GDuplexRule : public GConstraintRuleBase {
 public:
  // Reads the configuration value 611 once (0 when absent).
  explicit GDuplexRule(GSettingsDocument* document);
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

  // The paper IDs two-sided printing suits.
  static bool IsTwoSidedPaper(int16_t paper);
  // The media types two-sided printing does not suit (names compare exactly).
  static bool IsOneSidedMedia(const RWCString& name);

 private:
  int16_t check579_ = 0;
};

// The paper sources of the first pages (258) and of the other pages (263).
// A source no installed tray offers becomes "any tray" (19); a tray that
// cannot take the chosen media type or paper is questioned and, when the
// conflict stays, replaced by automatic selection (6) with its control
// greyed. Automatic selection is never questioned.
class GPaperSourceRule : public GConstraintRuleBase {
 public:
  static constexpr int16_t kAutomaticSource = 6;

  explicit GPaperSourceRule(GSettingsDocument* document);
  void Reset() override;
  void Evaluate(const std::vector<int32_t>& changed, int32_t full) override;

  // Whether a tray cannot take a media type or a paper. `deepDrawer`: the
  // input accessory (315) is the "Deep Input Drawer", which narrows tray 13.
  static bool MediaConflicts(int16_t tray, const RWCString& media);
  static bool PaperConflicts(int16_t tray, int16_t paper, bool deepDrawer);

 private:
  void CheckAvailability();
  void CheckMedia(bool triggered);
  void CheckPaper(bool triggered);
  void MediaQuestion();
  void PaperQuestion();
  void RaiseFirstSource();
  void RaiseSecondSource();

  GPaperSourceAdapter sources_;
};
