/*
 * Turns a print job's settings into document and page commands and plays them on the printer,
 * collecting paths, clipping and line attributes for the drawing commands between them.
 * DeriveJobFlags reads the settings, capabilities and application flags first, and the later
 * methods rely on its results. A document is noted as pending and started by
 * StartDocumentIfPending; SubmitCommand then checks the job state and starts a pending page before
 * it hands a command to PlayCommand. The page count picks the paper source, media type and scaling
 * of each page, so it must be right before a state is built.
 */
#include "graphics/GCommandRecorder.h"

#include "device/GAttributeBase.h"
#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GCustomMediaSize.h"
#include "device/GCustomSizeMedia.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GOSFactory.h"
#include "device/GPdlDevice.h"
#include "device/GPeripheralBase.h"
#include "device/GRangeAttribute.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GFontObjectRegistry.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GJoint.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"
#include "graphics/GPathGraphic.h"

namespace {

// Attribute IDs the recorder reads and writes.
constexpr int32_t kCapabilityQId = 113;
constexpr int32_t kCapabilityOptionsId = 120;
constexpr int32_t kHorizontalMarginId = 501;
constexpr int32_t kVerticalMarginId = 502;
constexpr int32_t kCapabilityCId = 565;
constexpr int32_t kPassThroughMarkId = 601;
// Value of kWatermarkFirstPageOnly that stands for no watermark. LookUpWatermark gives up on it
// and GetWatermarkSettings writes it, so both must use the same number.
constexpr int16_t kNoWatermark = 2;

// Job-option attributes the document state carries when present.
constexpr int32_t kDocumentOptions[] = {293, AttributeId::kColorMode,
                                        AttributeId::kRasterCompression};
// Copied as a group, and only when the job has kChromaWise itself.
constexpr int32_t kChromaWiseOptions[] = {304, AttributeId::kChromaWise, 208, 227};
// Copied only when DeriveJobFlags found a PostScript back end.
constexpr int32_t kPostScriptOptions[] = {582, 584, 583, 570, 571, 605, 608};

// Application flags.
constexpr uint32_t kAppMode3 = 0x200000;
// The two mode flags count only when the job names no valid graphics mode, and kAppMode3 wins when
// both are set.
constexpr uint32_t kAppMode2 = 0x400000;
constexpr uint32_t kAppNoOptionQ = 0x800000;
constexpr uint32_t kAppForceMode3A = 0x4000000;
constexpr uint32_t kAppForceMode3B = 0x8000000;
constexpr uint32_t kAppOcelinNoOptions = 0x8;
constexpr uint32_t kAppPostScriptP = 0x20000;

// Accepts a null composite, so lookups can be nested: a missing outer group simply makes the inner
// lookup null as well.
GObjectBase* Find(GObjectBase* composite, int32_t id) {
  return composite != nullptr ? composite->FindById(id) : nullptr;
}

bool Has(GObjectBase* composite, int32_t id) { return Find(composite, id) != nullptr; }

// A copy of attribute `id` of `from` added to `to`; nothing when missing.
void AddCopy(GObjectBase* from, int32_t id, GState& to) {
  // The state gets a clone because the settings keep their own attribute. A child that is not a
  // GAttributeBase counts as missing.
  auto* found = dynamic_cast<GAttributeBase*>(Find(from, id));
  if (found != nullptr) to.AddChild(found->Clone());
}

// Sets value attribute `id` of `composite` (adding it when missing).
void SetValue(GObjectBase* composite, int32_t id, int32_t value) {
  // ApplyCopies passes templates on without checking them, so a missing one has to be ignored
  // here.
  if (composite == nullptr) return;
  GObjectBase* found = composite->FindById(id);
  if (found == nullptr) {
    composite->AddChild(new GValueAttribute(static_cast<int16_t>(value), id));
  } else {
    SetIntegerValue(found, value);
  }
}

// -1 when capability set `id` of `sets` is missing; else whether `bit` is
// set (a bit beyond the set counts as clear).
int CapabilityBit(GObjectBase* sets, int32_t id, size_t bit) {
  // Callers depend on the three results. A missing set satisfies neither a test for 0 nor one for
  // 1, while a test for "not 1" treats missing and clear alike.
  auto* capabilities = dynamic_cast<GCapabilities*>(Find(sets, id));
  if (capabilities == nullptr) return -1;
  const RWBitVec& bits = capabilities->GetBits();
  return bit < bits.length() && bits.testBit(bit) ? 1 : 0;
}

}  // namespace

GCommandRecorder::GCommandRecorder() {
  if (GOSFactory* factory = GetOSFactory()) registry_ = factory->CreateFontObjectRegistry(this);
  fontDatabase_ = NewFontDatabase(this);
}

// With makesFontDatabase_ at 0, ResetCachedState does not create a font database later either.
GCommandRecorder::GCommandRecorder(GWithoutFontDatabase) : makesFontDatabase_(0) {
  if (GOSFactory* factory = GetOSFactory()) registry_ = factory->CreateFontObjectRegistry(this);
}

// The pointers are cleared because the destructor and ReleaseJobResources delete the same members
// again. Clearing makesFontDatabase_ keeps ResetCachedState from bringing the database back.
void GCommandRecorder::DeleteFontObjects() {
  delete registry_;
  registry_ = nullptr;
  DeleteFontDatabase(fontDatabase_);
  fontDatabase_ = nullptr;
  makesFontDatabase_ = 0;
}

// ReleaseJobResources still calls Clear on the registry, so the registry may be deleted only after
// it.
GCommandRecorder::~GCommandRecorder() {
  GCommandRecorder::ReleaseJobResources();
  DropPaths();
  saved_.clear();
  clip_.reset();
  delete registry_;
}

// --- Job -------------------------------------------------------------------

GAttributeBase* GCommandRecorder::JobGroup(int32_t id) {
  // Null when there are no job settings, when the group is missing, or when the child found is not
  // an attribute. The lookup helpers used on the result take null and answer with their defaults.
  return dynamic_cast<GAttributeBase*>(Find(GetJobSettings(), id));
}

