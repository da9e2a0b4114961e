// GRenderingAttributeBase: the common base of the two rendering selectors,
// the colour map and the halftone. A selector is a number the colour
// settings choose per kind of object; MapSelector turns it into the device
// value a back end sends.
//
// Abstract, without a class ID, factory registration or persisted level of
// its own: kind test, store size and stored form are those of
// GGraphicAttributeBase.
#pragma once

#include <cstdint>

#include "graphics/GGraphicAttributeBase.h"

class GCountedPtr;

class GRenderingAttributeBase : public GGraphicAttributeBase {
 public:
  GRenderingAttributeBase() = default;
  explicit GRenderingAttributeBase(const int32_t& attributeId)
      : GGraphicAttributeBase(attributeId) {}
  GRenderingAttributeBase(const GRenderingAttributeBase& other) = default;
  GRenderingAttributeBase& operator=(const GRenderingAttributeBase& other) = default;
  ~GRenderingAttributeBase() override = default;

  int16_t ApplyTo(GPeripheralBase* peripheral) override = 0;
  // The selector translated through the mapping that `settings` (an attribute
  // composite holding settings, shared by counted reference) keeps for this
  // kind of selector; 0 when there is no mapping or no entry for it.
  virtual int16_t MapSelector(const GCountedPtr& settings) const = 0;
  virtual int16_t GetSelector() const = 0;
};
