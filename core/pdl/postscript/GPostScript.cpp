/*
 * Plays a print job as PostScript by turning commands into settings and calls on a PsWriter.
 * Document start only gathers the job's settings in the writer; the document header goes out with
 * the first page, once page size and media are known. A nonzero applicationMode_ leaves out the
 * writer's own header, page setup and trailers and sends pass-through data straight to the
 * channel. The device also remembers what it last sent (drawn_, slotInForce_, the clip) to avoid
 * repeats. That memory has to be dropped wherever a new page or foreign PostScript may have
 * changed the printer's state.
 */
#include "pdl/postscript/GPostScript.h"

#include <cassert>
#include <cmath>
#include <string>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GChromaWiseAttribute.h"
#include "device/GColorOptions.h"
#include "device/GConfiguration.h"
#include "device/GDriverContextBase.h"
#include "device/GMedia.h"
#include "device/GState.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GClassIds.h"
#include "foundation/GColorBase.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GJobChannel.h"
#include "foundation/GStatusCodes.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GColorPaint.h"
#include "graphics/GCommandRecorder.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GDownloadHeaderCommand.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"
#include "graphics/GRasterPaint.h"
#include "pdl/GPdlSettingsPriv.h"
#include "pdl/postscript/PsWriter.h"
#include "rw/RWWString.h"

G_DEFINE_COLLECTABLE(GPostScript)

