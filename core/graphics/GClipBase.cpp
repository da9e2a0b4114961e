/*
 * Implements the clip attributes on a common base that holds fill mode and region. Each concrete
 * clip adds its own shape, reports its bounds and hands itself to the matching peripheral call.
 * Persistence runs level by level, base first, and every level writes its own version word, so
 * binaryStoreSize, saveGuts and restoreGuts of a class must agree on order and size. Comparison
 * goes through IsSameClip before a clip looks at its own fields.
 */
#include "graphics/GClipBase.h"

#include <algorithm>

#include "device/GPeripheralBase.h"
#include "graphics/GGraphicBundle.h"
#include "graphics/GPathGraphic.h"

G_DEFINE_COLLECTABLE(GClipToPage)
G_DEFINE_COLLECTABLE(GClipToPath)
G_DEFINE_COLLECTABLE(GClipToRectangle)
G_DEFINE_COLLECTABLE(GClipToSingleRectangle)

namespace {

// Writes four int16 values, 8 bytes in all; the size sums and the canHold check below rely on that
// figure, and RestoreRectangle reads the same order.
void SaveRectangle(RWvostream& stream, const GRect16& rectangle) {
  stream << rectangle.GetLeft() << rectangle.GetTop() << rectangle.GetRight()
         << rectangle.GetBottom();
}

// Does not report failure itself, so callers must test the stream before they keep the result.
GRect16 RestoreRectangle(RWvistream& stream) {
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
  stream >> left >> top >> right >> bottom;
  return GRect16(left, top, right, bottom);
}

}  // namespace

// GClipBase

GClipBase::GClipBase(int32_t region, int32_t mode, const int32_t& attributeId)
    : GGraphicAttributeBase(attributeId), mode_(mode), region_(region) {}

GClipBase::~GClipBase() = default;

// Three 4-byte values: version word, mode and region.
RWspace GClipBase::binaryStoreSize() const { return GGraphicAttributeBase::binaryStoreSize() + 12; }

void GClipBase::saveGuts(RWvostream& stream) const {
  GGraphicAttributeBase::saveGuts(stream);
  // Mode goes before region here, the reverse of the constructor's parameter order.
  stream << kVersion << mode_ << region_;
}

void GClipBase::restoreGuts(RWvistream& stream) {
  GGraphicAttributeBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  int32_t mode = 0;
  int32_t region = 0;
  stream >> mode >> region;
  // Both values are read before either is stored, so a short stream cannot leave a new mode beside
  // an old region.
  if (!stream.good()) return;
  mode_ = mode;
  region_ = region;
}

// Each level tests its own kClassId and then asks its base, so a clip answers true for its whole
// ancestry.
int GClipBase::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GGraphicAttributeBase::IsKindOf(classId);
}

int GClipBase::IsSame(const GObjectBase& other) const {
  // The cast gives null for anything that is not a clip, which then compares as different.
  const auto* clip = dynamic_cast<const GClipBase*>(&other);
  return clip != nullptr && clip->GetId() == GetId() && clip->mode_ == mode_ &&
         clip->region_ == region_;
}

// GClipToPage

GClipToPage::GClipToPage() : GClipBase(kInside, kWinding, GGraphicBundle::kClipId) {}

GClipToPage::GClipToPage(const int32_t& attributeId) : GClipBase(kInside, kWinding, attributeId) {}

// GClipBoundsStage::Prepare takes this 0 to mean there is nothing to trim.
int GClipToPage::GetBounds(GRect16&) const { return 0; }

RWspace GClipToPage::binaryStoreSize() const { return GClipBase::binaryStoreSize() + 4; }

void GClipToPage::saveGuts(RWvostream& stream) const {
  GClipBase::saveGuts(stream);
  stream << kVersion;
}

void GClipToPage::restoreGuts(RWvistream& stream) {
  GClipBase::restoreGuts(stream);
  // The result can be ignored because no fields follow the version word at this level.
  GReadVersion(stream, kVersion);
}

int GClipToPage::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GClipBase::IsKindOf(classId);
}

int GClipToPage::IsSame(const GObjectBase& other) const {
  return this == &other || IsSameClip(other);
}

int16_t GClipToPage::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyClipToPage(this) : 0;
}

// GClipToPath

GClipToPath::GClipToPath(GPathGraphic* path, int32_t region, int32_t mode,
                         const int32_t& attributeId)
    : GClipBase(region, mode, attributeId), path_(path) {}

// Copies the path object rather than the pointer, since each clip deletes its own path and a
// shared one would be deleted twice.
GClipToPath::GClipToPath(const GClipToPath& other)
    : GClipBase(other),
      path_(other.path_ != nullptr ? static_cast<GPathGraphic*>(other.path_->copy()) : nullptr) {}

GClipToPath& GClipToPath::operator=(const GClipToPath& other) {
  // Without this test, self-assignment would copy the path and delete the original for nothing,
  // and pointers from GetPath would dangle.
  if (this == &other) return *this;
  GClipBase::operator=(other);
  GPathGraphic* path =
      other.path_ != nullptr ? static_cast<GPathGraphic*>(other.path_->copy()) : nullptr;
  // The old path goes only after the copy exists, so path_ still points to a live object if
  // copying throws.
  delete path_;
  path_ = path;
  return *this;
}

GClipToPath::~GClipToPath() { delete path_; }

int GClipToPath::GetBounds(GRect16& bounds) const {
  if (path_ == nullptr) return 0;
  path_->GetBoundingBox(bounds);
  return 1;
}

RWspace GClipToPath::binaryStoreSize() const {
  return GClipBase::binaryStoreSize() + 4 + rwStoreSizeOf(path_);
}

