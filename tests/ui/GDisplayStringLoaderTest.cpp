// The display-string loader over the resource module the build makes from
// uiext/resources/zruiext.rc, and the services object's lock.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "device/GDisplayString.h"
#include "device/GLockBase.h"
#include "rw/RWWString.h"
#include "tests/support/ScopedEnvironment.h"
#include "ui/GDisplayStringLoader.h"
#include "ui/GNamedSemaphoreLock.h"
#include "win32/WinLoader.h"

namespace {

// Checks where the text of a display string comes from: the resource with its ID when the module
// loads and holds it, else the literal text. The fixture points ZR_DRIVER_DIR at the build's
// output and loads the module; the tests read the expected text straight through LoadStringW and
// compare it with what the loader gives. The last test needs no module and follows one lock
// through two threads.
constexpr char kModule[] = "zruiext.res";

// The driver directory is where the build puts zrui and the resource module.
class GDisplayStringLoaderTest : public ::testing::Test {
 protected:
  // drivers_ is constructed before this body runs, so the directory is set when the module is
  // looked up. A gtest ASSERT cannot be used in a constructor, so a failed load stays null until a
  // test checks it.
  GDisplayStringLoaderTest() { module_ = LoadLibraryW(u"zruiext.res"); }
  ~GDisplayStringLoaderTest() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  std::u16string Text(HMODULE module, const GDisplayString& display) {
    GDisplayStringLoader loader(module, &display);
    // The old content would show in the result if GetText left its target untouched.
    RWWString text(u"stale");
    EXPECT_EQ(loader.GetText(&text), &text);
    return text.str();
  }

  ScopedEnvironmentVariable drivers_{"ZR_DRIVER_DIR",
                                     std::filesystem::path(ZR_UI_LIBRARY).parent_path().c_str()};
  HMODULE module_ = nullptr;
};

TEST_F(GDisplayStringLoaderTest, TheBuiltModuleHoldsThePrintQueryStrings) {
  ASSERT_NE(module_, nullptr) << "zruiext.res beside zrui";
  char16_t buffer[256];
  for (uint32_t id = 12001; id <= 12006; ++id) {
    const int32_t count = LoadStringW(module_, id, buffer, 256);
    EXPECT_GT(count, 20) << id;
    EXPECT_EQ(buffer[count - 1], u'.') << id << ": a whole sentence";
  }
  // String resources are stored in blocks of 16 IDs, here 12000 to 12015, so 12007 is an empty
  // slot in a block that exists.
  EXPECT_EQ(LoadStringW(module_, 12007, buffer, 256), 0);
}

TEST_F(GDisplayStringLoaderTest, AResourceReplacesTheLiteralTextOnlyWhenItLoads) {
  ASSERT_NE(module_, nullptr);
  char16_t buffer[256];
  const int32_t count = LoadStringW(module_, 12002, buffer, 256);
  ASSERT_GT(count, 0);
  const std::u16string resource(buffer, static_cast<size_t>(count));

  struct Case {
    const char* edge;
    uint16_t id;
    const char* module;  // the display string's module name
    bool own;            // the loader's own module given
    bool loaded;         // the resource's text expected
  };
  // A named module that fails does not give way to the loader's own: nothing.res and the path
  // yield the literal although own is set.
  const Case cases[] = {
      {"the loader's own module", 12002, "", true, true},
      {"the module the display string names", 12002, kModule, false, true},
      {"the named module before the loader's own", 12002, kModule, true, true},
      {"ID 0", 0, kModule, true, false},
      {"a missing resource", 4242, kModule, true, false},
      {"a module that does not load", 12002, "nothing.res", true, false},
      {"a module named with a path", 12002, "../zruiext.res", true, false},
      {"no module at all", 12002, "", false, false},
  };
  for (const Case& c : cases) {
    const GDisplayString display(c.id, "Literal", c.module);
    EXPECT_EQ(Text(c.own ? module_ : nullptr, display), c.loaded ? resource : u"Literal") << c.edge;
  }
}

TEST_F(GDisplayStringLoaderTest, HoldsTheLastDisplayStringItWasGiven) {
  const GDisplayString first(0, "First", "");
  const GDisplayString second(0, "Second \xC3\xA9", "");
  GDisplayStringLoader loader(module_, &first);
  RWWString text;
  // GetTextOf also makes second the loader's current string, as the plain GetText after it shows.
  // The bytes C3 A9 are UTF-8 and come out as the single UTF-16 unit 00E9.
  EXPECT_EQ(loader.GetTextOf(&text, &second)->str(), u"Second \u00e9");
  EXPECT_EQ(loader.GetText(&text)->str(), u"Second \u00e9");
  EXPECT_EQ(loader.GetText(nullptr), nullptr);
  GDisplayStringLoader empty(module_, nullptr);
  text = RWWString(u"stale");
  EXPECT_EQ(empty.GetText(&text)->str(), u"");

  EXPECT_EQ(loader.LoadFromModule(nullptr, 12001, &text), 0);
  EXPECT_EQ(loader.LoadFromModuleFile(nullptr, 12001, &text), 0);
  EXPECT_EQ(text.str(), u"") << "failed loads leave the text";
}

TEST(GNamedSemaphoreLockTest, RecursivePerThreadAndAReleaseWithoutAcquireFails) {
  GNamedSemaphoreLock lock;
  EXPECT_EQ(lock.Release(), GLockBase::kReleaseFailed);
  EXPECT_EQ(GLockBase::kReleaseFailed, -2);
  ASSERT_EQ(lock.Acquire(), 0);
  ASSERT_EQ(lock.Acquire(), 0) << "the holder takes it again";

  std::atomic<int32_t> foreignRelease{0};
  std::atomic<bool> acquired{false};
  // Acquire blocks here until the main thread has given back both of its acquisitions; the failed
  // Release before it must not lower the holder's count.
  std::thread other([&] {
    foreignRelease = lock.Release();
    acquired = lock.Acquire() == 0;
    lock.Release();
  });
  EXPECT_EQ(lock.Release(), 0);
  EXPECT_FALSE(acquired.load()) << "still held once";
  EXPECT_EQ(lock.Release(), 0);
  other.join();
  EXPECT_EQ(foreignRelease.load(), GLockBase::kReleaseFailed) << "not the holder";
  EXPECT_TRUE(acquired.load()) << "free after the last release";
  EXPECT_EQ(lock.Release(), GLockBase::kReleaseFailed) << "every acquisition given back";
}

}  // namespace
