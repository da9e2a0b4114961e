/*
 * Implements a paper-size attribute that compares itself field by field, writes itself to a stream
 * and hands itself to a peripheral, plus a helper that brings angles into one turn.
 * binaryStoreSize, saveGuts and restoreGuts describe the same byte layout, so a field added to one
 * has to be added to the other two and to IsSame. Each of them deals with the attribute level
 * first and then adds its own part.
 */
#include "device/GMedia.h"

#include "device/GPeripheralBase.h"

G_DEFINE_COLLECTABLE(GMedia)

GMedia::GMedia() : GAttributeBase(kDefaultAttributeId) {}

GMedia::GMedia(const char* name, const GPoint16& size, const GPoint16& imageableSize,
               const GPoint16& imageableOrigin, const int32_t& orientation, const int16_t& paperId,
               const uint16_t& xResolution, const uint16_t& yResolution, const int32_t& attributeId,
               const uint16_t& mediaId, const char* secondaryName, const char* mediaTypeName)
    : GAttributeBase(attributeId),
      name_(name),
      size_(size),
      imageableSize_(imageableSize),
      imageableOrigin_(imageableOrigin),
      orientation_(orientation),
      xResolution_(xResolution),
      yResolution_(yResolution),
      mediaId_(mediaId),
      secondaryName_(secondaryName),
      mediaTypeName_(mediaTypeName),
      paperId_(paperId) {}

GMedia::GMedia(const GMedia& other) = default;
GMedia& GMedia::operator=(const GMedia& other) = default;
GMedia::~GMedia() = default;

// The sums are computed as int and cut back to 16 bits: origin x 100 with imageable width 4900
// gives a right edge of 5000.
GRect16& GMedia::GetImageableRect(GRect16& rect) const {
  const int16_t left = imageableOrigin_.GetX();
  const int16_t top = imageableOrigin_.GetY();
  rect = GRect16(left, top, static_cast<int16_t>(left + imageableSize_.GetX()),
                 static_cast<int16_t>(top + imageableSize_.GetY()));
  return rect;
}

const RWCString& GMedia::SetName(const char* name) { return name_ = RWCString(name); }

const RWCString& GMedia::SetMediaTypeName(const char* mediaTypeName) {
  return mediaTypeName_ = RWCString(mediaTypeName);
}

// Version, six int16 sizes, orientation, three uint16 values, paper ID, and
// the three string lengths: 4 + 12 + 4 + 6 + 2 + 12.
RWspace GMedia::binaryStoreSize() const {
  // The strings add only their characters, since their length words are already in the 40: a
  // six-letter name with the other two strings empty gives 46 bytes beyond the attribute level.
  return GAttributeBase::binaryStoreSize() + 40 + name_.length() + secondaryName_.length() +
         mediaTypeName_.length();
}

void GMedia::saveGuts(RWvostream& stream) const {
  GAttributeBase::saveGuts(stream);
  // This order is the stored format, and restoreGuts reads by position; the paper ID comes last,
  // after the strings, not beside the sizes.
  stream << kVersion << name_ << size_.GetX() << size_.GetY() << imageableSize_.GetX()
         << imageableSize_.GetY() << imageableOrigin_.GetX() << imageableOrigin_.GetY()
         << orientation_ << xResolution_ << yResolution_ << mediaId_ << secondaryName_
         << mediaTypeName_ << paperId_;
}

void GMedia::restoreGuts(RWvistream& stream) {
  GAttributeBase::restoreGuts(stream);
  // An unaccepted version leaves this level's fields as they were, though the attribute level has
  // already been restored.
  if (!GReadVersion(stream, kVersion)) return;
  RWCString name;
  RWCString secondaryName;
  RWCString mediaTypeName;
  int16_t sizes[6] = {};
  int32_t orientation = 0;
  uint16_t xResolution = 0;
  uint16_t yResolution = 0;
  uint16_t mediaId = 0;
  int16_t paperId = 0;
  stream >> name;
  for (int16_t& value : sizes) stream >> value;
  stream >> orientation >> xResolution >> yResolution >> mediaId >> secondaryName >>
      mediaTypeName >> paperId;
  // Everything is read into locals first, so a stream that ends early cannot leave a medium with
  // half its fields replaced.
  if (stream.fail()) return;
  name_ = name;
  size_.Set(sizes[0], sizes[1]);
  imageableSize_.Set(sizes[2], sizes[3]);
  imageableOrigin_.Set(sizes[4], sizes[5]);
  orientation_ = orientation;
  xResolution_ = xResolution;
  yResolution_ = yResolution;
  mediaId_ = mediaId;
  secondaryName_ = secondaryName;
  mediaTypeName_ = mediaTypeName;
  paperId_ = paperId;
}

int GMedia::IsKindOf(RWClassID classId) const {
  return classId == kClassId || GAttributeBase::IsKindOf(classId);
}

int GMedia::IsSame(const GObjectBase& other) const {
  if (this == &other) return 1;
  // The cast gives null for another type, and the && chain then stops before any field is read.
  const auto* media = dynamic_cast<const GMedia*>(&other);
  return media != nullptr && IsSameClassAndId(*this, other) && media->name_ == name_ &&
         media->size_ == size_ && media->imageableSize_ == imageableSize_ &&
         media->imageableOrigin_ == imageableOrigin_ && media->orientation_ == orientation_ &&
         media->xResolution_ == xResolution_ && media->yResolution_ == yResolution_ &&
         media->mediaId_ == mediaId_ && media->secondaryName_ == secondaryName_ &&
         media->mediaTypeName_ == mediaTypeName_ && media->paperId_ == paperId_;
}

int16_t GMedia::ApplyTo(GPeripheralBase* peripheral) {
  return peripheral != nullptr ? peripheral->ApplyMedia(this) : 0;
}

int NormalizeAngle(int degrees) {
  // Wide arithmetic, so the most negative int cannot overflow 359 - a.
  const int64_t angle = degrees;
  if (angle >= 0) return static_cast<int>(angle % 360);
  // C++ remainders take the sign of the dividend, so -90 % 360 would stay -90. Mirroring around
  // 359 keeps the operand positive: for -90, 359 + 90 = 449, 449 % 360 = 89, 359 - 89 = 270.
  return static_cast<int>((359 - ((359 - angle) % 360)) % 360);
}
