#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/OtherLockHolder.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinFileLock.h"
#include "win32/WinRegistry.h"

namespace {

class WinRegistryTest : public ::testing::Test {
 protected:
  // Creates the key with full access; the test closes it.
  HKEY Create(HKEY root, const char16_t* path) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
  }
  void SetString(HKEY key, const char16_t* name, std::u16string text) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }

  // The value as a string; empty when it cannot be read.
  std::u16string ReadString(HKEY root, const char16_t* path, const char16_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    char16_t text[64] = {};
    DWORD size = sizeof(text) - sizeof(char16_t);
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::u16string(text) : std::u16string();
  }

  // The HKLM hive's file and its bytes as they now are.
  std::filesystem::path HivePath() const { return root_.Path() / "registry" / "HKLM.hive"; }
  std::filesystem::path LockPath() const { return root_.Path() / "registry" / "HKLM.lock"; }
  std::vector<char> HiveBytes() const {
    std::vector<char> bytes(std::filesystem::file_size(HivePath()));
    std::ifstream(HivePath(), std::ios::binary)
        .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  void WriteHive(const std::vector<char>& bytes) const {
    std::ofstream(HivePath(), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The names in the registry folder.
  std::vector<std::string> RegistryFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_.Path() / "registry"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ScopedSettingsRoot root_;
};

TEST_F(WinRegistryTest, TypedValuesComeBackAsStored) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Maker\\Driver");
  SetString(key, u"Name", u"Tray 2");
  const DWORD number = 0xCAFE;
  ASSERT_EQ(RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);
  const BYTE binary[] = {0, 1, 0xFF};
  ASSERT_EQ(RegSetValueExW(key, u"Blob", 0, REG_BINARY, binary, 3), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // Reopened through other letter cases, read-only.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\MAKER\\driver", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0;
  char16_t text[16] = {};
  DWORD size = sizeof(text);
  ASSERT_EQ(RegQueryValueExW(key, u"NAME", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(std::u16string(text), u"Tray 2");

  DWORD read = 0;
  size = sizeof(read);
  ASSERT_EQ(RegQueryValueExW(key, u"Count", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, 0xCAFEu);

  BYTE blob[8] = {};
  size = sizeof(blob);
  ASSERT_EQ(RegQueryValueExW(key, u"Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(size, 3u);
  EXPECT_EQ(std::memcmp(blob, binary, 3), 0);

  size = sizeof(blob);
  ASSERT_EQ(RegQueryValueExW(key, u"Empty", nullptr, &type, blob, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(WinRegistryTest, SizesAndShortBuffers) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Printers\\DevModes2");
  SetString(key, u"Queue", u"abcdef");
  DWORD size = 0;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"Queue", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 14u);

  char16_t shortBuffer[4] = {u'x', u'x', u'x', u'x'};
  size = sizeof(shortBuffer);
  EXPECT_EQ(
      RegQueryValueExW(key, u"Queue", nullptr, &type, reinterpret_cast<BYTE*>(shortBuffer), &size),
      ERROR_MORE_DATA);
  EXPECT_EQ(size, 14u);
  EXPECT_EQ(shortBuffer[0], u'x');
  EXPECT_EQ(RegQueryValueExW(key, u"Queue", nullptr, &type, reinterpret_cast<BYTE*>(shortBuffer),
                             nullptr),
            ERROR_INVALID_PARAMETER);
  RegCloseKey(key);
}

TEST_F(WinRegistryTest, MissingKeysValuesAndBadHandles) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\Nowhere", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);

  key = Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Somewhere");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(key, u"Missing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, nullptr, &size),
            ERROR_INVALID_HANDLE);

  // The parent was created along the way; other hives do not see it.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SYSTEM", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(WinRegistryTest, CreateReportsDispositionAndOpensRelativeToAKey) {
  DWORD disposition = 0;
  HKEY parent = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &parent, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  HKEY again = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"a\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(again);

  HKEY child = Create(parent, u"C");
  SetString(child, u"", u"default value");
  RegCloseKey(child);
  HKEY viaRoot = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A\\B\\C", 0, KEY_READ, &viaRoot), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(viaRoot, nullptr, nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 28u);
  RegCloseKey(viaRoot);
  RegCloseKey(parent);
}

TEST_F(WinRegistryTest, ReadOnlyKeysRefuseWritesAndDeletesWork) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"K");
  SetString(key, u"V", u"1");
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"K", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(key, u"V", 0, REG_SZ, nullptr, 0), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(key, u"V"), ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"K", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"v"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"V", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(WinRegistryTest, ValuesLiveUnderTheSettingsRootOnly) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Shared");
  SetString(key, u"V", u"x");
  RegCloseKey(key);
  EXPECT_TRUE(std::filesystem::exists(root_.Path() / "registry" / "HKLM.hive"));
  {
    ScopedSettingsRoot other;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Shared", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(WinRegistryTest, DamagedHiveFailsAndIsKeptAsItWas) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Maker");
  SetString(key, u"Model", u"Laser 4000");
  RegCloseKey(key);
  const auto path = HivePath();
  const std::vector<char> bytes = HiveBytes();

  struct Damage {
    const char* edge;
    std::vector<char> bytes;
  };
  std::vector<char> hugeCount = bytes;
  hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = '\xFF';  // key count
  std::vector<char> cut(bytes.begin(), bytes.end() - 3);
  std::vector<char> badMagic = bytes;
  badMagic[0] = 'X';
  std::vector<char> trailing = bytes;
  trailing.push_back('\0');
  const Damage damages[] = {{"key count beyond the file", hugeCount},
                            {"cut inside a value", cut},
                            {"wrong magic", badMagic},
                            {"bytes after the last key", trailing}};
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.edge);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(damage.bytes.data(), static_cast<std::streamsize>(damage.bytes.size()));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Maker", 0, KEY_READ, &key),
              ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_BADDB);
    EXPECT_EQ(std::filesystem::file_size(path), damage.bytes.size());
  }

  // Any byte changed, the names of keys and values and their data as much
  // as the counts, makes the whole file damaged: never other keys.
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (const char flip : {'\x01', '\x20', '\xFF'}) {
      std::vector<char> changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ flip);
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          .write(changed.data(), static_cast<std::streamsize>(changed.size()));
      ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &key), ERROR_BADDB)
          << "byte " << at << " changed by " << int{static_cast<unsigned char>(flip)};
    }
  }
}

