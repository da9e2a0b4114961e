/*
 * Turns the commands of a print job into PCL XL attributes and operators on one buffered stream,
 * leaving out settings the printer already holds. PlayDocumentStart reads the job state and opens
 * the session, PlayPageStart and PlayPageEnd bracket the pages inside it, and PlayDocumentEnd or
 * PlayJobAbort closes it. The media fields, textState_ and drawingState_ mirror what was last
 * written, so code that changes the printer's state by another route has to reset the matching
 * mirror or later settings are wrongly skipped. Pen and brush paints pass through the source
 * helpers, and the paint kinds they record decide later how PaintPath treats transparency.
 */
#include "pdl/pclxl/GOcelin.h"

#include <cassert>
#include <string>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GConfiguration.h"
#include "device/GMedia.h"
#include "device/GSelectionString.h"
#include "device/GState.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GColorBase.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GJobChannel.h"
#include "foundation/GLibraryIdentity.h"
#include "foundation/GStatusCodes.h"
#include "foundation/MPersistentComposite.h"
#include "graphics/GColorPaint.h"
#include "graphics/GControlCommands.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"
#include "graphics/GPassThroughCommand.h"
#include "graphics/GRasterPaint.h"
#include "pdl/GPdlSettingsPriv.h"
#include "pdl/pclxl/GOcelinFontCache.h"
#include "pdl/pclxl/XLStream.h"

G_DEFINE_COLLECTABLE(GOcelin)

namespace {

// The notice the stream header's comment starts with.
const char kMakerNotice[] = "Office laser printer driver ";

// The array length is a 16-bit field, so a longer name is cut at 65535 bytes. Without the clamp
// the cast would wrap, and a name of 65537 bytes would be announced as one byte long.
void PutName(XLStream* stream, const RWCString& name) {
  const size_t length = std::min<size_t>(name.length(), 0xFFFF);
  XLStream::PutUByteArray(stream, reinterpret_cast<const uint8_t*>(name.data()),
                          static_cast<uint16_t>(length));
}

}  // namespace

GOcelin::GOcelin() {
  CreateStream();
  CreateFontBookkeeping();
}

GOcelin::GOcelin(const RWCString& name, GState* state, GConfiguration* configuration,
                 const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind,
                 int32_t addOnMode)
    : GPdlDeviceBase(name, state, configuration, attributeId, addOnListId, addOnKind, addOnMode) {
  CreateStream();
  CreateFontBookkeeping();
}

// Copies the job settings but not what belongs to a connection with the printer: the stream, font
// cache, code allocator, text state, clip and drawing settings start fresh. The stream in
// particular cannot be shared, because its sink is the object that created it.
GOcelin::GOcelin(const GOcelin& other)
    : GPdlDeviceBase(other),
      transparent_(other.transparent_),
      penKind_(other.penKind_),
      brushKind_(other.brushKind_),
      currentMedia_(other.currentMedia_),
      patternUpscaling_(other.patternUpscaling_),
      twoBitsPerPixel_(other.twoBitsPerPixel_),
      rasterCompression_(other.rasterCompression_),
      ditherMatrix_(other.ditherMatrix_),
      lastMediaSource_(other.lastMediaSource_),
      lastMediaType_(other.lastMediaType_) {
  CreateStream();
  CreateFontBookkeeping();
}

GOcelin& GOcelin::operator=(const GOcelin& other) {
  // Self-assignment has to stop here, since the steps below would throw away the object's own
  // stream with its unsent bytes and its font records.
  if (this == &other) return *this;
  GPdlDeviceBase::operator=(other);
  transparent_ = other.transparent_;
  penKind_ = other.penKind_;
  brushKind_ = other.brushKind_;
  currentMedia_ = other.currentMedia_;
  patternUpscaling_ = other.patternUpscaling_;
  twoBitsPerPixel_ = other.twoBitsPerPixel_;
  rasterCompression_ = other.rasterCompression_;
  ditherMatrix_ = other.ditherMatrix_;
  lastMediaSource_ = other.lastMediaSource_;
  lastMediaType_ = other.lastMediaType_;
  // The new stream has written nothing yet, so nothing may count as already in force on the
  // printer.
  ForgetClip();
  ForgetDrawingState();
  CreateStream();
  CreateFontBookkeeping();
  ResetTextState();
  fontNameCounter_ = 0;
  useStampCounter_ = 0;
  return *this;
}