namespace {

// Configuration entries.
constexpr int32_t kSetupLine1Map = 607;
constexpr int32_t kSetupLine2Map = 609;
// Tray codes: 253 is manual feed (sent as position 3); 254 and 255 send
// nothing.
constexpr int32_t kManualFeedCode = 253;
constexpr int16_t kManualFeedPosition = 3;
// The download-header request that writes the drawing procedure set again.
constexpr int32_t kHeaderAgain = 19;

// Works on UTF-16 units and keeps the length: a letter beyond ASCII becomes one question mark, and
// a character stored as a surrogate pair becomes two.
std::string Narrow(const RWWString& text) {
  std::string out;
  out.reserve(text.length());
  for (size_t i = 0; i < text.length(); ++i) {
    const char16_t c = text.data()[i];
    out += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

// Marks every drawing setting held in `composite`, at any depth, as not yet
// sent; the page's transform keeps its own flag.
void MarkSettingsUnsent(GAttributeComposite& composite) {
  for (uint32_t i = 0; i < composite.Children().Count(); ++i) {
    GObjectBase* child = composite.Children().At(i).Get();
    if (child == nullptr || child->isA() == ClassId::GTransformAttribute) continue;
    // The two tests are separate on purpose: a composite can be an attribute as well, and then
    // both its contents and the composite itself are marked.
    if (auto* nested = dynamic_cast<GAttributeComposite*>(child)) MarkSettingsUnsent(*nested);
    if (auto* attribute = dynamic_cast<GAttributeBase*>(child)) attribute->MarkChanged();
  }
}

}  // namespace

GPostScript::GPostScript() { CreateWriter(); }

GPostScript::GPostScript(const RWCString& name, GState* state, GConfiguration* configuration,
                         const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind,
                         int32_t addOnMode)
    : GPdlDeviceBase(name, state, configuration, attributeId, addOnListId, addOnKind, addOnMode) {
  CreateWriter();
}

// Copies the settings but not the writer. A PsWriter is built on the device it writes for, so the
// copy needs one of its own.
GPostScript::GPostScript(const GPostScript& other)
    : GPdlDeviceBase(other),
      patternScaling_(other.patternScaling_),
      preRendering_(other.preRendering_),
      imageCompression_(other.imageCompression_),
      ditherMatrix_(other.ditherMatrix_),
      fontMatching_(other.fontMatching_) {
  CreateWriter();
}

GPostScript& GPostScript::operator=(const GPostScript& other) {
  if (this == &other) return *this;
  GPdlDeviceBase::operator=(other);
  patternScaling_ = other.patternScaling_;
  preRendering_ = other.preRendering_;
  imageCompression_ = other.imageCompression_;
  ditherMatrix_ = other.ditherMatrix_;
  fontMatching_ = other.fontMatching_;
  // What follows is progress within a job and not a setting, so it is put back to the idle values
  // instead of being copied. The new writer at the end likewise drops whatever the old one had
  // been told.
  currentMedia_ = nullptr;
  applicationMode_ = 0;
  outputMode_ = kOutputNone;
  coordinateChange_ = 0;
  applicationState_ = 0;
  CreateWriter();
  return *this;
}

GPostScript::~GPostScript() = default;

// The writer holds a pointer to this device, so it must not be handed to another one. Calling this
// again replaces the writer along with every setting made on it.
void GPostScript::CreateWriter() { writer_ = std::make_unique<PsWriter>(this); }

RWspace GPostScript::binaryStoreSize() const {
  // The 4 bytes are the version word and the constant covers what SaveMarkedState writes. The sum
  // has to change together with saveGuts.
  return GPdlDeviceBase::binaryStoreSize() + 4 + kStoredMarkedStateSize;
}

void GPostScript::saveGuts(RWvostream& stream) const {
  GPdlDeviceBase::saveGuts(stream);
  stream << kVersion;
  SaveMarkedState(stream);
}

// Returns at the first failed step, in which case the present writer stays in place. It is
// replaced only once the whole stored form has been read.
void GPostScript::restoreGuts(RWvistream& stream) {
  GPdlDeviceBase::restoreGuts(stream);
  if (!stream.good() || !GReadVersion(stream, kVersion)) return;
  if (!RestoreMarkedState(stream)) return;
  CreateWriter();
}

int GPostScript::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPdlDeviceBase::IsKindOf(classId);
}

int GPostScript::IsSame(const GObjectBase& other) const {
  return dynamic_cast<const GPostScript*>(&other) != nullptr && GPdlDeviceBase::IsSame(other);
}

// Second half of a double dispatch: the device is handed this back end through the method for its
// exact type, so it needs no type test. GPJL, for one, answers with success and does nothing. A
// null device gives 0.
int16_t GPostScript::ApplyTo(GPeripheralBase* device) {
  return device != nullptr ? device->ApplyPostScriptBackEnd(this) : 0;
}

void GPostScript::ConfigurationChanged(GPeripheralBase*) { RebuildMergedStates(); }

void GPostScript::Reset() {
  GPdlDeviceBase::Reset();
  writer_->Reset();
  applicationMode_ = 0;
  outputMode_ = kOutputNone;
  coordinateChange_ = 0;
  applicationState_ = 0;
}

// PlayJobAbort calls this after its flush, because the flush depends on the document-started flag
// that is cleared here.
void GPostScript::ClearJobState() {
  SetPathDepth(0);
  SetDocumentStarted(0);
  scanLine_ = 0;
  SetBuildingClipPath(0);
}

const char* GPostScript::GetProcsetName(int32_t) const { return "KQ_Standard_Proc"; }

// Looks up the printer text for a setting's value in one of the configuration's maps. The text is
// copied by length, and callers take an empty result to mean there is nothing to send.
std::string GPostScript::MapString(int32_t mapId, int32_t value) {
  const RWCString text = GetAttributeMapString(mapId, GCountedPtr(GetConfiguration()), value);
  return std::string(text.data(), text.length());
}

// Prepares the writer for a job without asking it for any output. The order counts: the writer is
// reset before its first setting, and the negative setting is read after the colour settings it
// overrides. Most settings are applied only if the job holds them, so an absent one leaves the
// writer as its reset left it.
int16_t GPostScript::PlayDocumentStart(GDocumentStart* command) {
  // A back end kept between jobs starts each job with a good sink and a
  // fresh writer.
  ResetSink();
  ClearTextState();
  ForgetClip();
  drawn_ = {};
  wantedTransparency_ = 0;
  if (const int16_t status = GPdlDeviceBase::PlayDocumentStart(command)) return status;
  writer_->Reset();
  outputMode_ = kOutputNone;
  coordinateChange_ = 0;
  pageCount_ = 0;

  GState* job = GetStateFor(AttributeId::kDocumentState);
  applicationState_ = 0;
  // Only the lowest bit of the flags is used. It decides whether ChangeOutputMode brackets
  // application output with gsave and grestore or converts the coordinates itself.
  if (GCommandRecorder* driver = GetDriver()) applicationState_ = (driver->GetAppFlags() & 1) != 0;
  applicationMode_ = IntegerValueIn(job, AttributeId::kApplicationPostScript, 0);
  if (applicationMode_ == 0) {
    if (command != nullptr) writer_->SetTitle(Narrow(command->GetDocumentName()));
    writer_->SetDeferredMediaSelection(1);
  }
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptErrorHandler))
    writer_->SetErrorHandler(*value == 1);
  colorOutput_ = 0;
  writer_->SetColorModel(0);
  if (const auto mode = IntegerValueIn(job, AttributeId::kColorMode)) {
    // The sense is turned round: mode 0 gives colour output 1, and any other mode gives 0. Without
    // the setting the output stays gray, as set just above. SetColor chooses between RGB and gray
    // by this value.
    colorOutput_ = *mode == 0 ? 1 : 0;
    writer_->SetColorModel(colorOutput_);
  }
  // A value whose map holds no line leaves the printer's own setting: the
  // job says nothing, not even an empty line.
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptColorMethod)) {
    if (const std::string line = MapString(kSetupLine1Map, *value); !line.empty())
      writer_->SetSetupLine1(line);
  }
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptPrinterMatching)) {
    if (const std::string line = MapString(kSetupLine2Map, *value); !line.empty())
      writer_->SetSetupLine2(line);
  }
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptMirror))
    writer_->SetMirror(*value == 1);
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptNegative)) {
    // Replaces both setup lines, the colour model and colorOutput_, whatever the blocks above have
    // chosen. Moving this block up would let the job's colour settings win over the negative.
    if (*value == 1) {
      writer_->SetNegative(1);
      writer_->SetSetupLine1("<< /CMYKInkSet 0 >> setpagedevice\r\n");
      writer_->SetSetupLine2("<< /SpotColorMatching false >> setpagedevice\r\n");
      writer_->SetColorModel(0);
      colorOutput_ = 0;
    } else {
      writer_->SetNegative(0);
    }
  }
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptBinaryProtocol)) {
    // Needs both a protocol value of 0 and a job without application PostScript; any other
    // combination turns it off.
    writer_->SetTbcp(*value == 0 && applicationMode_ == 0);
  }
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptAscii85))
    writer_->SetAscii85(*value == 1);
  // The screen angle and frequency are read only when the value is not 1, that is when default
  // rendering is switched on in the writer. With 1 they are ignored even if the job holds them.
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptPrinterRendering)) {
    if (*value == 1) {
      writer_->SetDefaultRendering(0);
    } else {
      writer_->SetDefaultRendering(1);
      if (const auto angle = IntegerValueIn(job, AttributeId::kPostScriptScreenAngle)) {
        writer_->SetScreenAngle(static_cast<int16_t>(*angle));
      }
      if (const auto frequency = IntegerValueIn(job, AttributeId::kPostScriptScreenFrequency)) {
        writer_->SetScreenFrequency(static_cast<int16_t>(*frequency));
      }
    }
  }
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptFontFormat)) {
    // 0 becomes 8, 2 stays 2 and every other value becomes 1. Without the setting the format in
    // use before is kept.
    fontFormat_ = *value == 0 ? 8 : *value == 2 ? 2 : 1;
  }
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptFontMatching)) {
    fontMatching_ = static_cast<int16_t>(*value);
  }

  TakeJobResolutions(false);
  writer_->SetResolution(xResolution_, yResolution_);
  // Two bits a pixel give 1 here, and the writer is then told 2; any other depth, or none, gives 0
  // here and 1 there.
  preRendering_ = IntegerValueIn(job, AttributeId::kBitsPerPixel) == 2 ? 1 : 0;
  writer_->SetPreRenderingEnhance(preRendering_ != 0 ? 2 : 1);
  writer_->SetEconoMode(static_cast<int16_t>(IntegerValueIn(job, AttributeId::kEconomyMode, 0)));
  writer_->SetDuplex(static_cast<int16_t>(IntegerValueIn(job, AttributeId::kDuplex, 0)));
  // A job without the setting counts as 4, the level that the PJL header writes as ON.
  writer_->SetPostRenderingEnhance(
      static_cast<int16_t>(IntegerValueIn(job, AttributeId::kResolutionEnhancement, 4)));
  const int32_t copies = IntegerValueIn(job, AttributeId::kDocumentCopies, 1);
  writer_->SetNumCopies(static_cast<int16_t>(copies));
  // Collation follows from the job's copy count, but PlayPageStart turns it off again for a page
  // that brings a copy count of its own.
  writer_->SetCollate(copies > 1 ? 1 : 0);
  patternScaling_ = 1;
  imageCompression_ = 3;
  if (const auto value = IntegerValueIn(job, AttributeId::kPatternUpscaling))
    patternScaling_ = *value == 1;
  if (const auto value = IntegerValueIn(job, AttributeId::kPostScriptAscii85))
    imageCompression_ = *value != 0 ? 3 : 0;

  ditherMatrix_ = FindDitherMatrix();

  // -1 and the empty type differ from any real tray or media name, so the first page of the job
  // sends both even if the previous job ended on the same ones.
  lastMediaSource_ = -1;
  lastMediaType_ = RWCString();
  firstPagePending_ = 1;
  // Not reset between jobs: PlayPageStart uses it to tell the first document this device has
  // played from later ones.
  ++documentsStarted_;
  // Every job setting has been taken over by now, so none of them counts as changed when the first
  // page begins.
  if (job != nullptr) job->ClearAllChanged();
  EnterDocument();
  return Status();
}

