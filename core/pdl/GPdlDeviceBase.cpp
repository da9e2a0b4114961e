/*
 * Does the work printer back ends share: it takes commands, plays them on the device, passes them
 * to the child peripherals and keeps the job's state. ProcessCommand is the way in. A document
 * start picks the job channel and sets the memory budget, an attribute goes through ApplyAttribute
 * to the back end's hook, and a raster is cut to page and clip before WriteRasterPiece gets it.
 * Back ends override the virtual hooks, and the defaults here write nothing. The document start
 * has to come before any output, since it sets the channel.
 */
#include "pdl/GPdlDeviceBase.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <type_traits>
#include <vector>

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GCompositeChildren.h"
#include "device/GConfiguration.h"
#include "device/GDeviceFontListComposite.h"
#include "device/GEnumAttribute.h"
#include "device/GMedia.h"
#include "device/GRangeAttribute.h"
#include "device/GScalePair.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GTransformAttribute.h"
#include "device/GValueAttribute.h"
#include "foundation/GClassIds.h"
#include "foundation/GDitherMatrix.h"
#include "foundation/GJobChannel.h"
#include "foundation/GPortRegistry.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GBrush.h"
#include "graphics/GCap.h"
#include "graphics/GClipBase.h"
#include "graphics/GColorMap.h"
#include "graphics/GCommandBase.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GFillMode.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GHalftone.h"
#include "graphics/GJoint.h"
#include "graphics/GPen.h"
#include "graphics/GRasterGraphic.h"
#include "graphics/GRasterOperation.h"
#include "graphics/GRasterPaint.h"