// A hive written before hives carried their checksum (format 1: no
// checksum after the keys) still reads, and the next write adds one.
TEST_F(WinRegistryTest, AHiveOfTheEarlierFormatStillReads) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Maker");
  SetString(key, u"Model", u"Laser 4000");
  RegCloseKey(key);
  const auto path = HivePath();
  const std::vector<char> bytes = HiveBytes();
  ASSERT_EQ(bytes[4], 2) << "the format word follows the magic";
  std::vector<char> earlier(bytes.begin(), bytes.end() - 4);
  earlier[4] = 1;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(earlier.data(), static_cast<std::streamsize>(earlier.size()));

  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Maker", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  char16_t text[32] = {};
  DWORD type = 0;
  DWORD size = sizeof(text);
  ASSERT_EQ(RegQueryValueExW(key, u"Model", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"Laser 4000");
  RegCloseKey(key);

  key = Create(HKEY_LOCAL_MACHINE, u"Software\\Maker");
  SetString(key, u"Tray", u"Tray 2");
  RegCloseKey(key);
  const std::vector<char> rewritten = HiveBytes();
  ASSERT_GT(rewritten.size(), 8u);
  EXPECT_EQ(rewritten[4], 2) << "written again in the current format";
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Maker", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A disk too full for the new hive: the write fails saying the disk is
// full, the old hive stays and no part of the new one is left beside it.
TEST_F(WinRegistryTest, AWriteThatDoesNotFitLeavesTheHiveAsItWas) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Maker");
  SetString(key, u"Model", u"Laser 4000");
  RegCloseKey(key);
  const auto path = HivePath();
  const uintmax_t size = std::filesystem::file_size(path);
  for (const rlim_t limit : {rlim_t{0}, static_cast<rlim_t>(size)}) {
    SCOPED_TRACE("files may grow to " + std::to_string(limit) + " bytes");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // A write past the limit fails with EFBIG, as one on a full disk does.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit full{limit, limit};
      HKEY own = nullptr;
      if (setrlimit(RLIMIT_FSIZE, &full) != 0 ||
          RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Maker", 0, KEY_ALL_ACCESS, &own) !=
              ERROR_SUCCESS)
        _exit(100);
      const std::u16string longer(600, u'x');
      _exit(RegSetValueExW(own, u"Model", 0, REG_SZ, reinterpret_cast<const BYTE*>(longer.c_str()),
                           static_cast<DWORD>((longer.size() + 1) * 2)) == ERROR_DISK_FULL
                ? 0
                : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reports ERROR_DISK_FULL";
    EXPECT_EQ(RegistryFiles(), (std::vector<std::string>{"HKLM.hive", "HKLM.lock"}))
        << "no part of the new hive is left";
    EXPECT_EQ(std::filesystem::file_size(path), size);
  }
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Maker", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  char16_t text[32] = {};
  DWORD bytes = sizeof(text);
  EXPECT_EQ(
      RegQueryValueExW(key, u"Model", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &bytes),
      ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"Laser 4000");
  RegCloseKey(key);
}

// Makes every later call of the system call `number` in this process fail
// with EIO, as a disk that fails its writes would; false when the system
// will not filter calls.
bool FailSystemCall(uint32_t number) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// A new hive reaches the disk before it replaces the old one, and the
// folder's entry after: when either flush fails (the disk fails its writes)
// the change is refused, the old hive stays in place and nothing of the new
// one is left beside it.
TEST_F(WinRegistryTest, AHiveThatCannotBeFlushedLeavesTheOldOneInPlace) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Maker");
  SetString(key, u"Model", u"Laser 4000");
  RegCloseKey(key);
  const std::vector<char> stored = HiveBytes();
  const struct {
    const char* edge;
    uint32_t call;
  } cases[] = {
      {"the new file cannot be flushed", SYS_fdatasync},
      {"the folder cannot be flushed after the swap", SYS_fsync},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HKEY own = nullptr;
      if (!FailSystemCall(c.call) || RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Maker", 0,
                                                   KEY_ALL_ACCESS, &own) != ERROR_SUCCESS)
        _exit(100);
      const std::u16string other = u"Laser 5000";
      _exit(RegSetValueExW(own, u"Model", 0, REG_SZ, reinterpret_cast<const BYTE*>(other.c_str()),
                           static_cast<DWORD>((other.size() + 1) * 2)) == ERROR_CANTWRITE
                ? 0
                : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "system calls cannot be filtered here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the change is refused";
    EXPECT_TRUE(HiveBytes() == stored) << "the old hive is in place";
    EXPECT_EQ(RegistryFiles(), (std::vector<std::string>{"HKLM.hive", "HKLM.lock"}));
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"Software\\Maker", u"Model"), u"Laser 4000");
  }
}