GOcelin::~GOcelin() {
  // The cache's records forget this back end before it goes.
  fontCache_.reset();
  XLStream::Destroy(stream_);
}

// Cache and allocator are replaced as a pair, so that codes handed out for old font records do not
// carry over to new ones.
void GOcelin::CreateFontBookkeeping() {
  fontCache_ = std::make_unique<GOcelinFontCache>();
  codeAllocator_ = std::make_unique<GOcelinCodeAllocator>();
}

// Also serves to replace an existing stream; in the constructors stream_ is still null from its
// initializer. The play methods test stream_ before writing, so a null result here turns into a
// failed status there.
void GOcelin::CreateStream() {
  XLStream::Destroy(stream_);
  stream_ = XLStream::Create(kStreamBufferSize, this, 0);
}

// Has to agree with saveGuts: the 4 bytes are the version word, written between the base's data
// and the marked state.
RWspace GOcelin::binaryStoreSize() const {
  return GPdlDeviceBase::binaryStoreSize() + 4 + kStoredMarkedStateSize;
}

void GOcelin::saveGuts(RWvostream& stream) const {
  GPdlDeviceBase::saveGuts(stream);
  stream << kVersion;
  SaveMarkedState(stream);
}

// Reads in the order saveGuts writes. A bad stream, a refused version or an unreadable marked
// state returns early and leaves the present stream and font bookkeeping in place.
void GOcelin::restoreGuts(RWvistream& stream) {
  GPdlDeviceBase::restoreGuts(stream);
  if (!stream.good() || !GReadVersion(stream, kVersion)) return;
  if (!RestoreMarkedState(stream)) return;
  CreateStream();
  CreateFontBookkeeping();
}

int GOcelin::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPdlDeviceBase::IsKindOf(classId);
}

int GOcelin::IsSame(const GObjectBase& other) const {
  return dynamic_cast<const GOcelin*>(&other) != nullptr && GPdlDeviceBase::IsSame(other);
}

int16_t GOcelin::ApplyTo(GPeripheralBase* device) {
  return device != nullptr ? device->ApplyOcelinBackEnd(this) : 0;
}

void GOcelin::ConfigurationChanged(GPeripheralBase*) { RebuildMergedStates(); }

// Starts new font records but keeps the stream and the two job counters, whereas ClearJobState
// zeroes the counters and keeps the font cache.
void GOcelin::Reset() {
  GPdlDeviceBase::Reset();
  CreateFontBookkeeping();
  ResetTextState();
  ForgetClip();
  ForgetDrawingState();
}

void GOcelin::ClearJobState() {
  SetPathDepth(0);
  SetDocumentStarted(0);
  scanLine_ = 0;
  SetBuildingClipPath(0);
  ResetTextState();
  fontNameCounter_ = 0;
  useStampCounter_ = 0;
  ForgetClip();
  ForgetDrawingState();
}

