/*
 * Prints both sides of the paper in two passes when the device has no duplex unit or the job asks
 * for manual duplex. A document start switches the device's own duplex off and begins spooling.
 * Page starts of one parity get the turn tray and, for short-edge duplex, a turned orientation
 * before they are spooled. The document end then sends the odd pages as one document and the even
 * pages, last first, as a second one opened by secondStart_.
 */
#include "filters/GManualDuplexFilter.h"

#include "device/GAttributeComposite.h"
#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GBin.h"
#include "device/GCompositeChildren.h"
#include "device/GConfiguration.h"
#include "device/GPaperHandlingDevice.h"
#include "device/GState.h"
#include "device/GStringAttribute.h"
#include "device/GValueAttribute.h"
#include "graphics/GCommandRecorder.h"
#include "graphics/GDocumentCommandBase.h"
#include "graphics/GPageCommandBase.h"

G_DEFINE_COLLECTABLE(GManualDuplexFilter)

namespace {

constexpr RWspace kOwnFieldsSize = 4 + 2;

// The test value of output bin `binId` among the installed output devices of
// `configuration`: 1 when the bin's test value is 1, 2 for any other value,
// 0 when there is no such bin.
int32_t OutputBinKind(GConfiguration* configuration, int16_t binId) {
  if (configuration == nullptr) return 0;
  const GCountedPtrVector* devices =
      ChildrenOf(configuration->FindById(AttributeId::kPaperHandlingDevices));
  if (devices == nullptr) return 0;
  for (uint32_t i = 0; i < devices->Count(); ++i) {
    auto* device = dynamic_cast<GPaperHandlingDevice*>(devices->At(i).Get());
    // Only installed devices count, and of each only the member currently selected; the first bin
    // with the ID decides.
    if (device == nullptr || device->GetParent() != 1 || device->IsInstalled() == 0) continue;
    const GCountedPtrVector* bins = ChildrenOf(device->FindMember(device->GetSelectedMemberId()));
    if (bins == nullptr) continue;
    for (uint32_t j = 0; j < bins->Count(); ++j) {
      auto* bin = dynamic_cast<GBin*>(bins->At(j).Get());
      if (bin != nullptr && bin->GetBinID() == binId) return bin->GetTestValue() == 1 ? 1 : 2;
    }
  }
  return 0;
}

// 0 -> 180, 90 -> 270, 180 -> 0, 270 -> 90; other values unchanged.
int32_t TurnedOrientation(int32_t degrees) {
  switch (degrees) {
    case 0:
    case 90:
      return degrees + 180;
    case 180:
    case 270:
      return degrees - 180;
    default:
      return degrees;
  }
}

}  // namespace

GManualDuplexFilter::GManualDuplexFilter(const int16_t& tray, const int32_t& attributeId)
    : GSpoolingFilter(attributeId, u".dpg", u".dft"), configuredTray_(tray) {}

GManualDuplexFilter::GManualDuplexFilter(const GManualDuplexFilter& other)
    : GSpoolingFilter(other), configuredTray_(other.configuredTray_) {}

GManualDuplexFilter& GManualDuplexFilter::operator=(const GManualDuplexFilter& other) {
  if (this == &other) return *this;
  GSpoolingFilter::operator=(other);
  configuredTray_ = other.configuredTray_;
  return *this;
}

GManualDuplexFilter::~GManualDuplexFilter() = default;

RWspace GManualDuplexFilter::binaryStoreSize() const {
  return GSpoolingFilter::binaryStoreSize() + kOwnFieldsSize;
}

void GManualDuplexFilter::saveGuts(RWvostream& stream) const {
  GSpoolingFilter::saveGuts(stream);
  stream << kVersion << configuredTray_;
}

void GManualDuplexFilter::restoreGuts(RWvistream& stream) {
  GSpoolingFilter::restoreGuts(stream);
  if (stream.fail() || !GReadVersion(stream, kVersion)) return;
  int16_t tray = 0;
  stream >> tray;
  if (!stream.fail()) configuredTray_ = tray;
}

int GManualDuplexFilter::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GSpoolingFilter::IsKindOf(classId);
}

int GManualDuplexFilter::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* filter = dynamic_cast<const GManualDuplexFilter*>(&other);
  return filter != nullptr && GSpoolingFilter::IsSame(other) &&
         filter->configuredTray_ == configuredTray_;
}

void GManualDuplexFilter::Discard() {
  secondStart_ = nullptr;
  GSpoolingFilter::Discard();
}

