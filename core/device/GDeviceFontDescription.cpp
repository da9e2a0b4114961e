/*
 * Implements a growable list of symbol-set numbers and the font description that holds one, mainly
 * its comparison and persistence. The list counts its capacity itself, so the figure does not
 * depend on how much the vector really reserves. Saving, restoring and the size calculation
 * describe the same fields and must change together. Restoring reads the font's fields into locals
 * and assigns them at the end, so they are not left half read.
 */
#include "device/GDeviceFontDescription.h"

#include <algorithm>

#include "rw/RWvstream.h"

G_DEFINE_COLLECTABLE(GDeviceFontDescription)

GSymbolSetList::GSymbolSetList(const GSymbolSetList& other) { *this = other; }

// The new capacity follows from the number of values, not from the other list's capacity: 130
// values give 256, while a list that grew and was then emptied is copied with 64.
GSymbolSetList& GSymbolSetList::operator=(const GSymbolSetList& other) {
  if (this == &other) return *this;
  // Rebuilt as if appended one by one to a new list.
  capacity_ = kInitialCapacity;
  while (capacity_ < other.values_.size()) capacity_ *= 2;
  values_ = other.values_;
  // Vector assignment need not provide spare room, so it is reserved again.
  values_.reserve(capacity_);
  return *this;
}

void GSymbolSetList::Append(int32_t symbolSet) {
  // Tested before the value goes in, so the 64th value still fits and the 65th doubles the room to
  // 128.
  if (values_.size() >= capacity_) {
    capacity_ *= 2;
    values_.reserve(capacity_);
  }
  values_.push_back(symbolSet);
}

int32_t GSymbolSetList::IndexOf(int32_t symbolSet) const {
  const auto found = std::find(values_.begin(), values_.end(), symbolSet);
  return found == values_.end() ? -1 : static_cast<int32_t>(found - values_.begin());
}

uint32_t GSymbolSetList::Occurrences(int32_t symbolSet) const {
  return static_cast<uint32_t>(std::count(values_.begin(), values_.end(), symbolSet));
}

int32_t GSymbolSetList::RemoveFirst(int32_t symbolSet) {
  const auto found = std::find(values_.begin(), values_.end(), symbolSet);
  if (found == values_.end()) return 0;
  values_.erase(found);
  return 1;
}

uint32_t GSymbolSetList::RemoveAll(int32_t symbolSet) {
  const auto size = values_.size();
  // std::remove moves the kept values forward in their order and erase cuts off the tail: {1, 2,
  // 1} without 1 becomes {2}, and 2 is returned.
  values_.erase(std::remove(values_.begin(), values_.end(), symbolSet), values_.end());
  return static_cast<uint32_t>(size - values_.size());
}

GDeviceFontDescription::GDeviceFontDescription(
    const RWCString& faceNames, const RWCString& deviceName, int32_t symbolSet,
    const std::vector<int32_t>& symbolSets, uint16_t weight, int32_t style, int32_t typefaceClass,
    int32_t flag, int32_t technology, int16_t height, uint16_t fontNumber, int32_t sourceKind)
    : faceNames_(faceNames),
      deviceName_(deviceName),
      symbolSet_(symbolSet),
      weight_(weight),
      style_(style),
      typefaceClass_(typefaceClass),
      flag_(flag),
      technology_(technology),
      height_(height),
      fontNumber_(fontNumber),
      sourceKind_(sourceKind) {
  for (const int32_t value : symbolSets) symbolSets_.Append(value);
}

GDeviceFontDescription::~GDeviceFontDescription() = default;

// The 46 covers the fixed part: version 4, two string lengths 8, primary symbol set 4, count 4,
// weight 2, four int32 fields 16, height 2, font number 2, source kind 4.
RWspace GDeviceFontDescription::binaryStoreSize() const {
  return GObjectBase::binaryStoreSize() + faceNames_.length() + deviceName_.length() +
         4 * symbolSets_.GetCount() + 46;
}

void GDeviceFontDescription::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << faceNames_ << deviceName_ << symbolSet_ << symbolSets_.GetCount();
  for (const int32_t value : symbolSets_.Values()) stream << value;
  stream << weight_ << style_ << typefaceClass_ << flag_ << technology_ << height_ << fontNumber_
         << sourceKind_;
}

void GDeviceFontDescription::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  uint32_t version = 0;
  stream >> version;
  if (!stream.good() || version == 0 || version > kVersion) return;
  RWCString faceNames;
  RWCString deviceName;
  int32_t symbolSet = 0;
  uint32_t count = 0;
  stream >> faceNames >> deviceName >> symbolSet >> count;
  // Tested before the loop, so a damaged count fails the stream instead of filling the list with
  // values that are not there.
  if (!stream.canHold(count, 4)) {
    stream.markFailed();
    return;
  }
  GSymbolSetList symbolSets;
  for (uint32_t i = 0; i < count; ++i) {
    int32_t value = 0;
    stream >> value;
    symbolSets.Append(value);
  }
  uint16_t weight = 0;
  int32_t style = 0;
  int32_t typefaceClass = 0;
  int32_t flag = 0;
  int32_t technology = 0;
  int16_t height = 0;
  uint16_t fontNumber = 0;
  int32_t sourceKind = 0;
  stream >> weight >> style >> typefaceClass >> flag >> technology >> height;
  // Tests for the newest version, so if kVersion is raised this condition must still admit version
  // 2, or its last two fields would go unread.
  if (version == kVersion) stream >> fontNumber >> sourceKind;
  if (!stream.good()) return;
  faceNames_ = faceNames;
  deviceName_ = deviceName;
  symbolSet_ = symbolSet;
  symbolSets_ = symbolSets;
  weight_ = weight;
  style_ = style;
  typefaceClass_ = typefaceClass;
  flag_ = flag;
  technology_ = technology;
  height_ = height;
  fontNumber_ = fontNumber;
  sourceKind_ = sourceKind;
}

int GDeviceFontDescription::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // Must come before the cast, which relies on both objects having the same class.
  if (!IsSameClassAndId(*this, other)) return 0;
  const auto& font = static_cast<const GDeviceFontDescription&>(other);
  return faceNames_ == font.faceNames_ && deviceName_ == font.deviceName_ &&
                 symbolSet_ == font.symbolSet_ && symbolSets_ == font.symbolSets_ &&
                 weight_ == font.weight_ && style_ == font.style_ &&
                 typefaceClass_ == font.typefaceClass_ && flag_ == font.flag_ &&
                 technology_ == font.technology_ && height_ == font.height_ &&
                 fontNumber_ == font.fontNumber_ && sourceKind_ == font.sourceKind_
             ? 1
             : 0;
}