int16_t GOcelin::PlayDocumentStart(GDocumentStart* command) {
  // A back end kept between jobs starts each job with a good sink.
  ResetSink();
  ForgetClip();
  ForgetDrawingState();
  // A nonzero status from the base ends the start here, before the stream header is written.
  if (const int16_t status = GPdlDeviceBase::PlayDocumentStart(command)) return status;
  if (stream_ == nullptr) return Status::kFailed;

  uint32_t version = 0;
  uint32_t revision = 0;
  GetLibraryVersion(version, revision);
  const std::string comment =
      std::string(kMakerNotice) + "Version " + std::to_string(version >> 16) + "." +
      std::to_string(version & 0xFFFF) + "." + std::to_string(revision >> 16) + "." +
      std::to_string(revision & 0xFFFF);
  XLStream::PutStreamHeader(stream_, 2, 0, comment.data(), static_cast<uint32_t>(comment.size()));

  GState* job = GetStateFor(AttributeId::kDocumentState);
  // A missing value compares unequal to any number, so a job without a colour mode prints in grey;
  // colour needs an explicit 0. The two switches below likewise stay 0 when their value is
  // missing.
  colorOutput_ = IntegerValueIn(job, AttributeId::kColorMode) == 0 ? 1 : 0;
  TakeJobResolutions(false);
  patternUpscaling_ = IntegerValueIn(job, AttributeId::kPatternUpscaling) == 1 ? 1 : 0;
  twoBitsPerPixel_ = IntegerValueIn(job, AttributeId::kBitsPerPixel) == 2 ? 1 : 0;
  // When the job names no compression the member keeps its value, which is 3 at first but may come
  // from an earlier job on the same back end.
  if (const std::optional<int32_t> compression =
          IntegerValueIn(job, AttributeId::kRasterCompression)) {
    rasterCompression_ = static_cast<int16_t>(*compression);
  }

  ditherMatrix_ = FindDitherMatrix();

  XLStream::BeginSession(stream_, static_cast<uint16_t>(xResolution_),
                         static_cast<uint16_t>(yResolution_), XLEnum::Measure::kInch,
                         XLEnum::ErrorReport::kBackChAndErrPage);
  XLStream::OpenDataSource(stream_, XLEnum::SourceType::kDefaultDataSource,
                           XLEnum::DataOrg::kBinaryLowByteFirst);
  // Forgetting the last source and type makes the first page of the job state its own, even when
  // they equal those of the previous job's last page.
  lastMediaSource_ = -1;
  lastMediaType_ = RWCString();
  if (const std::optional<int32_t> vendor = IntegerValueIn(job, AttributeId::kVendorSetting)) {
    XLStream::VendorUnique(stream_, 0x2002, static_cast<uint8_t>(*vendor));
  }
  if (job != nullptr) job->ClearAllChanged();
  EnterDocument();
  return Status();
}

