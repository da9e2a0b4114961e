// One sample object of every persistable class, for the tests that walk the
// whole factory: each class registered with the factory must have an entry
// here (the round-trip test fails for a class without one).
#pragma once

#include <functional>
#include <vector>

#include "foundation/GObjectBase.h"

struct PersistableSample {
  const char* name;
  RWClassID classId;
  // A new, populated object the caller owns.
  std::function<GObjectBase*()> make;
};

const std::vector<PersistableSample>& PersistableSamples();

// Classes the factory knows but never creates on their own (their create
// function gives null).
const std::vector<RWClassID>& NonCreatableClassIds();

// Adds samples from another source file (one per subsystem), so that the
// subsystems' sample tables stay apart:
//   static PersistableSampleRegistration registration({{"GFoo", ...}, ...});
struct PersistableSampleRegistration {
  explicit PersistableSampleRegistration(std::vector<PersistableSample> samples);
};