// Picks the chroma settings for the current page and sends their printer texts as six lines. It
// has to run while firstPagePending_ still shows whether this is the first page.
void GPostScript::SendColorAdjustments(GState* job) {
  auto* chroma = job != nullptr
                     ? dynamic_cast<GChromaWiseAttribute*>(job->FindById(AttributeId::kChromaWise))
                     : nullptr;
  // Source 9 takes the paper's own colour matching for all pages but the first, source 10 for the
  // first page alone. If the job then holds no such entry, `chroma` becomes null and nothing is
  // sent, not even the general settings.
  const auto source = IntegerValueIn(job, AttributeId::kColorMatchingSource);
  if (source &&
      ((*source == 9 && firstPagePending_ == 0) || (*source == 10 && firstPagePending_ != 0))) {
    chroma = dynamic_cast<GChromaWiseAttribute*>(job->FindById(AttributeId::kPaperColorMatching));
  }
  if (chroma == nullptr) return;
  std::string lines[6];
  for (int32_t kind = 0; kind < 3; ++kind) {
    uint8_t colorMap = 0;
    uint8_t halftone = 0;
    chroma->GetSetting(kind, 0, &colorMap);
    chroma->GetSetting(kind, 1, &halftone);
    lines[2 * kind] = MapString(AttributeId::kColorMapMapping, colorMap);
    lines[2 * kind + 1] = MapString(AttributeId::kHalftoneMapping, halftone);
  }
  writer_->SetColorAdjustments(lines);
}