// A hive changed behind this process's back, by another process through the
// registry (a new file renamed into place) or by rewriting the file in place
// with bytes of the same length, is read again at the next call.
TEST_F(WinRegistryTest, AHiveChangedElsewhereIsSeenAtTheNextCall) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Maker");
  SetString(key, u"Model", u"Laser 4000");
  const auto read = [key] {
    char16_t text[32] = {};
    DWORD size = sizeof(text);
    EXPECT_EQ(
        RegQueryValueExW(key, u"Model", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
        ERROR_SUCCESS);
    return std::u16string(text);
  };
  EXPECT_EQ(read(), u"Laser 4000");
  const auto path = HivePath();
  std::vector<char> before(std::filesystem::file_size(path));
  std::ifstream(path, std::ios::binary)
      .read(before.data(), static_cast<std::streamsize>(before.size()));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY own = nullptr;
    const std::u16string text = u"Laser 5000";
    const bool done =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Maker", 0, KEY_ALL_ACCESS, &own) ==
            ERROR_SUCCESS &&
        RegSetValueExW(own, u"Model", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2)) == ERROR_SUCCESS;
    _exit(done ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read(), u"Laser 5000");

  // The old bytes written over the file in place: same length, same file.
  ASSERT_EQ(std::filesystem::file_size(path), before.size());
  std::fstream(path, std::ios::binary | std::ios::in | std::ios::out)
      .write(before.data(), static_cast<std::streamsize>(before.size()));
  EXPECT_EQ(read(), u"Laser 4000");
  RegCloseKey(key);
}

