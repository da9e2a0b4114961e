// GPagePreviewAdapter: what the small pictures of the printed sheet read.
// The preview and finishing pictures never read settings themselves; they
// ask this adapter, which gathers the layout (pages per sheet, order,
// borders, booklet, scaling), the paper geometry in printer dots, the
// binding edge and finishing, and the toner-saving, negative and mirror
// switches from the job settings and the device configuration, and turns the
// selected watermark's stored choices into drawing values.
//
// It owns a duplex, an orientation, a paper-size and a watermark adapter
// (which loads the selected watermark at construction), and caches the device resolution at
// construction. Clicks on a picture come back as ToggleOrientation and ToggleUnitOfSizeText.
#pragma once

#include <cstdint>

#include "rw/RWWString.h"
#include "uiext/framework/GSettingAdapterBase.h"
#include "winui/WinWindows.h"

class GDuplexAdapter;
class GOrientationAdapter;
class GPaperSizeAdapter;
class GWatermarkAdapter;

// A paper's size in printer dots; both 0 when the printer has no medium for
// it (then the pictures draw no page outline).
struct GPaperDots {
  int32_t width = 0;
  int32_t height = 0;
  bool IsEmpty() const { return width <= 0 || height <= 0; }
};

class GPagePreviewAdapter : public GSettingAdapterBase {
 public:
  // Creates the owned adapters, caches the device resolution and adds the
  // preview switch (1) when the UI state lacks it.
  explicit GPagePreviewAdapter(GSettingsDocument* document);
  ~GPagePreviewAdapter() override;

  // Always kLockShown: the pictures are never greyed.
  int16_t GetLockState() override;
  // Any setting a picture shows changed during the current user action.
  virtual int32_t IsChanged();

  // --- Paper geometry, at the orientation of 265 and the cached resolution ---
  // The job's paper (260).
  GPaperDots GetPaperDots();
  GPaperDots GetPaperDotsFor(int16_t paperId);
  // The paper the job is fitted onto (272).
  GPaperDots GetTargetPaperDots();
  // A sheet holding two Letter pages side by side: (height, 2 x width) when
  // the page is portrait-shaped, else (2 x height, width).
  GPaperDots GetTwoPageSheetDots();
  // The larger side of the largest medium the printer has at the cached
  // resolution, in either orientation; 0 without media. The pictures draw
  // every paper at the scale that fits this one.
  int32_t GetLargestPaperSize();

  // --- Simple readings (a missing setting reads as 0) ----------------------
  int16_t GetOrientation();
  // The paper size text of the paper the job prints on (empty without a
  // medium).
  void GetPaperSizeText(RWWString& text);
  int16_t GetPagesPerSheet();
  int16_t GetPageOrder();
  int32_t HasPageBorders();
  int16_t GetBookletMode();
  // The booklet's sheet paper (280) while booklet printing (279) is on, else 0.
  int16_t GetBookletPaper();
  int32_t IsFitOn();
  int32_t IsSubstitutionOn();
  int16_t GetScale();
  int32_t IsWatermarkFirstPageOnly();
  int32_t IsEconoModeOn();
  // Reads whether every page is mirrored (kPostScriptMirror is 1).
  int32_t IsSetting575On();
  // Reads whether every page prints as a negative (kPostScriptNegative is 1).
  int32_t IsSetting576On();
  int32_t IsFinishingOn();
  int32_t IsAlternateFinishingOn();
  // Reads whether the job prints monochrome (kColorMode is 1 or 3): a grey picture.
  int32_t IsSetting296Active();
  // The job's paper is an envelope (paper IDs 8 to 16).
  int32_t IsLargePaperId();
  // The binding edge (0 none, 1, 2) as the duplex control shows it, while a
  // duplex unit (308) is installed or both sides are printed by hand (245).
  int16_t GetDuplexChoice();
  // The smaller of the job's two resolutions (323, 324 inside 249).
  int16_t GetPreviewResolution();
  int16_t GetCachedResolution() const { return resolution_; }
  void RefreshDeviceResolution();
  int32_t IsPreviewAvailable();

  // --- Actions --------------------------------------------------------------
  void SetPreviewSwitch(int32_t flag);
  // Portrait (0 or 180) becomes landscape 90, anything else portrait 0; the
  // binding edge is swapped every time.
  void ToggleOrientation();
  void ToggleUnitOfSizeText();

  // --- The selected watermark ----------------------------------------------
  // 0 when a watermark is selected (383 not empty). Without one: 1, unless
  // a new or changed watermark with a text other than the no-watermark text
  // (string 11060) is being edited (edit states 2 and 4).
  int32_t IsWatermarkEmpty();
  // The edit state when it is 1, 2 or 4; in states 0 and 3 the selected
  // watermark is loaded again and the state that gives is answered.
  int16_t GetWatermarkState();
  void GetWatermarkText(RWWString& text);
  void GetWatermarkFace(RWWString& face);
  int16_t GetWatermarkCharset();
  // In points.
  int16_t GetWatermarkSize();
  // 1 bold, 2 italic, 3 both, 0 plain.
  int16_t GetWatermarkStyle();
  // The grey level 0 to 255.
  int16_t GetWatermarkShade();
  COLORREF GetWatermarkColour();
  // Degrees: the paper's diagonal for the diagonal mode, else the stored angle.
  int16_t GetWatermarkAngle();

  // --- Watermark drawing values ---------------------------------------------
  // The drawing style of a style choice string: 1 bold, 2 italic, 3 both, 0.
  static int16_t StyleOfChoice(int16_t choice);
  // The grey level of a shade choice string (224 for an unknown one).
  static int16_t ShadeOfChoice(int16_t choice);
  // The COLORREF of a colour choice string (white for an unknown one).
  static COLORREF ColourOfChoice(int16_t choice);
  // The colour's full channels stay at 255 and the others take the grey
  // level (so level 255 gives white); a colour outside the six of the
  // choices gives the grey itself.
  static COLORREF BlendShade(int16_t grey, COLORREF colour);
  // The angle of the paper's diagonal in whole degrees (truncated); 0 for a
  // width of 0 or less.
  static int16_t DiagonalAngle(const GPaperDots& paper);

 protected:
  GDuplexAdapter* duplex_;
  GOrientationAdapter* orientation_;
  GPaperSizeAdapter* paperSize_;
  GWatermarkAdapter* watermark_;
  int16_t resolution_ = 0;

 private:
  GPaperDots DotsOf(int16_t paperId);
  int16_t NupValue(int32_t id);
};
