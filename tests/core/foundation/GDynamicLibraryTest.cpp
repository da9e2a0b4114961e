/*
 * Loads a test add-on through GDynamicLibrary and checks loading on first use, calls by symbol
 * name, copying, comparison and restoring from a stream. The fixture sets ZR_DRIVER_DIR to the
 * add-on's folder, where bare file names are then found. The stream tests save into a buffer of
 * binaryStoreSize bytes and read it back in the same portable mode.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/GDynamicLibrary.h"
#include "foundation/GStreamWrappers.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

constexpr char16_t kAddon[] = u"zrtestaddon.so";

class GDynamicLibraryTest : public ::testing::Test {
 protected:
  // A fixture member is built before the test body and destroyed after it, so the library objects
  // in the body live entirely within this setting.
  ScopedEnvironmentVariable driverDirectory_{"ZR_DRIVER_DIR", ZR_TEST_ADDON_DIR};
};

TEST_F(GDynamicLibraryTest, LoadsOnceAndUnloadsOnce) {
  GDynamicLibrary library(kAddon);
  EXPECT_FALSE(library.IsLoaded()) << "nothing loads before first use";
  EXPECT_EQ(library.Load(), 1);
  EXPECT_EQ(library.Load(), 1);
  EXPECT_NE(library.Unload(), 0);
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.Unload(), 0) << "the second load was never made";
}

TEST_F(GDynamicLibraryTest, CallProcPassesArgumentsAsAnArrayAndCount) {
  GDynamicLibrary library(kAddon);
  EXPECT_EQ(library.CallProc("ZrTestTwice", 21), 42u);
  EXPECT_TRUE(library.IsLoaded()) << "CallProc loads on first need";
  EXPECT_EQ(library.CallProc("ZrTestCount"), 0x100u) << "no arguments, count 0";
  // The digits 1, 2 and 3 come back as 123, so an int, an unsigned and a long keep their order and
  // values in the one argument array.
  EXPECT_EQ(library.CallProc("ZrTestDigits", 1, 2u, 3L), 123u);
  int object = 0;
  EXPECT_EQ(library.CallProc("ZrTestDigits", &object), reinterpret_cast<uintptr_t>(&object));
  EXPECT_EQ(library.CallProc("ZrTestMissing", 1), 0u);
  EXPECT_EQ(library.CallProc(nullptr), 0u);
}

TEST_F(GDynamicLibraryTest, UnloadableNamesCallNothing) {
  const std::u16string directory = RWUtf8ToUtf16(ZR_TEST_ADDON_DIR);
  for (const std::u16string& name :
       {std::u16string(u"zrmissing.so"), directory + u"/zrtestaddon.so",
        std::u16string(u"../zrtestaddon.so"), std::u16string()}) {
    GDynamicLibrary library(name);
    // A real call with 1 would return 2, so 0 shows that nothing was called. The absolute path
    // names the add-on that other tests load, so it is refused for its form and not for a missing
    // file.
    EXPECT_EQ(library.CallProc("ZrTestTwice", 1), 0u);
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Load(), 0);
  }
}

TEST_F(GDynamicLibraryTest, RestoreTakesTheNameAndLeavesItUnloaded) {
  GDynamicLibrary stored(kAddon);
  stored.SetId(5);
  std::vector<unsigned char> buffer(stored.binaryStoreSize());
  GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
  stored.saveGuts(*writer.GetStream());
  ASSERT_EQ(writer.GetPosition(), buffer.size());

  GDynamicLibrary loaded(u"zrmissing.so");
  loaded = GDynamicLibrary(kAddon);
  // The library is loaded before the restore, so the later IsLoaded check shows that restoring
  // drops the load even when the name stays the same.
  ASSERT_EQ(loaded.Load(), 1);
  GStreamReader reader(buffer.data(), buffer.size(), kStreamPortable);
  loaded.restoreGuts(*reader.GetStream());
  EXPECT_TRUE(reader.GetStream()->good());
  EXPECT_FALSE(loaded.IsLoaded());
  EXPECT_EQ(loaded.GetFileName(), RWWString(kAddon));
  EXPECT_TRUE(loaded.IsSame(stored));
}

// A name restored from a stream is the one outside input that names a
// library: only an empty or a bare name is taken; any other fails the stream
// and leaves the object, its name and its load, as they were.
TEST_F(GDynamicLibraryTest, RestoreRefusesNamesThatAreNotBare) {
  const std::u16string directory = RWUtf8ToUtf16(ZR_TEST_ADDON_DIR);
  // The NUL case states its length of 16 units: 14 for the name, the NUL and the x. Without it the
  // string would end at the NUL and become a bare name.
  const struct {
    const char* edge;
    std::u16string name;
    bool taken;
  } cases[] = {
      {"a bare name", u"zrmissing.so", true},
      {"empty", u"", true},
      {"an absolute path", directory + u"/zrtestaddon.so", false},
      {"a parent folder", u"../zrtestaddon.so", false},
      {"a subfolder, Windows separator", u"addons\\zrtestaddon.so", false},
      {"a drive", u"C:zrtestaddon.so", false},
      {"a NUL unit", std::u16string(u"zrtestaddon.so\0x", 16), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    GDynamicLibrary stored{RWWString(c.name)};
    std::vector<unsigned char> buffer(stored.binaryStoreSize());
    GStreamWriter writer(buffer.data(), buffer.size(), kStreamPortable);
    stored.saveGuts(*writer.GetStream());
    ASSERT_EQ(writer.GetPosition(), buffer.size());

    // Starting from a loaded add-on makes both outcomes visible: a taken name replaces kAddon and
    // unloads, a refused one leaves kAddon loaded.
    GDynamicLibrary held(kAddon);
    ASSERT_EQ(held.Load(), 1);
    GStreamReader reader(buffer.data(), buffer.size(), kStreamPortable);
    held.restoreGuts(*reader.GetStream());
    EXPECT_EQ(reader.GetStream()->good(), c.taken);
    EXPECT_EQ(held.GetFileName(), RWWString(c.taken ? c.name : std::u16string(kAddon)));
    EXPECT_EQ(held.IsLoaded(), c.taken ? 0 : 1);
  }
}

TEST_F(GDynamicLibraryTest, CopiesLoadOnTheirOwn) {
  GDynamicLibrary original(kAddon);
  ASSERT_EQ(original.Load(), 1);
  GDynamicLibrary copy(original);
  EXPECT_FALSE(copy.IsLoaded());
  EXPECT_EQ(copy.CallProc("ZrTestTwice", 2), 4u);
  EXPECT_NE(original.Unload(), 0);
  EXPECT_EQ(copy.CallProc("ZrTestTwice", 3), 6u) << "the copy holds its own load";

  GDynamicLibrary assigned(u"other.so");
  assigned = copy;
  EXPECT_FALSE(assigned.IsLoaded());
  EXPECT_EQ(assigned.GetFileName(), RWWString(kAddon));
}

TEST_F(GDynamicLibraryTest, EqualityNeedsNameAndLoadState) {
  GDynamicLibrary a(kAddon);
  GDynamicLibrary b(a);
  EXPECT_TRUE(a.IsSame(b));
  GDynamicLibrary otherName(u"other.so");
  EXPECT_FALSE(a.IsSame(otherName)) << "same ID 0, different file names";
  a.Load();
  EXPECT_FALSE(a.IsSame(b)) << "one loaded, one not";
}

}  // namespace
