/*
 * Turns the job, page and medium commands of a print job into PCL 5e, sent through a command
 * writer into a buffered stream that ends in the job channel. A job runs from document start
 * through page start and page end, repeated for each page, to document end or abort. Fields named
 * as last, current or shadow values hold what the printer was told, so that a command can be left
 * out when nothing changed; whatever resets the printer must therefore reset them too. Assignment
 * and restoring build a new stream and new caches instead of sharing them.
 */
#include "pdl/pcl5e/GPcl5e.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GCapabilities.h"
#include "device/GConfiguration.h"
#include "device/GMedia.h"
#include "device/GMediaPool.h"
#include "device/GRangeAttribute.h"
#include "device/GScalePair.h"
#include "device/GSelectionString.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GJobChannel.h"
#include "foundation/GStatusCodes.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GCommandRecorder.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"
#include "pdl/GPdlSettingsPriv.h"
#include "pdl/pcl5e/GPcl5eFontCache.h"
#include "pdl/pcl5e/GPclPatternCache.h"
#include "pdl/pcl5e/PclCommands.h"
#include "pdl/pcl5e/PclStream.h"

G_DEFINE_COLLECTABLE(GPcl5e)

namespace {

// The job setting of the printer's print quality (the job reset's command).
constexpr int32_t kPrintQualityId = 901;
// Configuration entries.
constexpr int32_t kMediaTypeCodes = 196;
// Page-size entries from this value on are custom sizes.
constexpr int16_t kCustomSizeValue = 0x4000;
// The paper source written when the tray table has no entry.
constexpr int32_t kAutoSelectSource = 7;
// The cursor's y at page start.
constexpr int16_t kPageStartY = 14;

// The orientation index of an orientation in degrees.
int32_t OrientationIndex(int32_t degrees) {
  // Exact matches only: 360 or -90 gives index 0, the same as upright.
  switch (degrees) {
    case 90:
      return 1;
    case 180:
      return 2;
    case 270:
      return 3;
    default:
      return 0;
  }
}

// Papers whose PCL logical page sits 71/300 inch in from the paper's edge
// (59/300 in landscape), as the printer places it for metric sizes; on
// every other paper it is 1/4 inch (1/5 inch in landscape). By device paper
// value, the numbers of the models' paper mappings: A4, A5, B5 (JIS),
// envelope DL and envelope C5.
constexpr int16_t kMetricPaperIds[] = {23, 27, 17, 14, 15};
constexpr int32_t kInchPaperOffset300[2] = {75, 60};
constexpr int32_t kMetricPaperOffset300[2] = {71, 59};

// The left edge of the printer's PCL logical page from the paper's edge
// (its left edge, or the leading edge in landscape), in dots at
// `resolution`. The PCL cursor and the default picture frame start there,
// not at the paper's corner or the printable area's.
int32_t LogicalPageLeft(int16_t paperId, int32_t orientationIndex, int32_t resolution) {
  // Indexes 1 and 3 are the landscape ones, so the remainder picks the second entry of either
  // offset table.
  const int32_t turned = orientationIndex % 2;
  int32_t offset = kInchPaperOffset300[turned];
  for (const int16_t metric : kMetricPaperIds) {
    if (metric == paperId) offset = kMetricPaperOffset300[turned];
  }
  // Adding 150, half the divisor, rounds to the nearest dot. Paper 23 upright at 600 dots per inch
  // gives (71 * 600 + 150) / 300 = 142; a paper not in the list gives 150.
  return (offset * resolution + 150) / 300;
}

// True when `transform` only puts the page at the printable area's corner
// of `media`: no scale, no rotation, the imageable origin as its offset.
bool PlacesAtPrintableCorner(GTransformAttribute& transform, const GMedia& media) {
  GScalePair scale;
  transform.GetScale(&scale);
  GPoint16 offset;
  transform.GetOffset(&offset);
  // The scales are compared exactly, so a factor that differs from 1 by a rounding error counts as
  // a real transform and is written out.
  return transform.GetRotation() == 0 && scale.GetX() == 1.0f && scale.GetY() == 1.0f &&
         offset.GetX() == media.GetImageableOrigin().GetX() &&
         offset.GetY() == media.GetImageableOrigin().GetY();
}

// Non-negative remainder.
int32_t Modulo(int32_t value, int32_t divisor) {
  // The % operator takes the sign of the dividend: -1 % 8 is -1, which becomes 7 here. The divisor
  // must be positive.
  const int32_t r = value % divisor;
  return r < 0 ? r + divisor : r;
}

// Decipoints of `dots` at `resolution` (truncating).
int32_t Decipoints(int32_t dots, int32_t resolution) {
  // There are 720 decipoints to the inch, so 5100 dots at 600 per inch give 6120. A resolution of
  // zero or less gives 0 instead of a division by zero.
  return resolution > 0 ? dots * 720 / resolution : 0;
}

}  // namespace

// Neither the font list nor the device options are read here; restoreGuts reads both once the base
// class has been restored.
GPcl5e::GPcl5e() {
  CreateStream();
  CreateFontBookkeeping();
}

