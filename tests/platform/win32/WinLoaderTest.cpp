/*
 * Loads libraries by name through LoadLibraryW and checks which names are accepted, how long a
 * module stays loaded and what its path is. The fixture points ZR_DRIVER_DIR at the test add-ons
 * for each test, and some tests replace it in a scope of their own. Loads are counted, so each
 * successful load needs its own FreeLibrary before the module goes. The last two tests load a
 * library that writes a line to a log on attach and on detach, and read the order of events from
 * that log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rw/RWWString.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinLoader.h"

namespace {

using Entry = uintptr_t (*)(const uintptr_t*, size_t);

Entry Find(HMODULE module, const char* name) {
  // The step through void (*)() keeps compilers from warning about a cast between unrelated
  // function types. A null result stays null.
  return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

class WinLoaderTest : public ::testing::Test {
 protected:
  // As a member it is set before the test body runs and lasts until the test is over.
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", ZR_TEST_ADDON_DIR};
};

TEST_F(WinLoaderTest, LoadsFindsAndReleasesOncePerLoad) {
  HMODULE first = LoadLibraryW(u"zrtestaddon.so");
  ASSERT_NE(first, nullptr);
  HMODULE second = LoadLibraryW(u"zrtestaddon.so");
  EXPECT_EQ(second, first);

  const Entry twice = Find(first, "ZrTestTwice");
  ASSERT_NE(twice, nullptr);
  const uintptr_t argument = 21;
  EXPECT_EQ(twice(&argument, 1), 42u);
  EXPECT_EQ(GetProcAddress(first, "NoSuchEntry"), nullptr);

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_NE(GetProcAddress(first, "ZrTestTwice"), nullptr) << "one load is still held";
  EXPECT_TRUE(FreeLibrary(second));
  // Two loads were matched by two releases, so a third is refused. The stale handle must be
  // recognised as such here and in the lookup that follows.
  EXPECT_FALSE(FreeLibrary(first)) << "every load was released";
  EXPECT_EQ(GetProcAddress(first, "ZrTestTwice"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(WinLoaderTest, RefusesAnythingButABareNameInTheDriverDirectory) {
  const std::u16string directory = RWUtf8ToUtf16(ZR_TEST_ADDON_DIR);
  const std::u16string parent =
      RWUtf8ToUtf16(std::filesystem::path(ZR_TEST_ADDON_DIR).filename().string());
  struct Case {
    const char* edge;
    std::u16string name;
  };
  // The first two names lead to a file that does exist, so only the check of the name itself can
  // refuse them.
  const Case cases[] = {
      {"absolute path to the real file", directory + u"/zrtestaddon.so"},
      {"climbs out and back in", u"../" + parent + u"/zrtestaddon.so"},
      {"Windows separator", u"sub\\zrtestaddon.so"},
      {"drive-relative", u"C:zrtestaddon.so"},
      {"dot-dot alone", u".."},
      {"empty", u""},
      {"file that is not there", u"zrmissing.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(LoadLibraryW(c.name.c_str()), nullptr);
  }
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
}

TEST_F(WinLoaderTest, LoadsOnlyFromTheConfiguredDirectory) {
  ScopedTemporaryDirectory empty;
  // Hides the fixture's value, which shows that the directory is looked up at the time of the call
  // and not kept from earlier.
  ScopedEnvironmentVariable elsewhere("ZR_DRIVER_DIR", empty.Path().c_str());
  EXPECT_EQ(WinDriverDirectory(), empty.Path().string());
  EXPECT_EQ(LoadLibraryW(u"zrtestaddon.so"), nullptr);
}

TEST_F(WinLoaderTest, DefaultDriverDirectoryHoldsTheLibraries) {
  ScopedEnvironmentVariable unset("ZR_DRIVER_DIR", nullptr);
  const std::filesystem::path directory = WinDriverDirectory();
  EXPECT_TRUE(std::filesystem::exists(directory / "libzrwin32.so")) << directory;
}

TEST_F(WinLoaderTest, ModuleFileNameIsTheLoadedPathCutToTheBuffer) {
  HMODULE module = LoadLibraryW(u"zrtestaddon.so");
  ASSERT_NE(module, nullptr);
  char16_t buffer[512];
  // The returned length leaves out the terminator, so it can be used directly as the length of the
  // string.
  const DWORD length = GetModuleFileNameW(module, buffer, 512);
  const std::string path = RWUtf16ToUtf8(std::u16string(buffer, length));
  EXPECT_EQ(std::filesystem::path(path),
            std::filesystem::path(ZR_TEST_ADDON_DIR) / "zrtestaddon.so");

  // A buffer that is too small gets four characters and a null; the result is then the buffer
  // size, 5, and not the length written.
  char16_t small[5];
  EXPECT_EQ(GetModuleFileNameW(module, small, 5), 5u);
  EXPECT_EQ(std::u16string(small), std::u16string(buffer, 4));
  FreeLibrary(module);
  // The only load was released, so the handle names no module and the length is 0.
  EXPECT_EQ(GetModuleFileNameW(module, buffer, 512), 0u);

  // A null module stands for the running program.
  EXPECT_GT(GetModuleFileNameW(nullptr, buffer, 512), 0u);
  EXPECT_NE(std::u16string(buffer).find(u"zrwin32_tests"), std::u16string::npos);
}

}  // namespace

TEST_F(WinLoaderTest, DllMainHearsTheFirstLoadAndTheLastRelease) {
  ScopedTemporaryDirectory directory;
  const std::filesystem::path log = directory.Path() / "dllmain.log";
  // Must be set before the load, as the library already logs while it attaches.
  ScopedEnvironmentVariable logVariable("ZR_TEST_DLLMAIN_LOG", log.c_str());

  HMODULE first = LoadLibraryW(u"zrtestdllmain.so");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ReadWholeFile(log), "attach\n");
  HMODULE second = LoadLibraryW(u"zrtestdllmain.so");
  EXPECT_EQ(second, first);
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(ReadWholeFile(log), "attach\n") << "a load is still held";
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_EQ(ReadWholeFile(log), "attach\ndetach\n");
}

TEST_F(WinLoaderTest, RefusedAttachFailsTheLoadAndHoldsNothing) {
  ScopedTemporaryDirectory directory;
  const std::filesystem::path log = directory.Path() / "dllmain.log";
  ScopedEnvironmentVariable logVariable("ZR_TEST_DLLMAIN_LOG", log.c_str());
  {
    // Ends with the block, so that the second load is no longer refused.
    ScopedEnvironmentVariable refuse("ZR_TEST_DLLMAIN_REFUSE", "1");
    EXPECT_EQ(LoadLibraryW(u"zrtestdllmain.so"), nullptr);
  }
  EXPECT_EQ(ReadWholeFile(log), "attach\n") << "no detach for a refused attach";
  HMODULE module = LoadLibraryW(u"zrtestdllmain.so");
  ASSERT_NE(module, nullptr) << "the next load attaches afresh";
  EXPECT_TRUE(FreeLibrary(module));
  // The first line is the refused attach; the other two belong to the load that succeeded.
  EXPECT_EQ(ReadWholeFile(log), "attach\nattach\ndetach\n");
}