namespace {

// The sixteen two-operand mixes as three-operand codes, by (code - 1).
constexpr int16_t kRop2ToRop3[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                     0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

// A result after which nothing is passed on.
bool StopsTheWalk(const GCommandBase* command) {
  return command != nullptr &&
         (command->isA() == ClassId::GNoCommand || command->isA() == ClassId::GErrorCommand);
}

// Document and page ends reach the children before the back end: whatever the
// children still add to the page or the job goes out before the back end
// closes it.
bool ChildrenGoFirst(const GCommandBase& command) {
  return command.isA() == ClassId::GDocumentEnd || command.isA() == ClassId::GPageEnd;
}

// A negative count becomes 0 instead of wrapping to some four billion.
uint32_t ClampedCount(int32_t bytes) { return bytes > 0 ? static_cast<uint32_t>(bytes) : 0; }

// The page extent of a raster: unbounded.
constexpr int16_t kUnbounded = 0x7FFF;

// The page extent in the current scale: imageable size / scale, truncated;
// a negative result means no limit.
int16_t PageExtent(int32_t imageable, float scale) {
  const float extent = static_cast<float>(imageable) / scale;
  // The negated test also catches NaN, as from 0 divided by 0. A size of 4800 at scale 0.5 gives
  // 9600; at 0.1 it would be 48000, too large for 16 bits, and becomes 32767.
  if (!(extent >= 0.0f) || extent > static_cast<float>(kUnbounded)) return kUnbounded;
  return static_cast<int16_t>(extent);
}

int32_t AsInt32(uint32_t bytes) {
  // Keeps an amount above 2147483647 from turning negative in a signed count.
  return bytes > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(bytes);
}

}  // namespace

GPdlDeviceBase::GPdlDeviceBase()
    : ownDeviceFontList_(std::make_unique<GDeviceFontListComposite>()) {}

GPdlDeviceBase::GPdlDeviceBase(const RWCString& name, GState* state, GConfiguration* configuration,
                               const int32_t& attributeId, int32_t addOnListId, int32_t addOnKind,
                               int32_t addOnMode)
    : GPdlDevice(name, state, configuration, attributeId, addOnListId, addOnKind, addOnMode),
      ownDeviceFontList_(std::make_unique<GDeviceFontListComposite>()) {}

// The copy gets a fresh device font list of its own and no auxiliary objects, since the source
// goes on owning its own. The driver handle and the memory budget are not carried over either;
// PlayDocumentStart sets them.
GPdlDeviceBase::GPdlDeviceBase(const GPdlDeviceBase& other)
    : GPdlDevice(other),
      GOutputSink(other),
      marker_(other.marker_),
      xResolution_(other.xResolution_),
      yResolution_(other.yResolution_),
      colorOutput_(other.colorOutput_),
      currentX_(other.currentX_),
      currentY_(other.currentY_),
      documentStarted_(other.documentStarted_),
      jobValue_(other.jobValue_),
      ownDeviceFontList_(std::make_unique<GDeviceFontListComposite>()),
      pathDepth_(other.pathDepth_),
      buildingClipPath_(other.buildingClipPath_) {}

GPdlDeviceBase& GPdlDeviceBase::operator=(const GPdlDeviceBase& other) {
  if (this == &other) return *this;
  GPdlDevice::operator=(other);
  GOutputSink::operator=(other);
  marker_ = other.marker_;
  xResolution_ = other.xResolution_;
  yResolution_ = other.yResolution_;
  colorOutput_ = other.colorOutput_;
  currentX_ = other.currentX_;
  currentY_ = other.currentY_;
  documentStarted_ = other.documentStarted_;
  jobValue_ = other.jobValue_;
  pathDepth_ = other.pathDepth_;
  buildingClipPath_ = other.buildingClipPath_;
  // Auxiliary objects are not copied; dropping them keeps those of the replaced state from being
  // used with the new one. The device's own font list stays as it is.
  DeleteAuxiliaryObjects();
  return *this;
}

GPdlDeviceBase::~GPdlDeviceBase() { DeleteAuxiliaryObjects(); }

void GPdlDeviceBase::DeleteAuxiliaryObjects() {
  auxiliaryA_.reset();
  auxiliaryB_.reset();
}

RWspace GPdlDeviceBase::binaryStoreSize() const {
  // Version word, document started, job value, path depth, clip-path flag.
  return GPdlDevice::binaryStoreSize() + 4 + 4 + 4 + 2 + 4;
}

void GPdlDeviceBase::saveGuts(RWvostream& stream) const {
  GPdlDevice::saveGuts(stream);
  stream << kVersion << documentStarted_ << jobValue_ << pathDepth_ << buildingClipPath_;
}

// The four values are read into locals and reach the members once the stream has given them all,
// so a short stream or a refused version leaves these members as they were. By then the base part
// has been read and the auxiliary objects are gone, whatever the outcome.
void GPdlDeviceBase::restoreGuts(RWvistream& stream) {
  GPdlDevice::restoreGuts(stream);
  DeleteAuxiliaryObjects();
  if (stream.fail()) return;
  if (!GReadVersion(stream, kVersion)) return;
  int32_t documentStarted = 0;
  int32_t jobValue = 0;
  int16_t pathDepth = 0;
  int32_t buildingClipPath = 0;
  stream >> documentStarted >> jobValue >> pathDepth >> buildingClipPath;
  if (stream.fail()) return;
  documentStarted_ = documentStarted;
  jobValue_ = jobValue;
  pathDepth_ = pathDepth;
  buildingClipPath_ = buildingClipPath;
}

// Takes both resolutions or neither: unless the document state's resolution group yields two
// integers, and with `positiveOnly` two above zero, the 600 by 600 set first stands. A job with
// 1200 horizontally and no vertical value prints at 600 by 600.
void GPdlDeviceBase::TakeJobResolutions(bool positiveOnly) {
  xResolution_ = 600;
  yResolution_ = 600;
  GState* job = GetStateFor(AttributeId::kDocumentState);
  GObjectBase* group = job != nullptr ? job->FindById(AttributeId::kResolutionGroup) : nullptr;
  if (group == nullptr) return;
  const std::optional<int32_t> x = IntegerValueIn(group, AttributeId::kHorizontalResolution);
  const std::optional<int32_t> y = IntegerValueIn(group, AttributeId::kVerticalResolution);
  if (!x || !y || (positiveOnly && (*x <= 0 || *y <= 0))) return;
  xResolution_ = static_cast<int16_t>(*x);
  yResolution_ = static_cast<int16_t>(*y);
}

// Answers false for no paint, a null bitmap or empty bounds. In the last case `source` has already
// been filled in, so callers must go by the answer. The source points at the paint's bitmap and
// does not copy it, so it must not be used after that bitmap is gone.
bool GPdlDeviceBase::GetPatternSource(GRasterPaint* paint, PatternSource* source) {
  if (paint == nullptr) return false;
  GBitmap& bitmap = paint->GetPattern();
  if (bitmap.IsNull()) return false;
  GRect16 bounds;
  bitmap.GetBounds(bounds);
  source->bitmap = &bitmap;
  source->width = bounds.GetRight() - bounds.GetLeft();
  source->height = bounds.GetBottom() - bounds.GetTop();
  return source->width > 0 && source->height > 0;
}

// The factor is whole and at least 1: at a vertical resolution of 600 a pattern made at 150 grows
// by 4, while one made at 1200 gives 0, which is raised to 1. Style 0 grows just when `scaling` is
// set and the pattern flags are 0; other styles grow regardless. `madeAt` must not be 0.
int32_t GPdlDeviceBase::PatternGrowth(GRasterPaint& paint, bool scaling, int32_t madeAt) const {
  if (paint.GetPatternStyle() == 0 && !(scaling && paint.GetPatternFlags() == 0)) return 1;
  return std::max(yResolution_ / madeAt, 1);
}

// The first configured matrix whose parameter equals the horizontal resolution wins; the vertical
// one plays no part. The job's resolutions must therefore be taken before this is asked. Null when
// there is no configuration, no matrix group or no match.
GDitherMatrix* GPdlDeviceBase::FindDitherMatrix() {
  GConfiguration* configuration = GetConfiguration();
  if (configuration == nullptr) return nullptr;
  const GCountedPtrVector* children =
      ChildrenOf(configuration->FindById(AttributeId::kDitherMatrices));
  if (children == nullptr) return nullptr;
  for (uint32_t i = 0; i < children->Count(); ++i) {
    auto* matrix = dynamic_cast<GDitherMatrix*>(children->At(i).Get());
    if (matrix != nullptr && matrix->GetParameter() == static_cast<uint16_t>(xResolution_)) {
      return matrix;
    }
  }
  return nullptr;
}

// Peeks at the pending status instead of taking it, so saving does not swallow a failure that is
// still to be reported. ReadOutputState reads the same four values in this order.
void GPdlDeviceBase::SaveOutputState(RWvostream& stream) const {
  stream << PeekPendingStatus() << IsChannelGood() << xResolution_ << yResolution_;
}

void GPdlDeviceBase::ReadOutputState(RWvistream& stream, StoredOutputState* state) {
  stream >> state->pendingStatus >> state->channelGood >> state->xResolution >> state->yResolution;
}

void GPdlDeviceBase::TakeOutputState(const StoredOutputState& state) {
  RestoreSinkState(state.channelGood, state.pendingStatus);
  xResolution_ = state.xResolution;
  yResolution_ = state.yResolution;
}

void GPdlDeviceBase::SaveMarkedState(RWvostream& stream) const {
  stream << marker_;
  SaveOutputState(stream);
  stream << colorOutput_;
}

// Reads what SaveMarkedState wrote, in the same order: marker, output state, colour flag. No
// member changes until the reads have succeeded, so after false the device is as it was.
bool GPdlDeviceBase::RestoreMarkedState(RWvistream& stream) {
  int16_t marker = 0;
  StoredOutputState output;
  int32_t colorOutput = 0;
  stream >> marker;
  ReadOutputState(stream, &output);
  stream >> colorOutput;
  if (!stream.good()) return false;
  marker_ = marker;
  TakeOutputState(output);
  colorOutput_ = colorOutput;
  return true;
}

// Resolutions, the sink's state and the auxiliary objects do not count: two devices that differ
// just in those are the same.
int GPdlDeviceBase::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* device = dynamic_cast<const GPdlDeviceBase*>(&other);
  if (device == nullptr || !GPdlDevice::IsSame(other)) return 0;
  return documentStarted_ == device->documentStarted_ && jobValue_ == device->jobValue_ &&
         pathDepth_ == device->pathDepth_ && buildingClipPath_ == device->buildingClipPath_ &&
         marker_ == device->marker_ && colorOutput_ == device->colorOutput_ &&
         currentX_ == device->currentX_ && currentY_ == device->currentY_;
}