int16_t GOcelin::PlayPageStart(GPageStart* command) {
  if (const int16_t status = GPdlDeviceBase::PlayPageStart(command)) return status;
  if (stream_ == nullptr) return Status::kFailed;

  // Each page starts from the default drawing state.
  if (GState* defaults = GetDefaultState()) {
    if (auto* graphics = dynamic_cast<GState*>(defaults->FindById(AttributeId::kGraphicsState))) {
      if (GState* state = GetState()) {
        // The page works on a copy of the default graphics state, so replacing attributes in it
        // leaves the defaults' own list as it was for the next page.
        state->SetAttribute(new GState(*graphics));
        SetState(state);
      }
      // The qualified call runs the base class's version; this class's override would do no more
      // than rebuild the merged states.
      GPeripheralBase::ConfigurationChanged(this);
    }
  }
  ResetTextState();
  // BeginPage gives the printer a clip and drawing settings of its own.
  ForgetClip();
  ForgetDrawingState();

  GState* page = GetStateFor(AttributeId::kPageState);
  uint8_t orientation = XLEnum::Orientation::kPortrait;
  // Only the exact values 90, 180 and 270 are mapped. A missing value, 0 or any other angle leaves
  // the page in portrait.
  if (const std::optional<int32_t> degrees = IntegerValueIn(page, AttributeId::kOrientation)) {
    switch (*degrees) {
      case 90:
        orientation = XLEnum::Orientation::kLandscape;
        break;
      case 180:
        orientation = XLEnum::Orientation::kReversePortrait;
        break;
      case 270:
        orientation = XLEnum::Orientation::kReverseLandscape;
        break;
      default:
        break;
    }
  }
  // In PCL XL an attribute waits in a list until the next operator takes the whole list.
  // Orientation, media source, type and size are therefore written without an operator in between,
  // and BeginPage below receives them all.
  XLStream::PutUByte(stream_, orientation);
  XLStream::PutAttribute(stream_, XLAttr::kOrientation);

  GConfiguration* configuration = GetConfiguration();
  // The comparison is made after narrowing to 16 bits because the remembered source is stored that
  // way; comparing the full value could find a difference on every page.
  if (const std::optional<int32_t> source = IntegerValueIn(page, AttributeId::kPaperSource);
      source && static_cast<int16_t>(*source) != lastMediaSource_) {
    lastMediaSource_ = static_cast<int16_t>(*source);
    // A source the tray table does not list, or a missing table, is still written, as 0. It is
    // remembered as well, so following pages with the same source write nothing.
    uint8_t xlSource = 0;
    if (configuration != nullptr) {
      if (auto* trays =
              dynamic_cast<MAssociationList*>(configuration->FindById(AttributeId::kTrayTable))) {
        GValueAttribute key(lastMediaSource_, 0);
        if (auto* value = dynamic_cast<GValueAttribute*>(trays->FindValue(key))) {
          xlSource = static_cast<uint8_t>(value->GetValue());
        }
      }
    }
    XLStream::PutUByte(stream_, xlSource);
    XLStream::PutAttribute(stream_, XLAttr::kMediaSource);
  }

  auto* media =
      page != nullptr ? dynamic_cast<GMedia*>(page->FindById(AttributeId::kMedia)) : nullptr;
  // WriteMediaAndSize uses the configuration without testing it, so this condition is its
  // precondition. When it fails, BeginPage goes out without media type and size.
  if (media != nullptr && configuration != nullptr &&
      configuration->FindById(AttributeId::kPaperList) != nullptr) {
    currentMedia_ = media;
    WriteMediaAndSize(media);
  }
  XLStream::PutOperator(stream_, XLOp::kBeginPage);
  XLStream::SetUByteOperator(stream_, XLAttr::kClipMode, XLEnum::ClipMode::kNonZeroWinding,
                             XLOp::kSetClipMode);

  // The cast is unchecked, so ditherMatrix_ must hold nothing but a GDitherMatrix. The halftone
  // belongs to the page and is therefore sent after BeginPage, once for each page.
  if (auto* matrix = static_cast<GDitherMatrix*>(ditherMatrix_.Get());
      matrix != nullptr && matrix->GetState() != 0) {
    const uint8_t width = matrix->GetWidth();
    const uint8_t height = matrix->GetHeight();
    XLStream::PutUInt16XY(stream_, width, height);
    XLStream::PutAttribute(stream_, XLAttr::kDitherMatrixSize);
    XLStream::PutUByte(stream_, XLEnum::ColorDepth::k8Bit);
    XLStream::PutAttribute(stream_, XLAttr::kDitherMatrixDepth);
    XLStream::PutUByte(stream_, XLEnum::DataType::kUByte);
    XLStream::PutAttribute(stream_, XLAttr::kDitherMatrixDataType);
    XLStream::PutOperator(stream_, XLOp::kSetHalftoneMethod);
    // Both sides are 8-bit values, so the table takes at most 255 x 255 = 65025 bytes; a 16 x 16
    // matrix sends 256. The bytes follow the operator as embedded data, which needs its length in
    // front.
    std::string thresholds(static_cast<size_t>(width) * height, '\0');
    matrix->CopyMatrix(reinterpret_cast<uint8_t*>(thresholds.data()), width, height);
    XLStream::PutDataLength(stream_, static_cast<uint32_t>(thresholds.size()));
    XLStream::PutRawBytes(stream_, reinterpret_cast<const uint8_t*>(thresholds.data()),
                          static_cast<uint32_t>(thresholds.size()));
  }
  if (page != nullptr) page->ClearAllChanged();
  EnterPage();
  // Drawing coordinates count from the printable area's corner, where the
  // driver told the application the page begins; the page transform carries
  // that corner's offset from the paper's edge. It arrived with the page
  // start, before the page was open, so it goes out now.
  if (page != nullptr) {
    if (auto* transform = dynamic_cast<GTransformAttribute*>(
            page->FindByClassId(GTransformAttribute::kClassId))) {
      ApplyTransform(transform);
    }
  }
  return Status();
}