void GPostScript::SendPageMedia(GState* page) {
  // Sends the tray only when it differs from the last page's. The new source is remembered even if
  // its code turns out to send nothing, so the lookup is not repeated on each page.
  if (const auto source = IntegerValueIn(page, AttributeId::kPaperSource);
      source && static_cast<int16_t>(*source) != lastMediaSource_) {
    lastMediaSource_ = static_cast<int16_t>(*source);
    // 255 is the code that sends nothing, so a printer without a tray table, or a source that is
    // not in it, leaves the tray choice alone.
    int32_t code = 255;
    if (GConfiguration* configuration = GetConfiguration()) {
      if (auto* trays =
              dynamic_cast<MAssociationList*>(configuration->FindById(AttributeId::kTrayTable))) {
        GValueAttribute key(lastMediaSource_, 0);
        if (auto* value = dynamic_cast<GValueAttribute*>(trays->FindValue(key))) {
          // The cast keeps the low byte, so a code stored as -1 reads as 255 and one stored as -3
          // as 253, the manual feed code.
          code = static_cast<uint8_t>(value->GetValue());
        }
      }
    }
    if (code == kManualFeedCode) {
      writer_->SetManualFeed(1);
      writer_->SetMediaPosition(kManualFeedPosition);
    } else if (code != 254 && code != 255) {
      // Manual feed is switched off explicitly, because an earlier page of the job may have
      // switched it on.
      writer_->SetManualFeed(0);
      writer_->SetMediaPosition(static_cast<int16_t>(code));
    }
  }
}