// Null, a disabled device and a command that stops the walk come straight back. A composite goes
// to PlayComposite. Other commands are played here and the result is passed to the children, or
// the other way round for document and page ends. A first half that ends in GNoCommand or
// GErrorCommand skips the second.
GCommandBase* GPdlDeviceBase::ProcessCommand(GCommandBase* command) {
  if (command == nullptr || !IsEnabled() || StopsTheWalk(command)) return command;
  // Held for the whole call, so the command still exists for the comparison at the end even if a
  // handler gave up a reference to it.
  command->AddReference();
  GCommandBase* result = nullptr;
  if (command->IsComposite()) {
    result = PlayComposite(command);
  } else if (ChildrenGoFirst(*command)) {
    result = PassThroughChildren(command);
    if (!StopsTheWalk(result)) result = PlayCommand(result);
  } else {
    result = PlayCommand(command);
    if (!StopsTheWalk(result)) result = PassThroughChildren(result);
  }
  if (result == command) {
    // The caller receives the command it gave, with the count it had.
    command->RemoveReference();
  } else if (command->RemoveReference() == 0) {
    // Another result took the command's place and nobody else holds it.
    delete command;
  }
  return result;
}

GCommandBase* GPdlDeviceBase::PassThroughChildren(GCommandBase* command) {
  // Held for the walk: a child may change the list while it handles the
  // command.
  std::vector<GCountedPtr> children;
  const GCountedPtrVector& configured = ConfiguredChildren().Children();
  for (uint32_t i = 0; i < configured.Count(); ++i) children.push_back(configured.At(i));
  for (const GCountedPtr& held : children) {
    auto* child = dynamic_cast<GPeripheralBase*>(held.Get());
    if (child == nullptr || !child->IsEnabled()) continue;
    // A child gets what the one before it returned, so it can replace the command for those that
    // follow.
    command = child->ProcessCommand(command);
    if (command == nullptr || StopsTheWalk(command)) break;
  }
  return command;
}