int16_t GManualDuplexFilter::PlayDocumentStart(GDocumentStart* command) {
  GCommandRecorder* driver = command->GetDriver();
  GConfiguration* device = driver != nullptr ? driver->GetDeviceConfiguration() : nullptr;
  // A missing value counts as a duplex unit, so without a driver the filter runs only on an
  // explicit manual request.
  const int32_t deviceDuplex = IntegerValueIn(device, AttributeId::kDuplexUnit, 1);
  GObjectBase* state = command->GetAttachedObject();
  manualRequest_ = IntegerValueIn(state, AttributeId::kManualDuplex, 0);
  const int32_t duplex = IntegerValueIn(state, AttributeId::kDuplex, 0);
  if ((deviceDuplex != 0 && manualRequest_ == 0) || duplex == 0) {
    Disable();
    return 0;
  }
  duplexMode_ = static_cast<int16_t>(duplex);
  // The attribute exists here, as a missing one would have read as 0 and returned above. It is set
  // before secondStart_ is copied from the command, so that both passes start with duplex off.
  SetIntegerValue(state->FindById(AttributeId::kDuplex), AttributeId::kDuplexOff);
  Enable();
  if (const int16_t status = BeginSpool(command)) return status;
  secondStart_ = new GDocumentStart(*command);
  outputBin_ = static_cast<int16_t>(IntegerValueIn(state, AttributeId::kOutputBin, outputBin_));
  return 0;
}

void GManualDuplexFilter::ChooseParity() {
  GCommandRecorder* driver = GetDriver();
  const int32_t kind =
      OutputBinKind(driver != nullptr ? driver->GetDeviceConfiguration() : nullptr, outputBin_);
  // PlayPageStart uses the selector shifted right by one: 0 and 1 pick the odd pages, 3 the even
  // ones. Bin kind 2 with request 2 gives 0 and so the odd pages; kind 2 with request 1 gives 3
  // and the even pages. Kind 1 with another request keeps the selector as it was.
  if (kind == manualRequest_) {
    paritySelector_ = kind == 1 ? 1 : 0;
  } else if (kind != 1) {
    paritySelector_ = 3;
  }
}

int16_t GManualDuplexFilter::PlayPageStart(GPageStart* command) {
  const int32_t pageNumber = GetPageCount() + 1;
  auto* state = dynamic_cast<GState*>(command->GetAttachedObject());
  // Tray and parity are settled once, on the first page, and hold for the whole document. The
  // page's paper source has to be read here, before the code below can replace it with turnTray_.
  if (pageNumber == 1) {
    turnTray_ =
        configuredTray_ != 0
            ? configuredTray_
            : static_cast<int16_t>(IntegerValueIn(state, AttributeId::kPaperSource, turnTray_));
    ChooseParity();
  }
  if (state != nullptr && (paritySelector_ >> 1) != (pageNumber & 1)) {
    state->SetAttribute(new GValueAttribute(turnTray_, AttributeId::kPaperSource));
    // For short-edge duplex the orientation is turned by 180 degrees, 90 becoming 270; a page
    // without the attribute is left alone.
    if (duplexMode_ == AttributeId::kDuplexShortEdge) {
      if (GObjectBase* orientation = state->FindById(AttributeId::kOrientation)) {
        SetIntegerValue(orientation, TurnedOrientation(IntegerValue(orientation).value_or(0)));
      }
    }
  }
  // Spooling comes last so that the spooled page start carries the new tray and orientation.
  return SpoolPageStart(command, false);
}

int16_t GManualDuplexFilter::PlayPageEnd(GPageEnd* command) { return SpoolPageEnd(command, true); }

int16_t GManualDuplexFilter::PlayDocumentEnd(GDocumentEnd* command) {
  if (!CheckSpooledPages()) return kSpoolFailure;
  const std::vector<GCountedPtr>& pages = GetPages();
  for (size_t i = 0; i < pages.size(); i += 2)
    AddToOutput(static_cast<GCommandBase*>(pages[i].Get()));
  if (configuredTray_ == 0) {
    if (auto* state = dynamic_cast<GState*>(command->GetAttachedObject())) {
      state->SetAttribute(new GValueAttribute(1, AttributeId::kMessageKind));
      state->SetAttribute(new GStringAttribute(kOperatorMessage, AttributeId::kMessageText));
    }
  }
  // Both document ends share the state, and so the message.
  AddToOutput(new GDocumentEnd(*command));
  AddToOutput(static_cast<GCommandBase*>(secondStart_.Get()));
  // Rounding the count down to even leaves out an unpaired last page, which the first pass has
  // already sent. For five pages i runs 4, 2 and sends pages 4 and 2, after 1, 3 and 5 in the
  // first pass.
  for (size_t i = pages.size() - pages.size() % 2; i >= 2; i -= 2)
    AddToOutput(static_cast<GCommandBase*>(pages[i - 1].Get()));
  AddToOutput(command);
  secondStart_ = nullptr;
  FinishSpool();
  return 0;
}