// Brings the recorder back to its defaults for a new job and derives the flags again from the
// current settings. The page count is not touched here; CreateDocumentStart sets it to 0.
int32_t GCommandRecorder::ResetForJob() {
  jobState_ = 0;
  jobValue_ = 0;
  secondJobValue_ = 0;
  documentPending_ = 0;
  documentStarted_ = 0;
  colour_ = defaultColour_;
  capStyle_ = kDefaultCapStyle;
  joinStyle_ = kDefaultJoinStyle;
  miterLimit_ = kDefaultMiterLimit;
  DeriveJobFlags();
  // Built from the previous job's settings, so it must go; CreatePageStart builds a new one when
  // the printer has to be asked for a scale.
  delete scale_.documentState;
  scale_.documentState = nullptr;
  DropPaths();
  saved_.clear();
  clip_.reset();
  pathOpen_ = 0;
  bundleChanged_ = 0;
  stateValue_ = kDefaultStateValue;
  // Forgetting the current cap and join makes the next BuildCap and BuildJoin hand out their
  // objects again, even cached ones.
  currentCap_ = nullptr;
  currentJoin_ = nullptr;
  return 0;
}

void GCommandRecorder::RefreshJobSettings() { DeriveJobFlags(); }

// The order matters: postScript_ is needed for the font options and optionP_, and graphicsMode_
// must be final before the scaling query and the options Q and X are decided.
void GCommandRecorder::DeriveJobFlags() {
  GAttributeBase* job = JobGroup(AttributeId::kJobOptions);
  outlineFontsAsBitmaps_ = IntegerValueIn(job, AttributeId::kOutlineFontsAsBitmaps, 0) == 1 ? 1 : 0;
  textInBlack_ = IntegerValueIn(job, AttributeId::kTextInBlack, 0) == 1 ? 1 : 0;

  GConfiguration* configuration = GetDeviceConfiguration();
  GObjectBase* sets = Find(configuration, AttributeId::kCapabilitySets);
  GPdlDevice* backEnd = GetPdlDevice();
  const bool ocelin = backEnd != nullptr && backEnd->IsKindOf(ClassId::GOcelin);
  pdlClassId_ = backEnd != nullptr ? static_cast<int32_t>(backEnd->isA()) : kPdlDeviceClassId;
  postScript_ = backEnd != nullptr && backEnd->IsKindOf(ClassId::GPostScript) ? 1 : 0;
  pageEndValue_ = kPageEndValue;
  // Set only when the capability set exists and its bit 0 is clear; a missing set gives -1 and
  // leaves the flag 0.
  capabilityC_ = CapabilityBit(sets, kCapabilityCId, 0) == 0 ? 1 : 0;

  // -1 tells that the job names no font format. A format outside 0 to 2 becomes 2, and the format
  // also overrides the bitmap flag read above: 1 sets it, anything else clears it. So a format of
  // 7 gives option 2 and bitmap flag 0. A font matching value out of range leaves its option at 0.
  postScriptOptions_[0] = -1;
  postScriptOptions_[1] = 0;
  if (postScript_ != 0) {
    if (Has(job, AttributeId::kPostScriptFontFormat)) {
      const int32_t value = IntegerValueIn(job, AttributeId::kPostScriptFontFormat, 2);
      postScriptOptions_[0] = static_cast<int16_t>(value >= 0 && value <= 2 ? value : 2);
      outlineFontsAsBitmaps_ = value == 1 ? 1 : 0;
    }
    if (Has(job, AttributeId::kPostScriptFontMatching)) {
      const int32_t value = IntegerValueIn(job, AttributeId::kPostScriptFontMatching, 0);
      if (value >= 0 && value <= 2) postScriptOptions_[1] = static_cast<int16_t>(value);
    }
  }

  const uint32_t appFlags = GetAppFlags();
  const int32_t mode = IntegerValueIn(job, AttributeId::kGraphicsMode, 0);
  // A valid mode in the job options wins over the application flags; a missing one reads as 0 and
  // is judged by the same range test.
  if (mode >= kCommandMode && mode <= kRasterMode) {
    graphicsMode_ = static_cast<int16_t>(mode);
  } else if ((appFlags & kAppMode3) != 0) {
    graphicsMode_ = kRasterMode;
  } else if ((appFlags & kAppMode2) != 0) {
    graphicsMode_ = kRasterTextMode;
  } else {
    graphicsMode_ = kCommandMode;
  }
  // Each force flag looks at its own capability bit, 1 or 2, and switches to raster mode only when
  // that bit is known to be clear. A missing capability set gives -1 and does not force anything.
  if (graphicsMode_ != kRasterMode) {
    if (((appFlags & kAppForceMode3A) != 0 &&
         CapabilityBit(sets, AttributeId::kGraphicsCapabilities, 1) == 0) ||
        ((appFlags & kAppForceMode3B) != 0 &&
         CapabilityBit(sets, AttributeId::kGraphicsCapabilities, 2) == 0)) {
      graphicsMode_ = kRasterMode;
    }
  }

  scalingQuery_ = 0;
  // The printer is asked about page handling unless the capability bit for the chosen mode is set:
  // bit 1 in command mode, bit 4 in the others. A missing set gives -1, so the printer is asked
  // then too.
  if (CapabilityBit(sets, AttributeId::kPageScalingCapabilities,
                    graphicsMode_ == kCommandMode ? 1 : 4) != 1) {
    if (GPeripheralBase* printer = GetPrinter()) scalingQuery_ = printer->QueryPageHandling();
  }

  // Value 0 gives print mode 1, value 3 gives 2 and others give 0. Without the attribute the
  // earlier print mode stays, which ResetCachedState sets to 0.
  if (Has(job, AttributeId::kColorMode)) {
    const int32_t value = IntegerValueIn(job, AttributeId::kColorMode, -1);
    scale_.printMode = value == 0 ? 1 : value == 3 ? 2 : 0;
  }

  optionQ_ = CapabilityBit(sets, kCapabilityQId, 1) == 1 ? 1 : 0;
  // Option X needs bit 9 of the options set and a mode for which TestGraphicsMode(0) is 0, which
  // rules out raster and raster text. Option Q needs its own capability bit as well. A device
  // without that bit still gets X, unless kAppNoOptionQ is set; then both are off.
  optionX_ = 0;
  if (CapabilityBit(sets, kCapabilityOptionsId, 9) != 1 || TestGraphicsMode(0) != 0 ||
      ((appFlags & kAppNoOptionQ) != 0 && optionQ_ == 0)) {
    optionQ_ = 0;
  } else {
    optionX_ = 1;
  }
  if (ocelin && (appFlags & kAppOcelinNoOptions) != 0) {
    optionX_ = 0;
    optionQ_ = 0;
  }
  optionP_ = postScript_ != 0 && (appFlags & kAppPostScriptP) != 0 ? 1 : 0;
}

