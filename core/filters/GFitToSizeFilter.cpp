/*
 * Moves pages laid out for one paper onto a target paper, and scales them as well when the
 * proportional setting is on. A document start copies the target from the state and makes it the
 * job's medium, or disables the filter if there is none. A page start has LayOut turn the target
 * to the page's orientation and Fit derive own_ from the two media; own_ is then composed into the
 * page's transform and those of later commands. GetPageScale repeats that calculation from the
 * states it is given.
 */
#include "filters/GFitToSizeFilter.h"

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GState.h"
#include "filters/GPageFilterTransform.h"
#include "graphics/GCommandBase.h"

G_DEFINE_COLLECTABLE(GFitToSizeFilter)

namespace {

constexpr uint32_t kVersion = 1;
// The bit set the kernel-mode device reads while pages are scaled.
constexpr int kScalingFlags = 10;

// truncate(v + 0.5), the rounding of a scaled length.
int32_t Nearest(float value) { return static_cast<int32_t>(value + 0.5F); }

GPoint16 Swapped(const GPoint16& point) { return GPoint16(point.GetY(), point.GetX()); }

// The target (273) of a job state that asks for fitting (270 = 1), with the
// job medium's ID, or null.
GMedia* TargetOf(GState* state) {
  if (state == nullptr || IntegerValueIn(state, AttributeId::kFitToSize, 0) != 1) return nullptr;
  return dynamic_cast<GMedia*>(state->FindById(AttributeId::kFitMedia));
}

}  // namespace

GFitToSizeFilter::GFitToSizeFilter() = default;

GFitToSizeFilter::GFitToSizeFilter(const RWCString& name, GState* state,
                                   GConfiguration* configuration, const int32_t& attributeId)
    : GPageFilter(name, state, configuration, attributeId) {}

GFitToSizeFilter::~GFitToSizeFilter() = default;

RWspace GFitToSizeFilter::binaryStoreSize() const {
  return GPageFilter::binaryStoreSize() + 4 + rwStoreSizeOf(&target_);
}

void GFitToSizeFilter::saveGuts(RWvostream& stream) const {
  GPageFilter::saveGuts(stream);
  stream << kVersion << &target_;
}

void GFitToSizeFilter::restoreGuts(RWvistream& stream) {
  GPageFilter::restoreGuts(stream);
  if (stream.fail() || !GReadVersion(stream, kVersion)) return;
  GMedia* target = nullptr;
  GRestoreOwned(stream, target);
  // A null target counts as a damaged stream: it is marked failed, and the filter's own fields
  // stay as they were.
  if (target == nullptr) {
    if (!stream.fail()) stream.markFailed();
    return;
  }
  target_ = *target;
  delete target;
  own_ = GTransformAttribute();
  page_ = GMedia();
}

int GFitToSizeFilter::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPageFilter::IsKindOf(classId);
}

GMedia GFitToSizeFilter::LayOut(const GMedia& target, const GMedia& page, int32_t orientation) {
  // A quarter turn between the two orientations exchanges width and height: a 600 x 800 target at
  // 0 becomes 800 x 600 for a page at 90. The result carries the page's ID, so it goes into the
  // state under the ID of the page's medium.
  const int32_t turn = NormalizeAngle(target.GetOrientation() - orientation);
  const bool across = turn == 90 || turn == 270;
  GMedia laidOut("", across ? Swapped(target.GetSize()) : target.GetSize(),
                 across ? Swapped(target.GetImageableSize()) : target.GetImageableSize(),
                 across ? Swapped(target.GetImageableOrigin()) : target.GetImageableOrigin(),
                 orientation, target.GetPaperId(), target.GetXResolution(), target.GetYResolution(),
                 page.GetId(), target.GetMediaId(), nullptr, page.GetMediaTypeName().data());
  return laidOut;
}

GTransformAttribute GFitToSizeFilter::Fit(const GMedia& page, const GMedia& target,
                                          int32_t proportional) {
  const int32_t aw = target.GetSize().GetX();
  const int32_t ah = target.GetSize().GetY();
  const int32_t aiw = target.GetImageableSize().GetX();
  const int32_t aih = target.GetImageableSize().GetY();
  const int32_t aox = target.GetImageableOrigin().GetX();
  const int32_t aoy = target.GetImageableOrigin().GetY();
  const int32_t bw = page.GetSize().GetX();
  const int32_t bh = page.GetSize().GetY();
  const int32_t biw = page.GetImageableSize().GetX();
  const int32_t bih = page.GetImageableSize().GetY();
  const int32_t box = page.GetImageableOrigin().GetX();
  const int32_t boy = page.GetImageableOrigin().GetY();

  // With scaling on, aiw / biw and aih / bih are compared by cross-multiplying, and the smaller
  // ratio becomes the scale so that both directions fit. A 500 x 400 printable target and a 1000 x
  // 1000 printable page give 500000 > 400000, so the height limits and s is 0.4. A zero divisor
  // gives scale 0.
  float s = 1.0F;
  int32_t x = 0;
  int32_t y = 0;
  if (proportional == 0) {
    x = (aw - bw) / 2 - aox + box;
    y = (ah - bh) / 2 - aoy + boy;
  } else if (int64_t{aiw} * bih > int64_t{aih} * biw) {
    // The height limits.
    s = bih != 0 ? static_cast<float>(aih) / static_cast<float>(bih) : 0.0F;
    x = ((aw - static_cast<int32_t>(static_cast<float>(bw) * s)) >> 1) -
        Nearest(static_cast<float>(box) * s) + aox;
    // Puts the scaled printable top on the target's: with aoy 30, boy 50 and s 0.4, y is 30 - 20 =
    // 10, and 50 * 0.4 + 10 is 30 again.
    y = aoy - Nearest(static_cast<float>(boy) * s);
  } else {
    s = biw != 0 ? static_cast<float>(aiw) / static_cast<float>(biw) : 0.0F;
    x = aox - Nearest(static_cast<float>(box) * s);
    y = ((ah - static_cast<int32_t>(static_cast<float>(bh) * s)) >> 1) -
        Nearest(static_cast<float>(boy) * s) + aoy;
  }
  return GTransformAttribute(0, GPoint16(static_cast<int16_t>(x), static_cast<int16_t>(y)),
                             GScalePair(s, s));
}

