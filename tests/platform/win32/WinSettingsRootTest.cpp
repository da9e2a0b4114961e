// The settings root's folders as writers reach them: never through a link,
// never another user's, each refusal naming the folder, and nothing written
// outside the root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "rw/RWWString.h"
#include "tests/support/Files.h"
#include "tests/support/OtherLockHolder.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinCopyFile.h"
#include "win32/WinErrors.h"
#include "win32/WinFileLock.h"
#include "win32/WinFiles.h"
#include "win32/WinPrinterSettingsLock.h"
#include "win32/WinProfile.h"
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
    const std::filesystem::path folder = WinOpenSettingsFolder("registry", c.make, &failure).Path();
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
         // A refused folder is refused for reading as much as for writing.
         *failure = status == ERROR_LOCK_FAILED ? WinHiveLockFailure(HKEY_LOCAL_MACHINE)
                    : status == ERROR_CANTREAD  ? WinHiveReadFailure(HKEY_LOCAL_MACHINE)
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
      EXPECT_EQ(failure, FolderFailure(root.Path(), writer.folder,
                                       "is refused: it belongs to user " + otherName +
                                           "; only a folder of root or of this user is used"));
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

// "user 'nobody'" for the other user, as the refusals name it.
std::string OtherUserCalled() {
  const passwd* other = ::getpwuid(kOtherUserId);
  return other != nullptr ? "user '" + std::string(other->pw_name) + "'"
                          : "user " + std::to_string(kOtherUserId);
}

// A file of `bytes` bytes that uses no disk (a sparse file), as another
// user can make one in a folder it may write.
bool MakeSparse(const std::filesystem::path& path, off_t bytes) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  const bool made = file >= 0 && ::ftruncate(file, bytes) == 0;
  if (file >= 0) ::close(file);
  return made;
}

// In a root with the sticky bit (the shared layout), another user plants a
// file where the profile or the hive will be: a FIFO (which would block an
// open for ever), a sparse giant (which would be read without bound) or a
// link to a device. Each is refused by name at once, unread, and the
// profile reads as empty; a folder that user made first is refused before
// any file in it is opened. The reads return (the test would hang if any
// waited).
TEST(WinSettingsFileTest, FilesAnotherUserPlantedAreRefusedByNameUnread) {
  if (const std::string why = NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const ScopedSettingsRoot root;
  ASSERT_EQ(::chmod(root.Path().c_str(), 01777), 0);
  constexpr off_t kHundredGigabytes = off_t{100} << 30;
  const std::filesystem::path profile = root.Path() / "win.ini";
  const std::filesystem::path registry = root.Path() / "registry";
  const std::filesystem::path hive = registry / "HKLM.hive";
  const std::string hundred = std::to_string(kHundredGigabytes);
  const struct {
    const char* edge;
    bool registryOfOther;  // registry/ made by the other user (else by root, mode 1777)
    std::filesystem::path planted;
    bool (*plant)(const std::filesystem::path& at);
    std::string failure;
  } cases[] = {
      {"a FIFO as the profile", false, profile,
       [](const std::filesystem::path& at) { return ::mkfifo(at.c_str(), 0666) == 0; },
       "the settings file '" + profile.string() + "' is refused: it is a FIFO, not a regular file"},
      {"a sparse 100 GB profile", false, profile,
       [](const std::filesystem::path& at) { return MakeSparse(at, kHundredGigabytes); },
       "the settings file '" + profile.string() + "' is refused: it holds " + hundred +
           " bytes, more than the 1048576 such a file may hold"},
      {"a link to /dev/zero as the profile", false, profile,
       [](const std::filesystem::path& at) { return ::symlink("/dev/zero", at.c_str()) == 0; },
       "the settings file '" + profile.string() +
           "' is refused: it is a symbolic link, which is never followed"},
      {"a FIFO as the hive", false, hive,
       [](const std::filesystem::path& at) { return ::mkfifo(at.c_str(), 0666) == 0; },
       "the settings file '" + hive.string() + "' is refused: it is a FIFO, not a regular file"},
      {"a sparse 100 GB hive", false, hive,
       [](const std::filesystem::path& at) { return MakeSparse(at, kHundredGigabytes); },
       "the settings file '" + hive.string() + "' is refused: it holds " + hundred +
           " bytes, more than the 16777216 such a file may hold"},
      {"a FIFO hive in a registry folder the other user made", true, hive,
       [](const std::filesystem::path& at) { return ::mkfifo(at.c_str(), 0666) == 0; },
       "the folder '" + registry.string() + "' of the settings root is refused: it belongs to " +
           OtherUserCalled() + "; only a folder of root or of this user is used"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    std::error_code ignored;
    std::filesystem::remove_all(registry, ignored);
    std::filesystem::remove(profile, ignored);
    if (c.registryOfOther) {
      ASSERT_TRUE(AsOtherUser([&] { return ::mkdir(registry.c_str(), 0777) == 0; }));
    } else {
      std::filesystem::create_directory(registry);
      ::chmod(registry.c_str(), 01777);
    }
    ASSERT_TRUE(AsOtherUser([&] { return c.plant(c.planted); }));
    if (c.planted == profile) {
      std::string failure;
      EXPECT_FALSE(WinProfileReadable(&failure));
      EXPECT_EQ(failure, c.failure);
      char value[16] = {};
      EXPECT_EQ(GetProfileStringA("intl", "sDecimal", ".", value, sizeof value), 1u);
      EXPECT_STREQ(value, ".");
      EXPECT_FALSE(WriteProfileStringA("intl", "sDecimal", ","));
    } else {
      HKEY key = nullptr;
      EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), ERROR_CANTREAD);
      EXPECT_EQ(WinHiveReadFailure(HKEY_LOCAL_MACHINE), c.failure);
      EXPECT_NE(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\P", 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr),
                ERROR_SUCCESS);
    }
    struct stat info {};
    EXPECT_EQ(::lstat(c.planted.c_str(), &info), 0) << "the planted file stays as it was";
    EXPECT_EQ(info.st_uid, kOtherUserId);
  }
}

