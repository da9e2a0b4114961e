// Points the loader at the test add-on libraries and reads the counters of
// the peripheral add-on (tests/core/device/fixtures/TestPeripheralAddon.cpp).
// The probe holds a load of its own, so the counters live on while proxies
// load and unload the library; tests compare counts before and after.
#pragma once

#include <cstdint>
#include <ostream>

#include "foundation/GDynamicLibrary.h"
#include "tests/support/ScopedEnvironment.h"

class TestAddonProbe {
 public:
  static constexpr const char16_t* kLibrary = u"zrtestperipheraladdon.so";
  static constexpr const char* kLibraryNarrow = "zrtestperipheraladdon.so";

  struct Counts {
    uintptr_t created = 0;
    uintptr_t destroyed = 0;
    uintptr_t processed = 0;
    // Destroy calls handed no object (a shared add-on whose class has no copy).
    uintptr_t destroyedNull = 0;

    Counts operator-(const Counts& before) const {
      return {created - before.created, destroyed - before.destroyed, processed - before.processed,
              destroyedNull - before.destroyedNull};
    }
    bool operator==(const Counts&) const = default;
  };

  TestAddonProbe() : library_(kLibrary) { loaded_ = library_.Load(); }

  bool Loaded() const { return loaded_ != 0; }
  Counts Read() { return {Count(0), Count(1), Count(2), Count(3)}; }

 private:
  uintptr_t Count(uintptr_t which) { return library_.CallProc("ZrTestAddonCount", which); }

  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", ZR_TEST_ADDON_DIR};
  GDynamicLibrary library_;
  int32_t loaded_ = 0;
};

// Printed by gtest on a mismatch.
inline std::ostream& operator<<(std::ostream& out, const TestAddonProbe::Counts& counts) {
  return out << "{created " << counts.created << ", destroyed " << counts.destroyed
             << ", processed " << counts.processed << ", destroyed null " << counts.destroyedNull
             << "}";
}