GPcl5e::GPcl5e(const RWCString& name, GState* state, GConfiguration* configuration,
               const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind,
               int32_t addOnMode)
    : GPdlDeviceBase(name, state, configuration, attributeId, addOnListId, addOnKind, addOnMode) {
  CreateStream();
  CreateFontBookkeeping();
  GetDeviceFontList();
  ReadDeviceOptions();
}

GPcl5e::GPcl5e(const GPcl5e& other) : GPdlDeviceBase(other) { *this = other; }

GPcl5e& GPcl5e::operator=(const GPcl5e& other) {
  if (this == &other) return *this;
  GPdlDeviceBase::operator=(other);
  // Only settings and known printer state are copied. The stream, writer target, font cache, code
  // allocator and pattern cache belong to one back end and are made anew below.
  pclPending_ = other.pclPending_;
  vectorPending_ = other.vectorPending_;
  paintMask_ = other.paintMask_;
  fillRule_ = other.fillRule_;
  logicalOperation_ = other.logicalOperation_;
  patternTransparency_ = other.patternTransparency_;
  sourceTransparency_ = other.sourceTransparency_;
  clipKind_ = other.clipKind_;
  clipLeft_ = other.clipLeft_;
  clipTop_ = other.clipTop_;
  clipRight_ = other.clipRight_;
  clipBottom_ = other.clipBottom_;
  penColorKind_ = other.penColorKind_;
  brushColorKind_ = other.brushColorKind_;
  scaleX_ = other.scaleX_;
  scaleY_ = other.scaleY_;
  lastPaperId_ = other.lastPaperId_;
  pageCounter_ = other.pageCounter_;
  duplexMode_ = other.duplexMode_;
  defineLogicalPage_ = other.defineLogicalPage_;
  textOption_ = other.textOption_;
  logicalOperations_ = other.logicalOperations_;
  pixelPlacement_ = other.pixelPlacement_;
  brushValue_ = other.brushValue_;
  colorMode_ = other.colorMode_;
  textEqualsGraphics_ = other.textEqualsGraphics_;
  colorCapability_ = other.colorCapability_;
  patternUpscaling_ = other.patternUpscaling_;
  twoBitsPerPixel_ = other.twoBitsPerPixel_;
  rasterCompression_ = other.rasterCompression_;
  ditherMatrix_ = other.ditherMatrix_;
  logicalOriginX_ = other.logicalOriginX_;
  logicalOriginY_ = other.logicalOriginY_;
  logicalWidth_ = other.logicalWidth_;
  cursorXInvalid_ = other.cursorXInvalid_;
  cursorYInvalid_ = other.cursorYInvalid_;
  lastPaperSource_ = other.lastPaperSource_;
  lastMediaTypeName_ = other.lastMediaTypeName_;
  // The medium of a page in progress and the printer's mode stay with the
  // back end that writes them.
  currentMedia_ = nullptr;
  ownMedia_ = nullptr;
  inVectorMode_ = 0;
  vectorSetUp_ = 0;
  CreateStream();
  CreateFontBookkeeping();
  // Comes after the base assignment, so the option fields copied above are brought in line with
  // the configuration this object now has.
  ReadDeviceOptions();
  return *this;
}

GPcl5e::~GPcl5e() {
  // The cache's records forget this back end before it goes.
  fontCache_.reset();
  PclStream::Destroy(stream_);
}

void GPcl5e::CreateStream() {
  // The old stream goes first because assignment and restoring call this on an object that already
  // has one. The writer must be given the new pointer in the same step, or it would go on writing
  // to the destroyed stream.
  PclStream::Destroy(stream_);
  stream_ = PclStream::Create(kStreamBufferSize, this, 0);
  writer_.SetStream(stream_);
}

void GPcl5e::CreateFontBookkeeping() {
  // The three are replaced together. The pattern cache is built with a pointer to this back end,
  // so it cannot be handed to another one.
  fontCache_ = std::make_unique<GPcl5eFontCache>();
  codeAllocator_ = std::make_unique<GPcl5eCodeAllocator>();
  patternCache_ = std::make_unique<GPclPatternCache>(this);
}

RWspace GPcl5e::binaryStoreSize() const {
  // In the order saveGuts writes them: the version word, the 2-byte brush value, the output state,
  // then the color mode and color capability at 4 bytes each. A field added to saveGuts needs its
  // size here and a matching read in restoreGuts.
  return GPdlDeviceBase::binaryStoreSize() + 4 + 2 + kStoredOutputStateSize + 4 + 4;
}

void GPcl5e::saveGuts(RWvostream& stream) const {
  GPdlDeviceBase::saveGuts(stream);
  stream << kVersion << brushValue_;
  SaveOutputState(stream);
  stream << colorMode_ << colorCapability_;
}

void GPcl5e::restoreGuts(RWvistream& stream) {
  GPdlDeviceBase::restoreGuts(stream);
  if (!stream.good() || !GReadVersion(stream, kVersion)) return;
  // Everything is read into locals first, so a stream that breaks off early leaves the fields of
  // this class as they were, although the base part has been restored by then.
  int16_t brush = 0;
  StoredOutputState output;
  int32_t colorMode = 0;
  int32_t capability = 0;
  stream >> brush;
  ReadOutputState(stream, &output);
  stream >> colorMode >> capability;
  if (!stream.good()) return;
  CreateStream();
  CreateFontBookkeeping();
  GetDeviceFontList();
  ReadDeviceOptions();
  // The stored values are put in place last, after the stream, caches and device options have been
  // rebuilt, so that the rebuilding cannot overwrite them.
  brushValue_ = brush;
  TakeOutputState(output);
  colorMode_ = colorMode;
  colorCapability_ = capability;
}

