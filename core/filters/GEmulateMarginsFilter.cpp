/*
 * Gives each page that has a medium the device's matching medium and, in scaling mode, a transform
 * that fits the page's printable area between the device's margins. A document start picks the
 * mode and clears the cached media and transform. A page start then has ComputeMargins fill
 * deviceMedia_ and own_, and puts the results into the page's state. Later commands are composed
 * with the same own_, so the page start has to come before them. GetPageScale runs the same
 * calculation for callers that want only the scale.
 */
#include "filters/GEmulateMarginsFilter.h"

#include <algorithm>

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GMediaPool.h"
#include "device/GState.h"
#include "filters/GPageFilterTransform.h"
#include "graphics/GCommandBase.h"
#include "graphics/GCommandRecorder.h"
#include "graphics/GDocumentCommandBase.h"

G_DEFINE_COLLECTABLE(GEmulateMarginsFilter)

namespace {

constexpr uint32_t kVersion = 1;

int16_t Short(int32_t value) { return static_cast<int16_t>(value); }

// truncate(v + 0.5), held in 16 bits.
int16_t Round(float value) { return Short(static_cast<int32_t>(value + 0.5F)); }

GMedia* MediaIn(GObjectBase* state) {
  return dynamic_cast<GMedia*>(state != nullptr ? state->FindById(AttributeId::kMedia) : nullptr);
}

}  // namespace

GEmulateMarginsFilter::GEmulateMarginsFilter() = default;

GEmulateMarginsFilter::GEmulateMarginsFilter(const RWCString& name, GState* state,
                                             GConfiguration* configuration,
                                             const int32_t& attributeId)
    : GPageFilter(name, state, configuration, attributeId) {}

GEmulateMarginsFilter::~GEmulateMarginsFilter() = default;

RWspace GEmulateMarginsFilter::binaryStoreSize() const {
  return GPageFilter::binaryStoreSize() + 4;
}

void GEmulateMarginsFilter::saveGuts(RWvostream& stream) const {
  GPageFilter::saveGuts(stream);
  stream << kVersion;
}

void GEmulateMarginsFilter::restoreGuts(RWvistream& stream) {
  GPageFilter::restoreGuts(stream);
  if (stream.fail() || !GReadVersion(stream, kVersion)) return;
  mode_ = kScaleMode;
  own_ = GTransformAttribute();
  pageMedia_ = GMedia();
  deviceMedia_ = GMedia();
}

int GEmulateMarginsFilter::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPageFilter::IsKindOf(classId);
}

GMediaPool* GEmulateMarginsFilter::MediaList() const {
  return driver_ != nullptr ? driver_->GetMediaList() : nullptr;
}

void GEmulateMarginsFilter::ComputeMargins(const GMedia& page) {
  // The result is cached for one medium. Neither the mode nor the driver is part of this test, so
  // a document start has to reset pageMedia_ to have the next page worked out again.
  if (page.IsSame(pageMedia_)) return;
  pageMedia_ = page;
  GMediaPool* list = MediaList();
  GMedia* found = nullptr;
  const bool custom = page.GetPaperId() >= AttributeId::kFirstCustomPaperId;
  if (list != nullptr) {
    found = list->FindMedia(custom ? AttributeId::kLargestCustomPaperId : page.GetPaperId(),
                            page.GetOrientation(), page.GetXResolution(), page.GetYResolution());
  }
  // The page keeps its own medium, and own_ has to return to the identity because it may still
  // hold the placement of the previous medium.
  if (found == nullptr) {
    deviceMedia_ = page;
    own_ = GTransformAttribute();
    return;
  }
  if (custom) {
    // The custom entry's total unprintable width and height are kept while its size changes to the
    // page's. An entry 1000 wide with 940 printable gives a page 800 wide 940 + 800 - 1000 = 740
    // printable.
    const GPoint16& size = page.GetSize();
    const GPoint16 imageable(
        Short(found->GetImageableSize().GetX() + size.GetX() - found->GetSize().GetX()),
        Short(found->GetImageableSize().GetY() + size.GetY() - found->GetSize().GetY()));
    deviceMedia_ = GMedia(page.GetName().data(), size, imageable, found->GetImageableOrigin(),
                          page.GetOrientation(), page.GetPaperId(), page.GetXResolution(),
                          page.GetYResolution(), page.GetId(), page.GetMediaId(),
                          page.GetSecondaryName().data(), page.GetMediaTypeName().data());
  } else {
    deviceMedia_ = *found;
  }
  if (mode_ == kReplaceMode) return;

  const int16_t w = page.GetSize().GetX();
  const int16_t h = page.GetSize().GetY();
  const int16_t ox = page.GetImageableOrigin().GetX();
  const int16_t oy = page.GetImageableOrigin().GetY();
  const int16_t iw = page.GetImageableSize().GetX();
  const int16_t ih = page.GetImageableSize().GetY();
  int16_t l = deviceMedia_.GetImageableOrigin().GetX();
  int16_t t = deviceMedia_.GetImageableOrigin().GetY();
  // The right and bottom margins follow from the other values: size 1000, printable 940 and left
  // margin 20 leave 40 on the right.
  int16_t r = Short(deviceMedia_.GetSize().GetX() - deviceMedia_.GetImageableSize().GetX() - l);
  int16_t b = Short(deviceMedia_.GetSize().GetY() - deviceMedia_.GetImageableSize().GetY() - t);
  if (equalMargins_ != 0) {
    l = r = std::max(l, r);
    t = b = std::max(t, b);
  }
  const int16_t q = Short(w - l - r);
  const int16_t available = Short(h - t - b);
  float s = 1.0F;
  int16_t x = 0;
  int16_t y = 0;
  // Compares q / iw with available / ih by cross-multiplying; products of two 16-bit factors fit
  // in 32 bits. With q 900, available 700 and a printable page area of 1000 x 1400, 1260000 >
  // 700000, so the height limits and s is 0.5.
  if (int32_t{q} * ih > int32_t{available} * iw) {
    // The height limits; the page stays at least centred across.
    s = ih != 0 ? static_cast<float>(available) / static_cast<float>(ih) : 0.0F;
    // The first value centres the scaled page, the second puts its printable left edge on the
    // device's left margin. Taking the larger keeps centring from pushing that edge into the
    // margin. With w 1000, s 0.5, ox 0 and l 50 they are 250 and 50, so x is 250.
    x = std::max(Short(Short(static_cast<int32_t>((1.0F - s) * w) + 1) >> 1),
                 Short(l - Round(ox * s)));
    y = Short(t - Round(oy * s));
  } else {
    s = iw != 0 ? static_cast<float>(q) / static_cast<float>(iw) : 0.0F;
    x = Short(l - Round(ox * s));
    y = std::max(Short(Short(static_cast<int32_t>((1.0F - s) * h) + 1) >> 1),
                 Short(t - Round(oy * s)));
  }
  own_ = GTransformAttribute(0, GPoint16(x, y), GScalePair(s, s));
}

