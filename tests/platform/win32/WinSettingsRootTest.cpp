// The settings root's folders as writers reach them: never through a link,
// never another user's, each refusal naming the folder, and nothing written
// outside the root.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/OtherLockHolder.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinFileLock.h"
#include "win32/WinPrinterSettingsLock.h"
#include "win32/WinRegistry.h"
#include "win32/WinSettingsRoot.h"
#include "win32/WinWindowDirectory.h"

namespace {

// Every entry under `folder` (links not followed) with its kind, mode and
// bytes, so that a folder can be shown to be exactly as it was.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string description = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid);
    if (S_ISREG(info.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      description += " " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    found[entry.path().lexically_relative(folder).string()] = description;
  }
  return found;
}

std::string FolderFailure(const std::filesystem::path& root, const char* name,
                          const std::string& why) {
  return "the folder '" + (root / name).string() + "' of the settings root " + why;
}

// A folder is reached from the root without following a link: a link (to a
// folder elsewhere or to nothing) or a file in its place is refused by name
// and nothing is made where it points; a missing folder is made only when
// asked.
TEST(WinSettingsFolderTest, AFolderIsOnlyARealFolderUnderTheRoot) {
  const ScopedSettingsRoot root;
  const ScopedTemporaryDirectory elsewhere;
  const std::filesystem::path outside = elsewhere.Path() / "outside";
  const struct {
    const char* edge;
    void (*plant)(const std::filesystem::path& at, const std::filesystem::path& outside);
    bool make;
    const char* failure;  // null: reached
  } cases[] = {
      {"missing, to be made", nullptr, true, nullptr},
      {"missing, not to be made", nullptr, false, ""},
      {"a link to a folder elsewhere",
       [](const std::filesystem::path& at, const std::filesystem::path& to) {
         std::filesystem::create_directory(to);
         std::filesystem::create_directory_symlink(to, at);
       },
       true, "is a symbolic link, which is never followed"},
      {"a link to nothing",
       [](const std::filesystem::path& at, const std::filesystem::path& to) {
         std::filesystem::create_directory_symlink(to, at);
       },
       true, "is a symbolic link, which is never followed"},
      {"a file",
       [](const std::filesystem::path& at, const std::filesystem::path&) {
         std::ofstream(at) << "not a folder";
       },
       true, "is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const std::filesystem::path at = root.Path() / "registry";
    if (c.plant != nullptr) c.plant(at, outside);
    std::string failure = "unset";
    const std::filesystem::path folder = WinSettingsFolder("registry", c.make, &failure);
    if (c.failure == nullptr) {
      EXPECT_EQ(folder, at);
      EXPECT_EQ(failure, "");
      EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(at)));
    } else {
      EXPECT_EQ(folder, std::filesystem::path());
      EXPECT_EQ(failure,
                *c.failure == '\0' ? "" : FolderFailure(root.Path(), "registry", c.failure));
      if (c.plant == nullptr) EXPECT_FALSE(std::filesystem::exists(at));
    }
    EXPECT_TRUE(!std::filesystem::exists(outside) || std::filesystem::is_empty(outside));
    std::error_code ignored;
    std::filesystem::remove_all(at, ignored);
    std::filesystem::remove_all(outside, ignored);
  }
}

