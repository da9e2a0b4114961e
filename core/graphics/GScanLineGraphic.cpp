/*
 * Implements the commands that draw a shape as rows of horizontal spans between an opening and a
 * closing marker. Play hands each command to the peripheral's matching call and gives 0 for a null
 * peripheral. A row derives its span count and box from its point list, while the markers add just
 * a version word to their base's stored form.
 */
#include "graphics/GScanLineGraphic.h"

#include <algorithm>

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GScanLineGraphic)
G_DEFINE_COLLECTABLE(GStartScanLine)
G_DEFINE_COLLECTABLE(GEndScanLine)

namespace {

// Must equal the bytes saveGuts writes for the version word, since binaryStoreSize adds it to the
// base size.
constexpr RWspace kVersionSize = 4;

}  // namespace

// GScanLineGraphic

GScanLineGraphic::GScanLineGraphic(const GPointArray& points, GGraphicBundle* bundle,
                                   const int32_t& id)
    : GPointListGraphicLevel(points, bundle, id) {}

int16_t GScanLineGraphic::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayScanLine(this) : 0;
}

uint32_t GScanLineGraphic::GetSpanCount() const {
  // The zero test keeps the unsigned subtraction from wrapping to 4294967295 on an empty list.
  const uint32_t count = GetPointCount();
  return count == 0 ? 0 : count - 1;
}

const GRect16& GScanLineGraphic::GetBoundingBox() const {
  if (IsBoxValid() == 0) {
    GRect16 box;
    const uint32_t count = GetPointCount();
    if (count >= 2) {
      const int16_t row = GetPoint(0)->GetY();
      box.SetTop(row);
      // With points (0, 10), (5, 20), (30, 42) the count is 3, so top is 10, bottom 12, left 5 and
      // right 42.
      box.SetBottom(static_cast<int16_t>(row + static_cast<int16_t>(count - 1)));
      box.SetLeft(GetPoint(1)->GetX());
      box.SetRight(GetPoint(1)->GetY());
      for (uint32_t i = 2; i < count; ++i) {
        box.SetLeft(std::min(box.GetLeft(), GetPoint(i)->GetX()));
        box.SetRight(std::max(box.GetRight(), GetPoint(i)->GetY()));
      }
    }
    // Stored before the base accessor runs: a reference is returned, and the local box ends with
    // this block.
    CacheBox(box);
  }
  return GPointListGraphicBase::GetBoundingBox();
}

// GStartScanLine

GStartScanLine::GStartScanLine(const int32_t& id) : GGraphicBase(id) {}

GStartScanLine::GStartScanLine(GGraphicBundle* bundle, const int32_t& id)
    : GGraphicBase(bundle, id) {}

GStartScanLine::~GStartScanLine() = default;

RWspace GStartScanLine::binaryStoreSize() const {
  return GGraphicBase::binaryStoreSize() + kVersionSize;
}

void GStartScanLine::saveGuts(RWvostream& stream) const {
  GGraphicBase::saveGuts(stream);
  stream << kVersion;
}

void GStartScanLine::restoreGuts(RWvistream& stream) {
  GGraphicBase::restoreGuts(stream);
  // Read after the base part, in the order saveGuts wrote them; otherwise the version would come
  // from the wrong bytes.
  GReadVersion(stream, kVersion);
}

int GStartScanLine::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicBase::IsKindOf(classId);
}

int GStartScanLine::IsSame(const GObjectBase& other) const { return IsSameCommand(other); }

int16_t GStartScanLine::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayStartScanLine(this) : 0;
}

// GEndScanLine

GEndScanLine::GEndScanLine(const int32_t& id) : GGraphicBase(id) {}

GEndScanLine::GEndScanLine(GGraphicBundle* bundle, const int32_t& id) : GGraphicBase(bundle, id) {}

GEndScanLine::~GEndScanLine() = default;

RWspace GEndScanLine::binaryStoreSize() const {
  return GGraphicBase::binaryStoreSize() + kVersionSize;
}

void GEndScanLine::saveGuts(RWvostream& stream) const {
  GGraphicBase::saveGuts(stream);
  stream << kVersion;
}

void GEndScanLine::restoreGuts(RWvistream& stream) {
  GGraphicBase::restoreGuts(stream);
  GReadVersion(stream, kVersion);
}

int GEndScanLine::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicBase::IsKindOf(classId);
}

int GEndScanLine::IsSame(const GObjectBase& other) const { return IsSameCommand(other); }

int16_t GEndScanLine::Play(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->PlayEndScanLine(this) : 0;
}