int GPcl5e::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPdlDeviceBase::IsKindOf(classId);
}

int GPcl5e::IsSame(const GObjectBase& other) const {
  const auto* pcl = dynamic_cast<const GPcl5e*>(&other);
  if (pcl == nullptr || !GPdlDeviceBase::IsSame(other)) return 0;
  // The stored output state takes no part in the comparison: two back ends that differ only there
  // count as the same.
  return brushValue_ == pcl->brushValue_ && colorMode_ == pcl->colorMode_ &&
         colorCapability_ == pcl->colorCapability_;
}

int16_t GPcl5e::ApplyTo(GPeripheralBase* device) {
  // Double dispatch: the device gets the concrete back end type without a cast. A null device
  // answers 0.
  return device != nullptr ? device->ApplyPcl5eBackEnd(this) : 0;
}

void GPcl5e::ConfigurationChanged(GPeripheralBase*) {
  RebuildMergedStates();
  ReadDeviceOptions();
}

void GPcl5e::ResetFields() {
  pclPending_ = 0;
  vectorPending_ = 0;
  inVectorMode_ = 0;
  vectorSetUp_ = 0;
  pictureFrameSet_ = 0;
  paintMask_ = kPaintPen;
  fillRule_ = 0;
  logicalOperation_ = 240;
  patternTransparency_ = 1;
  sourceTransparency_ = 1;
  clipKind_ = kClipPage;
  clipKindSent_ = kClipPage;
  clipLeft_ = clipTop_ = clipRight_ = clipBottom_ = 0;
  penColorKind_ = kPaintNone;
  brushColorKind_ = kPaintNone;
  penWidth_ = -1;
  dashedLine_ = 0;
  // Several start values serve as "nothing sent yet". The orientation index runs from 0 to 3, so a
  // last orientation of -1 makes SetOrientation write the first one, and an empty media type name
  // differs from each name that can be sent.
  rotation_ = 255;
  polygonFlags_ = 0;
  ReleaseSavedPolygon();
  scaleX_ = 1.0f;
  scaleY_ = 1.0f;
  selectedPen_ = 1;
  lastColorTreatment_ = 10;
  lastPaperId_ = -1;
  pageCounter_ = 0;
  duplexMode_ = 0;
  defineLogicalPage_ = 0;
  brushValue_ = 1;
  currentMedia_ = nullptr;
  ownMedia_ = nullptr;
  xResolution_ = 600;
  yResolution_ = 600;
  colorMode_ = 2;
  colorCapability_ = 2;
  patternUpscaling_ = 0;
  twoBitsPerPixel_ = 0;
  rasterCompression_ = 3;
  ditherMatrix_ = nullptr;
  logicalOriginX_ = logicalOriginY_ = 0;
  logicalWidth_ = INT16_MAX;
  currentX_ = currentY_ = 0;
  cursorXInvalid_ = cursorYInvalid_ = 1;
  lastPaperSource_ = -1;
  lastMediaTypeName_ = RWCString();
  lastOrientation_ = -1;
  hasBrushColor_ = false;
  textEqualsGraphics_ = 1;
  palette_ = {Rgb{255, 255, 255}, Rgb{0, 0, 0}};
  paletteObjectType_ = kObjectNone;
  rasterPresentationPending_ = 1;
  ResetColorShadows();
  ResetFontState();
}

void GPcl5e::ResetColorShadows() {
  lastObjectType_ = kObjectNone;
  paletteObjectType_ = kObjectNone;
  penShadow_ = ColorShadow();
  brushShadow_ = ColorShadow();
  fillTypeShadow_ = 0;
  brushAppliedPcl_ = 0;
  brushAppliedVector_ = 0;
  brushValue_ = 1;
}

void GPcl5e::Reset() {
  // The base is reset first, then the fields, then the caches, which must not go on listing fonts
  // or patterns from before the reset.
  GPdlDeviceBase::Reset();
  ResetFields();
  CreateFontBookkeeping();
}

void GPcl5e::ReadDeviceOptions() {
  GConfiguration* configuration = GetConfiguration();
  GObjectBase* sets =
      configuration != nullptr ? configuration->FindById(AttributeId::kCapabilitySets) : nullptr;
  auto* options =
      sets != nullptr
          ? dynamic_cast<GCapabilities*>(sets->FindById(AttributeId::kGraphicsCapabilities))
          : nullptr;
  // Without a capability set the options keep their earlier values. With one, capabilities 1 and 2
  // switch their options both on and off, while capability 0 can only switch the text option on.
  if (options == nullptr) return;
  if (options->HasCapability(0)) textOption_ = 1;
  logicalOperations_ = options->HasCapability(2) ? 1 : 0;
  pixelPlacement_ = options->HasCapability(1) ? 1 : 0;
}

