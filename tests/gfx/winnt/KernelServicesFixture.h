// What the tests of the kernel services, the spooler channel and the kernel
// driver base share: an installed printer of the spooler stand-in (opened
// through its handle, which the engine's printer calls take), a device that
// is both a recorder and a driver object on that handle, and a scope that
// installs a GOSFactoryNT as the services object for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/GNTDriverBase.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestRecorder.h"
#include "win32/WinErrors.h"
#include "win32/WinSpooler.h"
#include "winnt/GOSFactoryNT.h"

namespace kernelservices {

inline constexpr char16_t kModel[] = u"KQ Model 5";
inline constexpr char16_t kPort[] = u"LPT1:";

// Installs the printer; false when that failed.
inline bool InstallPrinter(const std::u16string& name) {
  std::u16string printer(name), driver(kModel), port(kPort);
  PRINTER_INFO_2W info{};
  info.pPrinterName = printer.data();
  info.pDriverName = driver.data();
  info.pPortName = port.data();
  HANDLE handle = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&info));
  if (handle == nullptr) return false;
  ClosePrinter(handle);
  return true;
}

// A recorder that is also a driver object on an open printer handle (the
// shape of the driver's printer devices).
class KernelTestDevice : public TestRecorder, public GNTDriverBase {
 public:
  explicit KernelTestDevice(const std::u16string& printerName) {
    OpenPrinterW(printerName.c_str(), &handle_, nullptr);
    SetNames(printerName, kModel, kPort);
  }
  ~KernelTestDevice() override {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  void* GetPrinterHandle() override { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// Puts a new GOSFactoryNT in place of the installed services object for the
// life of the scope.
class ScopedKernelServices {
 public:
  ScopedKernelServices() : previous_(GetOSFactory()), factory_(new GOSFactoryNT) {
    SetOSFactory(factory_);
  }
  ~ScopedKernelServices() {
    SetOSFactory(previous_);
    delete factory_;
  }
  ScopedKernelServices(const ScopedKernelServices&) = delete;
  ScopedKernelServices& operator=(const ScopedKernelServices&) = delete;

  GOSFactoryNT& operator*() const { return *factory_; }
  GOSFactoryNT* operator->() const { return factory_; }

 private:
  GOSFactory* previous_;
  GOSFactoryNT* factory_;
};

// A printer-data value's type and raw bytes through the spooler stand-in;
// nothing when it is missing.
struct RawValue {
  DWORD type = 0;
  std::vector<uint8_t> bytes;
};
inline std::optional<RawValue> ReadRaw(const std::u16string& printerName,
                                       const std::u16string& valueName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName.c_str(), &printer, nullptr)) return std::nullopt;
  DWORD needed = 0;
  RawValue value;
  std::optional<RawValue> result;
  if (GetPrinterDataW(printer, valueName.c_str(), &value.type, nullptr, 0, &needed) !=
      static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) {
    value.bytes.resize(needed);
    if (GetPrinterDataW(printer, valueName.c_str(), &value.type, value.bytes.data(), needed,
                        &needed) == static_cast<DWORD>(ERROR_SUCCESS))
      result = value;
  }
  ClosePrinter(printer);
  return result;
}

inline bool WriteRaw(const std::u16string& printerName, const std::u16string& valueName, DWORD type,
                     const std::vector<uint8_t>& bytes) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName.c_str(), &printer, nullptr)) return false;
  const bool written = SetPrinterDataW(printer, valueName.c_str(), type, bytes.data(),
                                       static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
  ClosePrinter(printer);
  return written;
}

// A settings root and an engine root of the test's own, an installed
// printer, a device on it and the kernel services.
class KernelServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InstallPrinter(kPrinter)); }

  static constexpr char16_t kPrinter[] = u"Kernel Printer";

  ScopedSettingsRoot root_;
  ScopedTemporaryDirectory engineRoot_;
  ScopedEnvironmentVariable engineVariable_{"ZR_ENGINE_ROOT", engineRoot_.Path().c_str()};
  ScopedKernelServices services_;
};

}  // namespace kernelservices
