/*
 * Scales a job by composing one uniform transform into those its commands carry. The document
 * start turns the percentage into a factor and enables or disables the filter; each page start
 * loads that factor into the filter's own transform, with which the commands after it are
 * composed. The factor and transform belong to one job, so the document start has to be played
 * before the pages it governs.
 */
#include "filters/GScalePageFilter.h"

#include "device/GAttributeIds.h"
#include "device/GAttributeValue.h"
#include "device/GState.h"
#include "filters/GPageFilterTransform.h"
#include "graphics/GCommandBase.h"

G_DEFINE_COLLECTABLE(GScalePageFilter)

namespace {

constexpr uint32_t kVersion = 1;
// The bit set the kernel-mode device reads while pages are scaled.
constexpr int kScalingFlags = 10;

// The percentage as a factor, computed as the settings give it: a 4-byte
// float of value × 0.01.
float FactorOf(int32_t percent) { return static_cast<float>(percent) * 0.01F; }

}  // namespace

GScalePageFilter::GScalePageFilter() = default;

GScalePageFilter::GScalePageFilter(const RWCString& name, GState* state,
                                   GConfiguration* configuration, const int32_t& attributeId)
    : GPageFilter(name, state, configuration, attributeId) {}

GScalePageFilter::~GScalePageFilter() = default;

RWspace GScalePageFilter::binaryStoreSize() const { return GPageFilter::binaryStoreSize() + 4; }

void GScalePageFilter::saveGuts(RWvostream& stream) const {
  GPageFilter::saveGuts(stream);
  stream << kVersion;
}

void GScalePageFilter::restoreGuts(RWvistream& stream) {
  GPageFilter::restoreGuts(stream);
  if (stream.fail() || !GReadVersion(stream, kVersion)) return;
  own_ = GTransformAttribute();
  scale_ = 1.0F;
}

int GScalePageFilter::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GPageFilter::IsKindOf(classId);
}

void GScalePageFilter::Reset() {
  GPageFilter::Reset();
  own_ = GTransformAttribute();
  scale_ = 1.0F;
  active_ = 0;
}

GCommandBase* GScalePageFilter::PlayCommand(GCommandBase* command) {
  if (command == nullptr) return nullptr;
  switch (command->isA()) {
    case ClassId::GDocumentStart: {
      // Cleared before the setting is read, so that a job without a percentage does not inherit
      // the factor of the one before.
      own_ = GTransformAttribute();
      scale_ = 1.0F;
      active_ = 0;
      const auto percent = IntegerValueIn(command->GetAttachedObject(), AttributeId::kScalePercent);
      // 50 gives 0.5, and 100 rounds to exactly 1.0F, which lets the comparison below recognise an
      // unscaled job.
      if (percent.has_value()) scale_ = FactorOf(*percent);
      // No percentage, 100, or one no page can be printed at (a damaged
      // setting) leaves the job as it is.
      if (scale_ != 1.0F && scale_ > 0.0F) {
        active_ = 1;
        Enable();
      } else {
        scale_ = 1.0F;
        Disable();
      }
      return command;
    }
    case ClassId::GPageStart: {
      own_.SetScale(GScalePair(scale_, scale_));
      GTransformAttribute used = own_;
      if (GState* state = TakeStateForChange(*command)) {
        // At 50 percent a page already scaled by 2.0 ends at 1.0. Its offset stays as it was,
        // since the filter's own offset is zero. The composed result, not the bare factor, is what
        // goes to the back end.
        if (ComposeStateTransform(*state, own_, GTransformOrder::kCommandFirst)) {
          used = *FindTransform(*state);
        } else {
          state->SetAttribute(new GTransformAttribute(own_));
        }
        command->Attach(state);
      }
      return CarryPageTransform(command, used);
    }
    default:
      // Between the document start and the first page start own_ is still the identity, so
      // commands there keep their placement.
      ComposeCommandTransform(*command, own_, GTransformOrder::kCommandFirst);
      return command;
  }
}

GScalePair GScalePageFilter::GetPageScale(GState* jobState, GState*, int32_t, int32_t* kind) {
  if (kind != nullptr && *kind == 3) return GScalePair(0.0F, 0.0F);
  // Read from the state passed in, not from scale_, so the answer does not depend on a document
  // start having been played.
  const auto percent = IntegerValueIn(jobState, AttributeId::kScalePercent);
  if (!percent.has_value()) return GScalePair(1.0F, 1.0F);
  return GScalePair(FactorOf(*percent), FactorOf(*percent));
}

int GScalePageFilter::GetPageHandlingFlags() { return active_ != 0 ? kScalingFlags : 0; }