GCommandBase* GEmulateMarginsFilter::PlayCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  switch (command->isA()) {
    case ClassId::GDocumentStart: {
      driver_ = static_cast<GDocumentStart*>(command)->GetDriver();
      mode_ = kScaleMode;
      own_ = GTransformAttribute();
      pageMedia_ = GMedia();
      deviceMedia_ = GMedia();
      GObjectBase* state = command->GetAttachedObject();
      if (IntegerValueIn(state, AttributeId::kEmulateMarginsScale, 0) == 1) {
        mode_ = kScaleMode;
        equalMargins_ = 1;
        Enable();
      } else if (IntegerValueIn(state, AttributeId::kEmulateMarginsReplace, 0) == 1) {
        mode_ = kReplaceMode;
        Enable();
      } else {
        Disable();
      }
      return command;
    }
    case ClassId::GPageStart: {
      GMedia* media = MediaIn(command->GetAttachedObject());
      // Without a medium there is nothing to look up: the page goes on.
      if (media == nullptr) return command;
      GState* state = TakeStateForChange(*command);
      GObjectBase* removed = state->RemoveChildById(AttributeId::kMedia);
      ComputeMargins(*static_cast<GMedia*>(removed));
      delete removed;
      auto* device = new GMedia(deviceMedia_);
      // deviceMedia_ may be a copy of a list entry with an ID of its own, while the state is
      // searched for kMedia.
      device->SetId(AttributeId::kMedia);
      state->SetAttribute(device);
      // A state without a transform counts as one that places the page at its printable origin,
      // unscaled. The values are copied because the old transform is deleted before the new one is
      // set.
      GTransformAttribute current(0, pageMedia_.GetImageableOrigin(), GScalePair(1.0F, 1.0F));
      int32_t id = 0;
      if (GTransformAttribute* found = FindTransform(*state)) {
        current = *found;
        id = found->GetId();
      }
      auto* placed = new GTransformAttribute(
          mode_ == kScaleMode ? GTransformAttribute::Compose(own_, current) : current);
      placed->SetId(id);
      delete state->RemoveChildByClassId(GTransformAttribute::kClassId);
      state->SetAttribute(placed);
      command->Attach(state);
      return command;
    }
    default:
      if (mode_ == kScaleMode) {
        ComposeCommandTransform(*command, own_, GTransformOrder::kOwnFirst);
      }
      return command;
  }
}

GScalePair GEmulateMarginsFilter::GetPageScale(GState* jobState, GState* pageState, int32_t,
                                               int32_t* kind) {
  if (kind != nullptr && *kind == 3) return GScalePair(0.0F, 0.0F);
  if (IntegerValueIn(jobState, AttributeId::kEmulateMarginsScale, 0) != 1) {
    return GScalePair(1.0F, 1.0F);
  }
  GMedia* media = MediaIn(pageState);
  if (media == nullptr) return GScalePair(1.0F, 1.0F);
  // This leaves own_ and both media set for the queried page, just as a page start does.
  ComputeMargins(*media);
  GScalePair scale;
  own_.GetScale(&scale);
  return scale;
}