// The output and exit status of zrlaunch run with `argument`.
std::string RunLaunch(const char* argument, int* status) {
  std::string output;
  FILE* pipe =
      ::popen((std::string("'") + ZR_LAUNCH_PROGRAM + "' " + argument + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "(not started)";
  char buffer[512];
  while (::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  const int ended = ::pclose(pipe);
  *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  return output;
}

// The launcher's log is opened as a settings file is: a FIFO in its place
// (with no reader, which would block an open for writing for ever) and a
// link are refused by name at once, and nothing is written anywhere.
TEST(WinSettingsFileTest, TheLaunchersLogIsNeverAFifoOrALink) {
  const ScopedSettingsRoot root;
  const ScopedTemporaryDirectory elsewhere;
  const std::filesystem::path log = root.Path() / "zrlaunch.log";
  const std::filesystem::path outside = elsewhere.Path() / "outside.log";
  std::ofstream(outside) << "kept\n";
  const struct {
    const char* edge;
    bool (*plant)(const std::filesystem::path& at, const std::filesystem::path& outside);
    std::string failure;
  } cases[] = {
      {"a FIFO",
       [](const std::filesystem::path& at, const std::filesystem::path&) {
         return ::mkfifo(at.c_str(), 0666) == 0;
       },
       "it is a FIFO, not a regular file"},
      {"a link to a file elsewhere",
       [](const std::filesystem::path& at, const std::filesystem::path& to) {
         return ::symlink(to.c_str(), at.c_str()) == 0;
       },
       "it is a symbolic link, which is never followed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    std::filesystem::remove(log);
    ASSERT_TRUE(c.plant(log, outside));
    int status = 0;
    EXPECT_EQ(RunLaunch("/G", &status),
              "zrlaunch: the settings file '" + log.string() + "' is refused: " + c.failure + "\n");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadWholeFile(outside), "kept\n");
  }
}

// A file of the planted file's kind, mode, owner and bytes, to show it
// stayed as it was.
std::string Describe(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "(gone)";
  std::ifstream in(path, std::ios::binary);
  return std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
         std::to_string(info.st_ino) + " " + std::string(std::istreambuf_iterator<char>(in), {});
}

// In a root with the sticky bit (the shared layout), whose folders root
// made for every user to write in (mode 1777), another user makes a
// regular file first where a settings file, a lock file, a model's copy,
// the launcher's log, a share's file or this process's socket will be: the
// profile says iCountry=49, which would make root's installs store A4.
// Each use of it is refused naming the file and its owner, nothing is read
// from it (the profile answers the default), and it stays exactly as it
// was. Given to root, the same file is read (or, for the socket, replaced)
// as before.
TEST(WinSettingsFileTest, AnotherUsersRegularFilesAreRefusedByName) {
  if (const std::string why = NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const ScopedSettingsRoot root;
  ASSERT_EQ(::chmod(root.Path().c_str(), 01777), 0);
  const std::string socket = "sockets/" + std::to_string(::getpid()) + ".sock";
  const auto refused = [&](const std::string& file) {
    return "the settings file '" + (root.Path() / file).string() + "' is refused: it belongs to " +
           OtherUserCalled() + "; only a file of root or of this user is used";
  };
  const auto lockRefused = [&](const std::string& file) {
    return "the lock file '" + (root.Path() / file).string() + "' cannot be taken (it belongs to " +
           OtherUserCalled() + "; only a file of root or of this user is used)";
  };
  // Each case's use of the file: empty when it went through, else the
  // refusal; `*read` what was read from it.
  const struct {
    const char* file;
    const char* bytes;
    std::string (*use)(const std::filesystem::path& root, std::string* read);
    std::string failure;
    const char* read;  // what a file of root's gives
  } cases[] = {
      {"win.ini", "[intl]\niCountry=49\n",
       [](const std::filesystem::path&, std::string* read) {
         *read = std::to_string(GetProfileIntA("intl", "iCountry", 1));
         std::string failure;
         if (WinProfileReadable(&failure)) return std::string();
         if (WriteProfileStringA("intl", "iCountry", "1")) return std::string("written");
         return failure;
       },
       refused("win.ini"), "49"},
      {"registry/HKLM.hive", "a hive",
       [](const std::filesystem::path&, std::string* read) {
         HKEY key = nullptr;
         const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key);
         if (key != nullptr) RegCloseKey(key);
         *read = "status " + std::to_string(status);
         return status == ERROR_CANTREAD ? WinHiveReadFailure(HKEY_LOCAL_MACHINE) : std::string();
       },
       // Root's file of these bytes is read, and found damaged (ERROR_BADDB).
       refused("registry/HKLM.hive"), "status 1009"},
      {"registry/HKLM.lock", "",
       [](const std::filesystem::path&, std::string* read) {
         HKEY key = nullptr;
         const LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\P", 0, nullptr, 0,
                                                KEY_ALL_ACCESS, nullptr, &key, nullptr);
         if (key != nullptr) RegCloseKey(key);
         *read = "status " + std::to_string(status);
         return status == ERROR_SUCCESS ? std::string() : WinHiveLockFailure(HKEY_LOCAL_MACHINE);
       },
       lockRefused("registry/HKLM.lock"), "status 0"},
      {"printers/p.generation", "7",
       [](const std::filesystem::path&, std::string* read) {
         std::vector<uint8_t> bytes;
         std::string failure;
         WinReadSettingsFile(WinPrinterFolder(nullptr), "p.generation", kWinCountFileLimit, &bytes,
                             &failure);
         read->assign(bytes.begin(), bytes.end());
         return failure;
       },
       refused("printers/p.generation"), "7"},
      {"printers/p.lock", "",
       [](const std::filesystem::path&, std::string* read) {
         const WinPrinterSettingsLock lock("P");
         *read = lock.Held() ? "held" : "not held";
         return lock.Failure();
       },
       lockRefused("printers/p.lock"), "held"},
      {"models/laser.zrm", "a model",
       [](const std::filesystem::path&, std::string* read) {
         std::string failure;
         const WinSettingsDirectory models = WinOpenSettingsFolder("models", false, nullptr);
         *read = WinSettingsFileOpens(models, "laser.zrm", kWinModelFileLimit, &failure)
                     ? "opens"
                     : "does not open";
         return failure;
       },
       refused("models/laser.zrm"), "opens"},
      {"windows/messages", "messages",
       [](const std::filesystem::path&, std::string* read) {
         const UINT number = RegisterWindowMessageW(u"zr-owner-test");
         *read = number != 0 ? "registered" : "not registered";
         return number != 0 ? std::string() : WinWindowDirectoryFailure();
       },
       // Root's file of these bytes is read, and is no record of messages.
       refused("windows/messages"), "not registered"},
      {"windows/.lock", "",
       [](const std::filesystem::path&, std::string* read) {
         const UINT number = RegisterWindowMessageW(u"zr-owner-test");
         *read = number != 0 ? "registered" : "not registered";
         return number != 0 ? std::string() : WinWindowDirectoryFailure();
       },
       lockRefused("windows/.lock"), "registered"},
      {socket.c_str(), "",
       [](const std::filesystem::path&, std::string* read) {
         HWND window = CreateWindowExW(0, u"ZrOwnerTestWindow", u"", 0, 0, 0, 0, 0, nullptr,
                                       nullptr, nullptr, nullptr);
         *read = window != nullptr ? "listening" : "not listening";
         if (window == nullptr) return WinWindowDirectoryFailure();
         DestroyWindow(window);
         return std::string();
       },
       refused(socket), "listening"},
      {"zrlaunch.log", "earlier line\n",
       [](const std::filesystem::path& at, std::string* read) {
         int status = 0;
         const std::string output = RunLaunch("started", &status);
         std::ifstream log(at / "zrlaunch.log", std::ios::binary);
         *read = std::string(std::istreambuf_iterator<char>(log), {});
         return status == 0 && output.empty() ? std::string() : output;
       },
       "zrlaunch: " + refused("zrlaunch.log") + "\n", "earlier line\nstarted\n"},
      {"shares/srv/print$/fonts.dat", "from the server",
       [](const std::filesystem::path& at, std::string* read) {
         const std::u16string target = RWUtf8ToUtf16((at / "copied").string());
         const bool copied = CopyFileW(u"\\\\srv\\print$\\fonts.dat", target.c_str(), FALSE);
         std::ifstream copy(at / "copied", std::ios::binary);
         *read = std::string(std::istreambuf_iterator<char>(copy), {});
         std::filesystem::remove(at / "copied");
         return copied ? std::string() : WinCopyFileFailure();
       },
       refused("shares/srv/print$/fonts.dat"), "from the server"},
  };
  WNDCLASSW windowClass{};
  windowClass.lpszClassName = u"ZrOwnerTestWindow";
  windowClass.lpfnWndProc = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
  RegisterClassW(&windowClass);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& entry : std::filesystem::directory_iterator(root.Path()))
      std::filesystem::remove_all(entry.path());
    for (const char* folder : {"registry", "printers", "models", "windows", "sockets", "shares",
                               "shares/srv", "shares/srv/print$"}) {
      ASSERT_TRUE(std::filesystem::create_directory(root.Path() / folder));
      ASSERT_EQ(::chmod((root.Path() / folder).c_str(), 01777), 0);
    }
    const std::filesystem::path planted = root.Path() / c.file;
    ASSERT_TRUE(AsOtherUser([&] {
      const int file = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      const size_t size = std::strlen(c.bytes);
      const bool written = file >= 0 && ::write(file, c.bytes, size) == static_cast<ssize_t>(size);
      if (file >= 0) ::close(file);
      return written && ::chmod(planted.c_str(), 0666) == 0;
    }));
    const std::string before = Describe(planted);
    std::string read;
    EXPECT_EQ(c.use(root.Path(), &read), c.failure);
    EXPECT_EQ(Describe(planted), before) << "the other user's file stays as it was";
    if (std::string(c.file) == "win.ini") EXPECT_EQ(read, "1") << "nothing read from it";

    // Root's own file is read as before.
    ASSERT_EQ(::chown(planted.c_str(), 0, 0), 0);
    EXPECT_EQ(c.use(root.Path(), &read), "");
    EXPECT_EQ(read, c.read);
  }
}

