// What the tests of installing a new font DIMM share: a driver whose printer
// speaks PCL 5 and a settings document over it, a driver directory of the
// test's (the services' and ZR_DRIVER_DIR) with DIMM sources given a file
// as an earlier installation would, and a folder of files to install from.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "device/GMassStorageFonts.h"
#include "pdl/pcl5e/GPcl5e.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/uiext/PfmBuilder.h"
#include "tests/uiext/UIExtTestSupport.h"
#include "uiext/GFontConversion.h"

namespace uiext_test {

// A driver whose printer speaks PCL 5.
class Pcl5Driver : public FakeDriver {
 public:
  Pcl5Driver() { GetDevicePeripheral()->AddChild(new GPcl5e); }
};

class FontDimmTestBase : public testing::Test {
 protected:
  FontDimmTestBase() : previous_(GetOSFactory()) {
    services_.directory = RWWString(drivers_.Path().u16string().c_str());
    SetOSFactory(&services_);
    GPfmFontConverter::ResetConverterNotice();
  }
  ~FontDimmTestBase() override { SetOSFactory(previous_); }

  // Writes a file to install from.
  void Write(const std::string& name, const pfmbuild::Bytes& bytes) {
    std::ofstream(files_.Path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // The folder of the files to install from.
  std::u16string Folder() const { return files_.Path().u16string(); }
  // Gives the source a file, as an earlier installation would.
  void UseSource(int32_t source, const std::string& name) {
    std::ofstream(drivers_.Path() / name) << "old file KQD";
    SetMassStorageFontPath(&driver_, source,
                           RWWString(std::filesystem::path(name).u16string().c_str()));
  }

  ScopedSettingsRoot root_;
  ScopedTemporaryDirectory drivers_;
  ScopedTemporaryDirectory files_;
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", drivers_.Path().c_str()};
  DirectoryServices services_;
  GOSFactory* previous_;
  Pcl5Driver driver_;
  Block block_{Composite(360, {}), &driver_};
  GSettingsDocument document_{block_.info};
};

}  // namespace uiext_test