int GPcl5e::HasReservedCharacter(const RWCString& text) {
  for (size_t i = 0; i < text.length(); ++i) {
    // The escape character introduces each PCL command, so text containing it would be read as a
    // command by the printer. The loop runs over the stored length, so a zero byte does not end
    // the search.
    if (text[i] == '\x1B') return 1;
  }
  return 0;
}

// These three attribute kinds write nothing themselves; the answer passes on the state of the
// output, so an earlier write failure still reaches the caller.
int16_t GPcl5e::OnValue(GValueAttribute*) { return Status(); }
int16_t GPcl5e::OnString(GStringAttribute*) { return Status(); }
int16_t GPcl5e::OnRange(GRangeAttribute*) { return Status(); }

GPdlDeviceBase::AttributePrologue GPcl5e::PrologueFor(AttributeKind kind) const {
  // There is no default label, so a compiler that checks enum switches can point out a kind added
  // later. Until it is listed, such a kind gets the answer after the switch.
  switch (kind) {
    // The paint mask and the clip kind change without an attribute.
    case AttributeKind::kClipToPage:
    case AttributeKind::kNoBrush:
    case AttributeKind::kNoPen:
      return {NullAttribute::kHandedOn, false, ChangedFlags::kCleared, false};
    // GL/2 commands written whatever the value.
    case AttributeKind::kCap:
    case AttributeKind::kJoint:
    case AttributeKind::kMiterJoint:
      return {NullAttribute::kSkipped, false, ChangedFlags::kCleared, true};
    // The enumeration has no hook of its own here: the device's answer,
    // flags kept.
    case AttributeKind::kEnum:
      return {NullAttribute::kHandedOn, false, ChangedFlags::kKept, false};
    // The pens write their paint in PCL first, the transform leaves the
    // vector mode before it enters it again, and the rest write nothing or
    // make commands pending: each enters the mode itself when it must.
    case AttributeKind::kBrush:
    case AttributeKind::kClipToPath:
    case AttributeKind::kClipToRectangle:
    case AttributeKind::kClipToSingleRectangle:
    case AttributeKind::kColorMap:
    case AttributeKind::kDashedPen:
    case AttributeKind::kFillMode:
    case AttributeKind::kHalftone:
    case AttributeKind::kPen:
    case AttributeKind::kRange:
    case AttributeKind::kRasterOperation:
    case AttributeKind::kString:
    case AttributeKind::kTransform:
    case AttributeKind::kValue:
      break;
  }
  return {NullAttribute::kSkipped, false, ChangedFlags::kCleared, false};
}

void GPcl5e::EnterDrawingMode() { EnterVectorMode(0); }

int16_t GPcl5e::AttributeStatus() { return Status(); }

int16_t GPcl5e::PlayDocumentStart(GDocumentStart* command) {
  // A back end kept between jobs starts each job with a good sink.
  ResetSink();
  if (const int16_t status = GPdlDeviceBase::PlayDocumentStart(command)) return status;
  if (stream_ == nullptr) return Status::kFailed;

  GState* job = GetStateFor(AttributeId::kDocumentState);
  TakeJobResolutions(true);
  // An empty optional compares unequal to 1, so a missing setting switches the option off. The
  // compression setting below differs: when it is missing, the value held before stays.
  patternUpscaling_ = IntegerValueIn(job, AttributeId::kPatternUpscaling) == 1 ? 1 : 0;
  twoBitsPerPixel_ = IntegerValueIn(job, AttributeId::kBitsPerPixel) == 2 ? 1 : 0;
  if (const std::optional<int32_t> compression =
          IntegerValueIn(job, AttributeId::kRasterCompression)) {
    rasterCompression_ = static_cast<int16_t>(*compression);
  }
  duplexMode_ = static_cast<int16_t>(IntegerValueIn(job, AttributeId::kDuplex, 0));

  ditherMatrix_ = FindDitherMatrix();
  defineLogicalPage_ = IntegerValueIn(job, AttributeId::kExtendedPrintArea) == 1 ? 1 : 0;

  // The reset command takes the vertical resolution from register A, so TakeJobResolutions has to
  // run before this. The print quality and vendor value follow the reset so that they apply to the
  // job it starts.
  writer_.Set('A', yResolution_);
  Run(pixelPlacement_ != 0 ? PclCommand::kResetJobCentredPixels : PclCommand::kResetJob);
  if (const std::optional<int32_t> value = IntegerValueIn(job, kPrintQualityId)) {
    Reg('A', *value).Write(PclCommand::kSetPrintQuality);
  }
  if (const std::optional<int32_t> value = IntegerValueIn(job, AttributeId::kVendorSetting)) {
    Reg('A', *value).Write(PclCommand::kSetVendorValue);
  }
  // With these values the first page finds nothing it can match, so it writes its paper source, a
  // named media type and its paper size even if the previous job used the same ones.
  lastPaperSource_ = -1;
  lastMediaTypeName_ = RWCString();
  lastPaperId_ = -1;
  pageCounter_ = 0;
  // The printer reset above deletes every downloaded pattern and the
  // palette: the job starts with an empty cache and no raster presentation.
  patternCache_ = std::make_unique<GPclPatternCache>(this);
  palette_ = {Rgb{255, 255, 255}, Rgb{0, 0, 0}};
  rasterPresentationPending_ = 1;
  if (job != nullptr) job->ClearAllChanged();
  EnterDocument();
  return Status();
}

