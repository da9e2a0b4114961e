// GPortHandler: something registered with the port registry that can open job
// channels for a port name, open provider objects, or both.
//
// The capability mask tells which: its low 16 bits are channel capabilities,
// the bits above 0xFFFF provider capabilities (0x10000: the device-
// configuration provider). The handler is abstract and not registered with the
// class factory; persistable handlers derive from it. A handler is the same
// only as itself: two handlers never count as the same object.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GJobChannel;
class GPrinterDataBase;

class GPortHandler : public GObjectBase {
 public:
  static constexpr RWClassID kClassId = ClassId::GPortHandler;
  static constexpr uint32_t kChannelMask = 0xFFFF;

  GPortHandler() = default;
  GPortHandler(const GPortHandler& other) = default;
  GPortHandler& operator=(const GPortHandler& other) = default;
  ~GPortHandler() override;

  RWClassID isA() const override { return kClassId; }
  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  int IsSame(const GObjectBase& other) const override;

  // A new provider object the caller owns, or null (the base: null). `context`
  // and `extra` come from the caller of the registry untouched (the driver
  // context passes itself and its port name).
  virtual GPrinterDataBase* OpenProvider(void* context, const RWCString& registeredName,
                                         uint32_t mask, const void* extra);
  // A new channel the caller owns, or null (the base: null). `context` is the
  // document's driver object or printer handle, possibly null.
  virtual GJobChannel* OpenChannel(void* context, const RWCString& registeredName, uint32_t mask,
                                   const RWWString& portName);
  virtual uint32_t GetCapabilityMask() const = 0;
  // True when every bit of `mask` is in the capability mask; 0 always is.
  virtual int32_t Supports(uint32_t mask) const;
};