int32_t GCommandRecorder::TestGraphicsMode(int32_t flag) const {
  // Raster mode answers 1 for either flag; raster text mode answers 1 only for flag 0, so a
  // nonzero flag tells the two apart.
  return graphicsMode_ == kRasterMode || (graphicsMode_ == kRasterTextMode && flag == 0) ? 1 : 0;
}

void GCommandRecorder::SetDocumentPending(const RWWString& documentName,
                                          const RWWString& outputName) {
  // Nothing is played yet. StartDocumentIfPending uses the names for the document start, and
  // CreateDocumentEnd uses them again, so they must stay unchanged until the document ends.
  documentName_ = documentName;
  outputName_ = outputName;
  documentPending_ = 1;
}

uint32_t GCommandRecorder::GetDeviceHandle() { return 0; }

void* GCommandRecorder::PrepareWatermark(const GWatermarkDescription*, const GPoint16*) {
  return nullptr;
}

void GCommandRecorder::ReleaseWatermark(void**) {}

GCommandBase* GCommandRecorder::CreateWatermarkCommand(const RWWString&, void*, const GRGBColor&,
                                                       GMedia*, int32_t) {
  return nullptr;
}

int32_t GCommandRecorder::IsAborted() { return aborted_; }

void GCommandRecorder::SetAborted() { aborted_ = 1; }

GObjectBase* GCommandRecorder::LookUpJobListEntry() { return nullptr; }

// May be null: DeleteFontObjects and ReleaseJobResources both drop the database.
GFontDatabase* GCommandRecorder::GetFontDatabase() { return fontDatabase_; }

// --- Document and page commands ----------------------------------------------

GState* GCommandRecorder::BuildDocumentState() {
  // ApplyCopies writes the copy counts into the templates held by the job settings. It has to run
  // before the document template is cloned below, or the state would carry old counts.
  GAttributeBase* job = JobGroup(AttributeId::kJobOptions);
  GAttributeBase* documentTemplate = JobGroup(AttributeId::kDocumentTemplate);
  ApplyCopies(job, documentTemplate, JobGroup(AttributeId::kPageTemplate),
              JobGroup(AttributeId::kInstalledOptions));

  GState* state = nullptr;
  if (auto* copy = dynamic_cast<GState*>(documentTemplate != nullptr ? documentTemplate->Clone()
                                                                     : nullptr)) {
    state = copy;
  } else {
    state = new GState(AttributeId::kDocumentTemplate);
  }
  AddCopy(GetJobSettings(), AttributeId::kExtendedPrintArea, *state);
  AddMediaToState(*state, job);

  // The papers fit to size and the booklet print on become media: each
  // switched on by its switch (the booklet's also by the value 2).
  struct PaperToMedia {
    int32_t switchId, paperId, mediaId;
    bool both;
  };
  for (const PaperToMedia& entry :
       {PaperToMedia{AttributeId::kFitToSize, AttributeId::kFitPaperSize, AttributeId::kFitMedia,
                     false},
        PaperToMedia{AttributeId::kBookletMode, AttributeId::kBookletPaperSize,
                     AttributeId::kBookletMedia, true}}) {
    // A switch value of 2 therefore turns on the booklet paper but not the fit paper. A missing
    // switch reads as 0 and leaves the paper attribute in the state untouched.
    const int32_t value = IntegerValueIn(state, entry.switchId, 0);
    if (!(value == 1 || (entry.both && value == 2))) continue;
    auto* paper = dynamic_cast<GValueAttribute*>(Find(state, entry.paperId));
    if (paper == nullptr) continue;
    // The paper is taken out of the state first, so from here on this loop owns it and must either
    // delete it or put it back.
    paper = dynamic_cast<GValueAttribute*>(state->RemoveChild(paper));
    if (paper == nullptr) continue;
    GMedia* media = GetMediaForPaperCode(paper->GetValue());
    // GetMediaForPaperCode returns a new object. It either goes into the state in place of the
    // paper, or is deleted while the paper returns with value 0. With optionP_ set, the booklet
    // takes the second way even when a media was found.
    if (media != nullptr && !(entry.both && optionP_ != 0)) {
      media->SetId(entry.mediaId);
      state->AddChild(media);
      delete paper;
    } else {
      delete media;
      paper->SetValue(0);
      state->AddChild(paper);
    }
  }

  for (const int32_t id : kDocumentOptions) AddCopy(job, id, *state);
  if (Has(job, AttributeId::kChromaWise)) {
    for (const int32_t id : kChromaWiseOptions) AddCopy(job, id, *state);
  }
  if (postScript_ != 0) {
    for (const int32_t id : kPostScriptOptions) AddCopy(job, id, *state);
  }
  // GetWatermarkSettings never returns null; without a watermark it makes a group that says so.
  state->AddChild(GetWatermarkSettings());
  state->AddChild(
      new GValueAttribute(static_cast<int16_t>(jobValue_), AttributeId::kApplicationPostScript));
  return state;
}

void GCommandRecorder::AddMediaToState(GState& state, GAttributeBase* jobOptions) {
  // Replaces the paper size in the state by the media it stands for. The caller must have put
  // kPaperSize into the state; without it nothing is added.
  GObjectBase* found = state.FindById(AttributeId::kPaperSize);
  if (found == nullptr) return;
  GObjectBase* removed = state.RemoveChild(found);
  if (removed == nullptr) return;
  auto* code = dynamic_cast<GValueAttribute*>(removed);
  GMedia* media = code != nullptr ? GetMediaForPaperCode(code->GetValue()) : nullptr;
  if (media == nullptr) {
    // No media is known for this paper, so the paper size goes back into the state rather than
    // being lost.
    state.AddChild(removed);
    return;
  }
  media->SetId(AttributeId::kMedia);
  // The first pages take the media type chosen for them (261), the pages
  // after them the other pages' (262), which the sheets keep equal to 261
  // unless the later pages have paper settings of their own (264).
  const bool firstPage = pageCount_ < 2 || secondPageSuppressed_ != 0;
  // The count is 0 while CreateDocumentStart builds the document state and 1 on the first page, so
  // both use the first name. Page 2 uses the other name unless secondPageSuppressed_ is set.
  auto* name = dynamic_cast<GStringAttribute*>(Find(
      jobOptions, firstPage ? AttributeId::kMediaTypeName : AttributeId::kOtherPagesMediaTypeName));
  if (name != nullptr) media->SetMediaTypeName(name->GetValue().data());
  if (pageCount_ != 0) {
    state.AddChild(new GTransformAttribute(0, media->GetImageableOrigin(), GScalePair()));
  }
  // `code` points to this same object, so it may be deleted only now that its value has been used.
  delete removed;
  state.AddChild(media);
}

