// A stand-in member of a graphic attribute family for the graphics-model
// tests: GetClassId answers the family's class ID as the real families do,
// IsSame compares the member's name and value, and ApplyTo records the call
// in a RecordingPeripheral and answers a chosen status.
#pragma once

#include <string>
#include <utility>

#include "graphics/GGraphicAttributeBase.h"
#include "tests/core/device/RecordingPeripheral.h"

class FakeGraphicAttribute : public GGraphicAttributeBase {
 public:
  // `destroyed`, when given, counts the destructions of this object and of
  // its copies.
  FakeGraphicAttribute(RWClassID family, std::string member, int32_t value = 0,
                       int32_t attributeId = 0, int* destroyed = nullptr)
      : GGraphicAttributeBase(attributeId),
        family_(family),
        member_(std::move(member)),
        value_(value),
        destroyed_(destroyed) {}
  FakeGraphicAttribute(const FakeGraphicAttribute&) = default;
  ~FakeGraphicAttribute() override {
    if (destroyed_ != nullptr) ++*destroyed_;
  }

  RWCollectable* newSpecies() const override { return new FakeGraphicAttribute(family_, member_); }
  RWCollectable* copy() const override { return new FakeGraphicAttribute(*this); }
  RWClassID GetClassId() const override { return family_; }
  int IsSame(const GObjectBase& other) const override {
    const auto* fake = dynamic_cast<const FakeGraphicAttribute*>(&other);
    return fake != nullptr && IsSameClassAndId(*this, other) && fake->member_ == member_ &&
           fake->value_ == value_;
  }
  int16_t ApplyTo(GPeripheralBase* peripheral) override {
    if (auto* recorder = dynamic_cast<RecordingPeripheral*>(peripheral)) {
      recorder->calls.push_back({member_, GetId()});
    }
    return status;
  }

  int16_t status = 0;

 private:
  RWClassID family_;
  std::string member_;
  int32_t value_;
  int* destroyed_;
};