// Brings the writer up to date for the page, then writes the header if it is still due, then the
// page setup. Everything that the header or the setup depends on has to be given to the writer
// before those calls.
int16_t GPostScript::PlayPageStart(GPageStart* command) {
  if (const int16_t status = GPdlDeviceBase::PlayPageStart(command)) return status;
  // The page is a gsave of its own: no font is current at its start, and
  // the drawing state goes out again.
  slotInForce_ = -1;
  drawn_ = {};
  ForgetClip();

  // Each page starts from the default drawing state.
  if (GState* defaults = GetDefaultState()) {
    if (auto* graphics = dynamic_cast<GState*>(defaults->FindById(AttributeId::kGraphicsState))) {
      if (GState* state = GetState()) {
        // A copy goes into the state, so what the page changes does not reach the default state
        // and the next page can start from the same defaults.
        state->SetAttribute(new GState(*graphics));
        SetState(state);
      }
      // Named with its class on purpose: this class's own override would run RebuildMergedStates
      // instead.
      GPeripheralBase::ConfigurationChanged(this);
    }
  }
  // The printer starts every job afresh, so on the first page of a later
  // document none of the drawing settings an earlier one sent is in force:
  // each goes out again before it is used (a manual-duplex job sends its
  // second half as a document of its own).
  if (firstPagePending_ != 0 && documentsStarted_ > 1) {
    if (GState* graphics = GetStateFor(AttributeId::kGraphicsState)) MarkSettingsUnsent(*graphics);
  }

  GState* job = GetStateFor(AttributeId::kDocumentState);
  GState* page = GetStateFor(AttributeId::kPageState);
  if (applicationMode_ == 0) {
    const int32_t pageCopies = IntegerValueIn(page, AttributeId::kPageCopies, 1);
    // Only a count above 1 overrides the job's: in a job of 3 copies a page count of 1 leaves the
    // 3 in place. Collation is switched off together with the override.
    if (pageCopies > 1) {
      writer_->SetNumCopies(static_cast<int16_t>(pageCopies));
      writer_->SetCollate(0);
    }
    uint8_t orientation = 0;
    // Only the exact quarter turns count: 90, 180 and 270 give 1, 2 and 3, and any other angle is
    // treated as upright.
    switch (IntegerValueIn(page, AttributeId::kOrientation, 0)) {
      case 90:
        orientation = 1;
        break;
      case 180:
        orientation = 2;
        break;
      case 270:
        orientation = 3;
        break;
      default:
        break;
    }
    writer_->SetOrientation(orientation);
    SendPageMedia(page);
  }

  // 612 by 792 points is US Letter at 72 points an inch, used when the page holds no media.
  int16_t width = 612;
  int16_t height = 792;
  currentMedia_ = nullptr;
  GObjectBase* found = page != nullptr ? page->FindById(AttributeId::kMedia) : nullptr;
  if (found != nullptr && found->IsKindOf(ClassId::GMedia)) {
    auto* media = static_cast<GMedia*>(found);
    currentMedia_ = media;
    const double xDpi = media->GetXResolution() != 0 ? media->GetXResolution() : 600.0;
    const double yDpi = media->GetYResolution() != 0 ? media->GetYResolution() : 600.0;
    // Converts device pixels to whole points, rounding to the nearest: 4960 pixels at 600 dpi are
    // 595.2 points, which gives 595. The 600 above stands in for a resolution of 0 and so prevents
    // a division by zero.
    width = static_cast<int16_t>(std::floor(media->GetSize().GetX() / xDpi * 72.0 + 0.5));
    height = static_cast<int16_t>(std::floor(media->GetSize().GetY() / yDpi * 72.0 + 0.5));
    const RWCString& type = media->GetMediaTypeName();
    if (type.length() != 0 && type != lastMediaType_) {
      if (applicationMode_ == 0) writer_->SetMediaType(std::string(type.data(), type.length()));
      // Remembered in application mode too, although nothing is sent there. Comparing with the
      // last type keeps a run of pages on the same media from repeating it.
      lastMediaType_ = type;
    }
  }
  if (applicationMode_ == 0) writer_->SetPageSize(width, height);
  SendColorAdjustments(job);
  ++pageCount_;
  // The header waits until here because it is written from settings that the page supplies. The
  // flag is cleared after SendColorAdjustments and the resending of drawing settings, as both of
  // them read it.
  if (firstPagePending_ != 0) {
    if (applicationMode_ == 0) {
      if (const auto extended = IntegerValueIn(job, AttributeId::kExtendedPrintArea);
          extended && *extended >= 0) {
        writer_->SetExtendedPrintArea(*extended != 0);
      }
      writer_->WriteDocumentHeader(IntegerValueIn(job, AttributeId::kPostScriptEndOfJobFirst, 0) ==
                                   1);
    }
    firstPagePending_ = 0;
  }
  if (applicationMode_ == 0) writer_->WritePageSetup();
  if (page != nullptr) page->ClearAllChanged();
  EnterPage();
  if (applicationMode_ == 0 && page != nullptr) {
    // The transform comes last, after the page setup has been written and the device has entered
    // the page. It is looked up by class here because MarkSettingsUnsent and the header leave it
    // alone.
    if (auto* transform =
            dynamic_cast<GTransformAttribute*>(page->FindByClassId(ClassId::GTransformAttribute))) {
      ApplyTransform(transform);
    }
  }
  return Status();
}