GDocumentStart* GCommandRecorder::CreateDocumentStart(const RWWString& documentName,
                                                      const RWWString& outputName) {
  // Must be 0 before BuildDocumentState runs: AddMediaToState then picks the first pages' media
  // type and adds no transform for the imageable origin.
  pageCount_ = 0;
  scale_.pageNumber = 0;
  return new GDocumentStart(documentName, outputName, this, BuildDocumentState(),
                            AttributeId::kDocumentState);
}

GDocumentEnd* GCommandRecorder::CreateDocumentEnd() {
  return new GDocumentEnd(documentName_, outputName_, 0);
}

GPageStart* GCommandRecorder::CreatePageStart() {
  // Counted before the state is built, because the media type, the paper source and the scale
  // query below all depend on the number of the page being started.
  ++pageCount_;
  GAttributeBase* pageTemplate = JobGroup(AttributeId::kPageTemplate);
  auto* state = dynamic_cast<GState*>(pageTemplate != nullptr ? pageTemplate->Clone() : nullptr);
  if (state == nullptr) state = new GState(AttributeId::kPageTemplate);
  GAttributeBase* documentTemplate = JobGroup(AttributeId::kDocumentTemplate);
  // These three come from the document template. The paper size in particular must be in the state
  // before AddMediaToState, which turns it into the page's media.
  AddCopy(documentTemplate, AttributeId::kOrientation, *state);
  AddCopy(documentTemplate, AttributeId::kPaperSize, *state);
  AddCopy(documentTemplate, AttributeId::kResolutionGroup, *state);

  GAttributeBase* job = JobGroup(AttributeId::kJobOptions);
  // Page 1 takes the job's paper source. From page 2 on, when the later pages have paper of their
  // own and are not suppressed, their source is used; if that one is missing, the state gets no
  // source from here.
  if (pageCount_ < 2 || IntegerValueIn(job, AttributeId::kOtherPagesOwnPaper, 0) != 1 ||
      secondPageSuppressed_ != 0) {
    AddCopy(job, AttributeId::kPaperSource, *state);
  } else if (auto* second =
                 dynamic_cast<GAttributeBase*>(Find(job, AttributeId::kOtherPagesPaperSource))) {
    // The copy is renamed so that the page state carries its source under the same ID on every
    // page; the attribute in the job options keeps its own ID.
    auto* copy = static_cast<GAttributeBase*>(second->Clone());
    copy->SetId(AttributeId::kPaperSource);
    state->AddChild(copy);
  }
  AddMediaToState(*state, job);
  scale_.active = 0;

  if (scalingQuery_ != 0) {
    // Built on the first query and kept for the following pages; ResetForJob, ResetCachedState and
    // ReleaseJobResources delete it.
    if (scale_.documentState == nullptr) scale_.documentState = BuildDocumentState();
    if (GPeripheralBase* printer = GetPrinter()) {
      int32_t kind = 0;
      const GScalePair factors =
          printer->GetPageScale(scale_.documentState, state, pageCount_, &kind);
      scale_.x = factors.GetX();
      scale_.y = factors.GetY();
      // Records that this page's scale has been fetched; SendNoCommand compares it with
      // pageCount_.
      scale_.pageNumber = pageCount_;
      // Factors of 1 and 1 need no scaling, and 0 and 0 are treated the same way. A pair such as
      // 0.5 and 0.5 makes scaling active.
      const bool unit = scale_.x == 1.0F && scale_.y == 1.0F;
      const bool zero = scale_.x == 0.0F && scale_.y == 0.0F;
      scale_.active = unit || zero ? 0 : 1;
    }
  }
  return new GPageStart(state, AttributeId::kPageState);
}

GPageEnd* GCommandRecorder::CreatePageEnd() {
  auto* state = new GState(AttributeId::kPageState);
  // The count is the one ApplyCopies wrote into the page template, 1 when the device collates.
  AddCopy(JobGroup(AttributeId::kPageTemplate), AttributeId::kPageCopies, *state);
  // Marks the scale as not fetched for what follows, so SendNoCommand acts again until the next
  // page start has asked the printer.
  if (scalingQuery_ != 0) scale_.pageNumber = 0;
  pageEndValue_ = kPageEndValue;
  return new GPageEnd(state, AttributeId::kPageState);
}

// --- Media -------------------------------------------------------------------

GMedia* GCommandRecorder::GetMediaForPaperCode(int32_t paperCode) {
  // The caller owns the media returned. Null means that the paper code is unknown or that the
  // settings it needs are missing.
  GAttributeBase* settings = GetJobSettings();
  // Codes in this range are indexes into the job's own list of custom sizes. An index not on the
  // list gives null; the media pool is not tried.
  if (paperCode >= static_cast<int32_t>(kFirstCustomPaperCode) && paperCode <= kLastCustomIndex) {
    GObjectBase* list = Find(settings, AttributeId::kCustomMediaSizes);
    if (list == nullptr || settings == nullptr) return nullptr;
    std::unique_ptr<GIteratorBase> walk(list->CreateIterator());
    while (walk != nullptr && walk->Advance()) {
      auto* size = dynamic_cast<GCustomMediaSize*>(walk->Current());
      if (size == nullptr || size->GetIndex() != paperCode) continue;
      GMedia* media =
          MakeMediaForCustomSizeFromSettings(*size, *settings, GetDeviceConfiguration());
      // Every custom media gets the same paper ID whatever its index, so the index cannot be read
      // back from the media.
      if (media != nullptr) media->SetPaperId(static_cast<int16_t>(kFirstCustomPaperCode));
      return media;
    }
    return nullptr;
  }
  GObjectBase* resolution = Find(settings, AttributeId::kResolutionGroup);
  const auto x =
      static_cast<uint16_t>(IntegerValueIn(resolution, AttributeId::kHorizontalResolution, 0));
  const auto y =
      static_cast<uint16_t>(IntegerValueIn(resolution, AttributeId::kVerticalResolution, 0));
  GMedia* media = GetMediaForPaperCodeAt(paperCode, x, y,
                                         IntegerValueIn(settings, AttributeId::kOrientation, 0));
  // Custom sizes have returned above and never get here. ApplyDeviceMargins puts a new object in
  // place of the one `media` points to.
  if (media != nullptr && IntegerValueIn(settings, AttributeId::kExtendedPrintArea, 0) == 1) {
    ApplyDeviceMargins(media);
  }
  return media;
}

