/*
 * Stores, compares, plays and measures a figure built from child graphics, adding a closed flag to
 * what the composite level keeps. Saving and restoring run the composite level first and then this
 * one, so the byte order is the same both ways. Playing hands the whole path to the peripheral in
 * a single call, while the bounding box is worked out here by walking the children and descending
 * into nested paths.
 */
#include "graphics/GPathGraphic.h"

#include <algorithm>

#include "device/GPeripheralBase.h"
#include "graphics/GPointListGraphicBase.h"

G_DEFINE_COLLECTABLE(GPathGraphic)

namespace {

// Version word and closed flag.
constexpr RWspace kLevelSize = 8;

void Widen(GRect16& box, const GRect16& other) {
  box.SetLeft(std::min(box.GetLeft(), other.GetLeft()));
  box.SetTop(std::min(box.GetTop(), other.GetTop()));
  box.SetRight(std::max(box.GetRight(), other.GetRight()));
  box.SetBottom(std::max(box.GetBottom(), other.GetBottom()));
}

}  // namespace

GPathGraphic::GPathGraphic(const int32_t& id) : GGraphicComposite(id) {}

GPathGraphic::GPathGraphic(GGraphicBundle* bundle, const int32_t& id)
    : GGraphicComposite(bundle, id) {}

GPathGraphic::~GPathGraphic() = default;

RWspace GPathGraphic::binaryStoreSize() const {
  return GGraphicComposite::binaryStoreSize() + kLevelSize;
}

void GPathGraphic::saveGuts(RWvostream& stream) const {
  GGraphicComposite::saveGuts(stream);
  stream << kVersion << closed_;
}

void GPathGraphic::restoreGuts(RWvistream& stream) {
  GGraphicComposite::restoreGuts(stream);
  // Another version word leaves closed_ as it was. A failed read below does the same, because the
  // value goes through a local first.
  if (!GReadVersion(stream, kVersion)) return;
  int32_t closed = 0;
  stream >> closed;
  if (!stream.fail()) closed_ = closed;
}

int GPathGraphic::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicComposite::IsKindOf(classId);
}

int GPathGraphic::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // The exact class must match before the cast on the next line is valid.
  if (other.isA() != isA()) return 0;
  if (closed_ != static_cast<const GPathGraphic&>(other).closed_) return 0;
  return GGraphicComposite::IsSame(other);
}

GIteratorBase* GPathGraphic::CreateIterator() { return new GNullIterator; }

int16_t GPathGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayPath(this) : 0;
}

GRect16& GPathGraphic::GetBoundingBox(GRect16& box) const {
  GRect16 result;
  bool found = false;
  const GCountedPtrVector& children = Children().Children();
  for (uint32_t i = 0; i < children.Count(); ++i) {
    const GObjectBase* child = children.At(i).Get();
    GRect16 piece;
    if (const auto* primitive = dynamic_cast<const GPointListGraphicBase*>(child)) {
      piece = primitive->GetBoundingBox();
    } else if (const auto* path = dynamic_cast<const GPathGraphic*>(child)) {
      path->GetBoundingBox(piece);
    } else {
      continue;
    }
    // The first piece replaces result instead of widening it. Otherwise the starting (0, 0, 0, 0)
    // would count as a piece: a lone box of (10, 10, 20, 20) would come out as (0, 0, 20, 20).
    if (found) {
      Widen(result, piece);
    } else {
      result = piece;
      found = true;
    }
  }
  // Written only at the end, so what the caller had in box never enters the union.
  box = result;
  return box;
}