// The driver is stored before TakeChannel, which passes it to the port registry. Without a channel
// the failure is returned and the memory budget is left alone, but documentStarted_ stays set.
int16_t GPdlDeviceBase::PlayDocumentStart(GDocumentStart* command) {
  documentStarted_ = 1;
  assert(command && "a command plays itself on the device, so it is never null");
  driver_ = command->GetDriver();
  const int16_t status = TakeChannel(command);
  if (status != 0) return status;
  SetUpPrinterMemory();
  return Status::kSuccess;
}

// A channel the command already carries is used as it is, with no BeginJob here. Otherwise one is
// opened by output name, put on the command and has its job begun, so that a later back end given
// the same command finds this channel and does not open a second one.
int16_t GPdlDeviceBase::TakeChannel(GDocumentStart* command) {
  if (GJobChannel* carried = command->GetOwnedObject()) {
    SetChannel(carried, 0);
    return Status::kSuccess;
  }
  GJobChannel* opened =
      GetPortRegistry().OpenChannel(static_cast<void*>(driver_), command->GetOutputName(), 0);
  if (opened == nullptr) {
    SetChannel(nullptr, 0);
    return Status::kNoOutputChannel;
  }
  if (opened->IsUsable() == 0) {
    // Neither the device nor the command has the channel yet, so it has to be deleted here.
    delete opened;
    SetChannel(nullptr, 0);
    return Status::kNoOutputChannel;
  }
  SetChannel(opened, 1);
  command->SetOwnedObject(opened);
  // If the job cannot begin, its status is returned with the channel still set on both the device
  // and the command.
  return opened->BeginJob(command->GetDocumentName(), 0);
}

void GPdlDeviceBase::SetUpPrinterMemory() {
  GConfiguration* configuration = GetConfiguration();
  const auto* memory = configuration != nullptr
                           ? dynamic_cast<const GRangeAttribute*>(
                                 configuration->FindById(AttributeId::kPrinterMemory))
                           : nullptr;
  // No memory attribute resets the budget, which is a different call from setting a limit of 0, as
  // a value of 0 or less does.
  if (memory == nullptr) {
    printerMemory_.Reset();
    return;
  }
  // A negative amount of memory is none.
  const int16_t units = memory->GetValue();
  printerMemory_.SetLimit(units > 0 ? static_cast<uint32_t>(units) * kPrinterMemoryUnit : 0);
}