GMedia* GCommandRecorder::GetMediaForPaperCodeAt(int32_t paperCode, uint16_t xResolution,
                                                 uint16_t yResolution, int32_t orientation) {
  if (paperCode >= static_cast<int32_t>(kFirstCustomPaperCode) && paperCode <= kLastCustomIndex) {
    GObjectBase* list = Find(GetJobSettings(), AttributeId::kCustomMediaSizes);
    if (list == nullptr) return nullptr;
    std::unique_ptr<GIteratorBase> walk(list->CreateIterator());
    while (walk != nullptr && walk->Advance()) {
      auto* size = dynamic_cast<GCustomMediaSize*>(walk->Current());
      if (size == nullptr || size->GetIndex() != paperCode) continue;
      GMedia* media = MakeMediaForCustomSize(*size, GetDeviceConfiguration(), xResolution,
                                             yResolution, orientation);
      if (media != nullptr) media->SetPaperId(static_cast<int16_t>(kFirstCustomPaperCode));
      return media;
    }
    return nullptr;
  }
  GMediaPool* pool = GetMediaPool();
  if (pool == nullptr) return nullptr;
  GMedia* found = pool->FindMedia(static_cast<int16_t>(paperCode),
                                  pool->ListedOrientation(orientation, GetDeviceConfiguration()),
                                  xResolution, yResolution);
  // The pool keeps its entry, and the caller gets a copy that it may change and must delete.
  return found != nullptr ? new GMedia(*found) : nullptr;
}

void GCommandRecorder::ApplyDeviceMargins(GMedia*& media) {
  if (media == nullptr) return;
  GConfiguration* configuration = GetDeviceConfiguration();
  int32_t horizontal = IntegerValueIn(configuration, kHorizontalMarginId, 0);
  int32_t vertical = IntegerValueIn(configuration, kVerticalMarginId, 0);
  // Brings negative and large angles into 0 to 359: -90 becomes 270. The configured margins belong
  // to the unrotated sheet, so they change places at 90 and 270.
  const int32_t orientation = ((media->GetOrientation() % 360) + 360) % 360;
  if (orientation == 90 || orientation == 270) std::swap(horizontal, vertical);
  // A margin of 250 at a resolution of 600 gives 250 * 600 / 10000 = 15 dots, rounded toward zero.
  // It is taken off both sides, so a width of 5100 leaves 5070 imageable, starting at 15.
  const int32_t marginX = horizontal * media->GetXResolution() / 10000;
  const int32_t marginY = vertical * media->GetYResolution() / 10000;
  const GPoint16& size = media->GetSize();
  auto* adjusted =
      new GMedia(media->GetName().data(), size,
                 GPoint16(static_cast<int16_t>(size.GetX() - 2 * marginX),
                          static_cast<int16_t>(size.GetY() - 2 * marginY)),
                 GPoint16(static_cast<int16_t>(marginX), static_cast<int16_t>(marginY)),
                 media->GetOrientation(), media->GetPaperId(), media->GetXResolution(),
                 media->GetYResolution(), GMedia::kDefaultAttributeId, media->GetMediaId(),
                 media->GetSecondaryName().data(), media->GetMediaTypeName().data());
  // `size` refers into the old media, so that object may go only after the new one has been built.
  delete media;
  media = adjusted;
}

void GCommandRecorder::MatchMediaToPaperSize(GMedia& media, int32_t orientation) {
  // Only the media's own angle is normalized, so the caller must pass an orientation within 0 to
  // 359 for the comparison to hold.
  const int32_t current = ((media.GetOrientation() % 360) + 360) % 360;
  if (current == orientation) return;
  // Only standard papers can be looked up again in the new orientation. Custom ones share a single
  // paper ID that no longer tells which size they were, so they are turned by hand below.
  if (media.GetPaperId() >= 0 && media.GetPaperId() < static_cast<int16_t>(kFirstCustomPaperCode)) {
    GMedia* found = GetMediaForPaperCodeAt(media.GetPaperId(), media.GetXResolution(),
                                           media.GetYResolution(), orientation);
    if (found != nullptr) {
      // The media keeps its attribute ID, under which its owner finds it, while everything else
      // comes from the media found.
      const int32_t id = media.GetId();
      media = *found;
      media.SetId(id);
      delete found;
      return;
    }
  }
  const GPoint16& size = media.GetSize();
  const GPoint16& imageable = media.GetImageableSize();
  const GPoint16& origin = media.GetImageableOrigin();
  // Built as a separate object because size, imageable size and origin are references into `media`
  // and must stay intact until all of them have been read.
  GMedia rotated(media.GetName().data(), GPoint16(size.GetY(), size.GetX()),
                 GPoint16(imageable.GetY(), imageable.GetX()),
                 GPoint16(origin.GetY(), origin.GetX()), orientation, media.GetPaperId(),
                 media.GetYResolution(), media.GetXResolution(), media.GetId(), media.GetMediaId(),
                 media.GetSecondaryName().data(), media.GetMediaTypeName().data());
  media = rotated;
}

// --- Copies and watermarks -----------------------------------------------------

int32_t GCommandRecorder::SetCopies(int32_t requested, int32_t* applied) {
  // Negative requests become 1 and 0 is left as it is. With a device maximum of 99, a request for
  // 150 becomes 99. `applied` receives the count in use, the return value the count before the
  // call.
  int32_t count = requested < 0 ? 1 : requested;
  auto* range =
      dynamic_cast<GRangeAttribute*>(Find(GetDeviceConfiguration(), AttributeId::kCopiesRange));
  if (range != nullptr && count > range->GetMaximum()) count = range->GetMaximum();
  if (applied != nullptr) *applied = count;
  GAttributeBase* job = JobGroup(AttributeId::kJobOptions);
  const int32_t previous = IntegerValueIn(job, AttributeId::kCopies, 0);
  SetValue(job, AttributeId::kCopies, count);
  // The new count has to reach the templates too, since the document state and the page end take
  // their counts from there.
  ApplyCopies(job, JobGroup(AttributeId::kDocumentTemplate), JobGroup(AttributeId::kPageTemplate),
              JobGroup(AttributeId::kInstalledOptions));
  return previous;
}

