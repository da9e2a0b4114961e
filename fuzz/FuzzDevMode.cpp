// A caller's DEVMODE: validation, the merge into the driver's own record
// (public groups, then the private part and its packed settings), and the
// packed settings alone. The first byte picks the route. Seeds: the driver's
// own record with packed settings, its public part, an old 148-byte record,
// and the packed settings.
#include <memory>
#include <string>
#include <vector>

#include "FuzzDriverFixture.h"
#include "FuzzTarget.h"

using namespace DevModeLayout;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  FuzzDriverFixture& fixture = DriverFixture();
  const GDevModeInput input(data + 1, size - 1);
  GPrinterDevMode record(&fixture.driver);
  if (data[0] % 2 == 0) {
    uint32_t badFields = 0;
    record.Validate(input, GDevMode::kValidateAll, &badFields);
    record.Validate(input, GDevMode::kValidateFirst, &badFields);
    GPrinterDevMode::IsOwnDevMode(input);
    record.MergeFrom(input);
    delete record.RestoreSettings();
    std::vector<uint8_t> copy(record.GetSize());
    record.CopyTo(copy.data());
    record.ApplyTo(&fixture.driver);
  } else {
    const std::unique_ptr<GAttributeComposite> settings(
        GDevModeBase::UnpackSettings(data + 1, static_cast<uint32_t>(size - 1)));
    if (settings != nullptr) record.StoreSettings(settings.get());
  }
  return 0;
}

std::vector<std::string> FuzzSeeds() {
  FuzzDriverFixture& fixture = DriverFixture();
  GPrinterDevMode record(&fixture.driver);
  const std::unique_ptr<GState> settings(FuzzJobSettings());
  record.StoreSettings(settings.get());
  const auto* bytes = reinterpret_cast<const char*>(record.GetBuffer());
  std::vector<std::string> seeds;
  seeds.push_back(std::string(1, 0) + std::string(bytes, record.GetSize()));
  seeds.push_back(std::string(1, 0) + std::string(bytes, kPublicSize));
  std::string old(bytes, 148);
  old[kSpecVersionField] = 0x0A;
  old[kSpecVersionField + 1] = 0x03;
  old[kSize] = static_cast<char>(148);
  old[kSize + 1] = 0;
  old[kDriverExtra] = 0;
  old[kDriverExtra + 1] = 0;
  seeds.push_back(std::string(1, 0) + old);
  // The packed settings: their used length at 266, the bytes from 270.
  const uint32_t used = ReadU16(record.GetBuffer(), 266);
  seeds.push_back(std::string(1, 1) + std::string(bytes + 270, used));
  return seeds;
}