// A settings file that cannot even be opened is told by what it is: a
// socket, or a terminal device with nothing behind it (/dev/tty's node, for
// a process without a terminal), rather than by the system's "no such
// device or address". The node needs root to be made.
TEST(WinSettingsFileTest, ANodeThatCannotBeOpenedIsToldByWhatItIs) {
  const ScopedSettingsRoot root;
  const std::filesystem::path profile = root.Path() / "win.ini";
  const std::filesystem::path hive = root.Path() / "registry" / "HKLM.hive";
  std::filesystem::create_directory(hive.parent_path());
  const auto socketAt = [](const std::filesystem::path& at) {
    const int made = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
    const bool bound =
        made >= 0 && ::bind(made, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (made >= 0) ::close(made);
    return bound;
  };
  const auto terminalAt = [](const std::filesystem::path& at) {
    return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(5, 0)) == 0;
  };
  for (const auto& path : {profile, hive}) {
    for (const bool socket : {true, false}) {
      SCOPED_TRACE(path.string() + (socket ? ": a socket" : ": a terminal's node"));
      std::filesystem::remove(path);
      if (!(socket ? socketAt(path) : terminalAt(path))) {
        EXPECT_FALSE(socket) << "no socket at " << path;
        continue;  // not root: no node
      }
      const std::string said = "the settings file '" + path.string() + "' is refused: it is " +
                               (socket ? "a socket" : "a character device") +
                               ", not a regular file";
      if (path == profile) {
        std::string failure;
        EXPECT_FALSE(WinProfileReadable(&failure));
        EXPECT_EQ(failure, said);
      } else {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), ERROR_CANTREAD);
        EXPECT_EQ(WinHiveReadFailure(HKEY_LOCAL_MACHINE), said);
      }
    }
    std::filesystem::remove(path);
  }
}