GCommandBase* GFitToSizeFilter::PlayCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  switch (command->isA()) {
    case ClassId::GDocumentStart: {
      own_ = GTransformAttribute();
      page_ = GMedia();
      target_ = GMedia();
      proportional_ = 0;
      GMedia* target = TargetOf(dynamic_cast<GState*>(command->GetAttachedObject()));
      if (target == nullptr) {
        Disable();
        return command;
      }
      // The target points into the attached state, so it is copied before that state is taken and
      // changed. The copy gets the ID under which pages carry their medium; GetPageScale does the
      // same before its IsSame test.
      target_ = *target;
      target_.SetId(AttributeId::kMedia);
      GState* state = TakeStateForChange(*command);
      delete state->RemoveChildById(AttributeId::kMedia);
      state->SetAttribute(new GMedia(target_));
      proportional_ = IntegerValueIn(state, AttributeId::kFitProportional, 0);
      command->Attach(state);
      Enable();
      return command;
    }
    case ClassId::GPageStart: {
      auto* attached = dynamic_cast<GState*>(command->GetAttachedObject());
      auto* media = dynamic_cast<GMedia*>(
          attached != nullptr ? attached->FindById(AttributeId::kMedia) : nullptr);
      if (media == nullptr || media->IsSame(target_)) return command;
      GState* state = TakeStateForChange(*command);
      // The medium is looked up again in the taken state, and copied because Fit still needs the
      // page's own sizes after the laid-out medium has been set.
      page_ = *static_cast<GMedia*>(state->FindById(AttributeId::kMedia));
      const GMedia laidOut = LayOut(
          target_, page_, NormalizeAngle(IntegerValueIn(state, AttributeId::kOrientation, 0)));
      state->SetAttribute(new GMedia(laidOut));
      own_ = Fit(page_, laidOut, proportional_);
      // When there is no transform to compose with, the page is taken as placed at its printable
      // origin at scale 1, and own_ is applied to that.
      if (!ComposeStateTransform(*state, own_, GTransformOrder::kOwnFirst)) {
        const GTransformAttribute placed(0, page_.GetImageableOrigin(), GScalePair(1.0F, 1.0F));
        state->SetAttribute(new GTransformAttribute(GTransformAttribute::Compose(own_, placed)));
      }
      command->Attach(state);
      return command;
    }
    default:
      ComposeCommandTransform(*command, own_, GTransformOrder::kOwnFirst);
      return command;
  }
}

GScalePair GFitToSizeFilter::GetPageScale(GState* jobState, GState* pageState, int32_t,
                                          int32_t* kind) {
  if (kind != nullptr && *kind == 3) return GScalePair(0.0F, 0.0F);
  GMedia* target = TargetOf(jobState);
  auto* page = dynamic_cast<GMedia*>(pageState != nullptr ? pageState->FindById(AttributeId::kMedia)
                                                          : nullptr);
  if (target == nullptr || page == nullptr) return GScalePair(1.0F, 1.0F);
  // No member is read or set on this path, so the answer does not depend on a document start
  // having been played.
  GMedia asJobMedia(*target);
  asJobMedia.SetId(AttributeId::kMedia);
  if (page->IsSame(asJobMedia)) return GScalePair(1.0F, 1.0F);
  const GMedia laidOut = LayOut(
      asJobMedia, *page, NormalizeAngle(IntegerValueIn(pageState, AttributeId::kOrientation, 0)));
  GScalePair scale;
  Fit(*page, laidOut, IntegerValueIn(jobState, AttributeId::kFitProportional, 0)).GetScale(&scale);
  return scale;
}

// The setting is read at document start and is 0 for a document without a target, so the flags
// describe a job only after that command.
int GFitToSizeFilter::GetPageHandlingFlags() { return proportional_ != 0 ? kScalingFlags : 0; }