int16_t GPdlDeviceBase::PlayPageStart(GPageStart*) { return Status::kSuccess; }

// Asks PrologueFor at the first use of a kind and keeps the answer, so a back end's answer must
// not depend on state that changes later. Asking in the constructor would not reach a derived
// class's override. A 32-bit mask marks the kinds already asked, so a kind's index must stay below
// 32.
inline const GPdlDeviceBase::AttributePrologue& GPdlDeviceBase::PrologueOf(AttributeKind kind) {
  const auto index = static_cast<size_t>(kind);
  const uint32_t bit = 1U << index;
  if ((prologuesAsked_ & bit) == 0) {
    prologues_[index] = PrologueFor(kind);
    prologuesAsked_ |= bit;
  }
  return prologues_[index];
}

// Takes the shared steps before a hook in a fixed order: null check, output check, changed flags,
// drawing mode. A null attribute that the prologue neither asserts against nor skips goes on to
// the hook, which must then cope with null.
template <class Attribute>
int16_t GPdlDeviceBase::ApplyAttribute(AttributeKind kind, Attribute* attribute,
                                       int16_t (GPdlDeviceBase::*hook)(Attribute*)) {
  const AttributePrologue& prologue = PrologueOf(kind);
  if (attribute == nullptr) {
    assert(prologue.null != NullAttribute::kAsserted &&
           "an attribute applies itself to the device, so it is never null");
    if (prologue.null == NullAttribute::kSkipped) return AttributeStatus();
  }
  // Tested before the flags are touched: an attribute that cannot be written now stays marked as
  // changed, and no drawing mode is entered for it.
  if (prologue.needsOutput && !CanWriteNow()) return AttributeStatus();
  if (attribute != nullptr) {
    // The flags are dealt with before the hook runs, so a hook that has to read them needs kKept.
    switch (prologue.changed) {
      case ChangedFlags::kCleared:
        attribute->ClearChanged();
        break;
      case ChangedFlags::kAllCleared:
        if constexpr (std::is_base_of_v<GAttributeComposite, Attribute>) {
          attribute->ClearAllChanged();
        } else {
          assert(false && "only a composite attribute has choices whose flags can be cleared");
        }
        break;
      case ChangedFlags::kKept:
        break;
    }
  }
  if (prologue.entersDrawingMode) EnterDrawingMode();
  return (this->*hook)(attribute);
}