// Covers what is forgotten between pages. The last paper source, media type, paper id and page
// counter are left alone because they hold for the whole job: the next page compares itself with
// them, and the counter tells front from back.
void GPcl5e::ResetPageShadows() {
  penWidth_ = -1;
  dashedLine_ = 0;
  rotation_ = 255;
  polygonFlags_ = 0;
  pictureFrameSet_ = 0;
  selectedPen_ = 1;
  scaleX_ = 1.0f;
  scaleY_ = 1.0f;
  cursorXInvalid_ = 1;
  cursorYInvalid_ = 1;
  lastColorTreatment_ = 10;
  ResetColorShadows();
  ResetFontState();
}

int32_t GPcl5e::DitherWidth() const {
  const auto* matrix = static_cast<const GDitherMatrix*>(ditherMatrix_.Get());
  // Never 0, so the result can serve as a divisor: no matrix, or one without a width, counts as 1
  // dot wide.
  return matrix != nullptr && matrix->GetWidth() != 0 ? matrix->GetWidth() : 1;
}

GMedia* GPcl5e::CurrentMedia() const { return static_cast<GMedia*>(currentMedia_.Get()); }

void GPcl5e::SetOrientation(int32_t index) {
  // Callers that need the command regardless must first change lastOrientation_, as PlayPageStart
  // does.
  if (index == lastOrientation_) return;
  lastOrientation_ = index;
  Reg('A', index).Write(PclCommand::kSetOrientation);
}

int16_t GPcl5e::PlayPageStart(GPageStart* command) {
  if (const int16_t status = GPdlDeviceBase::PlayPageStart(command)) return status;
  if (stream_ == nullptr) return Status::kFailed;
  LeaveVectorMode(0, true);

  // Each page starts from the default drawing state.
  if (GState* defaults = GetDefaultState()) {
    if (auto* graphics = dynamic_cast<GState*>(defaults->FindById(AttributeId::kGraphicsState))) {
      if (GState* state = GetState()) {
        // The defaults are copied, so attributes changed while the page is drawn do not alter the
        // state that the next page starts from.
        state->SetAttribute(new GState(*graphics));
        SetState(state);
      }
      // The qualified call runs the base version; the override in this class, which also reads the
      // device options again, is not entered.
      GPeripheralBase::ConfigurationChanged(this);
    }
  }
  ResetPageShadows();

  GState* page = GetStateFor(AttributeId::kPageState);
  const int32_t degrees = IntegerValueIn(page, AttributeId::kOrientation, 0);
  const int32_t orientation = OrientationIndex(degrees);
  // The orientation goes out on every page.
  lastOrientation_ = orientation + 1;
  // The value stored above differs from the index by 1, so the equality test in SetOrientation
  // cannot hold: index 0 is remembered as 1 and then written as 0.
  SetOrientation(orientation);

  GConfiguration* configuration = GetConfiguration();
  // The source is narrowed to 16 bits both for the comparison and for storing, so the two stay
  // comparable. A page using the same source as the one before writes nothing.
  if (const std::optional<int32_t> source = IntegerValueIn(page, AttributeId::kPaperSource);
      source && static_cast<int16_t>(*source) != lastPaperSource_) {
    lastPaperSource_ = static_cast<int16_t>(*source);
    int32_t pclSource = kAutoSelectSource;
    if (configuration != nullptr) {
      if (auto* trays =
              dynamic_cast<MAssociationList*>(configuration->FindById(AttributeId::kTrayTable))) {
        // The tray table maps the device's source number to the PCL one; this attribute exists
        // only as the key for the search. With no match the automatic source, 7, is written.
        GValueAttribute key(lastPaperSource_, 0);
        if (auto* value = dynamic_cast<GValueAttribute*>(trays->FindValue(key))) {
          pclSource = value->GetValue();
        }
      }
    }
    Reg('A', pclSource).Write(PclCommand::kSetPaperSource);
  }

  auto* media =
      page != nullptr ? dynamic_cast<GMedia*>(page->FindById(AttributeId::kMedia)) : nullptr;
  // WriteMedium uses the configuration without a null test, so this condition is its precondition.
  // When it does not hold, no medium is set here, and without a current one the logical page below
  // starts at 0 with an unlimited width.
  if (media != nullptr && configuration != nullptr &&
      configuration->FindById(AttributeId::kPaperList) != nullptr) {
    WriteMedium(media, degrees);
  }
  // In PCL a change of page size or orientation sets the margins back to their defaults, so the
  // zero top margin has to be written after both.
  Run(PclCommand::kSetTopMarginZero);

  const GMedia* current = CurrentMedia();
  const int32_t width = DitherWidth();
  const int32_t originX = current != nullptr ? current->GetImageableOrigin().GetX() : 0;
  // With a top margin of 0 the PCL y origin is the top of the paper; x
  // counts from the logical page's left edge.
  logicalOriginX_ = 0;
  logicalOriginY_ = 0;
  logicalWidth_ = INT16_MAX;
  // Worked in dots at 600 per inch: for a 5100-dot wide upright paper outside the metric list,
  // left is 150. With the imageable origin at 100 the logical origin is -50, so device x 0 lies 50
  // dots left of the logical page, whose width is 5100 - 300 = 4800.
  if (current != nullptr) {
    const int32_t xr = current->GetXResolution() != 0 ? current->GetXResolution() : xResolution_;
    const int32_t left = LogicalPageLeft(current->GetPaperId(), orientation, xr);
    logicalOriginX_ = originX - left;
    logicalOriginY_ = current->GetImageableOrigin().GetY();
    // The logical page leaves the same margin on the paper's other side.
    logicalWidth_ = current->GetSize().GetX() - 2 * left;
  }
  // The x is chosen so that originX + x - 1 is a multiple of the dither width, which keeps
  // patterns in step with the matrix. For width 8 and origin 100, 99 modulo 8 is 3 and x is 5. The
  // move is forced because the pattern reference point is taken from the cursor position.
  MoveLogicalCursor(static_cast<int16_t>(width - Modulo(originX - 1, width)), kPageStartY, true,
                    true);
  Run(PclCommand::kSetPatternReferencePoint);

  if (defineLogicalPage_ != 0 && current != nullptr) {
    Reg('A', orientation);
    Reg('B', current->GetImageableSize().GetX());
    Reg('C', current->GetImageableSize().GetY());
    Reg('D', current->GetXResolution() != 0 ? current->GetXResolution() : 600);
    Reg('E', current->GetYResolution() != 0 ? current->GetYResolution() : 600);
    Run(PclCommand::kDefineLogicalPage);
  }
  // The page settings have been written by now, so their changed flags are dropped before drawing
  // starts.
  if (page != nullptr) page->ClearAllChanged();
  EnterPage();
  // A page filter's transform can come with the page start alone; it goes
  // out now that the page is open. The one that only puts the page at the
  // printable area's corner is how this back end places every page anyway.
  if (auto* transform = page != nullptr ? dynamic_cast<GTransformAttribute*>(
                                              page->FindByClassId(GTransformAttribute::kClassId))
                                        : nullptr;
      transform != nullptr && current != nullptr &&
      !PlacesAtPrintableCorner(*transform, *current)) {
    ApplyTransform(transform);
  }
  return Status();
}