// Another user of a root every user may write (mode 0777) swaps a folder
// the writers use with a link to a private root's folder, over and over
// (renameat2 RENAME_EXCHANGE, the swap that wins a check-then-use race),
// while this user changes the hive, takes a printer's lock, counts its
// changes and registers window messages. Every writer works from the
// descriptor its check accepted, so none writes through the link: the
// private root stays byte-, mode- and owner-identical. The swapper makes a
// bounded number of swaps, and the writers write until it is done.
TEST(WinSettingsFolderTest, ALoopingSwapperWinsNoWrite) {
  if (const std::string why = NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  const ScopedSettingsRoot root;
  const ScopedTemporaryDirectory privateRoot;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\P", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_NE(RegisterWindowMessageW(u"zr-swap-test-0"), 0u);
  ASSERT_TRUE(WinPrinterSettingsLock("P").Held());
  for (const char* name : {"registry", "printers", "windows"}) {
    const std::filesystem::path target = privateRoot.Path() / name;
    std::filesystem::copy(root.Path() / name, target, std::filesystem::copy_options::recursive);
    for (const auto& entry : std::filesystem::directory_iterator(target))
      ::chmod(entry.path().c_str(), 0600);
    ::chmod(target.c_str(), 0700);
    std::filesystem::create_directory_symlink(target, root.Path() / (std::string(name) + ".swap"));
  }
  ASSERT_EQ(::chmod(root.Path().c_str(), 0777), 0);
  const std::map<std::string, std::string> before = Snapshot(privateRoot.Path());

  constexpr int kSwaps = 3000;  // even: every folder ends where it began
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    bool swapped =
        ::setgroups(0, nullptr) == 0 && ::setgid(kOtherUserId) == 0 && ::setuid(kOtherUserId) == 0;
    const int folder = ::open(root.Path().c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; swapped && i < kSwaps; ++i) {
      for (const char* name : {"registry", "printers", "windows"}) {
        const std::string link = std::string(name) + ".swap";
        swapped = swapped && ::renameat2(folder, name, folder, link.c_str(), RENAME_EXCHANGE) == 0;
      }
    }
    ::_exit(swapped ? 0 : 1);
  }
  int writes = 0;
  int status = 0;
  for (bool done = false; !done || writes < 60; ++writes) {
    done = done || ::waitpid(swapper, &status, WNOHANG) == swapper;
    const std::u16string text =
        u"value " + std::u16string(1, static_cast<char16_t>(u'a' + writes % 26));
    RegSetValueExW(key, u"Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * 2));
    {
      const WinPrinterSettingsLock lock("P");
      const WinSettingsDirectory printers = WinPrinterFolder(nullptr);
      if (lock.Held() && printers.IsOpen())
        WinReplaceFileAt(printers.Descriptor(), WinPrinterFileName("P", ".generation"),
                         std::to_string(writes));
    }
    const std::u16string message =
        u"zr-swap-test-" + std::u16string(1, static_cast<char16_t>(u'a' + writes % 26));
    RegisterWindowMessageW(message.c_str());
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the swapper could not swap";
  RegCloseKey(key);
  EXPECT_EQ(Snapshot(privateRoot.Path()), before) << "nothing was written through a link";
  for (const char* name : {"registry", "printers", "windows"})
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(root.Path() / name)));
}