// From here to ApplyTransform the methods differ just in the kind and the hook they pass. The two
// must belong together, since the kind selects the prologue under which the hook runs.
int16_t GPdlDeviceBase::ApplyBrush(GBrush* attribute) {
  return ApplyAttribute(AttributeKind::kBrush, attribute, &GPdlDeviceBase::OnBrush);
}
int16_t GPdlDeviceBase::ApplyCap(GCap* attribute) {
  return ApplyAttribute(AttributeKind::kCap, attribute, &GPdlDeviceBase::OnCap);
}
int16_t GPdlDeviceBase::ApplyClipToPage(GClipToPage* attribute) {
  return ApplyAttribute(AttributeKind::kClipToPage, attribute, &GPdlDeviceBase::OnClipToPage);
}
int16_t GPdlDeviceBase::ApplyClipToPath(GClipToPath* attribute) {
  return ApplyAttribute(AttributeKind::kClipToPath, attribute, &GPdlDeviceBase::OnClipToPath);
}
int16_t GPdlDeviceBase::ApplyClipToRectangle(GClipToRectangle* attribute) {
  return ApplyAttribute(AttributeKind::kClipToRectangle, attribute,
                        &GPdlDeviceBase::OnClipToRectangle);
}
int16_t GPdlDeviceBase::ApplyClipToSingleRectangle(GClipToSingleRectangle* attribute) {
  return ApplyAttribute(AttributeKind::kClipToSingleRectangle, attribute,
                        &GPdlDeviceBase::OnClipToSingleRectangle);
}
int16_t GPdlDeviceBase::ApplyColorMap(GColorMap* attribute) {
  return ApplyAttribute(AttributeKind::kColorMap, attribute, &GPdlDeviceBase::OnColorMap);
}
int16_t GPdlDeviceBase::ApplyDashedPen(GDashedPen* attribute) {
  return ApplyAttribute(AttributeKind::kDashedPen, attribute, &GPdlDeviceBase::OnDashedPen);
}
int16_t GPdlDeviceBase::ApplyFillMode(GFillMode* attribute) {
  return ApplyAttribute(AttributeKind::kFillMode, attribute, &GPdlDeviceBase::OnFillMode);
}
int16_t GPdlDeviceBase::ApplyHalftone(GHalftone* attribute) {
  return ApplyAttribute(AttributeKind::kHalftone, attribute, &GPdlDeviceBase::OnHalftone);
}
int16_t GPdlDeviceBase::ApplyJoint(GJoint* attribute) {
  return ApplyAttribute(AttributeKind::kJoint, attribute, &GPdlDeviceBase::OnJoint);
}
int16_t GPdlDeviceBase::ApplyMiterJoint(GMiterJoint* attribute) {
  return ApplyAttribute(AttributeKind::kMiterJoint, attribute, &GPdlDeviceBase::OnMiterJoint);
}
int16_t GPdlDeviceBase::ApplyNoBrush(GNoBrush* attribute) {
  return ApplyAttribute(AttributeKind::kNoBrush, attribute, &GPdlDeviceBase::OnNoBrush);
}
int16_t GPdlDeviceBase::ApplyNoPen(GNoPen* attribute) {
  return ApplyAttribute(AttributeKind::kNoPen, attribute, &GPdlDeviceBase::OnNoPen);
}
int16_t GPdlDeviceBase::ApplyPen(GPen* attribute) {
  return ApplyAttribute(AttributeKind::kPen, attribute, &GPdlDeviceBase::OnPen);
}
int16_t GPdlDeviceBase::ApplyRasterOperation(GRasterOperation* attribute) {
  return ApplyAttribute(AttributeKind::kRasterOperation, attribute,
                        &GPdlDeviceBase::OnRasterOperation);
}
int16_t GPdlDeviceBase::ApplyValue(GValueAttribute* attribute) {
  return ApplyAttribute(AttributeKind::kValue, attribute, &GPdlDeviceBase::OnValue);
}
int16_t GPdlDeviceBase::ApplyString(GStringAttribute* attribute) {
  return ApplyAttribute(AttributeKind::kString, attribute, &GPdlDeviceBase::OnString);
}
int16_t GPdlDeviceBase::ApplyEnum(GEnumAttribute* attribute) {
  return ApplyAttribute(AttributeKind::kEnum, attribute, &GPdlDeviceBase::OnEnum);
}
int16_t GPdlDeviceBase::ApplyRange(GRangeAttribute* attribute) {
  return ApplyAttribute(AttributeKind::kRange, attribute, &GPdlDeviceBase::OnRange);
}
int16_t GPdlDeviceBase::ApplyTransform(GTransformAttribute* attribute) {
  return ApplyAttribute(AttributeKind::kTransform, attribute, &GPdlDeviceBase::OnTransform);
}

// Answers for a back end that overrides nothing: output can be written at any time, entering
// drawing mode does nothing, and value, string, enum and range attributes succeed without output.
GPdlDeviceBase::AttributePrologue GPdlDeviceBase::PrologueFor(AttributeKind) const { return {}; }
bool GPdlDeviceBase::CanWriteNow() const { return true; }
void GPdlDeviceBase::EnterDrawingMode() {}
int16_t GPdlDeviceBase::AttributeStatus() { return Status::kSuccess; }
int16_t GPdlDeviceBase::OnValue(GValueAttribute*) { return Status::kSuccess; }
int16_t GPdlDeviceBase::OnString(GStringAttribute*) { return Status::kSuccess; }
int16_t GPdlDeviceBase::OnEnum(GEnumAttribute*) { return Status::kSuccess; }
int16_t GPdlDeviceBase::OnRange(GRangeAttribute*) { return Status::kSuccess; }

