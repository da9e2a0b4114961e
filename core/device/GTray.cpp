/*
 * Keeps a tray's description together with the medium it owns, and carries both through copying,
 * comparison and persistence. Ownership rests on one unique_ptr, so copies must clone the medium
 * and replacement frees the old one. saveGuts, restoreGuts and binaryStoreSize describe the same
 * record and have to change together, with the version word deciding whether a display name is
 * read.
 */
#include "device/GTray.h"

#include "device/GPaperHandlingPriv.h"
#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GTray)

GTray::GTray() = default;

GTray::GTray(const char* name, const int16_t& trayId, const int32_t& attributeId)
    : GAttributeBase(attributeId), name_(name), trayId_(trayId) {}

GTray::GTray(const char* name, const int16_t& trayId, const int32_t& firstValue,
             const int32_t& secondValue, const int32_t& capacity, const int32_t& level,
             GMedia* media, const int32_t& attributeId)
    : GAttributeBase(attributeId),
      name_(name),
      trayId_(trayId),
      firstValue_(firstValue),
      secondValue_(secondValue),
      capacity_(capacity),
      level_(level),
      media_(media) {}

// The delegated constructor finishes first, so the medium is already owned if building the display
// name throws.
GTray::GTray(const char* name, const int16_t& trayId, const int32_t& firstValue,
             const int32_t& secondValue, const int32_t& capacity, const int32_t& level,
             GMedia* media, const int32_t& attributeId, const uint16_t& displayId,
             const char* displayText, const char* moduleName)
    : GTray(name, trayId, firstValue, secondValue, capacity, level, media, attributeId) {
  displayName_ = GDisplayString(displayId, displayText, moduleName);
}

GTray::GTray(const GTray& other)
    : GAttributeBase(other),
      name_(other.name_),
      trayId_(other.trayId_),
      firstValue_(other.firstValue_),
      secondValue_(other.secondValue_),
      capacity_(other.capacity_),
      level_(other.level_),
      media_(other.media_ ? new GMedia(*other.media_) : nullptr),
      displayName_(other.displayName_) {}

GTray& GTray::operator=(const GTray& other) {
  if (this == &other) return *this;
  GAttributeBase::operator=(other);
  name_ = other.name_;
  trayId_ = other.trayId_;
  firstValue_ = other.firstValue_;
  secondValue_ = other.secondValue_;
  capacity_ = other.capacity_;
  level_ = other.level_;
  // The clone is made before reset deletes the old medium, so an exception while copying leaves
  // that medium in place.
  media_.reset(other.media_ ? new GMedia(*other.media_) : nullptr);
  displayName_ = other.displayName_;
  return *this;
}

GTray::~GTray() = default;

int GTray::SetLevel(const int32_t& value, const int32_t& isPercent) {
  // The rule sees the capacity as it is now, so set the capacity first; with 500 sheets, 25
  // percent gives level 125. A later SetCapacity does not adjust the level.
  return ApplyLevelRule(capacity_, value, isPercent, &level_);
}

void GTray::SetMedia(GMedia* media) {
  // Resetting a unique_ptr to the pointer it already holds would delete the medium and keep a
  // dangling pointer.
  if (media == media_.get()) return;
  media_.reset(media);
}

// Version, name length, tray ID, four values and the medium flag: 4 + 4 + 2 +
// 16 + 4.
RWspace GTray::binaryStoreSize() const {
  RWspace size =
      GAttributeBase::binaryStoreSize() + 30 + name_.length() + rwStoreSizeOf(&displayName_);
  // An absent medium adds nothing here, since its flag is already among the 30 fixed bytes.
  if (media_) size += rwStoreSizeOf(media_.get());
  return size;
}

void GTray::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  // The flag tells restoreGuts whether a medium object follows; nothing is written in its place
  // when there is none.
  const int32_t mediaFlag = media_ ? 1 : 0;
  stream << kTrayVersion << name_ << trayId_ << firstValue_ << secondValue_ << capacity_ << level_
         << mediaFlag;
  if (media_) stream << media_.get();
  stream << &displayName_;
}

void GTray::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  uint32_t version = 0;
  stream >> version;
  // Older versions are let through, so the version is checked here and again at the display name.
  if (stream.fail() || version > kTrayVersion) return;
  RWCString name;
  int16_t trayId = 0;
  int32_t values[4] = {};
  int32_t mediaFlag = 0;
  stream >> name >> trayId;
  for (int32_t& value : values) stream >> value;
  stream >> mediaFlag;
  if (stream.fail()) return;
  GMedia* restored = nullptr;
  // Any flag other than 1 is read as no medium.
  if (mediaFlag == 1) GRestoreOwned(stream, restored);
  // Owned at once, so the early return below frees a medium that was restored before the stream
  // failed.
  std::unique_ptr<GMedia> media(restored);
  GDisplayString displayName;
  if (version == kTrayVersion) RestoreDisplayName(stream, displayName);
  if (stream.fail()) return;
  // Everything has been read by now; an earlier return leaves these members as they were, with
  // just the base level restored. A record without a display name clears the one held.
  name_ = name;
  trayId_ = trayId;
  firstValue_ = values[0];
  secondValue_ = values[1];
  capacity_ = values[2];
  level_ = values[3];
  media_ = std::move(media);
  displayName_ = displayName;
}

int GTray::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GTray::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  const auto* tray = dynamic_cast<const GTray*>(&other);
  if (tray == nullptr || !IsSameClassAndId(*this, other)) return 0;
  if (tray->name_ != name_ || tray->trayId_ != trayId_ || tray->firstValue_ != firstValue_ ||
      tray->secondValue_ != secondValue_ || tray->capacity_ != capacity_ ||
      tray->level_ != level_ || !tray->displayName_.IsSame(displayName_))
    return 0;
  // With either medium missing, the trays match only if both are; past this line both pointers can
  // be dereferenced.
  if (!media_ || !tray->media_) return !media_ && !tray->media_;
  return media_->IsSame(*tray->media_);
}

int16_t GTray::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyTray(this) : 0;
}