void GPcl5e::WriteMedium(GMedia* media, int32_t degrees) {
  GConfiguration* configuration = GetConfiguration();
  currentMedia_ = media;
  // The medium belongs to the page state and is not turned itself. A copy is fitted to the
  // orientation, and ownMedia_ holds it for as long as the page uses it.
  if (media->GetOrientation() != degrees) {
    auto* turned = new GMedia(*media);
    ownMedia_ = turned;
    if (GCommandRecorder* driver = GetDriver()) driver->MatchMediaToPaperSize(*turned, degrees);
    currentMedia_ = turned;
  }
  const GMedia& current = *CurrentMedia();

  const RWCString& type = media->GetMediaTypeName();
  // An unnamed type writes no media type command and leaves the remembered name alone, so a later
  // page that names the same type as before does not repeat it.
  if (type.length() == 0) SetUpColor();
  if (type.length() != 0 && type != lastMediaTypeName_) {
    SetUpColor();
    if (auto* codes =
            dynamic_cast<MPersistentComposite*>(configuration->FindById(kMediaTypeCodes))) {
      // Each entry has the printer's code as its key and the type name as its value, the name
      // being either a plain or a selection string. The first equal name wins; entries of other
      // kinds are passed over.
      for (uint32_t i = 0; i < codes->Children().Count(); ++i) {
        auto* entry = dynamic_cast<MPersistentAssociation*>(codes->Children().At(i).Get());
        if (entry == nullptr) continue;
        const RWCString* name = nullptr;
        if (auto* text = dynamic_cast<GStringAttribute*>(entry->GetValue())) {
          name = &text->GetValue();
        } else if (auto* selection = dynamic_cast<GSelectionString*>(entry->GetValue())) {
          name = &selection->GetString();
        }
        auto* code = dynamic_cast<GValueAttribute*>(entry->GetKey());
        if (name != nullptr && code != nullptr && *name == type) {
          Reg('A', code->GetValue()).Write(PclCommand::kSetMediaType);
          break;
        }
      }
    } else {
      // The name is data: it goes out byte for byte after the operation
      // byte, and the count announces exactly what follows.
      const size_t length = std::min<size_t>(type.length(), kMaxDataCount - 1);
      // The extra 1 counts the operation byte: a 5-byte name announces 6. Cutting the name at
      // kMaxDataCount - 1 bytes keeps the announced count within the limit.
      Reg('A', static_cast<int32_t>(length + 1)).Write(PclCommand::kSetMediaTypeByName);
      PclStream::PutBytes(stream_, reinterpret_cast<const uint8_t*>(type.data()),
                          static_cast<uint32_t>(length));
    }
    lastMediaTypeName_ = type;
  }

  // Counts page sides, so odd is a front and even a back when printing on both sides.
  // WriteCustomPaper relies on this having been done first.
  ++pageCounter_;
  auto* papers = dynamic_cast<MAssociationList*>(configuration->FindById(AttributeId::kPaperList));
  GValueAttribute key(media->GetPaperId(), 0);
  auto* entry =
      papers != nullptr ? dynamic_cast<GSelectionString*>(papers->FindValue(key)) : nullptr;
  if (media->GetPaperId() != lastPaperId_) {
    lastPaperId_ = media->GetPaperId();
    if (entry != nullptr) {
      Run(entry->GetString().data());
    } else {
      Run(PclCommand::kSetCustomPageSize);
    }
    // A new paper size begins on a new sheet, so a page that would have been a back becomes a
    // front. If page 2 changes the paper, the counter goes from 2 to 3.
    if (duplexMode_ != 0 && pageCounter_ % 2 == 0) ++pageCounter_;
  }
  // Kept apart from the paper id test: the offsets depend on whether the page is a front or a
  // back, so custom dimensions go out on each such page even when the id has not changed.
  if (entry == nullptr || entry->GetValue() >= kCustomSizeValue) {
    WriteCustomPaper(current, OrientationIndex(degrees));
  }
}