// Adds attributes for the coming BeginPage and writes no operator itself. The type is left out
// when unchanged, while the size is written for each page: by name when the paper list knows the
// paper's ID, otherwise as measured lengths.
void GOcelin::WriteMediaAndSize(GMedia* media) {
  const RWCString& type = media->GetMediaTypeName();
  if (type.length() != 0 && type != lastMediaType_) {
    PutName(stream_, type);
    XLStream::PutAttribute(stream_, XLAttr::kMediaType);
    lastMediaType_ = type;
  }
  auto* papers =
      dynamic_cast<MAssociationList*>(GetConfiguration()->FindById(AttributeId::kPaperList));
  GValueAttribute key(media->GetPaperId(), 0);
  auto* name =
      papers != nullptr ? dynamic_cast<GSelectionString*>(papers->FindValue(key)) : nullptr;
  if (name != nullptr) {
    PutName(stream_, name->GetString());
    XLStream::PutAttribute(stream_, XLAttr::kMediaSize);
    return;
  }
  // A resolution of 0 is replaced by 1 to avoid dividing by zero, which takes the size as inches
  // already. Normally 4960 x 7016 units at 600 per inch become about 8.27 x 11.69 inches.
  const float xResolution = media->GetXResolution() != 0 ? media->GetXResolution() : 1.0f;
  const float yResolution = media->GetYResolution() != 0 ? media->GetYResolution() : 1.0f;
  const float width = media->GetSize().GetX() / xResolution;
  const float height = media->GetSize().GetY() / yResolution;
  // The size is the paper's own, as it lies in the tray: the media's
  // lengths are across and down its own orientation, which is the page's
  // unless a filter turned the sheet under the pages (pages per sheet, a
  // booklet) and kept the job's media.
  const int32_t turn = ((media->GetOrientation() % 360) + 360) % 360;
  if (turn == 90 || turn == 270) {
    XLStream::PutReal32XY(stream_, height, width);
  } else {
    XLStream::PutReal32XY(stream_, width, height);
  }
  XLStream::PutAttribute(stream_, XLAttr::kCustomMediaSize);
  XLStream::PutUByte(stream_, XLEnum::Measure::kInch);
  XLStream::PutAttribute(stream_, XLAttr::kCustomMediaSizeUnits);
}

// The copy count defaults to 1 and has to precede EndPage, the operator that takes it.
int16_t GOcelin::PlayPageEnd(GPageEnd*) {
  EnterDocument();
  if (stream_ == nullptr) return Status::kFailed;
  XLStream::PutUInt16(stream_,
                      static_cast<uint16_t>(IntegerValueIn(GetStateFor(AttributeId::kPageState),
                                                           AttributeId::kPageCopies, 1)));
  XLStream::PutAttribute(stream_, XLAttr::kPageCopies);
  XLStream::PutOperator(stream_, XLOp::kEndPage);
  // Flushing before Status() hands the page's remaining bytes to the channel, so a write that
  // fails now is reported by this page end and not by a later command.
  XLStream::Flush(stream_);
  // A page that ends inside an open path must not leave its depth behind, or shapes on the next
  // page would join a path that no longer exists.
  SetPathDepth(0);
  SetBuildingClipPath(0);
  currentMedia_ = nullptr;
  ForgetClip();
  ForgetDrawingState();
  return Status();
}

int16_t GOcelin::PlayDocumentEnd(GDocumentEnd*) {
  EnterIdle();
  if (stream_ == nullptr) return Status::kFailed;
  // Soft fonts still holding printer memory are removed, and the memory of
  // every font is given back.
  fontCache_->ReleaseAll();
  // The fonts had to be released first, because removing a font is an operator and operators are
  // valid only inside the session. The data source is closed before the session that contains it.
  XLStream::CloseDataSource(stream_);
  XLStream::EndSession(stream_);
  ResetTextState();
  XLStream::Flush(stream_);
  SetDocumentStarted(0);
  // Taken after the flush, so that a failure in the last write is included. A back end that owns
  // its channel also ends the channel's job, and a failure there replaces the earlier status; a
  // channel owned elsewhere is left open.
  int16_t status = Status();
  if (OwnsChannel() != 0 && GetChannel() != nullptr) {
    if (const int16_t ended = GetChannel()->EndJob()) status = ended;
  }
  return status;
}

int16_t GOcelin::PlayJobAbort(GJobAbort* command) {
  EnterIdle();
  // This has to be tested before ClearJobState, which resets the started flag. An abort before the
  // document began writes nothing; otherwise the session is closed so that the printer does not
  // stay inside it.
  if (IsDocumentStarted() != 0 && stream_ != nullptr) {
    fontCache_->ReleaseAll();
    XLStream::CloseDataSource(stream_);
    XLStream::EndSession(stream_);
    XLStream::Flush(stream_);
  }
  ClearJobState();
  // The result is dropped on purpose: a write failure of the aborted job would otherwise be
  // returned by the next operation. The call that follows goes to GPeripheralBase directly, past
  // the version of the class between.
  TakePendingStatus();
  return GPeripheralBase::PlayJobAbort(command);
}

