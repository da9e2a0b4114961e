// GPaintBase: what a pen strokes with or a brush fills with, either one solid
// colour (GColorPaint) or a pattern bitmap (GRasterPaint). A back end that
// receives a pen or a brush asks the paint to apply itself in that role; the
// paint calls the one operation of the printer-language device that belongs
// to its kind and role.
//
// Abstract and never registered: it answers its class ID only in kind tests.
// IsSame: the root rule (same ID).
// Persisted form after the root level: version word 1, nothing else.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"

class GPdlDevice;

class GPaintBase : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GPaintBase;

  GPaintBase() = default;
  explicit GPaintBase(const int32_t& id) : GObjectBase(id) {}
  GPaintBase(const GPaintBase& other) = default;
  GPaintBase& operator=(const GPaintBase& other) = default;
  ~GPaintBase() override;

  RWspace binaryStoreSize() const override;
  void restoreGuts(RWvistream& stream) override;
  void saveGuts(RWvostream& stream) const override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  // True for 151 and 751.
  int IsKindOf(RWClassID classId) const override;

  // Makes this paint the device's pen paint (brush paint) and returns the
  // device operation's status; 0 for a null device.
  virtual int16_t ApplyAsPen(GPdlDevice* device) = 0;
  virtual int16_t ApplyAsBrush(GPdlDevice* device) = 0;
};

// Restores a nullable paint written in the pointer form, for a slot that
// shares it by counted reference (pens and brushes): a back-reference to a
// paint restored earlier in the same restore gives that same paint. A stored
// nil gives null; an object that is not a paint is disposed of and fails the
// stream (null).
GPaintBase* GRestorePaint(RWvistream& stream);