void GPcl5e::WriteCustomPaper(const GMedia& media, int32_t k) {
  const int32_t xr = media.GetXResolution() != 0 ? media.GetXResolution() : 600;
  const int32_t yr = media.GetYResolution() != 0 ? media.GetYResolution() : 600;
  const int32_t w = media.GetSize().GetX();
  const int32_t h = media.GetSize().GetY();
  // If the pool has no largest custom paper, the medium stands in for it, and the differences
  // between their heights become 0.
  const GMedia* largest = &media;
  GConfiguration* configuration = GetConfiguration();
  if (auto* pool = configuration != nullptr
                       ? dynamic_cast<GMediaPool*>(configuration->FindById(AttributeId::kMediaPool))
                       : nullptr) {
    const int32_t degrees = pool->ListedOrientation(k * 90, configuration);
    if (GMedia* found = pool->FindMedia(AttributeId::kLargestCustomPaperId, degrees,
                                        static_cast<uint16_t>(xr), static_cast<uint16_t>(yr))) {
      largest = found;
    }
  }
  const int32_t mxr = largest->GetXResolution() != 0 ? largest->GetXResolution() : 600;
  const int32_t myr = largest->GetYResolution() != 0 ? largest->GetYResolution() : 600;
  // One sixth of an inch is added to the width used for the offsets, but not to the width written.
  // At 600 dots per inch, 5100 dots give wp = 5200 * 720 / 600 = 6240, while wd is 6120.
  const int32_t wp = Decipoints(w + xr / 6, xr);
  const int32_t mw = Decipoints(largest->GetSize().GetX(), mxr);
  const int32_t mh = Decipoints(largest->GetSize().GetY(), myr);
  const int32_t hd = Decipoints(h, yr);
  const int32_t wd = Decipoints(w, xr);

  GObjectBase* sets =
      configuration != nullptr ? configuration->FindById(AttributeId::kCapabilitySets) : nullptr;
  auto* options =
      sets != nullptr
          ? dynamic_cast<GCapabilities*>(sets->FindById(AttributeId::kGraphicsCapabilities))
          : nullptr;
  // Some devices turn landscape the other way; 4 - k swaps 1 and 3 and leaves upright pages alone.
  if (options != nullptr && options->HasCapability(3) && (k == 1 || k == 3)) k = 4 - k;
  const bool full = options != nullptr && options->HasCapability(4);
  const bool back = duplexMode_ != 0 && pageCounter_ % 2 == 0;
  // Halving truncates toward zero, so -961 gives -480. Capability 4 selects the whole offset
  // instead, through pick or the explicit tests on full.
  auto half = [](int32_t v) { return static_cast<int16_t>(v) / 2; };
  auto pick = [&](int32_t whole) { return full ? whole : half(whole); };

  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  int32_t d = 0;
  const int32_t ih = Decipoints(media.GetImageableSize().GetY(), yr);
  const int32_t iw = Decipoints(media.GetImageableSize().GetX(), xr);
  // A and B are the paper and imageable dimensions, exchanged for the landscape indexes; C and D
  // are offsets against the largest paper, which change between front and back. For k = 0 on a
  // front with halved offsets, mw 8640 and wp 6240 give C = 1200 and D = 0; on the back C is -1200
  // and D is mh - hd.
  switch (k) {
    case 0:
      a = wd;
      b = ih;
      c = back ? pick(wp - mw) : (full ? 0 : half(mw - wp));
      d = back ? mh - hd : 0;
      break;
    case 1:
      a = hd;
      b = iw;
      c = back ? (full ? 0 : half(mh - hd)) : pick(hd - mh);
      d = back ? mw - wd : 0;
      break;
    case 2:
      a = wd;
      b = ih;
      c = back ? (full ? 0 : half(mw - wp)) : (full ? mw - wp : half(wp - mw));
      d = back ? 0 : hd - mh;
      break;
    default:
      a = hd;
      b = iw;
      c = back ? pick(hd - mh) : (full ? 0 : half(mh - hd));
      d = back ? 0 : wd - mw;
      break;
  }
  Reg('A', a);
  Reg('B', b);
  Reg('C', c);
  Reg('D', d);
  Run(PclCommand::kSetCustomPaper);
}