int16_t GCommandRecorder::ApplyCopies(GAttributeBase* jobOptions, GAttributeBase* documentTemplate,
                                      GAttributeBase* pageTemplate,
                                      GAttributeBase* installedOptions) {
  if (auto* document = dynamic_cast<GState*>(documentTemplate)) {
    AddCopy(jobOptions, AttributeId::kCopies, *document);
  }
  // Exactly one side carries the count, so that the two never multiply. With 3 copies, a device
  // that collates gets 3 document copies and 1 page copy; otherwise it is 1 document copy and 3
  // page copies. Collating needs kDeviceCollates, and either the job's wish or kAlwaysCollate.
  const int32_t copies = IntegerValueIn(jobOptions, AttributeId::kCopies, 1);
  const bool deviceCollates =
      IntegerValueIn(installedOptions, AttributeId::kDeviceCollates, 0) == 1 &&
      (IntegerValueIn(jobOptions, AttributeId::kCollation, 0) == 1 ||
       IntegerValueIn(installedOptions, AttributeId::kAlwaysCollate, 0) == 1);
  SetValue(documentTemplate, AttributeId::kDocumentCopies, deviceCollates ? copies : 1);
  SetValue(pageTemplate, AttributeId::kPageCopies, deviceCollates ? 1 : copies);
  return Status::kSuccess;
}

GAttributeBase* GCommandRecorder::LookUpWatermark() {
  GObjectBase* selection = Find(JobGroup(AttributeId::kJobOptions), AttributeId::kWatermarkChoice);
  auto* mode = dynamic_cast<GAttributeBase*>(Find(selection, AttributeId::kWatermarkFirstPageOnly));
  auto* source = dynamic_cast<GAttributeBase*>(Find(selection, AttributeId::kWatermarkDisabled));
  auto* name = dynamic_cast<GStringAttribute*>(Find(selection, AttributeId::kWatermarkChoiceName));
  // The selection must have all three parts: a mode other than kNoWatermark, the disabled switch
  // and a name that is not empty. Otherwise no watermark applies.
  if (mode == nullptr ||
      IntegerValueIn(selection, AttributeId::kWatermarkFirstPageOnly, kNoWatermark) ==
          kNoWatermark ||
      source == nullptr || name == nullptr || name->GetValue().isNull()) {
    return nullptr;
  }
  if (IntegerValueIn(selection, AttributeId::kWatermarkDisabled, -1) != 0) return nullptr;
  GObjectBase* list =
      Find(Find(GetJobSettings(), AttributeId::kWatermarkSettings), AttributeId::kWatermarkList);
  if (list == nullptr) return nullptr;
  std::unique_ptr<GIteratorBase> walk(list->CreateIterator());
  while (walk != nullptr && walk->Advance()) {
    GObjectBase* entry = walk->Current();
    auto* entryName = dynamic_cast<GStringAttribute*>(Find(entry, AttributeId::kWatermarkName));
    if (entryName == nullptr || !(entryName->GetValue() == name->GetValue())) continue;
    // The entry stays in the settings. The caller owns the copy, which also gets the selection's
    // mode and switch, so that the state needs no second lookup.
    auto* copy = dynamic_cast<GAttributeBase*>(entry->Clone());
    if (copy == nullptr) return nullptr;
    copy->AddChild(mode->Clone());
    copy->AddChild(source->Clone());
    return copy;
  }
  return nullptr;
}

GAttributeBase* GCommandRecorder::GetWatermarkSettings() {
  if (GAttributeBase* found = LookUpWatermark()) {
    // The list entry has an ID of its own; with this one, readers of the state find the watermark
    // group in the same place whether or not one was chosen.
    found->SetId(AttributeId::kWatermarkChoice);
    return found;
  }
  auto* none = new GAttributeComposite(AttributeId::kWatermarkChoice);
  none->AddChild(new GValueAttribute(kNoWatermark, AttributeId::kWatermarkFirstPageOnly));
  return none;
}

// --- Playing -------------------------------------------------------------------

int16_t GCommandRecorder::StartPageIfPending() {
  if (pagePending_ == 0) return Status::kSuccess;
  // Cleared first: flushing buffered pass-through data ahead of the page
  // start submits a command, which must not start the page a second time.
  pagePending_ = 0;
  const int16_t status = PlayCommand(CreatePageStart());
  pageStarted_ = 1;
  return status;
}

int16_t GCommandRecorder::SubmitCommand(GCommandBase* command) {
  int16_t status = CheckJobState();
  if (status == 0) status = StartPageIfPending();
  if (status != 0) {
    // The command is about to be disposed of, so the stage must stop holding it first.
    if (stage_.GetHeldCommand() == command) stage_.Hold(nullptr);
    // A refused command is never played, so it is released here; one that something else still
    // references stays alive.
    DisposeCommand(command);
    return status;
  }
  return PlayCommand(command);
}

namespace {

// The number of the first GErrorCommand in `result` (itself or, for a
// composite, among its children), or 0.
int16_t FirstErrorIn(GObjectBase* result) {
  if (result == nullptr) return Status::kSuccess;
  if (result->isA() == ClassId::GErrorCommand) {
    // An error command with number 0 is reported as -1, because 0 means success to the callers.
    const int16_t number = static_cast<GErrorCommand*>(result)->GetErrorNumber();
    return number != 0 ? number : -1;
  }
  GObjectBase* found = result->FindByClassId(ClassId::GErrorCommand);
  if (auto* error = dynamic_cast<GErrorCommand*>(found)) {
    return error->GetErrorNumber() != 0 ? error->GetErrorNumber() : -1;
  }
  return Status::kSuccess;
}

}  // namespace

void GCommandRecorder::DisposeCommand(GCommandBase* command) {
  if (command != nullptr && command->References() == 0) delete command;
}