void GClipToPath::saveGuts(RWvostream& stream) const {
  GClipBase::saveGuts(stream);
  // The cast selects the collectable pointer form, which writes nil when there is no path.
  stream << kVersion << static_cast<const RWCollectable*>(path_);
}

void GClipToPath::restoreGuts(RWvistream& stream) {
  GClipBase::restoreGuts(stream);
  // A version that is not accepted returns before the old path is touched.
  if (!GReadVersion(stream, kVersion)) return;
  delete path_;
  // Cleared before the restore so that a failed read leaves null, not a pointer to the deleted
  // path.
  path_ = nullptr;
  GRestoreOwned(stream, path_);
}

int GClipToPath::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GClipBase::IsKindOf(classId);
}

int GClipToPath::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // Must come before the cast below, because it establishes that both objects have the same class.
  if (!IsSameClip(other)) return 0;
  const GPathGraphic* theirs = static_cast<const GClipToPath&>(other).path_;
  if (path_ == nullptr || theirs == nullptr) return path_ == theirs;
  return path_->IsSame(*theirs);
}

int16_t GClipToPath::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyClipToPath(this) : 0;
}

// GClipToRectangle

GClipToRectangle::GClipToRectangle(const GRect16& rectangle, int32_t region, int32_t mode,
                                   const int32_t& attributeId)
    : GClipBase(region, mode, attributeId), rectangles_{rectangle} {}

GClipToRectangle::GClipToRectangle(const std::vector<GRect16>& rectangles, int32_t region,
                                   int32_t mode, const int32_t& attributeId)
    : GClipBase(region, mode, attributeId), rectangles_(rectangles) {}

GRect16 GClipToRectangle::GetRectangle(uint32_t index) const {
  return index < rectangles_.size() ? rectangles_[index] : GRect16();
}

int GClipToRectangle::GetBounds(GRect16& bounds) const {
  if (rectangles_.empty()) return 0;
  // Starts from the first rectangle because an empty (0, 0, 0, 0) would pull the union to the
  // origin. For example, (10, 20, 30, 40) and (5, 25, 50, 35) give (5, 20, 50, 40).
  GRect16 united = rectangles_.front();
  for (const GRect16& rectangle : rectangles_) {
    united.SetLeft(std::min(united.GetLeft(), rectangle.GetLeft()));
    united.SetTop(std::min(united.GetTop(), rectangle.GetTop()));
    united.SetRight(std::max(united.GetRight(), rectangle.GetRight()));
    united.SetBottom(std::max(united.GetBottom(), rectangle.GetBottom()));
  }
  bounds = united;
  return 1;
}

RWspace GClipToRectangle::binaryStoreSize() const {
  // Version word and count take 8 bytes and each rectangle another 8, so three rectangles add 32
  // bytes to the base size.
  return GClipBase::binaryStoreSize() + 8 + 8 * static_cast<RWspace>(rectangles_.size());
}

void GClipToRectangle::saveGuts(RWvostream& stream) const {
  GClipBase::saveGuts(stream);
  stream << kVersion << GetRectangleCount();
  for (const GRect16& rectangle : rectangles_) SaveRectangle(stream, rectangle);
}

void GClipToRectangle::restoreGuts(RWvistream& stream) {
  GClipBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  uint32_t count = 0;
  stream >> count;
  if (!stream.good()) return;
  // Checked before reserve, so a corrupt count cannot request a huge allocation; a count of 1000
  // needs 8000 bytes still in the stream.
  if (!stream.canHold(count, 8)) {
    stream.markFailed();
    return;
  }
  std::vector<GRect16> rectangles;
  rectangles.reserve(count);
  for (uint32_t i = 0; i < count; ++i) rectangles.push_back(RestoreRectangle(stream));
  // The list is replaced only once every rectangle has been read.
  if (stream.good()) rectangles_ = std::move(rectangles);
}

int GClipToRectangle::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GClipBase::IsKindOf(classId);
}

int GClipToRectangle::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  return IsSameClip(other) &&
         static_cast<const GClipToRectangle&>(other).rectangles_ == rectangles_;
}

int16_t GClipToRectangle::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyClipToRectangle(this) : 0;
}

// GClipToSingleRectangle

GClipToSingleRectangle::GClipToSingleRectangle(const GRect16& rectangle, int32_t region,
                                               int32_t mode, const int32_t& attributeId)
    : GClipBase(region, mode, attributeId), rectangle_(rectangle) {}

int GClipToSingleRectangle::GetBounds(GRect16& bounds) const {
  bounds = rectangle_;
  // Bounds exist even for the default (0, 0, 0, 0) rectangle, unlike an empty GClipToRectangle,
  // which returns 0.
  return 1;
}

RWspace GClipToSingleRectangle::binaryStoreSize() const {
  // The version word takes 4 bytes and the rectangle 8.
  return GClipBase::binaryStoreSize() + 12;
}

void GClipToSingleRectangle::saveGuts(RWvostream& stream) const {
  GClipBase::saveGuts(stream);
  stream << kVersion;
  SaveRectangle(stream, rectangle_);
}

void GClipToSingleRectangle::restoreGuts(RWvistream& stream) {
  GClipBase::restoreGuts(stream);
  if (!GReadVersion(stream, kVersion)) return;
  const GRect16 rectangle = RestoreRectangle(stream);
  // A partly read rectangle is dropped and the old one kept.
  if (stream.good()) rectangle_ = rectangle;
}

int GClipToSingleRectangle::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GClipBase::IsKindOf(classId);
}

int GClipToSingleRectangle::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // The class check in IsSameClip runs first and makes the cast valid.
  return IsSameClip(other) &&
         static_cast<const GClipToSingleRectangle&>(other).rectangle_ == rectangle_;
}

int16_t GClipToSingleRectangle::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyClipToSingleRectangle(this) : 0;
}
