// The page set of the document and device sheets: one builder per page, each
// making the page over the PROPSHEETPAGEW the host handed over (template,
// help context, resource module) and adding the page's controls in the
// order the page dispatches to them, with their sub-dialogs.
//
// The controls of the feature areas join their pages here as they are built;
// a page without them still shows its template and its help.
#pragma once

#include <cstdint>

#include "win32/WinLoader.h"
#include "winui/WinPropertySheet.h"

class GPdlDevice;
class GPropertyPage;
class GSettingsDialog;
class GSettingsDocument;

// The printer language of the language device, as the page set tells them
// apart (0 for a device of another class, or none).
inline constexpr int32_t kLanguagePclXL = 767;
inline constexpr int32_t kLanguagePostScript = 768;
inline constexpr int32_t kLanguagePcl5e = 788;
int32_t LanguageClassOf(const GPdlDevice* device);

// What a builder is given.
struct GPageBuildContext {
  PROPSHEETPAGEW* page = nullptr;
  HMODULE resources = nullptr;
  GSettingsDocument* document = nullptr;
  int32_t help = 1;
  int32_t languageClass = 0;
};

// A page: its dialog template and WinHelp context.
struct GPageKind {
  uint16_t templateId;
  uint16_t helpContext;
};
inline constexpr GPageKind kFinishingPage{3000, 300};
inline constexpr GPageKind kEffectsPage{6000, 500};
inline constexpr GPageKind kPaperPage{2000, 200};
inline constexpr GPageKind kDestinationPage{4000, 400};
inline constexpr GPageKind kPostScriptPage{6500, 800};
inline constexpr GPageKind kBasicsPage{1000, 100};
inline constexpr GPageKind kColorPage{14000, 900};
inline constexpr GPageKind kTrayPage{12000, 700};
inline constexpr GPageKind kDevicePage{7000, 600};
// Sub-dialogs opened by a button of a page.
inline constexpr GPageKind kDeviceOptionsDialog{7500, 618};
inline constexpr GPageKind kPostScriptOptionsDialog{6700, 816};
// The font DIMMs, opened from the device options sub-dialog.
inline constexpr GPageKind kFontDimmDialog{7100, 616};
inline constexpr GPageKind kColorSettingsDialog{14501, 1212};
inline constexpr GPageKind kJobRetentionDialog{11000, 412};

// The quality sub-dialog of the finishing page for a language: 9000 for
// PCL XL and PCL 5e, 13000 for PostScript, 0 (none, and no details button)
// for any other.
uint16_t QualityDialogTemplate(int32_t languageClass);
inline constexpr uint16_t kQualityDialogHelp = 332;
// PCL 5e has no custom paper sizes: no button opens their sub-dialog.
bool HasCustomSizeButton(int32_t languageClass);

// The custom paper size sub-dialog (template 8000) the paper page's button
// opens.
GSettingsDialog* BuildCustomSizeDialog(GSettingsDocument* document);
// The colour settings sub-dialog (template 14501) the colour page's button
// opens: the six colour-matching values of 295 and the note on whether
// they follow the media types.
GSettingsDialog* BuildColorSettingsDialog(GSettingsDocument* document);

// The watermark sub-dialog (template 5000) the effects page's edit button
// opens: the list, font, size and angle controls over the shared watermark
// editing state, and the list-full note.
GSettingsDialog* BuildWatermarkDialog(const GPageBuildContext& context);

GPropertyPage* BuildBasicsPage(const GPageBuildContext& context);
GPropertyPage* BuildPaperPage(const GPageBuildContext& context);
GPropertyPage* BuildFinishingPage(const GPageBuildContext& context);
GPropertyPage* BuildDestinationPage(const GPageBuildContext& context);
GPropertyPage* BuildPostScriptPage(const GPageBuildContext& context);
GPropertyPage* BuildEffectsPage(const GPageBuildContext& context);
GPropertyPage* BuildColorPage(const GPageBuildContext& context);
GPropertyPage* BuildTrayPage(const GPageBuildContext& context);
GPropertyPage* BuildDevicePage(const GPageBuildContext& context);

// The quality sub-dialog of the finishing page (QualityDialogTemplate), with
// the controls built so far in their order; null for a language without one.
// The caller owns it (the details button that opens it, once it joins).
GSettingsDialog* BuildQualityDialog(const GPageBuildContext& context);
