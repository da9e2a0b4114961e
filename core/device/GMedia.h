// GMedia: one paper size as a device sees it.
//
// Sizes are device dots at the medium's own x and y resolution: the paper
// size, the imageable (printable) area and its top-left corner. The three
// pairs are exchanged as GPoint16 values whose x is the horizontal value
// (width, origin x) and whose y the vertical one. The paper ID is what the
// media pool finds a medium by; the media ID, secondary name and media-type
// name are further identifiers for the user interface and the back ends (a
// back end compares the media-type name with the last one it sent).
//
// Applied through the peripheral's ApplyMedia. IsSame: same object, or same
// class ID and attribute ID with every field equal (names byte for byte); the
// changed flag takes no part.
// Persisted form after the attribute level: version word 1, name, paper width,
// paper height, imageable width, imageable height, origin x, origin y (int16
// each), orientation (int32), x resolution, y resolution, media ID (uint16
// each), secondary name, media-type name, paper ID (int16).
#pragma once

#include <cstdint>

#include "device/GAttributeBase.h"
#include "foundation/GPoint16.h"
#include "foundation/GRect16.h"
#include "rw/RWCString.h"

class GMedia : public GAttributeBase {
  G_DECLARE_COLLECTABLE(GMedia)

 public:
  static constexpr RWClassID kClassId = ClassId::GMedia;
  // The attribute ID under which states carry the medium of a page or job.
  static constexpr int32_t kDefaultAttributeId = 190;
  static constexpr uint16_t kDefaultResolution = 600;

  // Attribute ID 190, empty names, zero sizes, orientation 0, 600 x 600 dpi.
  GMedia();
  // A null name, secondary name or media-type name leaves that string empty.
  GMedia(const char* name, const GPoint16& size, const GPoint16& imageableSize,
         const GPoint16& imageableOrigin, const int32_t& orientation, const int16_t& paperId,
         const uint16_t& xResolution, const uint16_t& yResolution, const int32_t& attributeId,
         const uint16_t& mediaId, const char* secondaryName, const char* mediaTypeName);
  // Copy and assignment copy every field, the attribute level included; the
  // reference count stays the object's own.
  GMedia(const GMedia& other);
  GMedia& operator=(const GMedia& other);
  ~GMedia() override;

  const RWCString& GetName() const { return name_; }
  const GPoint16& GetSize() const { return size_; }
  const GPoint16& GetImageableSize() const { return imageableSize_; }
  const GPoint16& GetImageableOrigin() const { return imageableOrigin_; }
  // (origin x, origin y, origin x + imageable width, origin y + imageable
  // height), added in 16 bits; `rect` is returned.
  GRect16& GetImageableRect(GRect16& rect) const;
  int32_t GetOrientation() const { return orientation_; }
  uint16_t GetXResolution() const { return xResolution_; }
  uint16_t GetYResolution() const { return yResolution_; }
  uint16_t GetMediaId() const { return mediaId_; }
  const RWCString& GetSecondaryName() const { return secondaryName_; }
  const RWCString& GetMediaTypeName() const { return mediaTypeName_; }
  int16_t GetPaperId() const { return paperId_; }

  // The setters return the value stored; a null string stores an empty one.
  const RWCString& SetName(const char* name);
  const RWCString& SetMediaTypeName(const char* mediaTypeName);
  uint16_t SetMediaId(const uint16_t& mediaId) { return mediaId_ = mediaId; }
  int16_t SetPaperId(const int16_t& paperId) { return paperId_ = paperId; }

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GAttributeBase::restoreGuts;
  using GAttributeBase::saveGuts;
  int IsKindOf(RWClassID classId) const override;
  int IsSame(const GObjectBase& other) const override;
  // The peripheral's ApplyMedia(this); 0 for a null peripheral.
  int16_t ApplyTo(GPeripheralBase* peripheral) override;

 private:
  RWCString name_;
  GPoint16 size_;
  GPoint16 imageableSize_;
  GPoint16 imageableOrigin_;
  int32_t orientation_ = 0;
  uint16_t xResolution_ = kDefaultResolution;
  uint16_t yResolution_ = kDefaultResolution;
  uint16_t mediaId_ = 0;
  RWCString secondaryName_;
  RWCString mediaTypeName_;
  int16_t paperId_ = 0;
};

// Brings an angle in degrees into 0..359: a mod 360 for a >= 0, otherwise
// (359 - ((359 - a) mod 360)) mod 360, so -90 gives 270 and -360 gives 0.
// The page filters and the command recorder normalise orientations with it.
int NormalizeAngle(int degrees);
