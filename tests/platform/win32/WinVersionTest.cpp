#include <gtest/gtest.h>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinRegistry.h"
#include "win32/WinVersion.h"

namespace {

class WinVersionTest : public ::testing::Test {
 protected:
  void Override(const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ZrStandIn\\Version", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ScopedSettingsRoot root_;
};

TEST_F(WinVersionTest, ReportsWindows2000ByDefault) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(info.dwBuildNumber, 2195u);
  EXPECT_EQ(GetVersion(), 0x08930005u);
}

TEST_F(WinVersionTest, RefusesOtherRecordSizes) {
  alignas(OSVERSIONINFOW) unsigned char large[552] = {};
  auto* info = reinterpret_cast<OSVERSIONINFOW*>(large);
  info->dwOSVersionInfoSize = 552;
  EXPECT_FALSE(GetVersionExW(info));
  EXPECT_EQ(info->dwMajorVersion, 0u);
  EXPECT_FALSE(GetVersionExW(nullptr));
}

TEST_F(WinVersionTest, RegistryOverridesTheReportedSystem) {
  Override(u"PlatformId", VER_PLATFORM_WIN32_WINDOWS);
  Override(u"MajorVersion", 4);
  Override(u"MinorVersion", 10);
  Override(u"BuildNumber", 0x40A0B22);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(info.dwBuildNumber, 0x40A0B22u);
  EXPECT_EQ(GetVersion(), 0x80000A04u) << "not NT: top bit set, no build";

  Override(u"VersionExFails", 1);
  EXPECT_FALSE(GetVersionExW(&info));
}

}  // namespace