// The Type 3 fonts are cleaned up before the page trailer, while the page is still open. In
// application mode neither the trailer nor a flush is issued here.
int16_t GPostScript::PlayPageEnd(GPageEnd*) {
  EnterDocument();
  slotInForce_ = -1;
  ForgetClip();
  CleanUpType3Fonts();
  if (applicationMode_ == 0) {
    writer_->WritePageTrailer();
    writer_->Flush();
  }
  SetPathDepth(0);
  SetBuildingClipPath(0);
  currentMedia_ = nullptr;
  return Status();
}

int16_t GPostScript::PlayDocumentEnd(GDocumentEnd*) {
  EnterIdle();
  if (applicationMode_ == 0) {
    GState* job = GetStateFor(AttributeId::kDocumentState);
    writer_->WriteDocumentTrailer(IntegerValueIn(job, AttributeId::kPostScriptEndOfJob, 0) == 1);
  }
  // The text has to leave the writer before EndJob closes the job on the channel. Status is read
  // after the flush, so a failure in the last write is still reported.
  writer_->Flush();
  SetDocumentStarted(0);
  ClearTextState();
  int16_t status = Status();
  if (OwnsChannel() != 0 && GetChannel() != nullptr) {
    // A failure to end the job takes the place of an earlier status, while a success leaves that
    // status standing.
    if (const int16_t ended = GetChannel()->EndJob()) status = ended;
  }
  outputMode_ = kOutputNone;
  return status;
}

int16_t GPostScript::PlayJobAbort(GJobAbort* command) {
  EnterIdle();
  slotInForce_ = -1;
  drawn_ = {};
  ForgetClip();
  // The flag has to be read before ClearJobState sets it to 0. Without a started document there is
  // no job text to push out.
  if (IsDocumentStarted() != 0) writer_->Flush();
  ClearJobState();
  // The returned status is dropped, so an error left from the aborted job does not become the
  // result of the abort.
  TakePendingStatus();
  return GPeripheralBase::PlayJobAbort(command);
}