void GPcl5e::MoveCursor(int16_t x, int16_t y, bool forceX, bool forceY) {
  // Cursor commands belong to PCL, so the vector mode has to be left before any is written.
  LeaveVectorMode(0);
  // Left of the logical page the printer stops the cursor at its edge: the
  // shadows (device dots) say where it stands.
  const int32_t logicalX = std::clamp<int32_t>(x + logicalOriginX_, 0, INT16_MAX);
  const int32_t logicalY = std::clamp<int32_t>(y + logicalOriginY_, 0, INT16_MAX);
  // The clamped position is turned back into device dots, so the shadow matches where the printer
  // really stops. With a logical origin of -50, x = 20 gives -30, is held at 0, and is remembered
  // as 50.
  x = static_cast<int16_t>(logicalX - logicalOriginX_);
  y = static_cast<int16_t>(logicalY - logicalOriginY_);
  if (cursorXInvalid_ != 0 || forceX) {
    // The complement of x can never equal x, so the comparison below is certain to find a
    // difference and write the command. No separate flag has to be carried along.
    currentX_ = static_cast<int16_t>(~x);
    cursorXInvalid_ = 0;
  }
  if (cursorYInvalid_ != 0 || forceY) {
    currentY_ = static_cast<int16_t>(~y);
    cursorYInvalid_ = 0;
  }
  // One combined command is used when both coordinates change, otherwise only the one that did.
  // Each shadow is updated with its command, so a repeated move to the same place writes nothing.
  if (x != currentX_) {
    if (y != currentY_) {
      Reg('A', logicalX);
      Reg('B', logicalY).Write(PclCommand::kMoveCursor);
      currentX_ = x;
      currentY_ = y;
      return;
    }
    Reg('A', logicalX).Write(PclCommand::kMoveCursorX);
    currentX_ = x;
  }
  if (y != currentY_) {
    Reg('B', logicalY).Write(PclCommand::kMoveCursorY);
    currentY_ = y;
  }
}

void GPcl5e::MoveLogicalCursor(int16_t x, int16_t y, bool forceX, bool forceY) {
  // MoveCursor adds the origins back. With a logical origin of -50, logical x 5 is passed as 55
  // and written as 5 again.
  MoveCursor(static_cast<int16_t>(x - logicalOriginX_), static_cast<int16_t>(y - logicalOriginY_),
             forceX, forceY);
}

int16_t GPcl5e::PlayPageEnd(GPageEnd*) {
  LeaveVectorMode(0);
  EnterDocument();
  if (stream_ == nullptr) return Status::kFailed;
  // The copy count goes out with the end of the page, while the page state is still there to be
  // read; without a setting it is 1.
  Reg('A', IntegerValueIn(GetStateFor(AttributeId::kPageState), AttributeId::kPageCopies, 1))
      .Write(PclCommand::kEndPage);
  PclStream::Flush(stream_);
  SetPathDepth(0);
  SetBuildingClipPath(0);
  // Dropped so that a following page without a medium is not placed by the measurements of this
  // one.
  currentMedia_ = nullptr;
  ownMedia_ = nullptr;
  return Status();
}

int16_t GPcl5e::PlayDocumentEnd(GDocumentEnd*) {
  EnterIdle();
  if (stream_ == nullptr) return Status::kFailed;
  // The fonts are released before the flush, so whatever the release puts into the stream still
  // reaches the channel.
  if (fontCache_ != nullptr) fontCache_->ReleaseAll();
  ResetFontState();
  PclStream::Flush(stream_);
  SetDocumentStarted(0);
  // The state of the output is the answer unless ending the job fails, in which case that error
  // replaces it. A channel the back end does not own is left open for its owner to end.
  int16_t status = Status();
  if (OwnsChannel() != 0 && GetChannel() != nullptr) {
    if (const int16_t ended = GetChannel()->EndJob()) status = ended;
  }
  return status;
}

int16_t GPcl5e::PlayJobAbort(GJobAbort* command) {
  EnterIdle();
  // The started flag is tested before it is cleared below, so an abort outside a document writes
  // nothing here. Unlike a normal end, this path does not call EndJob itself.
  if (IsDocumentStarted() != 0 && stream_ != nullptr) {
    if (fontCache_ != nullptr) fontCache_->ReleaseAll();
    PclStream::Flush(stream_);
  }
  SetPathDepth(0);
  SetDocumentStarted(0);
  SetBuildingClipPath(0);
  // Takes any error still pending, so that the aborted job's failure is not reported by a later
  // command.
  TakePendingStatus();
  return GPeripheralBase::PlayJobAbort(command);
}

int16_t GPcl5e::PlayPassThrough(GPassThroughCommand* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  // Data of another kind is not meant for this back end; it is ignored and reported as success so
  // that the job goes on.
  if (command->GetKind() != kPassThroughKind) return Status::kSuccess;
  // The raw bytes go straight to the channel, past the stream. Commands still in the buffer must
  // be sent first, or they would arrive after the data they were written before.
  if (stream_ != nullptr) PclStream::Flush(stream_);
  if (const int16_t status = Status()) return status;
  GJobChannel* channel = GetChannel();
  if (channel == nullptr) return Status::kNoOutputChannel;
  int32_t written = 0;
  return channel->Write(reinterpret_cast<const char*>(command->GetData()), command->GetLength(),
                        written);
}