int16_t GCommandRecorder::PlayCommand(GCommandBase* command) {
  if (command == nullptr) return Status::kSuccess;
  // Keeps the command alive while it is prepared and played, and releases it on every way out. A
  // command handed over without other references is gone when this method returns, so callers must
  // not use it afterwards.
  const GCountedPtr hold(command);
  // A failure here is only returned: no abort is sent and the job state is not changed.
  if (const int16_t status = stage_.PrepareCommand(command)) return status;
  GPeripheralBase* printer = GetPrinter();
  if (printer == nullptr) return Status::kSuccess;
  const GCountedPtr result(printer->ProcessCommand(command));
  const int16_t status = FirstErrorIn(result.Get());
  // The printer is told to abort the job, and the job is marked failed. The result of the abort
  // itself is not examined; the caller gets the first error.
  if (status != 0) {
    const GCountedPtr abort(new GJobAbort);
    const GCountedPtr aborted(printer->ProcessCommand(static_cast<GCommandBase*>(abort.Get())));
    jobState_ = kJobStateFailed;
  }
  return status;
}

int16_t GCommandRecorder::StartDocumentIfPending(int32_t) {
  // Asking for a start without SetDocumentPending is an error and fails the job.
  if (documentPending_ == 0) {
    jobState_ = kJobStateFailed;
    return Status::kJobFailed;
  }
  GPeripheralBase* printer = GetPrinter();
  // A document is still open from before, so the printer is reset ahead of the new document start.
  if (IsDocumentOpen() != 0 && printer != nullptr) printer->Reset();
  // Played directly: SubmitCommand would start a pending page ahead of the document.
  const int16_t status = PlayCommand(CreateDocumentStart(documentName_, outputName_));
  // The flags change even when the start failed, so the same start is not played again; the
  // failure is kept in jobState_ and the status.
  SetDocumentOpen(1);
  if (status != 0) jobState_ = kJobStateFailed;
  documentStarted_ = 1;
  documentPending_ = 0;
  return status;
}

int16_t GCommandRecorder::SendPassThrough(const uint8_t* data, uint16_t length, uint16_t kind,
                                          int32_t withBundle, int32_t hold, int32_t direct) {
  auto* command = new GPassThroughCommand(data, length, kind);
  if (withBundle != 0) {
    auto* bundle = new GGraphicBundle;
    bundle->SetAttribute(new GValueAttribute(1, kPassThroughMarkId));
    command->Attach(bundle);
  }
  // Held before playing, so the stage already knows the command when PrepareCommand sees it.
  // SubmitCommand takes the hold back if it refuses the command.
  if (hold != 0) stage_.Hold(command);
  // For PostScript, data not marked direct skips the job state check and does not start a pending
  // page.
  if (postScript_ != 0 && direct == 0) return PlayCommand(command);
  return SubmitCommand(command);
}

int16_t GCommandRecorder::SendNoCommand() {
  // Does nothing when no scaling is asked for or this page's scale is already known. Otherwise the
  // empty command goes through SubmitCommand, which starts a pending page, and CreatePageStart
  // then fetches the scale.
  if (scalingQuery_ == 0 || scale_.pageNumber == pageCount_) return Status::kSuccess;
  return SubmitCommand(new GNoCommand);
}

void GCommandRecorder::ReleaseFonts() { ReleaseAllFonts(fontDatabase_); }

// --- Paths, clipping and saved states --------------------------------------------

void GCommandRecorder::DropPaths() {
  pathDepth_ = 0;
  path_.reset();
  pathStack_.clear();
}

GPathGraphic* GCommandRecorder::GetOrCreateCurrentPath() {
  if (path_ == nullptr) path_ = std::make_unique<GPathGraphic>();
  return path_.get();
}

int32_t GCommandRecorder::BeginPath() {
  // A path begun inside another puts the outer one on the stack until EndPath. At depth 0 a path
  // that already exists is continued, not replaced.
  if (pathDepth_ > 0) {
    pathStack_.push_back(std::move(path_));
    path_ = std::make_unique<GPathGraphic>();
  } else if (path_ == nullptr) {
    path_ = std::make_unique<GPathGraphic>();
  }
  pathOpen_ = 0;
  return ++pathDepth_;
}

int32_t GCommandRecorder::EndPath(int32_t value) {
  // With two nested paths, the first EndPath takes the depth from 2 to 1 and makes the inner path
  // a child of the outer. The second takes it to 0 and plays the whole path. An extra EndPath
  // leaves the depth at 0.
  if (pathDepth_ > 0) --pathDepth_;
  if (path_ != nullptr) {
    if (pathDepth_ == 0) {
      PlayPath(value);
    } else {
      if (IsNestedPathClosed(value) != 0) path_->MarkClosed();
      // Moved out before the outer path comes back; assigning over path_ would delete the finished
      // path.
      std::unique_ptr<GPathGraphic> finished = std::move(path_);
      if (!pathStack_.empty()) {
        path_ = std::move(pathStack_.back());
        pathStack_.pop_back();
      }
      if (path_ != nullptr) {
        path_->AddChild(finished.release());
      }
    }
  }
  pathOpen_ = 0;
  return pathDepth_;
}

void GCommandRecorder::ClipToPage() {
  // Without a clip of its own the recorder means the page clip: SaveState then stores no clip, and
  // RestoreState turns that back into GClipToPage.
  clip_.reset();
  GetBundle()->SetClip(new GClipToPage);
}

int16_t GCommandRecorder::SetClip(int32_t fillMode, int32_t operation) {
  switch (operation) {
    case 0:
      SaveState();
      break;
    case 1:
      RestoreState();
      break;
    case 2:
    case 3:
      if (path_ == nullptr) {
        ClipToPage();
      } else {
        // The clip gets its own copy of the path because path_ is dropped below.
        auto* copy = new GPathGraphic(*path_);
        // Operation 2 gives region 0 and mode 0 for fill mode 1, otherwise mode 1. Operation 3
        // gives region 1 and mode 0 whatever the fill mode.
        const int32_t region = operation == 2 ? 0 : 1;
        const int32_t mode = operation == 2 ? (fillMode != 1 ? 1 : 0) : 0;
        clip_ = std::make_unique<GClipToPath>(copy, region, mode, GGraphicBundle::kClipId);
        // The bundle gets a clone, since clip_ stays with the recorder for later saves and
        // restores.
        GetBundle()->SetClip(static_cast<GGraphicAttributeBase*>(clip_->Clone()));
        path_.reset();
      }
      break;
    default:
      return 0;
  }
  bundleChanged_ = 0;
  return 1;
}

