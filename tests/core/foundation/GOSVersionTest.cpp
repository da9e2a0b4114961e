/*
 * Checks how a version value is filled from the system and how such values split, group and
 * compare. The fixture writes registry values, and QuerySystem then turns them into a platform
 * code, a packed version and a build number, or returns 0 and keeps what the object held. The
 * plain tests build values directly and need no registry.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/GOSVersion.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinRegistry.h"

namespace {

class GOSVersionQueryTest : public ::testing::Test {
 protected:
  void SetDword(const char16_t* name, DWORD value) {
    HKEY key = Create(u"SOFTWARE\\ZrStandIn\\Version");
    // The size 4 is that of a DWORD. A failed assertion here leaves only this helper, not the
    // calling test.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void SetProductType(const std::u16string& type) {
    HKEY key = Create(u"SYSTEM\\CurrentControlSet\\Control\\ProductOptions");
    // The size counts bytes and includes the terminator: "WinNT" is (5 + 1) * 2 = 12.
    ASSERT_EQ(
        RegSetValueExW(key, u"ProductType", 0, REG_SZ, reinterpret_cast<const BYTE*>(type.c_str()),
                       static_cast<DWORD>((type.size() + 1) * 2)),
        ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // Opens the key if it already exists, so values can be set one at a time. The caller closes the
  // handle.
  HKEY Create(const char16_t* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }

  // The fixture is built anew for each test, so this is too; the test without a product type
  // relies on none being left from another.
  ScopedSettingsRoot root_;
};

TEST_F(GOSVersionQueryTest, ProductTypeTellsWorkstationFromServer) {
  struct Case {
    const char16_t* productType;
    int32_t platform;
  };
  // Only the whole word WinNT, in any case, gives 6. "WinNT2" shows that a matching prefix is not
  // enough.
  const Case cases[] = {{u"WinNT", 6},    {u"WINNT", 6},    {u"winnt", 6},
                        {u"ServerNT", 7}, {u"LanmanNT", 7}, {u"WinNT2", 7}};
  for (const Case& c : cases) {
    SetProductType(c.productType);
    GOSVersion version;
    ASSERT_EQ(version.QuerySystem(), 1);
    // 0x50000 is major 5 in the high half and minor 0 in the low half.
    EXPECT_EQ(version, GOSVersion(c.platform, 0x50000, 2195));
  }
}

TEST_F(GOSVersionQueryTest, NTWithoutProductTypeFailsAndKeepsTheValue) {
  GOSVersion version(1, 2, 3);
  EXPECT_EQ(version.QuerySystem(), 0);
  EXPECT_EQ(version, GOSVersion(1, 2, 3));
}

TEST_F(GOSVersionQueryTest, OtherPlatformsNeedNoProductType) {
  SetDword(u"PlatformId", 1);
  SetDword(u"MajorVersion", 4);
  SetDword(u"MinorVersion", 10);
  // The high half, 0x040A, repeats version 4.10 and must be dropped, leaving build 0x0B22.
  SetDword(u"BuildNumber", 0x40A0B22);
  GOSVersion version;
  ASSERT_EQ(version.QuerySystem(), 1);
  EXPECT_EQ(version, GOSVersion(5, 0x4000A, 0x0B22)) << "only the build's low 16 bits";

  SetDword(u"PlatformId", 0);
  ASSERT_EQ(version.QuerySystem(), 1);
  EXPECT_EQ(version.GetPlatform(), 4);

  SetDword(u"PlatformId", 3);
  EXPECT_EQ(version.QuerySystem(), 0) << "unknown platform identifier";
  // Still the 4 from the query before, since a failed query leaves the object alone.
  EXPECT_EQ(version.GetPlatform(), 4);
}

TEST_F(GOSVersionQueryTest, FallsBackToThePackedVersion) {
  SetDword(u"VersionExFails", 1);
  SetProductType(u"ServerNT");
  GOSVersion version;
  ASSERT_EQ(version.QuerySystem(), 1);
  EXPECT_EQ(version, GOSVersion(7, 0x50000, 0)) << "no build from the packed version";

  // The product type is still ServerNT but no longer counts. With platform 1 unchanged, the major
  // number alone now separates 4 from 5.
  SetDword(u"PlatformId", 1);
  SetDword(u"MajorVersion", 3);
  ASSERT_EQ(version.QuerySystem(), 1);
  EXPECT_EQ(version, GOSVersion(4, 0x30000, 0)) << "major 3 outside NT is Win32s";
  SetDword(u"MajorVersion", 4);
  ASSERT_EQ(version.QuerySystem(), 1);
  EXPECT_EQ(version, GOSVersion(5, 0x40000, 0));
}

TEST(GOSVersionTest, FamiliesAndFields) {
  // Indexed by platform code: 2 to 4 share family 2 and 6 to 8 share family 4. Codes outside 1 to
  // 9 give 0.
  const int32_t families[] = {0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 0};
  for (int32_t code = 0; code <= 10; ++code)
    EXPECT_EQ(GOSVersion(code, 0, 0).GetFamily(), families[code]) << "platform " << code;
  EXPECT_EQ(GOSVersion(-1, 0, 0).GetFamily(), 0);
  EXPECT_TRUE(GOSVersion(6, 0, 0).IsSameFamily(GOSVersion(7, 0, 0)));
  EXPECT_FALSE(GOSVersion(4, 0, 0).IsSameFamily(GOSVersion(5, 0, 0)));

  // Major and minor pack to 0x50001, and the build halves to 0x12 << 16 | 0x3456 = 0x123456.
  const GOSVersion split(6, 5, 1, 0x12, 0x3456);
  EXPECT_EQ(split.GetVersion(), 0x50001u);
  EXPECT_EQ(split.GetMajor(), 5);
  EXPECT_EQ(split.GetMinor(), 1);
  EXPECT_EQ(split.GetBuild(), 0x123456u);
  EXPECT_EQ(split.GetBuildHigh(), 0x12);
  EXPECT_EQ(split.GetBuildLow(), 0x3456);
  EXPECT_TRUE(split.IsPlatform(6));
}

TEST(GOSVersionTest, OrderIsPlatformThenVersionThenBuild) {
  EXPECT_LT(GOSVersion(6, 0x40000, 1381), GOSVersion(6, 0x50000, 0));
  EXPECT_LT(GOSVersion(5, 0xFFFF0000u, 9999), GOSVersion(6, 0, 0));
  EXPECT_LT(GOSVersion(-1, 0, 0), GOSVersion(0, 0, 0)) << "platform is signed";
  // Compared as signed numbers, 0x80000000 would be negative and sort first.
  EXPECT_LT(GOSVersion(6, 0x7FFFFFFF, 0), GOSVersion(6, 0x80000000u, 0)) << "version unsigned";
  EXPECT_LE(GOSVersion(6, 1, 2), GOSVersion(6, 1, 2));
  EXPECT_GT(GOSVersion(6, 1, 3), GOSVersion(6, 1, 2));
  EXPECT_NE(GOSVersion(6, 1, 3), GOSVersion(6, 1, 2));
}

}  // namespace
