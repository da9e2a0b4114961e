// GSpoolerProvider: the port handler that opens a document's job channel for
// the spooler. The graphics driver registers one with the port registry under
// kRegisteredName while it is enabled.
//
// With a printer handle (or driver object) the installed services object
// makes the platform's spooler channel; without one the job goes into the
// file the output name names (GFileChannel). It keeps no state; its
// persisted form is the port handler's followed by the version word.
#pragma once

#include <cstdint>

#include "foundation/GPortHandler.h"

class GSpoolerProvider : public GPortHandler {
 public:
  static constexpr RWClassID kClassId = ClassId::GSpoolerProvider;
  static constexpr uint32_t kVersion = 1;
  // Channel capabilities, so the registry files it in its channel list.
  static constexpr uint32_t kCapabilities = 3;
  static constexpr char kRegisteredName[] = "Basic Spooler";

  GSpoolerProvider() = default;
  ~GSpoolerProvider() override;

  // A new default provider either way: there is nothing to copy.
  RWCollectable* newSpecies() const override;
  RWCollectable* copy() const override;
  RWClassID isA() const override { return kClassId; }

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  // The stored version word is read and not checked.
  void restoreGuts(RWvistream& stream) override;
  using GPortHandler::restoreGuts;
  using GPortHandler::saveGuts;
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GPortHandler::IsKindOf(classId);
  }
  // 1 for any spooler provider: having no state, a restored provider is the
  // same as the one saved. (Other port handlers are the same only as
  // themselves.)
  int IsSame(const GObjectBase& other) const override;

  // Nonzero `context`: the installed services object's CreateSpoolerChannel
  // (null without a services object). Null `context`: a new GFileChannel on
  // `portName`. Null when out of memory, so the registry asks the next
  // handler.
  GJobChannel* OpenChannel(void* context, const RWCString& registeredName, uint32_t mask,
                           const RWWString& portName) override;
  uint32_t GetCapabilityMask() const override { return kCapabilities; }
};