// Switches between the driver's drawing and the application's own PostScript and converts the
// coordinates between them. Going straight from no output to driver output writes nothing and only
// records the mode.
void GPostScript::ChangeOutputMode(int32_t mode) {
  // Whatever is written next may draw: a held-back initclip goes first.
  SettleClip();
  if (mode == outputMode_) return;
  const int32_t previous = outputMode_;
  outputMode_ = mode;
  // After a switch the other side may have set any font or colour, so nothing sent earlier counts
  // as in force.
  slotInForce_ = -1;
  drawn_ = {};
  auto* media = dynamic_cast<GMedia*>(currentMedia_.Get());
  if (previous == kOutputApplication && mode == kOutputDriver) {
    if (applicationMode_ != 0) writer_->BeginProcset(PsWriter::kStandardProcset);
    if (applicationState_ != 0) {
      writer_->WriteText("grestore\r");
    } else if (applicationMode_ != 2 && coordinateChange_ == 1 && media != nullptr) {
      // At 600 dpi the factors are 0.12 and -0.12: one device pixel becomes 0.12 points, and the
      // minus turns the y axis so that it runs down the page. The translation that follows is
      // therefore in device pixels.
      writer_->WriteScale(72.0 / xResolution_, -72.0 / yResolution_);
      writer_->WriteTranslate(media->GetImageableOrigin().GetX(),
                              media->GetImageableOrigin().GetY() - media->GetSize().GetY());
    }
  } else if (previous == kOutputNone && mode == kOutputApplication) {
    // Set only when application output is the first of the document. The scaling and translation
    // in the other branches depend on it, so a document that the driver begins gets neither.
    coordinateChange_ = 1;
  } else if (previous == kOutputDriver && mode == kOutputApplication) {
    if (applicationState_ != 0) {
      writer_->WriteText("gsave\rY\r\n");
    } else if (applicationMode_ != 2 && coordinateChange_ == 1 && media != nullptr) {
      // The exact inverse of the other direction, in reverse order: first the translation is
      // undone, then the scale. At 600 dpi the factor is 8.333, and 8.333 times 0.12 is 1, so
      // repeated switches do not shift or shrink the page.
      writer_->WriteTranslate(-media->GetImageableOrigin().GetX(),
                              media->GetSize().GetY() - media->GetImageableOrigin().GetY());
      writer_->WriteScale(xResolution_ / 72.0, -(yResolution_ / 72.0));
    }
    // The procedure set is ended last here and begun first in the other direction, so the text
    // written in between can still use it.
    if (applicationMode_ != 0) writer_->EndProcset(PsWriter::kStandardProcset);
  }
}

// Data of another kind is accepted and ignored. Otherwise the device forgets what it had set and
// switches to application output, then sends the bytes straight to the channel in application mode
// or through the writer.
int16_t GPostScript::PlayPassThrough(GPassThroughCommand* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (command->GetKind() != kPassThroughKind) return Status::kSuccess;
  // Application PostScript may set a font, a clip and drawing settings of
  // its own, and may restore the memory the font slots live in.
  ForgetFontSlots();
  drawn_ = {};
  SetOutputMode(kOutputApplication);
  // Comes after the mode switch, because the switch may still have to write a held-back initclip;
  // forgetting the clip first would lose it.
  ForgetClip();
  // The bytes below may bypass the writer, so text still waiting in it has to go out first or it
  // would land behind the application's data.
  writer_->Flush();
  if (applicationMode_ != 0) {
    if (const int16_t status = Status()) return status;
    GJobChannel* channel = GetChannel();
    if (channel == nullptr) return Status::kNoOutputChannel;
    int32_t written = 0;
    const int16_t status = channel->Write(reinterpret_cast<const char*>(command->GetData()),
                                          command->GetLength(), written);
    // Every graphics attribute goes out again after the application's own
    // drawing.
    if (GState* state = GetState()) state->SetAttribute(new GState(AttributeId::kGraphicsState));
    return status;
  }
  writer_->WritePassThrough(command->GetData(), command->GetLength());
  return Status();
}