int16_t GOcelin::PlayPassThrough(GPassThroughCommand* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  // Other kinds count as handled and write nothing, so they do not fail the job.
  if (command->GetKind() != kPassThroughKind) return Status::kSuccess;
  // The bytes may set a clip of their own.
  ForgetClip();
  ForgetDrawingState();
  // The raw bytes go straight to the channel, past the stream's buffer. Without the flush they
  // would reach the printer ahead of operators written earlier, and a failure in that flush stops
  // them from being sent.
  if (stream_ != nullptr) XLStream::Flush(stream_);
  if (const int16_t status = Status()) return status;
  GJobChannel* channel = GetChannel();
  if (channel == nullptr) return Status::kNoOutputChannel;
  int32_t written = 0;
  return channel->Write(reinterpret_cast<const char*>(command->GetData()), command->GetLength(),
                        written);
}

void GOcelin::RemoveDownloadedFont(const RWCString& fontName) {
  if (stream_ == nullptr) return;
  PutName(stream_, fontName);
  XLStream::PutAttribute(stream_, XLAttr::kFontName);
  XLStream::PutOperator(stream_, XLOp::kRemoveFont);
  if (fontName == textState_.fontName) textState_.fontName = kNoFont;
}

// Without a paint or a colour, the default-constructed GRGBColor is used.
void GOcelin::WriteSolidSource(GColorPaint* paint, uint8_t op) {
  GRGBColor rgb;
  if (paint != nullptr && paint->GetColor() != nullptr) paint->GetColor()->ToRGB(rgb);
  if (colorOutput_ != 0) {
    // The colour space comes before the colour, because a change of space marks both sources
    // unknown; in the reverse order the colour just set would be forgotten.
    SetPlainColorSpace(XLEnum::ColorSpace::kRGB);
    // Packed as 0xRRGGBB, so 255, 128, 0 becomes 0xFF8000. That stays below bit 24, where the null
    // and grey marks begin, so the three sorts of source cannot be confused.
    SetSourceOnce(op, rgb.GetRed() << 16 | rgb.GetGreen() << 8 | rgb.GetBlue());
  } else {
    SetPlainColorSpace(XLEnum::ColorSpace::kGray);
    // The weights add up to 100, so white stays 255 and pure green gives 59 * 255 / 100 = 150,
    // rounded down. The mark added below keeps grey 150 distinct from the RGB value 0x000096.
    const int32_t gray = (30 * rgb.GetRed() + 59 * rgb.GetGreen() + 11 * rgb.GetBlue()) / 100;
    SetSourceOnce(op, kGraySource | (gray & 0xFF));
  }
}

// Returns a reference, so callers update the remembered source through it. Any operator other than
// kSetPenSource is taken as the brush.
int32_t& GOcelin::SourceInForce(uint8_t op) {
  return op == XLOp::kSetPenSource ? drawingState_.penSource : drawingState_.brushSource;
}

// Callers must not pass -1, the mark for unknown: it would be skipped while the source is unknown,
// and otherwise, having the grey bit set, be sent as grey 255.
void GOcelin::SetSourceOnce(uint8_t op, int32_t source) {
  int32_t& inForce = SourceInForce(op);
  if (inForce == source) return;
  if (source == kNullSource) {
    XLStream::SetSourceNull(stream_, op);
  } else if ((source & kGraySource) != 0) {
    XLStream::SetSourceGray(stream_, op, static_cast<uint8_t>(source & 0xFF));
  } else {
    XLStream::SetSourceRGB(stream_, op, static_cast<uint8_t>(source >> 16),
                           static_cast<uint8_t>(source >> 8), static_cast<uint8_t>(source));
  }
  inForce = source;
}

int16_t GOcelin::SetPenColor(GColorPaint* paint) {
  // Recorded even without a stream, since WrapsTransparency reads the kind and not the colour.
  penKind_ = kPaintColor;
  if (stream_ != nullptr) WriteSolidSource(paint, XLOp::kSetPenSource);
  return Status();
}

int16_t GOcelin::SetBrushColor(GColorPaint* paint) {
  brushKind_ = kPaintColor;
  if (stream_ != nullptr) WriteSolidSource(paint, XLOp::kSetBrushSource);
  return Status();
}