// Two processes writing the same hive at once: each call locks the hive's
// file, so no process writes back a hive that misses the other's values.
TEST_F(WinRegistryTest, ProcessesSharingTheRootLoseNoWrites) {
  constexpr int kEach = 60;
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared");
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  const auto writeAll = [](const std::u16string& prefix) {
    HKEY own = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, KEY_ALL_ACCESS, &own) !=
        ERROR_SUCCESS)
      return false;
    bool written = true;
    for (DWORD i = 0; i < kEach; ++i) {
      std::u16string name = prefix;
      for (const char digit : std::to_string(i)) name += static_cast<char16_t>(digit);
      written &= RegSetValueExW(own, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i),
                                4) == ERROR_SUCCESS;
    }
    RegCloseKey(own);
    return written;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(writeAll(u"child-") ? 0 : 1);
  EXPECT_TRUE(writeAll(u"parent-"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD count = 0;
  for (;; ++count) {
    char16_t name[32];
    DWORD nameSize = 32;
    if (RegEnumValueW(key, count, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
  }
  EXPECT_EQ(count, 2u * kEach);
  RegCloseKey(key);
}

// A hive whose lock cannot be taken is read but never written: every kind of
// change is refused with ERROR_LOCK_FAILED, the hive's file stays as it was,
// and the reason names the lock file. Writing unlocked would put back a hive
// that misses what another process wrote meanwhile.
TEST_F(WinRegistryTest, AChangeWithoutTheHiveLockIsRefusedAndNamesTheLock) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Printers\\Base");
  SetString(key, u"Driver", u"Laser 4000");
  const std::vector<char> before = HiveBytes();
  // The lock's name taken by a folder: no process can take it as a file.
  std::filesystem::remove(LockPath());
  std::filesystem::create_directory(LockPath());

  const std::u16string text = u"Other";
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  const DWORD size = static_cast<DWORD>((text.size() + 1) * 2);
  HKEY created = nullptr;
  const struct {
    const char* change;
    LSTATUS status;
  } changes[] = {
      {"a value set", RegSetValueExW(key, u"Driver", 0, REG_SZ, bytes, size)},
      {"a value added", RegSetValueExW(key, u"Port", 0, REG_SZ, bytes, size)},
      {"a value deleted", RegDeleteValueW(key, u"Driver")},
      {"a key made", RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\New", 0, nullptr, 0,
                                     KEY_ALL_ACCESS, nullptr, &created, nullptr)},
      {"a tree deleted", RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Printers")},
  };
  for (const auto& change : changes) {
    EXPECT_EQ(change.status, ERROR_LOCK_FAILED) << change.change;
    EXPECT_EQ(WinHiveLockFailure(HKEY_LOCAL_MACHINE),
              "the lock file '" + LockPath().string() + "' cannot be taken (it is a directory)")
        << change.change;
  }
  EXPECT_EQ(created, nullptr);
  EXPECT_TRUE(HiveBytes() == before) << "the hive is as it was";
  EXPECT_EQ(RegistryFiles(), (std::vector<std::string>{"HKLM.hive", "HKLM.lock"}));
  // Reading needs no lock; a key that exists opens through the create call.
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"Printers\\Base", u"Driver"), u"Laser 4000");
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\Base", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &created, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(created);
  RegCloseKey(key);

  // A lock that can be taken again: changes go through, and the reason is gone.
  std::filesystem::remove(LockPath());
  key = Create(HKEY_LOCAL_MACHINE, u"Printers\\Base");
  SetString(key, u"Driver", u"Laser 5000");
  RegCloseKey(key);
  EXPECT_EQ(WinHiveLockFailure(HKEY_LOCAL_MACHINE), "");
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"Printers\\Base", u"Driver"), u"Laser 5000");
}