// The root itself: a missing one is made only by a writer (a reader finds
// nothing there and makes nothing, parents included), a regular file in its
// place is named as such, and a root another user owns is refused by name
// as a folder of it is.
TEST(WinSettingsFolderTest, TheRootIsMadeOnlyByAWriterAndMustBeOurs) {
  const ScopedTemporaryDirectory parent;
  const std::filesystem::path missing = parent.Path() / "a" / "b" / "root";
  {
    const ScopedEnvironmentVariable variable("ZR_SETTINGS_ROOT", missing.c_str());
    std::string failure = "unset";
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\P", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(WinProfileReadable(&failure)) << failure;
    EXPECT_FALSE(WinOpenSettingsFolder("registry", false, &failure).IsOpen());
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(std::filesystem::exists(parent.Path() / "a")) << "a reader made the root";
    EXPECT_TRUE(WriteProfileStringA("intl", "sDecimal", ","));
    EXPECT_TRUE(std::filesystem::is_regular_file(missing / "win.ini"));
  }
  const std::filesystem::path file = parent.Path() / "file";
  std::ofstream(file) << "not a root";
  {
    const ScopedEnvironmentVariable variable("ZR_SETTINGS_ROOT", file.c_str());
    std::string failure;
    EXPECT_TRUE(WinOpenSettingsFolder("registry", true, &failure).Path().empty());
    EXPECT_EQ(failure, "the settings root '" + file.string() + "' is a regular file, not a folder");
  }
  if (NoOtherUser().empty()) {
    const std::filesystem::path others = parent.Path() / "others";
    ASSERT_EQ(::chmod(parent.Path().c_str(), 0777), 0);
    ASSERT_TRUE(AsOtherUser([&] { return ::mkdir(others.c_str(), 0755) == 0; }));
    const ScopedEnvironmentVariable variable("ZR_SETTINGS_ROOT", others.c_str());
    std::string failure;
    EXPECT_TRUE(WinOpenSettingsFolder("registry", false, &failure).Path().empty());
    EXPECT_EQ(failure, "the settings root '" + others.string() + "' is refused: it belongs to " +
                           OtherUserCalled() + "; only a folder of root or of this user is used");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &key), ERROR_CANTREAD);
    EXPECT_EQ(WinHiveReadFailure(HKEY_LOCAL_MACHINE), failure);
  }
}

}  // namespace
