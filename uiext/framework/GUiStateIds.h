// Identifiers of the UI extension's own values: the UI state the sheets keep
// in the UI-state composite (AttributeId::kUIState) while they are open, from
// 0x40000000 up (GSettingsAccess creates each on its first write). No printer
// model and no other layer knows them; every one read in the extension is
// named here, once. Setting numbers of the model are AttributeId's
// (core/device/GAttributeIds.h).
//
// A constraint rule reports its verdict in a pair: its lock (0 free, or how
// the controls it governs are locked: greyed or hidden) and its message (the
// string ID of the reason, 0 none), which the conflict indicators show.
#pragma once

#include <cstdint>

// clang-format off
namespace UiStateId {

// The first identifier of the range.
inline constexpr int32_t kFirst                        = 0x40000000;

// The constraint rules' verdicts.
//                                                       ID             set by                  governs
inline constexpr int32_t kDuplexLock                   = 0x4000001C;  // GDuplexRule           two-sided printing
inline constexpr int32_t kDuplexMessage                = 0x4000001D;
inline constexpr int32_t kAccessoryOptionLock          = 0x4000001F;  // GAccessoryOptionRule  the manual-duplex option
inline constexpr int32_t kAccessoryOptionMessage       = 0x40000020;
inline constexpr int32_t kLinkedOptionLock             = 0x40000022;  // GLinkedOptionRule     the cleaning page
inline constexpr int32_t kLinkedOptionMessage          = 0x40000023;
inline constexpr int32_t kStorageOptionLock            = 0x40000025;  // GStorageOptionRule    the disk forms option
inline constexpr int32_t kStorageOptionMessage         = 0x40000026;
inline constexpr int32_t kPagesPerSheetLock            = 0x40000028;  // GPagesPerSheetRule    pages per sheet
inline constexpr int32_t kPagesPerSheetMessage         = 0x40000029;
inline constexpr int32_t kScalingLock                  = 0x4000002B;  // GScalingRule          scaling
inline constexpr int32_t kScalingMessage               = 0x4000002C;
inline constexpr int32_t kBookletLock                  = 0x4000002E;  // GBookletRule          booklet printing
inline constexpr int32_t kBookletMessage               = 0x4000002F;
inline constexpr int32_t kPaperSubstitutionLock        = 0x40000031;  // GPaperSubstitutionRule  printing on another
inline constexpr int32_t kPaperSubstitutionMessage     = 0x40000032;  //                       paper size
inline constexpr int32_t kFinishingLock                = 0x4000003A;  // GFinishingRule        the stapling option
inline constexpr int32_t kFinishingMessage             = 0x4000003B;
inline constexpr int32_t kAccessoryListLock            = 0x4000003D;  // GInstalledOptionRule  the device page's
inline constexpr int32_t kAccessoryListMessage         = 0x4000003E;  //                       accessory lists
inline constexpr int32_t kConfigurationUpdateLock      = 0x40000040;  // GInstalledOptionRule  the device page's
inline constexpr int32_t kConfigurationUpdateMessage   = 0x40000041;  //                       configuration update
inline constexpr int32_t kOutputBinLock                = 0x40000043;  // GOutputBinRule        the output bin
inline constexpr int32_t kOutputBinMessage             = 0x40000044;
inline constexpr int32_t kOutputSizeLock               = 0x40000046;  // GOutputSizeRule       the paper printed on
inline constexpr int32_t kOutputSizeMessage            = 0x40000047;
inline constexpr int32_t kReadOnlyLock                 = 0x40000049;  // GReadOnlyRule         what changes the
inline constexpr int32_t kReadOnlyMessage              = 0x4000004A;  //                       printer's shared state
inline constexpr int32_t kQualityOptionLock            = 0x4000004C;  // GQualityOptionRule    outline fonts as bitmaps
inline constexpr int32_t kQualityOptionMessage         = 0x4000004D;
inline constexpr int32_t kHighResolutionLock           = 0x4000004F;  // GHighResolutionRule   resolution enhancement
inline constexpr int32_t kExclusiveOptionLock          = 0x40000073;  // GExclusiveOptionRule  the options that need
inline constexpr int32_t kExclusiveOptionMessage       = 0x40000076;  //                       the job header
inline constexpr int32_t kAlternateFinishingLock       = 0x40000079;  // GAlternateFinishingRule  the binding finisher
inline constexpr int32_t kAlternateFinishingMessage    = 0x4000007A;
inline constexpr int32_t kFinishingOrientationLock     = 0x4000007F;  // GFinishingRule        the staple position
inline constexpr int32_t kFinishingOrientationMessage  = 0x40000080;  //                       for the orientation

// Locks the controls keep themselves.
//                                                       ID             kept by                 meaning
inline constexpr int32_t kCustomPresetLock             = 0x40000037;  // GQualityPresetAdapter  the custom preset
inline constexpr int32_t kFirstPagesSourceLock         = 0x40000052;  // GPaperSourceAdapter   the first pages' source
inline constexpr int32_t kOtherPagesSourceLock         = 0x40000053;  // GPaperSourceAdapter   the other pages' source
inline constexpr int32_t kRetentionButtonLock          = 0x40000074;  // GJobRetentionControl  the summary button

// What the sheets are editing.
//                                                       ID             kept by                 meaning
inline constexpr int32_t kCustomMedium                 = 0x40000017;  // GSettingsDocument     the medium of a custom
                                                                      //                       paper ID
inline constexpr int32_t kQuickSetCustomSizeName       = 0x40000018;  // GQuickSetAdapter      the custom size's name
                                                                      //                       a quick set holds
inline constexpr int32_t kCustomSizeEditCopy           = 0x40000019;  // GCustomSizeAdapter    the edit copy of the
                                                                      //                       custom size worked on
inline constexpr int32_t kEditingOtherPages            = 0x40000054;  // the paper page        0 the first pages' tab
                                                                      //                       shows, else the others'
inline constexpr int32_t kPreviewSwitch                = 0x40000055;  // GPagePreviewAdapter   the preview switch (read
                                                                      //                       by nothing)
inline constexpr int32_t kQuickSetPool                 = 0x4000005C;  // GSettingsDocument     the quick sets
inline constexpr int32_t kWatermarkListFull            = 0x4000005E;  // GWatermarkAdapter     1: no watermark can be
inline constexpr int32_t kWatermarkListFullMessage     = 0x4000005F;  //                       added, and why
inline constexpr int32_t kQuickSetStateHigh            = 0x4000006A;  // GQuickSetAdapter      the editing state's id,
inline constexpr int32_t kQuickSetStateLow             = 0x4000006B;  //                       high and low half
inline constexpr int32_t kWatermarkStateHigh           = 0x4000006D;  // GWatermarkAdapter     the editing state's id,
inline constexpr int32_t kWatermarkStateLow            = 0x4000006E;  //                       high and low half
inline constexpr int32_t kWatermarkWorkingCopyTag      = 0x4000006F;  // GWatermarkAdapter     never created: the path
                                                                      //                       working-copy changes
                                                                      //                       are logged under

// The printer picture's shared drawing surface (GPrinterPictureAdapter):
// handles kept as small ids in two halves, a use count and the flags drawn
// last.
inline constexpr int32_t kPictureBitmapLow             = 0x40000061;
inline constexpr int32_t kPictureBitmapHigh            = 0x40000062;
inline constexpr int32_t kPictureSavedObjectLow        = 0x40000063;
inline constexpr int32_t kPictureSavedObjectHigh       = 0x40000064;
inline constexpr int32_t kPictureMemoryContextLow      = 0x40000065;
inline constexpr int32_t kPictureMemoryContextHigh     = 0x40000066;
inline constexpr int32_t kPictureUseCount              = 0x40000067;
inline constexpr int32_t kPictureLastFlags             = 0x40000068;

}  // namespace UiStateId
// clang-format on