// A call looks before it locks: while another process holds the hive's
// lock (a stopped program, another user's long write), a call that would
// leave the hive as it is answers at once without the lock, and only a real
// change waits for it (here for a limit of a fifth of a second, then
// refused). The file is left alone either way.
TEST_F(WinRegistryTest, ACallThatChangesNothingTakesNoLock) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Printers\\Base");
  SetString(key, u"Driver", u"Laser 4000");
  const std::vector<char> before = HiveBytes();
  const GOtherLockHolder other(LockPath());
  ASSERT_TRUE(other.Held());
  WinSetLockWaitLimits(std::chrono::seconds(60), std::chrono::milliseconds(200));

  const std::u16string same = u"Laser 4000";
  const std::u16string changed = u"Laser 5000";
  const auto set = [&](const std::u16string& text) {
    return RegSetValueExW(key, u"DRIVER", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * 2));
  };
  HKEY opened = nullptr;
  DWORD disposition = 0;
  const struct {
    const char* call;
    std::function<LSTATUS()> run;
    LSTATUS expected;
    bool locks;
  } calls[] = {
      {"a key made that exists",
       [&] {
         return RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"printers\\base", 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &opened, &disposition);
       },
       ERROR_SUCCESS, false},
      {"a value set to the bytes it holds", [&] { return set(same); }, ERROR_SUCCESS, false},
      {"a value deleted that is not there", [&] { return RegDeleteValueW(key, u"Port"); },
       ERROR_FILE_NOT_FOUND, false},
      {"a tree deleted that is not there",
       [&] { return RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Printers\\Gone"); }, ERROR_FILE_NOT_FOUND,
       false},
      {"a value changed", [&] { return set(changed); }, ERROR_LOCK_VIOLATION, true},
  };
  std::vector<std::string> failures;
  std::vector<LSTATUS> statuses;
  for (const auto& call : calls) {
    statuses.push_back(call.run());
    failures.push_back(WinHiveLockFailure(HKEY_LOCAL_MACHINE));
  }
  WinSetLockWaitLimits(std::chrono::seconds(3), std::chrono::seconds(60));
  for (size_t i = 0; i < std::size(calls); ++i) {
    EXPECT_EQ(statuses[i], calls[i].expected) << calls[i].call;
    // Only a call that waited for the lock and gave up names it.
    EXPECT_EQ(failures[i].find("held it for longer than the 200 ms") != std::string::npos,
              calls[i].locks)
        << calls[i].call << ": " << failures[i];
  }
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_TRUE(HiveBytes() == before) << "the hive is as it was";
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"Printers\\Base", u"Driver"), u"Laser 4000");
  RegCloseKey(opened);
  RegCloseKey(key);
}

