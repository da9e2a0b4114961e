/*
 * Checks how NT-style paths turn into host paths below the directory named by ZR_ENGINE_ROOT, and
 * which paths are refused. The fixture points that variable at a temporary directory, so the tests
 * can compare host paths exactly and plant links in it. The mapping is tried directly first, then
 * through the native open and the module loader, which must refuse the same escapes. Modules are
 * then written, freed and loaded again, with the file on disk carrying the contents from one step
 * to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ddi/DdiModules.h"
#include "ddi/DdiNative.h"
#include "ddi/DdiSandbox.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

class DdiSandboxTest : public ::testing::Test {
 protected:
  bool Map(const std::u16string& path, std::string* host) {
    // The length goes along with the pointer, so a NUL inside the path is seen by the mapping
    // instead of ending the string.
    return DdiMapNtPath(path.data(), path.size(), host);
  }
  std::string Root() const { return root_.Path().string(); }

  ScopedTemporaryDirectory root_;
  // Declared after root_ because its value is taken from there.
  ScopedEnvironmentVariable variable_{"ZR_ENGINE_ROOT", root_.Path().c_str()};
};

TEST_F(DdiSandboxTest, NtPathsMapUnderTheRoot) {
  struct Case {
    const char* edge;
    std::u16string path;
    const char* host;  // relative to the root
  } cases[] = {
      {"object-manager prefix and drive", u"\\??\\C:\\Temp\\a.spl", "c/Temp/a.spl"},
      {"DOS devices prefix", u"\\DosDevices\\d:\\x", "d/x"},
      {"plain drive path", u"C:\\dir\\file", "c/dir/file"},
      {"no drive", u"\\dir\\file", "dir/file"},
      {"relative", u"dir/file", "dir/file"},
      {"dot-dot inside the root", u"C:\\a\\..\\b\\.\\f", "c/b/f"},
      {"non-ASCII name as UTF-8", u"C:\\caf\u00E9", "c/caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    std::string host;
    ASSERT_TRUE(Map(c.path, &host));
    // None of these files exist, so mapping does not depend on the target being there. The drive
    // letter becomes a lower-case directory, and dot-dot removes the name before it: C:\a\..\b\.\f
    // ends as c/b/f.
    EXPECT_EQ(host, Root() + "/" + c.host);
  }
}

TEST_F(DdiSandboxTest, PathsThatLeaveTheRootAreRefused) {
  std::filesystem::create_directories(root_.Path() / "c");
  std::filesystem::create_directory_symlink("/etc", root_.Path() / "c" / "link");
  // The explicit length of 6 in the embedded NUL case keeps the characters after the zero, which a
  // plain literal would lose.
  struct Case {
    const char* edge;
    std::u16string path;
  } cases[] = {
      {"dot-dot above the drive", u"C:\\..\\..\\etc\\passwd"},
      {"dot-dot above the root", u"\\..\\x"},
      {"a link to outside", u"C:\\link\\passwd"},
      {"stray colon (stream name)", u"C:\\a:stream"},
      {"embedded NUL", std::u16string(u"C:\\a\0b", 6)},
      {"unpaired surrogate", u"C:\\\xD800x"},
      {"empty", u""},
      {"only the drive", u"C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    // A refused path must leave the caller's string alone, so it starts with a value that can be
    // recognised.
    std::string host = "unchanged";
    EXPECT_FALSE(Map(c.path, &host));
    EXPECT_EQ(host, "unchanged");
  }

  // The native open refuses the same paths, and a link as the final name.
  std::filesystem::create_symlink("/etc/passwd", root_.Path() / "c" / "passwd");
  for (const char16_t* path : {u"\\??\\C:\\..\\..\\etc\\passwd", u"\\??\\C:\\passwd"}) {
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, path);
    OBJECT_ATTRIBUTES attributes{24, nullptr, &name, OBJ_CASE_INSENSITIVE, nullptr, nullptr};
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    EXPECT_FALSE(NT_SUCCESS(ZwCreateFile(&handle, GENERIC_READ | SYNCHRONIZE, &attributes, &status,
                                         nullptr, FILE_ATTRIBUTE_NORMAL, 0, FILE_OPEN,
                                         FILE_NON_DIRECTORY_FILE, nullptr, 0)));
    EXPECT_EQ(EngLoadModule(path), nullptr);
  }
}

TEST_F(DdiSandboxTest, ModulesForWriteTakeTheirSize) {
  HANDLE module = EngLoadModuleForWrite(u"C:\\m.dat", 100);
  ASSERT_NE(module, nullptr);
  ULONG size = 0;
  auto* view = static_cast<char*>(EngMapModule(module, &size));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(size, 100u);
  // Writes the last byte of the mapping; finding it again after the module is freed and reopened
  // shows that the view reaches the file.
  view[99] = 'z';
  EngFreeModule(module);
  EXPECT_EQ(std::filesystem::file_size(root_.Path() / "c" / "m.dat"), 100u);

  module = EngLoadModuleForWrite(u"C:\\m.dat", 0);
  ASSERT_NE(module, nullptr);
  view = static_cast<char*>(EngMapModule(module, &size));
  EXPECT_EQ(size, 100u) << "size 0 keeps the file as it is";
  EXPECT_EQ(view[99], 'z');
  EngFreeModule(module);

  module = EngLoadModule(u"C:\\m.dat");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(EngMapModule(module, &size) != nullptr, true);
  EngFreeModule(module);
  EXPECT_EQ(EngLoadModule(u"C:\\missing.dat"), nullptr);
}

}  // namespace
