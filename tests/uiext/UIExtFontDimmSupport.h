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
#include "uiext/fonts/GFontConversion.h"

namespace uiext_test {

// A sound description file with two records, laid out by hand from the
// format (not by the writer under test): a 40-byte fixed part (two record
// offsets), the collection name "Office" and the vendor "Maker", the
// records "Alpha" and "Beta" with one symbol set each, then "KQD".
struct SoundKqd {
  static constexpr size_t kDescription = 40;
  static constexpr size_t kHeaderSize = 53;
  static constexpr size_t kFirstRecord = 53;
  static constexpr size_t kSecondRecord = 92;
  pfmbuild::Bytes bytes;

  SoundKqd() {
    bytes.assign(kDescription, 0);
    pfmbuild::Set32(bytes, 4, kHeaderSize);
    pfmbuild::Set32(bytes, 8, 1);  // saved once
    pfmbuild::Set16(bytes, 12, 7);
    pfmbuild::Set32(bytes, 14, kDescription);
    pfmbuild::Set16(bytes, 18, 6);
    pfmbuild::Set32(bytes, 20, kDescription + 7);
    pfmbuild::Set32(bytes, 24, 0x10000);
    pfmbuild::Set32(bytes, 28, 2);
    pfmbuild::Set32(bytes, 32, kFirstRecord);
    pfmbuild::Set32(bytes, 36, kSecondRecord);
    pfmbuild::Append(bytes, "Office");
    pfmbuild::Append(bytes, "Maker");
    AddRecord("Alpha", "DEV1");
    AddRecord("Beta", "DEV2");
    bytes.insert(bytes.end(), {'K', 'Q', 'D'});
  }
  void AddRecord(const std::string& name, const std::string& device) {
    const size_t at = bytes.size();
    bytes.resize(at + 28, 0);
    pfmbuild::Set32(bytes, at, 28);
    pfmbuild::Set16(bytes, at + 4, static_cast<uint32_t>(name.size() + 1));
    pfmbuild::Set32(bytes, at + 6, 28);
    pfmbuild::Set16(bytes, at + 10, static_cast<uint32_t>(device.size() + 1));
    pfmbuild::Set32(bytes, at + 12, static_cast<uint32_t>(28 + name.size() + 1));
    pfmbuild::Set16(bytes, at + 16, 400);
    bytes[at + 21] = 2;
    pfmbuild::Set16(bytes, at + 24, 1);
    pfmbuild::Set16(bytes, at + 26, 207);
    pfmbuild::Append(bytes, name);
    pfmbuild::Append(bytes, device);
  }
};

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