// StartRaster decides whether anything is drawn; on false just the pending status is returned.
// Otherwise the raster is placed once under the graphics state's clip, or once per clip rectangle
// when the back end asks for that.
int16_t GPdlDeviceBase::PlayRaster(GRasterGraphic* command) {
  assert(command && "a command plays itself on the device, so it is never null");
  if (!StartRaster()) return TakePendingStatus();
  GState* graphics = GetStateFor(AttributeId::kGraphicsState);
  const auto* clip = graphics != nullptr
                         ? dynamic_cast<GClipBase*>(graphics->FindByKind(ClassId::GClipBase))
                         : nullptr;
  const auto* rectangles = dynamic_cast<const GClipToRectangle*>(clip);
  // A single rectangle needs no splitting and goes the normal way as the clip itself. Three
  // rectangles make three pieces, each with its own StartRasterPiece, and the first nonzero status
  // drops the rest.
  if (GetRasterChoices().splitClipRectangles && rectangles != nullptr &&
      rectangles->GetRectangleCount() > 1) {
    for (const GRect16& rectangle : rectangles->GetRectangles()) {
      const GClipToSingleRectangle one(rectangle, rectangles->GetClipRegion(),
                                       rectangles->GetClipMode(), GGraphicBundle::kClipId);
      if (const int16_t status = PlaceRasterPiece(*command, &one)) return status;
    }
    return TakePendingStatus();
  }
  return PlaceRasterPiece(*command, clip);
}

// Starts from the page, narrows it by the back end's reach and the clip's bounds, then has the
// graphic cut its source and destination to what is visible. A piece with nothing left is not an
// error: nothing is written and the pending status is returned.
int16_t GPdlDeviceBase::PlaceRasterPiece(const GRasterGraphic& command, const GClipBase* clip) {
  const RasterFrame frame = StartRasterPiece(command);
  GRect16 page(0, 0, kUnbounded, kUnbounded);
  if (frame.media != nullptr) {
    const GPoint16& imageable = frame.media->GetImageableSize();
    // A prescaled frame takes the imageable size as it stands. Otherwise the size is divided by
    // the scale: a width of 4800 at scale 2 leaves 2400.
    page = frame.preScaled ? GRect16(0, 0, imageable.GetX(), imageable.GetY())
                           : GRect16(0, 0, PageExtent(imageable.GetX(), frame.scaleX),
                                     PageExtent(imageable.GetY(), frame.scaleY));
    if (frame.limitReach) {
      GRect16 reachable;
      // The reach limits the left and right edges; the bottom stays the page's.
      page.Intersect(GRect16(frame.reachLeft, 0, frame.reachRight, page.GetBottom()), reachable);
      page = reachable;
    }
  }
  RasterPiece piece;
  piece.preScaled = frame.preScaled;
  piece.visible = page;
  GRect16 bounds;
  // The clip counts by its bounds here, not by its exact shape. With region 1, or when no bounds
  // can be had, the page remains the limit.
  if (clip != nullptr && clip->GetClipRegion() != 1 && clip->GetBounds(bounds)) {
    bounds.Intersect(page, piece.visible);
    if (piece.visible.IsEmpty()) return TakePendingStatus();
  }
  // The graphic cuts its transfer to the visible rectangle; when it cannot
  // do so exactly its destination overhangs it by the part of a source pixel.
  const GClipToSingleRectangle trim(piece.visible, 0, 1, GGraphicBundle::kClipId);
  piece.exact = command.ClipTransfer(&trim, piece.source, piece.destination) != 0;
  // Cuts the destination alone and leaves the source as it is; `exact` stays false, so
  // WriteRasterPiece can still tell that the two do not match precisely.
  if (!piece.exact && GetRasterChoices().trimOverhang) {
    GRect16 inside;
    piece.destination.Intersect(piece.visible, inside);
    piece.destination = inside;
  }
  if (piece.source.IsEmpty() || piece.destination.IsEmpty()) return TakePendingStatus();
  // Called before the write, so the watcher also sees a piece whose write then fails.
  if (rasterPieceWatcher_) rasterPieceWatcher_(piece.source, piece.destination, piece.visible);
  if (const int16_t status = WriteRasterPiece(command, piece)) return status;
  return TakePendingStatus();
}