void GCommandRecorder::SaveState() {
  GSavedState saved{capStyle_, joinStyle_, miterLimit_, stateValue_, nullptr};
  // Cloned because the current clip stays in force after the save.
  if (clip_ != nullptr) saved.clip.reset(static_cast<GClipBase*>(clip_->Clone()));
  saved_.push_back(std::move(saved));
}

void GCommandRecorder::RestoreState() {
  // A restore without a matching save falls back to the page clip and leaves the line values as
  // they are.
  if (saved_.empty()) {
    ClipToPage();
    bundleChanged_ = 0;
    return;
  }
  // Moved out before pop_back, which destroys the stack's entry.
  GSavedState saved = std::move(saved_.back());
  saved_.pop_back();
  capStyle_ = saved.capStyle;
  joinStyle_ = saved.joinStyle;
  miterLimit_ = saved.miterLimit;
  stateValue_ = saved.stateValue;
  clip_ = std::move(saved.clip);
  // Must come before BuildCap and BuildJoin: it forgets the current cap and join, so both are
  // handed out again for the emptied bundle.
  GGraphicBundle* bundle = GetBundle();
  if (GCap* cap = BuildCap(capStyle_)) bundle->SetCap(cap);
  if (GJoint* join = BuildJoin(joinStyle_, miterLimit_)) bundle->SetJoint(join);
  if (clip_ != nullptr) {
    bundle->SetClip(static_cast<GGraphicAttributeBase*>(clip_->Clone()));
  } else {
    bundle->SetClip(new GClipToPage);
  }
  bundleChanged_ = 0;
}

void GCommandRecorder::SetLineValues(int32_t capStyle, int32_t joinStyle, float miterLimit) {
  capStyle_ = capStyle;
  joinStyle_ = joinStyle;
  miterLimit_ = miterLimit;
}

GGraphicBundle* GCommandRecorder::GetBundle() {
  GCountedPtr& held = reusable_[kBundleSlot];
  // A count of 1 means that only the slot holds the bundle, so it can be emptied and used again.
  // If a command still shares it, that command keeps it and a new one takes the slot. Either way
  // the caller gets an empty bundle, so attributes set through an earlier call have to be set
  // again.
  if (!held.IsEmpty() && held->References() == 1) {
    held->Clear();
    currentCap_ = nullptr;
    currentJoin_ = nullptr;
    return static_cast<GGraphicBundle*>(held.Get());
  }
  held = new GGraphicBundle;
  currentCap_ = nullptr;
  currentJoin_ = nullptr;
  return static_cast<GGraphicBundle*>(held.Get());
}

GJoint* GCommandRecorder::BuildJoin(int32_t style, float miterLimit) {
  GJoint* join = nullptr;
  // Style 0 is the miter join. It has a slot of its own because the cached object is cast to
  // GMiterJoint to compare its limit.
  if (style != 0) {
    GCountedPtr& held = reusable_[kJoinSlot];
    auto* cached = static_cast<GJoint*>(held.Get());
    if (cached == nullptr || cached->GetStyle() != style) {
      held = new GJoint(style, GGraphicBundle::kJointId);
    }
    join = static_cast<GJoint*>(held.Get());
  } else {
    GCountedPtr& held = reusable_[kMiterJoinSlot];
    auto* cached = static_cast<GMiterJoint*>(held.Get());
    if (cached == nullptr || cached->GetMiterLimit() != miterLimit) {
      held = new GMiterJoint(miterLimit, GGraphicBundle::kJointId);
    }
    join = static_cast<GJoint*>(held.Get());
  }
  // Null means that the bundle already has this join and nothing needs to be set; it is not a
  // failure.
  if (join == currentJoin_) return nullptr;
  currentJoin_ = join;
  return join;
}

GCap* GCommandRecorder::BuildCap(int32_t style) {
  GCountedPtr& held = reusable_[kCapSlot];
  auto* cached = static_cast<GCap*>(held.Get());
  // The cached cap is used again while the style stays the same, and BuildCap answers null like
  // BuildJoin when that cap is already current.
  if (cached == nullptr || cached->GetStyle() != style) {
    held = new GCap(style, GGraphicBundle::kCapId);
  }
  auto* cap = static_cast<GCap*>(held.Get());
  if (cap == currentCap_) return nullptr;
  currentCap_ = cap;
  return cap;
}

// --- Driver context --------------------------------------------------------------

GCommandRecorder* GCommandRecorder::GetDevice() { return this; }

GUIDriverContext* GCommandRecorder::GetUIDriverContext() { return nullptr; }

void GCommandRecorder::ResetCachedState(const GPrinterQueueBase& identifier) {
  GDriverContextBase::ResetCachedState(identifier);
  aborted_ = 0;
  secondPageSuppressed_ = 0;
  // An open document belongs to the old state, so the printer is reset before the document is
  // marked closed.
  if (IsDocumentOpen() != 0) {
    if (GPeripheralBase* printer = GetPrinter()) printer->Reset();
    SetDocumentOpen(0);
  }
  ResetForJob();
  documentPending_ = 0;
  documentStarted_ = 0;
  documentName_ = RWWString();
  outputName_ = RWWString();
  DeleteFontDatabase(fontDatabase_);
  // A recorder built without a font database, or one whose font objects were deleted, stays
  // without one.
  fontDatabase_ = makesFontDatabase_ != 0 ? NewFontDatabase(this) : nullptr;
  // ResetForJob has just derived the flags and may have set these values again, so they are
  // cleared after it, not before.
  scalingQuery_ = 0;
  scale_.printMode = 0;
  scale_.active = 0;
  delete scale_.documentState;
  scale_.documentState = nullptr;
}

void GCommandRecorder::ReleaseJobResources() {
  jobState_ = 0;
  jobValue_ = 0;
  secondJobValue_ = 0;
  // Drops only the recorder's own references; a bundle, cap or join that a command still shares
  // lives on with it.
  for (GCountedPtr& held : reusable_) held = nullptr;
  // These point to objects held in the slots just emptied, so they must not be compared with new
  // ones.
  currentCap_ = nullptr;
  currentJoin_ = nullptr;
  // The registry is emptied but kept for the next job, while the font database is deleted and
  // comes back only through ResetCachedState.
  if (registry_ != nullptr) registry_->Clear();
  DeleteFontDatabase(fontDatabase_);
  fontDatabase_ = nullptr;
  delete scale_.documentState;
  scale_.documentState = nullptr;
}