// A call that would leave the hive as it is takes no lock, also on a hive
// that another process wrote since this one last held the lock (as an
// install writes it before a print reads it): no lock file is even opened.
TEST_F(WinRegistryTest, ACallThatChangesNothingOnAnotherProcessesHiveOpensNoLock) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HKEY own = nullptr;
    const std::u16string text = u"Laser 4000";
    const bool done =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\Base", 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &own, nullptr) == ERROR_SUCCESS &&
        RegSetValueExW(own, u"Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2)) == ERROR_SUCCESS;
    _exit(done ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(std::filesystem::remove(LockPath()));
  const std::vector<char> before = HiveBytes();

  HKEY key = nullptr;
  DWORD disposition = 0;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"printers\\base", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  const std::u16string same = u"Laser 4000";
  EXPECT_EQ(RegSetValueExW(key, u"driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(same.c_str()),
                           static_cast<DWORD>((same.size() + 1) * 2)),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"Port"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"Printers\\Gone"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  EXPECT_EQ(RegistryFiles(), std::vector<std::string>{"HKLM.hive"}) << "no lock file was made";
  EXPECT_TRUE(HiveBytes() == before);
}

// A writer's new hive carries its mark until its folder was flushed after
// it; until then a writer whose flush fails puts the old file back. A call
// that would leave such a file as it is therefore waits for the writer's
// lock and looks again: here the writer takes its file back, so the value
// the call sets, which only that file held, is written after all.
TEST_F(WinRegistryTest, ACallThatChangesNothingOnAFileItsWriterMayTakeBackLooksAgainUnderTheLock) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Printers\\Base");
  SetString(key, u"Driver", u"Laser 4000");
  const std::vector<char> old = HiveBytes();
  SetString(key, u"Driver", u"Laser 5000");
  const std::vector<char> writers = HiveBytes();
  WriteHive(old);
  ASSERT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"Printers\\Base", u"Driver"), u"Laser 4000");

  // Another process's writer holds the lock and has swapped in its file,
  // marked: not yet in place for good.
  const auto putInPlace = [&](const std::vector<char>& bytes, mode_t mode) {
    const std::filesystem::path swapped = HivePath().string() + ".swapped";
    std::ofstream(swapped, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ::chmod(swapped.c_str(), mode);
    std::filesystem::rename(swapped, HivePath());
  };
  std::mutex mutex;
  std::condition_variable changed;
  bool waiting = false;
  bool answered = false;
  LSTATUS status = ERROR_SUCCESS;
  WinSetLockWaitLimits(std::chrono::milliseconds(0), std::chrono::seconds(60));
  WinSetLockWaitReporter([&](const std::string&) {
    const std::lock_guard<std::mutex> hold(mutex);
    waiting = true;
    changed.notify_all();
  });
  std::thread call;
  bool waited = false;
  {
    const GOtherLockHolder writer(LockPath());
    ASSERT_TRUE(writer.Held());
    putInPlace(writers, 01644);
    call = std::thread([&] {
      const std::u16string same = u"Laser 5000";
      const LSTATUS answer =
          RegSetValueExW(key, u"Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(same.c_str()),
                         static_cast<DWORD>((same.size() + 1) * 2));
      const std::lock_guard<std::mutex> hold(mutex);
      status = answer;
      answered = true;
      changed.notify_all();
    });
    {
      std::unique_lock<std::mutex> hold(mutex);
      changed.wait(hold, [&] { return waiting || answered; });
    }
    // The writer's folder flush failed: the old file goes back, and the
    // writer lets its lock go.
    putInPlace(old, 0644);
    const std::lock_guard<std::mutex> hold(mutex);
    waited = waiting;
  }
  call.join();
  WinSetLockWaitReporter(nullptr);
  EXPECT_TRUE(waited) << "the call waited for the writer";
  WinSetLockWaitLimits(std::chrono::seconds(3), std::chrono::seconds(60));
  EXPECT_EQ(status, ERROR_SUCCESS);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"Printers\\Base", u"Driver"), u"Laser 5000")
      << "the value is in the hive that stays";
  struct stat info {};
  ASSERT_EQ(::stat(HivePath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & S_ISVTX, 0u) << "a written hive is in place for good";

  // A file in place for good (another process's, unmarked) is taken as it
  // reads: while its writer's lock is kept, the call answers without it.
  putInPlace(writers, 0644);
  WinSetLockWaitLimits(std::chrono::seconds(3), std::chrono::milliseconds(200));
  {
    const GOtherLockHolder writer(LockPath());
    ASSERT_TRUE(writer.Held());
    const std::u16string same = u"Laser 5000";
    EXPECT_EQ(RegSetValueExW(key, u"Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(same.c_str()),
                             static_cast<DWORD>((same.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  WinSetLockWaitLimits(std::chrono::seconds(3), std::chrono::seconds(60));
  RegCloseKey(key);
}

// The lock file is made for every user of a shared root whatever the umask,
// and root's lock file, which another user may only read, is still taken by
// that user: a change waits while someone else holds it instead of writing
// unlocked. The hive that user then writes (in a folder every user may
// write) is theirs, and is refused by name as root's settings; a lock file
// of a third user is not taken at all.
TEST_F(WinRegistryTest, UsersSharingTheRootTakeTheLockOfAnotherUser) {
  const mode_t umask = ::umask(077);
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Printers\\Base");
  SetString(key, u"Driver", u"Laser 4000");
  RegCloseKey(key);
  ::umask(umask);
  struct stat made {};
  ASSERT_EQ(::stat(LockPath().c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0666u) << "made for every user despite umask 077";

  if (::geteuid() != 0) GTEST_SKIP() << "only root can make another user's lock file";
  // Root's lock file readable by others, as an earlier version made it; the
  // root's folders writable by the user 65534 who changes the hive.
  ASSERT_EQ(::chmod(LockPath().c_str(), 0644), 0);
  ASSERT_EQ(::chmod((root_.Path() / "registry").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(root_.Path().c_str(), 0755), 0);
  const std::vector<char> before = HiveBytes();

  // The child changes the hive once this process holds the lock (taken
  // after the fork, so that the child holds no descriptor of it).
  int held[2] = {-1, -1};
  ASSERT_EQ(::pipe(held), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(held[1]);
    char go = 0;
    if (::read(held[0], &go, 1) != 1 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(100);
    HKEY own = nullptr;
    const std::u16string text = u"Laser 5000";
    const bool done =
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\Base", 0, KEY_ALL_ACCESS, &own) ==
            ERROR_SUCCESS &&
        RegSetValueExW(own, u"Driver", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>((text.size() + 1) * 2)) == ERROR_SUCCESS;
    _exit(done ? 0 : 1);
  }
  ::close(held[0]);
  {
    const WinFileLock lock(LockPath(), 0666);
    EXPECT_TRUE(lock.Held());
    EXPECT_EQ(::write(held[1], "g", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(HiveBytes() == before) << "the other user waits for the lock held here";
  }
  ::close(held[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's change goes through once the lock is free";
  struct stat written {};
  ASSERT_EQ(::stat(HivePath().c_str(), &written), 0);
  EXPECT_EQ(written.st_uid, 65534u);
  EXPECT_FALSE(HiveBytes() == before);
  const passwd* other = ::getpwuid(65534);
  const std::string otherUser =
      other != nullptr ? "user '" + std::string(other->pw_name) + "'" : "user 65534";
  HKEY refused = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Printers\\Base", 0, KEY_READ, &refused),
            ERROR_CANTREAD);
  EXPECT_EQ(WinHiveReadFailure(HKEY_LOCAL_MACHINE),
            "the settings file '" + HivePath().string() + "' is refused: it belongs to " +
                otherUser + "; only a file of root or of this user is used");

  // A lock file of a third user: refused by name, the hive left as it is.
  ASSERT_EQ(::chown(LockPath().c_str(), 12345, 12345), 0);
  const WinFileLock third(LockPath(), 0666);
  EXPECT_FALSE(third.Held());
  EXPECT_EQ(third.Failure(),
            "it belongs to user 12345; only a file of root or of this user is used");
}

// Writers killed while they wrote leave their partial hive behind; the next
// change, holding the lock, removes those of processes that no longer run
// and the one fixed name earlier writers used, and leaves a running
// process's file alone.
TEST_F(WinRegistryTest, TheNextChangeRemovesWhatKilledWritersLeft) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Maker");
  const std::filesystem::path folder = root_.Path() / "registry";
  // pid 4194305 is past the largest the kernel hands out; pid 1 always runs.
  const std::string killed = ".HKLM.hive.4194305.0123456789abcdef.partial";
  const std::string running = ".HKCU.hive.1.0123456789abcdef.partial";
  for (const std::string& name : {killed, running, std::string("HKLM.hive.new")})
    std::ofstream(folder / name) << "half a hive";
  SetString(key, u"Model", u"Laser 4000");
  RegCloseKey(key);
  EXPECT_EQ(RegistryFiles(), (std::vector<std::string>{running, "HKLM.hive", "HKLM.lock"}));
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"Software\\Maker", u"Model"), u"Laser 4000");
}

// Hive bytes in the earlier format (1, no checksum) with the keys given in
// the order given, each with one value per name in `values`.
std::vector<char> EarlierFormatHive(const std::vector<std::u16string>& paths,
                                    const std::vector<std::u16string>& values = {}) {
  std::vector<char> bytes{'Z', 'R', 'R', 'H'};
  const auto u32 = [&](uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
  };
  const auto units = [&](const std::u16string& text) {
    u32(static_cast<uint32_t>(text.size()));
    for (const char16_t unit : text) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
  };
  u32(1);
  u32(static_cast<uint32_t>(paths.size()));
  for (const std::u16string& path : paths) {
    units(path);
    u32(static_cast<uint32_t>(values.size()));
    for (const std::u16string& name : values) {
      units(name);
      u32(REG_DWORD);
      u32(4);
      u32(7);
    }
  }
  return bytes;
}

// A hive of the earlier format has no checksum, but its writers laid it out
// in one way: the root key first, keys in order of their folded paths, each
// after its parent, value names once per key. A hive laid out otherwise is
// damaged, so a changed key name reads as a damaged hive where it can, never
// as another key.
TEST_F(WinRegistryTest, AnEarlierFormatHiveIsCheckedForWhatItsWritersLeft) {
  std::filesystem::create_directories(HivePath().parent_path());
  const struct {
    const char* edge;
    std::vector<char> bytes;
    LSTATUS status;
  } cases[] = {
      {"laid out as written", EarlierFormatHive({u"", u"A", u"A\\B", u"C"}, {u"V", u"W"}),
       ERROR_SUCCESS},
      {"no root key", EarlierFormatHive({u"A", u"A\\B"}), ERROR_BADDB},
      {"the root key after another", EarlierFormatHive({u"A", u"", u"A\\B"}), ERROR_BADDB},
      {"keys out of order", EarlierFormatHive({u"", u"C", u"A", u"A\\B"}), ERROR_BADDB},
      {"a key twice in other letters", EarlierFormatHive({u"", u"A", u"a", u"A\\B"}), ERROR_BADDB},
      {"a key without its parent", EarlierFormatHive({u"", u"A", u"A\\B", u"A\\C\\D"}),
       ERROR_BADDB},
      {"an empty part in a path", EarlierFormatHive({u"", u"A", u"A\\\\B"}), ERROR_BADDB},
      {"a path ending in a separator", EarlierFormatHive({u"", u"A", u"A\\"}), ERROR_BADDB},
      {"a value name twice in other letters", EarlierFormatHive({u"", u"A", u"A\\B"}, {u"V", u"v"}),
       ERROR_BADDB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    WriteHive(c.bytes);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A\\B", 0, KEY_READ, &key), c.status);
    if (key != nullptr) RegCloseKey(key);
  }

  // The current format turned into the earlier one (its format set to 1 and
  // its checksum cut off), then one unit of a printer's key name changed: its
  // sub-key no longer has a parent, which is damage, not "no such printer".
  std::filesystem::remove(HivePath());
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Printers\\Office\\PrinterDriverData");
  SetString(key, u"Model", u"Laser 4000");
  RegCloseKey(key);
  std::vector<char> earlier = HiveBytes();
  earlier.resize(earlier.size() - 4);
  earlier[4] = 1;
  WriteHive(earlier);
  ASSERT_EQ(ReadString(HKEY_LOCAL_MACHINE, u"Printers\\Office\\PrinterDriverData", u"Model"),
            u"Laser 4000");
  const std::string name("O\0f\0f\0i\0c\0e\0", 12);
  const size_t at = std::string(earlier.begin(), earlier.end()).find(name);
  ASSERT_NE(at, std::string::npos);
  // (A change of letter case only names the same key.)
  for (const char flip : {'\x01', '\x02', '\x10'}) {
    std::vector<char> changed = earlier;
    changed[at + 4] = static_cast<char>(changed[at + 4] ^ flip);
    WriteHive(changed);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Printers", 0, KEY_READ, &key), ERROR_BADDB)
        << "changed by " << int{flip};
  }
}

}  // namespace