int16_t GPostScript::PlayDownloadHeader(GDownloadHeaderCommand* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (command->GetHeader() == kHeaderAgain) {
    writer_->WriteProcsetResource(2);
    return Status();
  }
  // The lowest bit stands for the standard procedure set. Testing it keeps an ordinary request
  // from writing the set twice; only the kHeaderAgain request above writes without looking.
  const bool written = (writer_->GetWrittenProcsets() & 1u) != 0;
  if (!written) {
    writer_->WriteProcsetResource(PsWriter::kStandardProcset);
    if (applicationMode_ != 0) writer_->WriteText("KQ_Standard_Proc begin\r\n\r\n end\r\n");
  }
  return Status();
}

void GPostScript::SetColor(GColorPaint* paint, bool pen) {
  // Has to come before the comparisons below: a change of mode clears drawn_, and a colour
  // compared earlier could be skipped although the printer no longer has it.
  SetOutputMode(kOutputDriver);
  GRGBColor rgb;
  if (paint != nullptr && paint->GetColor() != nullptr) paint->GetColor()->ToRGB(rgb);
  // The colour space and the colour are each sent again only when they
  // change: every image and pattern sets a colour space of its own, and
  // pens and brushes set their colour when they paint.
  const auto send = [&](int32_t space, const std::array<int32_t, 4>& value, auto write) {
    // The first number of `value` marks its kind, 2 for RGB and 1 for gray. Black in RGB and gray
    // level 0 therefore differ, and a change of kind is sent even when the other numbers agree.
    SendSetting(drawn_.colourSpace, space, [&] { writer_->WriteColorSpace(space); });
    SendSetting(pen ? drawn_.pen : drawn_.brush, value, write);
  };
  if (colorOutput_ != 0) {
    send(1, {2, rgb.GetRed(), rgb.GetGreen(), rgb.GetBlue()}, [&] {
      if (pen) {
        writer_->WritePenRgb(rgb.GetRed(), rgb.GetGreen(), rgb.GetBlue());
      } else {
        writer_->WriteBrushRgb(rgb.GetRed(), rgb.GetGreen(), rgb.GetBlue());
      }
    });
    return;
  }
  // The weights add up to 100, so the result stays within a byte: white gives 25500 / 100 = 255
  // and pure red 7650 / 100 = 76, with the fraction cut off.
  const auto gray =
      static_cast<uint8_t>((30 * rgb.GetRed() + 59 * rgb.GetGreen() + 11 * rgb.GetBlue()) / 100);
  send(pen ? 1 : 0, {1, gray, 0, 0}, [&] {
    if (pen) {
      writer_->WritePenGray(gray);
    } else {
      writer_->WriteBrushGray(gray);
    }
  });
}

int16_t GPostScript::SetPenColor(GColorPaint* paint) {
  SetColor(paint, true);
  return Status();
}

int16_t GPostScript::SetBrushColor(GColorPaint* paint) {
  SetColor(paint, false);
  return Status();
}

int16_t GPostScript::SetPenRasterPaint(GRasterPaint* paint) {
  SetOutputMode(kOutputDriver);
  // The pattern replaces the pen's colour and brings a colour space of its own. With both records
  // cleared, the next SetPenColor sends its values even if they equal those from before the
  // pattern.
  drawn_.pen.reset();
  drawn_.colourSpace.reset();
  if (DownloadPattern(paint, 2) != 0) {
    writer_->WritePenPattern(2);
  } else {
    // A pattern that could not be downloaded leaves the pen drawing nothing, instead of going on
    // with the colour set before.
    writer_->WriteNullPen();
  }
  SendTransparencyForPatterns();
  return Status();
}

// Mirrors the pen's version, with its own pattern slot number 1 against the pen's 2. Only the
// brush colour and the shared colour space are forgotten; the pen's colour record stays.
int16_t GPostScript::SetBrushRasterPaint(GRasterPaint* paint) {
  SetOutputMode(kOutputDriver);
  drawn_.brush.reset();
  drawn_.colourSpace.reset();
  if (DownloadPattern(paint, 1) != 0) {
    writer_->WriteBrushPattern();
  } else {
    writer_->WriteNullBrush();
  }
  SendTransparencyForPatterns();
  return Status();
}