// Takes the scales from the graphics state's transform; without a state or a transform the frame
// keeps its default scales.
GPdlDeviceBase::RasterFrame GPdlDeviceBase::StateRasterFrame(const GMedia* media) {
  RasterFrame frame;
  frame.media = media;
  GState* graphics = GetStateFor(AttributeId::kGraphicsState);
  if (graphics == nullptr) return frame;
  if (auto* transform = dynamic_cast<GTransformAttribute*>(
          graphics->FindByClassId(ClassId::GTransformAttribute))) {
    GScalePair scale;
    transform->GetScale(&scale);
    // A scale of 0 counts as 1, because PageExtent divides by it.
    frame.scaleX = scale.GetX() == 0.0f ? 1.0f : scale.GetX();
    frame.scaleY = scale.GetY() == 0.0f ? 1.0f : scale.GetY();
  }
  return frame;
}

GPdlDeviceBase::RasterChoices GPdlDeviceBase::GetRasterChoices() const { return {}; }

// PlayRaster stops on false, so a back end that prints rasters has to override this as well as
// WriteRasterPiece.
bool GPdlDeviceBase::StartRaster() { return false; }

GPdlDeviceBase::RasterFrame GPdlDeviceBase::StartRasterPiece(const GRasterGraphic&) {
  return StateRasterFrame(nullptr);
}

int16_t GPdlDeviceBase::WriteRasterPiece(const GRasterGraphic&, const RasterPiece&) {
  return Status::kSuccess;
}

// Here and in ReservePrinterMemory a negative count is taken as 0 and the answer is capped at
// INT32_MAX.
int32_t GPdlDeviceBase::ReleasePrinterMemory(int32_t bytes) {
  return AsInt32(printerMemory_.Release(ClampedCount(bytes)));
}

int32_t GPdlDeviceBase::ReservePrinterMemory(int32_t bytes) {
  return AsInt32(printerMemory_.Reserve(ClampedCount(bytes)));
}

int32_t GPdlDeviceBase::QueryFontSupport(GFontBase*) { return kFontQueryUnanswered; }

int32_t GPdlDeviceBase::FindDeviceFont(const FontDescription&, int32_t, int32_t,
                                       const RWCString** coverage, int32_t, int32_t,
                                       const GDeviceFontDescription** match) {
  // Clears the outputs the caller asked for, so no stale pointer is read after an unanswered
  // query.
  if (coverage != nullptr) *coverage = nullptr;
  if (match != nullptr) *match = nullptr;
  return kFontQueryUnanswered;
}

int GPdlDeviceBase::CheckFontDownload(GFontBase*) { return 1; }

int GPdlDeviceBase::PrepareFontDownload(GFontBase*, int32_t, int32_t, int32_t* size, int32_t,
                                        int32_t, int32_t) {
  // A caller that passed `size` gets a defined 0 and not whatever the variable held before.
  if (size != nullptr) *size = 0;
  return 1;
}

int GPdlDeviceBase::CanClipToPath() const { return 1; }

// Codes run from 1 to 16: 13 gives index 12 and so 0xF0. The mask keeps other values inside the
// table as well: 0 becomes 65535, whose low four bits give index 15, and 17 gives index 0.
int16_t GPdlDeviceBase::MapRop2ToRop3(int16_t rop2) {
  return kRop2ToRop3[static_cast<uint16_t>(rop2 - 1) & 15];
}

int GPdlDeviceBase::HasReservedCharacter(const RWCString&) { return 0; }

// Looks the list up again on each call, so a changed configuration is followed. If the
// configuration has none, the device's own list is used, so the answer is not null. The list
// belongs to the configuration or the device, not to the caller.
GDeviceFontListComposite* GPdlDeviceBase::GetDeviceFontList() {
  GConfiguration* configuration = GetConfiguration();
  auto* found = configuration != nullptr
                    ? dynamic_cast<GDeviceFontListComposite*>(
                          configuration->FindById(AttributeId::kDeviceFontLists))
                    : nullptr;
  deviceFontList_ = found != nullptr ? found : ownDeviceFontList_.get();
  return deviceFontList_;
}