int16_t GOcelin::SetPenRasterPaint(GRasterPaint* paint) {
  assert(paint && "a paint applies itself to the device, so it is never null");
  if (stream_ == nullptr) return Status();
  // The kind follows the paint's flags, whether or not a pattern can be defined below.
  penKind_ = paint->GetPatternFlags() == 0 ? kPaintPatternNoForeground : kPaintPattern;
  if (DefinePattern(paint, 1) != 0) {
    XLStream::SetSourcePattern(stream_, XLOp::kSetPenSource, 1);
    // A pattern has no packed value to compare with, so the source becomes unknown and the next
    // solid colour is written whatever it is.
    SourceInForce(XLOp::kSetPenSource) = -1;
  } else {
    SetSourceOnce(XLOp::kSetPenSource, kNullSource);
  }
  return Status();
}

int16_t GOcelin::SetBrushRasterPaint(GRasterPaint* paint) {
  assert(paint && "a paint applies itself to the device, so it is never null");
  if (stream_ == nullptr) return Status();
  // Works as for the pen and uses the same pattern number 1, so the definition has to come
  // directly before the operator that selects it.
  brushKind_ = paint->GetPatternFlags() == 0 ? kPaintPatternNoForeground : kPaintPattern;
  if (DefinePattern(paint, 1) != 0) {
    XLStream::SetSourcePattern(stream_, XLOp::kSetBrushSource, 1);
    SourceInForce(XLOp::kSetBrushSource) = -1;
  } else {
    SetSourceOnce(XLOp::kSetBrushSource, kNullSource);
  }
  return Status();
}

int GOcelin::HasReservedCharacter(const RWCString& text) {
  for (size_t i = 0; i < text.length(); ++i) {
    if (text[i] == '!') return 1;
  }
  return 0;
}

// A wrapped path is painted opaque and the modes then return to transparent, the setting in force
// while transparent_ is 1. Each wrapped path thus writes two mode operators after PaintPath, and
// two before it unless the modes are already opaque.
void GOcelin::PaintPath() {
  if (stream_ == nullptr) return;
  const bool wrap = WrapsTransparency(true);
  if (wrap) WriteTransferModes(XLEnum::TxMode::kOpaque);
  XLStream::PutOperator(stream_, XLOp::kPaintPath);
  if (wrap) WriteTransferModes(XLEnum::TxMode::kTransparent);
}

void GOcelin::WriteTransferModes(uint8_t mode) {
  SetDrawingValue(&drawingState_.patternTxMode, XLAttr::kTxMode, mode, XLOp::kSetPatternTxMode);
  SetDrawingValue(&drawingState_.sourceTxMode, XLAttr::kTxMode, mode, XLOp::kSetSourceTxMode);
}

void GOcelin::SetDrawingValue(int16_t* inForce, uint8_t attribute, uint8_t value, uint8_t op) {
  // The remembered value is signed 16-bit and the new one lies in 0 to 255, so the unknown mark -1
  // never matches and the setting is then written.
  if (*inForce == value) return;
  XLStream::SetUByteOperator(stream_, attribute, value, op);
  *inForce = value;
}

void GOcelin::SetPlainColorSpace(uint8_t colorSpace) {
  if (drawingState_.colorSpace == colorSpace) return;
  XLStream::SetColorSpace(stream_, colorSpace);
  ColorSpaceWritten(colorSpace);
}

// To be called after each colour space written by any route, including one with a palette; a stale
// space or source here would make a later colour be skipped.
void GOcelin::ColorSpaceWritten(int16_t colorSpace) {
  drawingState_.colorSpace = colorSpace;
  drawingState_.brushSource = -1;
  drawingState_.penSource = -1;
}

// The brush decides first: a solid brush wraps, and a brush pattern with foreground does not, even
// when the pen is solid. The pen is asked only when penCounts is set and there is no brush, so an
// outline alone in a solid colour wraps in PaintPath, which passes true.
bool GOcelin::WrapsTransparency(bool penCounts) const {
  auto solidLike = [](int32_t kind) {
    return kind == kPaintColor || kind == kPaintPatternNoForeground;
  };
  return transparent_ == 1 &&
         (solidLike(brushKind_) || (penCounts && brushKind_ == kPaintNone && solidLike(penKind_)));
}
