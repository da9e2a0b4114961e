// The driver objects the DEVMODE, printer-data and model targets work on:
// the tests' services, an isolated settings root (the spooler stand-in keeps
// its printers there) and one driver object with the tests' DEVMODE printer
// configuration, made once per process.
#pragma once

#include <memory>

#include "device/GState.h"
#include "tests/core/driver/GPrinterDevModeTestFixture.h"

struct FuzzDriverFixture {
  FuzzDriverFixture() {
    // Copies 1..99, bindings 0..2, 300 and 600 dpi, collation.
    driver.Configure(devmode_test::Range(199, 1, 99));
    driver.Configure(devmode_test::Range(203, 0, 2));
    auto* resolutions = new GAttributeComposite(206);
    resolutions->AddChild(devmode_test::ResolutionEntry(300, 300, 1));
    resolutions->AddChild(devmode_test::ResolutionEntry(600, 600, 2));
    driver.Configure(resolutions);
    driver.Configure(devmode_test::Value(231, 1));
  }

  ScopedSettingsRoot root;
  ContextLog log;
  ScopedTestServices services{&log};
  devmode_test::DevModeTestDriver driver;
};

// Made on first use; at exit it goes with its settings folder.
inline FuzzDriverFixture& DriverFixture() {
  static FuzzDriverFixture fixture;
  return fixture;
}

// Job settings of every kind the public part maps, and one it never shows.
inline GState* FuzzJobSettings() {
  using devmode_test::Value;
  auto* settings = new GState(0);
  for (int32_t id : {292, 294, 296, 298, 350}) settings->AddChild(Value(id, 1));
  settings->AddChild(Value(351, 2));
  settings->AddChild(Value(253, 2));
  settings->AddChild(devmode_test::String(400, "a setting the public part never shows"));
  return settings;
}