// In a root every user may write (mode 0777), another user renames a
// folder the writers use and puts a link to a private root's folder in its
// place; or, in a root with the sticky bit (1777), makes the folder first.
// The hive, the printer's lock and count, and the windows' record are then
// written neither there nor anywhere: each writer is refused, naming the
// folder, and the other folder stays exactly as it was.
TEST(WinSettingsFolderTest, AnotherUsersLinkOrFolderIsNeverWrittenIn) {
  if (const std::string why = NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const ScopedSettingsRoot root;
  const ScopedTemporaryDirectory privateRoot;
  // What each writer writes when it may: true when it wrote, and its
  // reason when it was refused.
  struct GWriter {
    const char* folder;
    bool (*write)(std::string* failure);
  };
  const GWriter writers[] = {
      {"registry",
       [](std::string* failure) {
         HKEY key = nullptr;
         const LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\P", 0, nullptr, 0,
                                                KEY_ALL_ACCESS, nullptr, &key, nullptr);
         if (key != nullptr) RegCloseKey(key);
         *failure = status == ERROR_LOCK_FAILED ? WinHiveLockFailure(HKEY_LOCAL_MACHINE)
                                                : "status " + std::to_string(status);
         return status == ERROR_SUCCESS;
       }},
      {"printers",
       [](std::string* failure) {
         const WinPrinterSettingsLock lock("P");
         *failure = lock.Failure();
         return lock.Held();
       }},
      {"windows",
       [](std::string* failure) {
         const bool registered = RegisterWindowMessageW(u"zr-settings-root-test") != 0;
         *failure = registered ? "" : "(not registered)";
         return registered;
       }},
  };
  // Each writer writes once, so that its folder is there (root's own).
  for (const GWriter& writer : writers) {
    std::string failure;
    ASSERT_TRUE(writer.write(&failure)) << writer.folder << ": " << failure;
  }
  ASSERT_EQ(::chmod(root.Path().c_str(), 0777), 0);
  for (const GWriter& writer : writers) {
    SCOPED_TRACE(std::string("a link in place of ") + writer.folder);
    const std::filesystem::path folder = root.Path() / writer.folder;
    const std::filesystem::path moved = root.Path() / (std::string(writer.folder) + ".moved");
    const std::filesystem::path target = privateRoot.Path() / writer.folder;
    std::filesystem::create_directory(target);
    std::ofstream(target / "kept") << "a private root's file";
    ::chmod(target.c_str(), 0700);
    const std::map<std::string, std::string> before = Snapshot(privateRoot.Path());
    ASSERT_TRUE(AsOtherUser([&] {
      return ::rename(folder.c_str(), moved.c_str()) == 0 &&
             ::symlink(target.c_str(), folder.c_str()) == 0;
    }));
    std::string failure;
    EXPECT_FALSE(writer.write(&failure));
    if (writer.folder != std::string("windows"))
      EXPECT_EQ(failure, FolderFailure(root.Path(), writer.folder,
                                       "is a symbolic link, which is never followed"));
    EXPECT_EQ(Snapshot(privateRoot.Path()), before) << "nothing was written through the link";
    std::filesystem::remove(folder);
    std::filesystem::rename(moved, folder);
    ASSERT_TRUE(writer.write(&failure)) << failure;
  }

  // A root with the sticky bit, whose folders another user made first.
  for (const GWriter& writer : writers) std::filesystem::remove_all(root.Path() / writer.folder);
  ASSERT_EQ(::chmod(root.Path().c_str(), 01777), 0);
  const passwd* other = ::getpwuid(kOtherUserId);
  const std::string otherName =
      other != nullptr ? "'" + std::string(other->pw_name) + "'" : std::to_string(kOtherUserId);
  for (const GWriter& writer : writers) {
    SCOPED_TRACE(std::string("another user's ") + writer.folder);
    const std::filesystem::path folder = root.Path() / writer.folder;
    ASSERT_TRUE(AsOtherUser([&] { return ::mkdir(folder.c_str(), 0777) == 0; }));
    std::string failure;
    EXPECT_FALSE(writer.write(&failure));
    if (writer.folder != std::string("windows"))
      EXPECT_EQ(failure,
                FolderFailure(root.Path(), writer.folder,
                              "is refused: it belongs to user " + otherName +
                                  "; only a folder of root or of this user is written in"));
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing was written in it";
  }
}

// A hive lock that another process keeps past the wait is told apart from a
// lock file that cannot be taken at all: the change is refused with
// ERROR_LOCK_VIOLATION, naming the holder, and nothing is written.
TEST(WinSettingsFolderTest, AHiveLockKeptByAnotherProcessIsToldAsSuch) {
  const ScopedSettingsRoot root;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\P", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::filesystem::path lock = root.Path() / "registry" / "HKLM.lock";
  const std::map<std::string, std::string> before = Snapshot(root.Path() / "registry");
  {
    const GOtherLockHolder other(lock);
    ASSERT_TRUE(other.Held());
    WinSetLockWaitLimits(std::chrono::milliseconds(10), std::chrono::milliseconds(100));
    const std::u16string text = u"Laser";
    const LSTATUS status =
        RegSetValueExW(key, u"Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2));
    WinSetLockWaitLimits(std::chrono::seconds(3), std::chrono::seconds(60));
    EXPECT_EQ(status, ERROR_LOCK_VIOLATION);
    EXPECT_EQ(WinHiveLockFailure(HKEY_LOCAL_MACHINE),
              "the lock file '" + lock.string() + "' cannot be taken (process " +
                  std::to_string(other.Pid()) + " (zrwin32_tests) of user '" +
                  ::getpwuid(::geteuid())->pw_name +
                  "' held it for longer than the 100 ms waited)");
  }
  EXPECT_EQ(Snapshot(root.Path() / "registry"), before);
  RegCloseKey(key);
}

}  // namespace
