// The services object: temporary names (pattern, no collisions, exclusive
// creation), binary printer data in 248-byte chunks and objects stored through
// them, the lock discipline (recursive per thread, EnsureLock), the process
// cells, and the user-mode services (time, spool directory, locale, spooler
// channel).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "device/GDriverContextBase.h"
#include "device/GFatalError.h"
#include "device/GLockBase.h"
#include "foundation/GJobChannel.h"
#include "foundation/GLocaleInfo.h"
#include "tests/support/Files.h"
#include "tests/support/ScopedEnvironment.h"
#include "win32/WinErrors.h"
#include "win32/WinProfile.h"
#include "win32/WinRegistry.h"
#include "win32/WinSpooler.h"

namespace {

namespace fs = std::filesystem;

// The services work with UTF-16 text; paths and patterns in these tests are UTF-8.
std::string Narrow(const RWWString& text) { return RWUtf16ToUtf8(text.str()); }
RWWString Wide(const std::string& text) { return RWWString(RWUtf8ToUtf16(text)); }

// The stream is a temporary that closes at the end of the statement, so the contents are complete
// when the function returns. An existing file is overwritten.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// symlink_status looks at the entry itself and does not follow a link, so the mode is that of what
// really stands at the path. The mask keeps the permission bits only.
unsigned ModeOf(const fs::path& path) {
  return static_cast<unsigned>(fs::symlink_status(path).permissions() & fs::perms::mask);
}

class GTestContext : public GDriverContextBase {
 public:
  explicit GTestContext(const char16_t* printerName) { SetNames(printerName, u"Model", u"LPT1:"); }
};

// A raw printer-data value as the spooler stand-in keeps it.
struct GRawValue {
  DWORD type = REG_NONE;
  std::vector<uint8_t> bytes;
};

// Goes to the spooler calls directly and not through the services object, so the tests can check
// the stored layout independently of the code that reads it back. Returns nothing if the printer
// cannot be opened or the value does not exist.
std::optional<GRawValue> ReadRaw(const char16_t* printerName, const RWWString& valueName) {
  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName, &printer, nullptr)) return std::nullopt;
  GRawValue value;
  DWORD needed = 0;
  // Asks for the size first, with no buffer.
  DWORD status = GetPrinterDataW(printer, valueName.data(), &value.type, nullptr, 0, &needed);
  // A value with contents does not fit the missing buffer and reports ERROR_MORE_DATA with its
  // size. An empty value succeeds at once with a size of 0, needs no second call and is returned
  // with no bytes, which differs from a missing value.
  if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && needed > 0)) {
    value.bytes.resize(needed);
    status = GetPrinterDataW(printer, valueName.data(), &value.type, value.bytes.data(), needed,
                             &needed);
  }
  // Closed before the status is looked at, so the handle is released on the failing path too.
  ClosePrinter(printer);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

uint32_t AsDword(const GRawValue& value) {
  EXPECT_EQ(value.type, REG_DWORD);
  EXPECT_EQ(value.bytes.size(), 4u);
  // The EXPECT above records a failure but carries on, so the length is checked again before the
  // four bytes are read.
  if (value.bytes.size() != 4) return 0;
  // Low byte first: the bytes 2, 0, 0, 0 give 2. The last byte is made unsigned before it is
  // shifted by 24, as it could otherwise run into the sign bit of an int.
  return value.bytes[0] | value.bytes[1] << 8 | value.bytes[2] << 16 |
         static_cast<uint32_t>(value.bytes[3]) << 24;
}

// Each test gets its own settings root (registry, printer data, WIN.INI, spool
// folder) and uses the installed user-mode services object. (A services object
// kept by the fixture would be deleted by the next one a test constructs.)
class GOSFactoryTest : public ::testing::Test {
 protected:
  GOSFactory& Factory() { return *installed_; }
  const fs::path& Root() const { return root_.Path(); }

  // Borrowed and never deleted here. Installing again returns the object that is already
  // installed, so the tests share one services object while root_ gives each of them separate
  // settings.
  GOSFactory* installed_ = InstallUserOSFactory();
  ScopedSettingsRoot root_;
  GTestContext printer_{u"Printer A"};
};

// --- Temporary names --------------------------------------------------------

const std::regex kDefaultName("[0-9A-Z]{8}\\.[0-9A-Z]{3}");

// Creates `count` temporary files and returns their names without the folder, so runs in different
// folders can be compared. A repeated name disappears in the set and shows as a size below
// `count`.
std::set<std::string> MakeNames(GOSFactory& factory, const fs::path& directory, int count) {
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    const std::string name = Narrow(factory.MakeTemporaryName(Wide(directory), RWWString(), 0));
    EXPECT_FALSE(name.empty());
    names.insert(fs::path(name).filename().string());
  }
  return names;
}

TEST_F(GOSFactoryTest, TemporaryNameFollowsTheTemplateBehindOneSeparator) {
  const std::string directory = Root().string();
  struct Case {
    const char* edge;
    std::string directory;
    const char16_t* nameTemplate;
    std::regex expected;
  };
  const std::vector<Case> cases = {
      {"empty template: the default, separator added", directory, u"",
       std::regex(directory + "/[0-9A-Z]{8}\\.[0-9A-Z]{3}")},
      {"directory ending in the separator: none added", directory + "/", u"",
       std::regex(directory + "/[0-9A-Z]{8}\\.[0-9A-Z]{3}")},
      {"only '&' is replaced", directory, u"PCM&&&&&.PFM",
       std::regex(directory + "/PCM[0-9A-Z]{5}\\.PFM")},
  };
  // regex_match compares the whole name, so a doubled separator or an extra character at either
  // end is a mismatch.
  for (const Case& c : cases) {
    const std::string name =
        Narrow(Factory().MakeTemporaryName(Wide(c.directory), RWWString(c.nameTemplate), 0));
    EXPECT_TRUE(std::regex_match(name, c.expected)) << c.edge << ": " << name;
    // The call does not just invent a name: the file exists when it returns, which is what
    // reserves the name against others.
    EXPECT_TRUE(fs::is_regular_file(name)) << c.edge;
  }
  EXPECT_EQ(Narrow(Factory().GetTemporaryNameTemplate()), "&&&&&&&&.&&&");
}

// 500 distinct entries from 500 calls mean that no name came twice. The files are empty, and mode
// 0600 leaves them to their owner.
TEST_F(GOSFactoryTest, TemporaryNamesAreCreatedPrivateAndNeverRepeat) {
  const std::set<std::string> names = MakeNames(Factory(), Root(), 500);
  EXPECT_EQ(names.size(), 500u);
  for (const std::string& name : names) {
    ASSERT_TRUE(std::regex_match(name, kDefaultName)) << name;
    EXPECT_EQ(fs::file_size(Root() / name), 0u);
    EXPECT_EQ(ModeOf(Root() / name), 0600u);
  }
}

TEST_F(GOSFactoryTest, TwoRunsNeverCollide) {
  // Two runs into separate folders: a generator seeded from the clock would
  // draw the same names twice.
  fs::create_directory(Root() / "first");
  fs::create_directory(Root() / "second");
  const std::set<std::string> first = MakeNames(Factory(), Root() / "first", 200);
  const std::set<std::string> second = MakeNames(Factory(), Root() / "second", 200);
  std::vector<std::string> shared;
  // set_intersection needs sorted input, which std::set provides.
  std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                        std::back_inserter(shared));
  EXPECT_TRUE(shared.empty()) << shared.size() << " names drawn by both runs";

  // Two runs racing in one folder each get names of their own.
  fs::create_directory(Root() / "race");
  // Each thread fills its own set, and the sets are read after the join, so the test itself needs
  // no lock. What the threads share is the services object and the folder.
  std::set<std::string> raced[2];
  std::thread other([&] { raced[1] = MakeNames(Factory(), Root() / "race", 300); });
  raced[0] = MakeNames(Factory(), Root() / "race", 300);
  other.join();
  std::set<std::string> all(raced[0].begin(), raced[0].end());
  all.insert(raced[1].begin(), raced[1].end());
  // 300 and 300 names make 600 in the union only if the runs have none in common.
  EXPECT_EQ(all.size(), 600u);
}

TEST_F(GOSFactoryTest, TemporaryNameNeverTakesAnExistingFile) {
  const RWWString directory = Wide(Root().string());
  // The characters a '&' can become. "X&.TMP" therefore stands for 36 names, of which 35 are taken
  // by the loop below.
  const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Every name of the template but "XQ.TMP" exists, with contents.
  for (const char c : digits) {
    if (c != 'Q') WriteFile(Root() / (std::string("X") + c + ".TMP"), "kept");
  }
  // The one free name has to be found, however many taken ones are tried before it.
  EXPECT_EQ(Narrow(Factory().MakeTemporaryName(directory, RWWString(u"X&.TMP"), 0)),
            (Root() / "XQ.TMP").string());

  // Now every name is taken: no name, and no file touched.
  EXPECT_TRUE(Factory().MakeTemporaryName(directory, RWWString(u"X&.TMP"), 1).isNull());
  // A template without '&' stands for a single name, and that one exists, so there is nothing else
  // to try.
  EXPECT_TRUE(Factory().MakeTemporaryName(directory, RWWString(u"XA.TMP"), 0).isNull());
  // The taken files still hold their text, so none was truncated by an attempt. XQ.TMP is empty
  // because the first call created it.
  for (const char c : digits) {
    const fs::path path = Root() / (std::string("X") + c + ".TMP");
    EXPECT_EQ(ReadWholeFile(path), c == 'Q' ? "" : "kept") << path;
  }

  // A folder that takes no file gives up at once.
  EXPECT_TRUE(
      Factory().MakeTemporaryName(Wide((Root() / "missing").string()), RWWString(), 1).isNull());
}

// --- Printer data -----------------------------------------------------------

TEST_F(GOSFactoryTest, BinaryPrinterDataIsStoredIn248ByteChunks) {
  // A chunk shorter than 248 bytes ends the data, so a size that is a multiple of 248 is followed
  // by an empty chunk. The number of chunks is size / 248 + 1: 247 gives 1, 248 gives 2 and 497
  // gives 3.
  struct Case {
    const char* edge;
    uint32_t size;
    std::vector<uint32_t> chunks;
  };
  const std::vector<Case> cases = {
      {"empty: one empty chunk", 0, {0}},
      {"one byte short of a chunk", 247, {247}},
      {"exactly one chunk: an empty chunk follows", 248, {248, 0}},
      {"one byte past a chunk", 249, {248, 1}},
      {"exactly two chunks", 496, {248, 248, 0}},
      {"one byte past two chunks", 497, {248, 248, 1}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data(c.size);
    // The byte depends on its position and on the size of the case. Chunks in the wrong order, or
    // left over from the case before under the same name, would not match.
    for (uint32_t i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>(i * 7 + c.size);
    ASSERT_EQ(Factory().SetPrinterDataBinary(&printer_, u"Blob", data.data(), c.size), 1) << c.edge;

    // The plain name holds the number of chunks as a DWORD; the data itself is under "Blob:0",
    // "Blob:1" and so on.
    const std::optional<GRawValue> count = ReadRaw(u"Printer A", u"Blob");
    ASSERT_TRUE(count) << c.edge;
    EXPECT_EQ(AsDword(*count), c.chunks.size()) << c.edge;
    uint32_t offset = 0;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      const std::u16string name = u"Blob:" + RWUtf8ToUtf16(std::to_string(i));
      const std::optional<GRawValue> chunk = ReadRaw(u"Printer A", name);
      ASSERT_TRUE(chunk) << c.edge << ": chunk " << i;
      EXPECT_EQ(chunk->type, REG_BINARY) << c.edge;
      EXPECT_EQ(chunk->bytes,
                std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + c.chunks[i]))
          << c.edge << ": chunk " << i;
      offset += c.chunks[i];
    }

    // Without a buffer the call reports an upper bound, 248 for each chunk, and not the exact
    // size: 249 bytes give 496.
    uint32_t bound = 0;
    EXPECT_EQ(Factory().GetPrinterDataBinary(&printer_, u"Blob", nullptr, 0, &bound), 1);
    EXPECT_EQ(bound, 248 * c.chunks.size()) << c.edge;
    std::vector<uint8_t> back(bound);
    uint32_t received = 0;
    ASSERT_EQ(Factory().GetPrinterDataBinary(&printer_, u"Blob", back.data(), bound, &received), 1)
        << c.edge;
    // The real size is known only after reading, so the buffer is cut from the bound to what was
    // received.
    back.resize(received);
    EXPECT_EQ(back, data) << c.edge;
  }
}

TEST_F(GOSFactoryTest, BinaryPrinterDataReadFailsOnShortBuffersAndDamagedValues) {
  const std::vector<uint8_t> data(248, 0x5A);
  // 248 bytes are stored as a full chunk and an empty one, so the bound is 496 although only 248
  // bytes come back.
  ASSERT_EQ(Factory().SetPrinterDataBinary(&printer_, u"Blob", data.data(), 248), 1);
  std::vector<uint8_t> buffer(496);
  uint32_t size = 0;
  // A buffer smaller than the bound is enough as long as the data fits. The empty last chunk needs
  // no room.
  EXPECT_EQ(Factory().GetPrinterDataBinary(&printer_, u"Blob", buffer.data(), 248, &size), 1);
  EXPECT_EQ(size, 248u);
  // One byte too few fails, and the size then holds the bound, so a caller can allocate that much
  // and read again.
  EXPECT_EQ(Factory().GetPrinterDataBinary(&printer_, u"Blob", buffer.data(), 247, &size), 0);
  EXPECT_EQ(size, 496u) << "a short buffer reports the bound";

  // A count naming a chunk that is not there.
  ASSERT_TRUE(Factory().SetPrinterDataDword(&printer_, u"Blob", 3));
  EXPECT_EQ(Factory().GetPrinterDataBinary(&printer_, u"Blob", buffer.data(), 496, &size), 0);
  // A count far beyond any value.
  ASSERT_TRUE(Factory().SetPrinterDataDword(&printer_, u"Blob", 0xFFFFFFFF));
  // 0xFFFFFFFF chunks of 248 bytes do not fit a 32-bit size. The call must fail even when it is
  // only asked for the bound, as a wrapped product would look like a usable size.
  EXPECT_EQ(Factory().GetPrinterDataBinary(&printer_, u"Blob", nullptr, 0, &size), 0);
  // Nothing stored, or no printer.
  EXPECT_EQ(Factory().GetPrinterDataBinary(&printer_, u"Missing", nullptr, 0, &size), 0);
  EXPECT_EQ(Factory().SetPrinterDataBinary(nullptr, u"Blob", data.data(), 248), 0);
}

TEST_F(GOSFactoryTest, StoredObjectsRoundTripThroughChunks) {
  GLocaleInfo locale;
  locale.SetCountryCode(49);
  // A name of 300 characters pushes the object past 248 bytes, so it cannot be stored in one
  // chunk.
  locale.SetCountryName(std::string(300, 'D').c_str());
  ASSERT_GT(locale.binaryStoreSize(), 248u) << "the object must need more than one chunk";
  ASSERT_EQ(Factory().StorePrinterDataObject(&printer_, u"Locale", &locale), 1);

  // The pointer form (tag and class ID, then the object) in chunks of 248.
  const uint32_t stored = locale.binaryStoreSize() + 4;
  const std::optional<GRawValue> count = ReadRaw(u"Printer A", u"Locale");
  ASSERT_TRUE(count);
  EXPECT_EQ(AsDword(*count), stored / 248 + 1);
  EXPECT_EQ(ReadRaw(u"Printer A", u"Locale:0")->bytes.size(), 248u);
  // What is left after the first full chunk. The object is meant to take exactly two chunks, which
  // the missing "Locale:2" confirms.
  EXPECT_EQ(ReadRaw(u"Printer A", u"Locale:1")->bytes.size(), stored - 248);
  EXPECT_FALSE(ReadRaw(u"Printer A", u"Locale:2"));

  // Loading creates a new object that the caller owns.
  std::unique_ptr<GObjectBase> back(Factory().LoadPrinterDataObject(&printer_, u"Locale"));
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsSame(locale));

  // Each printer has its own data; other names and damaged bytes give nothing.
  GTestContext other(u"Printer B");
  EXPECT_EQ(Factory().LoadPrinterDataObject(&other, u"Locale"), nullptr);
  EXPECT_EQ(Factory().LoadPrinterDataObject(&printer_, u"Missing"), nullptr);
  const std::vector<uint8_t> damaged = {2, 0, 0xFF, 0x7F, 1, 2, 3};
  // Storing takes any bytes, so this succeeds; it is the load that has to notice that they
  // describe no object and return null.
  ASSERT_EQ(Factory().SetPrinterDataBinary(&printer_, u"Damaged", damaged.data(), 7), 1);
  EXPECT_EQ(Factory().LoadPrinterDataObject(&printer_, u"Damaged"), nullptr);
}

// Claims a stored size of 100 bytes but writes `extra` bytes more than the
// root level, so the first buffers may be too small.
class GUnderstatedObject : public GObjectBase {
 public:
  explicit GUnderstatedObject(uint32_t extra) : extra_(extra) {}
  // Deliberately too small for the larger values of extra_, so the size an object claims cannot be
  // relied on for the buffer.
  RWspace binaryStoreSize() const override { return 100; }
  void saveGuts(RWvostream& stream) const override {
    GObjectBase::saveGuts(stream);
    // The cast makes each step write a single byte. With the 12 bytes of the root level and the 4
    // of the pointer form, the total is 16 + extra_.
    for (uint32_t i = 0; i < extra_; ++i) stream << static_cast<uint8_t>(i);
  }
  using GObjectBase::saveGuts;

 private:
  uint32_t extra_;
};

TEST_F(GOSFactoryTest, StoringAnObjectRetriesWithLargerBuffers) {
  // Buffers of 150, 300 and 600 bytes; the pointer form writes 16 + extra.
  struct Case {
    const char* edge;
    uint32_t extra;
    int32_t result;
  };
  // The edges lie where 16 + extra meets a buffer size: 134 gives 150 and 135 gives 151, 400 gives
  // 416 and so passes over 300, 584 gives 600 and 585 gives 601.
  const std::vector<Case> cases = {
      {"fits the first buffer exactly", 134, 1}, {"needs the second buffer", 135, 1},
      {"needs the third buffer", 400, 1},        {"fits the third buffer exactly", 584, 1},
      {"fits none: nothing stored", 585, 0},
  };
  for (const Case& c : cases) {
    // A value name for each case, so data stored by an earlier one cannot pass for a success of a
    // later one.
    const RWWString name = Wide(std::string("Object") + std::to_string(c.extra));
    const GUnderstatedObject object(c.extra);
    EXPECT_EQ(Factory().StorePrinterDataObject(&printer_, name, &object), c.result) << c.edge;
    uint32_t bound = 0;
    // Read back even when storing failed: the value must then be missing, with no half-written
    // object behind.
    const int32_t stored = Factory().GetPrinterDataBinary(&printer_, name, nullptr, 0, &bound);
    EXPECT_EQ(stored, c.result) << c.edge;
    if (c.result == 1) {
      // The bound follows from the true length and not from the claimed 100 bytes or the size of
      // the buffer: 150 bytes give 248, 600 bytes give 744.
      EXPECT_EQ(bound, 248 * ((16 + c.extra) / 248 + 1)) << c.edge;
    }
  }
}

// Written through the services object and read back raw for the layout, then through the services
// object for the values. The defaults 7 and "x" differ from the stored values, so a fallback
// cannot be mistaken for a read.
TEST_F(GOSFactoryTest, NumbersAndStringsKeepTheSpoolerLayout) {
  ASSERT_TRUE(Factory().SetPrinterDataDword(&printer_, u"Number", 0x12345678));
  ASSERT_TRUE(Factory().SetPrinterDataString(&printer_, u"Text", u"abc"));
  EXPECT_EQ(ReadRaw(u"Printer A", u"Text")->bytes, (std::vector<uint8_t>{'a', 0, 'b', 0, 'c', 0}))
      << "2 bytes per character, no terminator";
  EXPECT_EQ(Factory().GetPrinterDataDword(&printer_, u"Number", 7), 0x12345678u);
  EXPECT_EQ(Factory().GetPrinterDataString(&printer_, u"Text", u"x"), RWWString(u"abc"));
  // The wrong kind, or nothing stored, gives the default.
  EXPECT_EQ(Factory().GetPrinterDataDword(&printer_, u"Text", 7), 7u);
  EXPECT_EQ(Factory().GetPrinterDataString(&printer_, u"Number", u"x"), RWWString(u"x"));
  EXPECT_EQ(Factory().GetPrinterDataDword(nullptr, u"Number", 7), 7u);
}

// --- Locks ------------------------------------------------------------------

TEST_F(GOSFactoryTest, LocksAreRecursivePerThreadAndRefuseForeignReleases) {
  // The lock belongs to the caller, here the unique_ptr.
  std::unique_ptr<GLockBase> lock(Factory().CreateLock());
  ASSERT_NE(lock, nullptr);
  ASSERT_EQ(lock->Acquire(), 0);
  ASSERT_EQ(lock->Acquire(), 0) << "the holder acquires again";

  // Atomic because this thread looks at it while the other one may be setting it. foreignRelease
  // needs no such care, as it is read after the join.
  std::atomic<bool> acquired{false};
  int32_t foreignRelease = 0;
  // The other thread first tries to release a lock it does not hold, which must fail and leave the
  // holder's count alone. Then it waits in Acquire until this thread has released twice.
  std::thread other([&] {
    foreignRelease = lock->Release();
    if (lock->Acquire() == 0) {
      acquired = true;
      lock->Release();
    }
  });
  // Gives the other thread time to reach its Acquire, where it has to be waiting still.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired) << "held twice by this thread";
  // The first of two releases. The lock becomes free when the releases match the acquisitions, not
  // at the first one.
  EXPECT_EQ(lock->Release(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(acquired) << "still held once";
  EXPECT_EQ(lock->Release(), 0);
  other.join();
  EXPECT_EQ(foreignRelease, GLockBase::kReleaseFailed);
  EXPECT_TRUE(acquired);
  // By now neither thread holds the lock, so this release is refused like the foreign one.
  EXPECT_EQ(lock->Release(), GLockBase::kReleaseFailed) << "released more often than acquired";
}

// A services lock that counts its uses and can be made to fail.
class GCountingLock : public GLockBase {
 public:
  // A configured failure returns before the mutex is touched, so the lock stays in the state it
  // was in. The use is counted either way.
  int32_t Release() override {
    ++uses;
    if (releaseResult != 0) return releaseResult;
    mutex_.unlock();
    return 0;
  }
  int32_t Acquire() override {
    ++uses;
    if (acquireResult != 0) return acquireResult;
    // std::mutex is not recursive, so code under test must not acquire this lock twice on one
    // thread.
    mutex_.lock();
    return 0;
  }
  // Atomic, because it is raised before the mutex is held and the racing threads get there
  // together.
  std::atomic<int> uses{0};
  int32_t acquireResult = 0;
  int32_t releaseResult = 0;

 private:
  std::mutex mutex_;
};

// Counts the locks it creates.

class GCountingFactory : public GOSFactoryUser {
 public:
  // Still returns a real lock from the base class; the override only counts the calls.
  GLockBase* CreateLock() override {
    ++created;
    return GOSFactoryUser::CreateLock();
  }
  std::atomic<int> created{0};
};

// Puts a counting lock in place of the services lock for one test.
class GServicesLockSwap {
 public:
  // lock is declared before previous_ and so is constructed by the time its address is installed
  // here.
  GServicesLockSwap() : previous_(SetOSFactoryLock(&lock)) {}
  // The body runs before the members are destroyed, so the old lock is back in place before the
  // counting one goes away.
  ~GServicesLockSwap() { SetOSFactoryLock(previous_); }
  GCountingLock lock;

 private:
  GLockBase* previous_;
};

// Eight threads find the same cell empty. Whoever holds the services lock first fills it, and the
// others have to look again once they hold the lock; otherwise more than one lock would be
// created.
TEST_F(GOSFactoryTest, EnsureLockCreatesOneLockForRacingThreads) {
  GServicesLockSwap services;
  GCountingFactory factory;
  GLockBase* cell = nullptr;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { factory.EnsureLock(&cell); });
  // The cell is a plain pointer, so it is read here only after the threads have ended.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(factory.created, 1);
  ASSERT_NE(cell, nullptr);

  // Copied before the extra call so the count can be compared after it: a filled cell is returned
  // without a turn through the services lock.
  const int uses = services.lock.uses;
  GLockBase* const kept = cell;
  factory.EnsureLock(&cell);
  EXPECT_EQ(cell, kept);
  EXPECT_EQ(services.lock.uses, uses) << "a filled cell leaves the services lock alone";
  // EnsureLock leaves the new lock to the owner of the cell, here the test.
  delete cell;
}

// The style is saved and restored by hand, as this fixture does not do it. The two errors are told
// apart by ID and line: 301 when the services lock cannot be acquired, 302 when it cannot be
// released.
TEST_F(GOSFactoryTest, EnsureLockReportsServicesLockFailures) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Empty on purpose, as a filled cell would skip the services lock and neither failure would be
  // met.
  GLockBase* cell = nullptr;
  // The swap happens inside the statement and so in the child process. The services lock of the
  // test program itself is not replaced.
  EXPECT_EXIT(
      {
        GServicesLockSwap services;
        services.lock.acquireResult = 1;
        Factory().EnsureLock(&cell);
      },
      ::testing::ExitedWithCode(kFatalExitStatus), "\\(Error id = 301\\) \\[osfactry:578\\]");
  // Acquire works this time and the failure comes at the release, which shows that the result of
  // Release is checked as well.
  EXPECT_EXIT(
      {
        GServicesLockSwap services;
        services.lock.releaseResult = GLockBase::kReleaseFailed;
        Factory().EnsureLock(&cell);
      },
      ::testing::ExitedWithCode(kFatalExitStatus), "\\(Error id = 302\\) \\[osfactry:587\\]");
  GTEST_FLAG_SET(death_test_style, style);
}

// --- Process cells ----------------------------------------------------------

class GProbeFactory : public GOSFactoryUser {
 public:
  // The flag lives with the test, since the object is gone when its deletion is checked.
  explicit GProbeFactory(bool* deleted) : deleted_(deleted) {}
  ~GProbeFactory() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

// Constructing a services object registers it as the last one and deletes the one registered
// before, unless that is the installed object. A services object made with new must therefore not
// be used once another has been constructed.
TEST_F(GOSFactoryTest, ConstructionReplacesTheLastObjectButNeverTheInstalledOne) {
  GOSFactory* const installed = GetOSFactory();
  GLockBase* const servicesLock = GetOSFactoryLock();
  ASSERT_NE(installed, nullptr);
  ASSERT_NE(servicesLock, nullptr);

  bool firstDeleted = false;
  bool secondDeleted = false;
  // The pointer is not kept, because the next construction deletes the object.
  new GProbeFactory(&firstDeleted);
  {
    // This one is on the stack and ends with the block, by its own destructor.
    GProbeFactory second(&secondDeleted);
    EXPECT_TRUE(firstDeleted) << "the previous last-constructed object is deleted";
  }
  EXPECT_TRUE(secondDeleted);

  EXPECT_EQ(GetOSFactory(), installed);
  EXPECT_EQ(GetOSFactoryLock(), servicesLock) << "only the installed object owns the lock";
  // A call on the object itself, as an unchanged pointer alone would not show that it still
  // exists.
  EXPECT_EQ(installed->GetPathSeparator(), u'/') << "the installed object is alive";
  EXPECT_EQ(InstallUserOSFactory(), installed) << "installing again keeps it";
}

// --- User-mode services -----------------------------------------------------

TEST_F(GOSFactoryTest, LocalTimeIsShiftedByTheBiasWithinTheDay) {
  // A separate object, so the clock and the bias set below do not reach the installed one.
  GOSFactoryUser factory;
  struct Case {
    const char* edge;
    uint16_t hour, minute;
    int32_t bias;
    uint16_t shiftedHour, shiftedMinute;
  };
  // The bias is subtracted in minutes and the result is kept within one day. 0:30 less 60 minutes
  // is 23:30, 10:15 less 30 is 9:45, and 23:45 with a bias of -30 becomes 24:15, which is 0:15.
  const std::vector<Case> cases = {
      {"no bias", 12, 0, 0, 12, 0},
      {"hours wrap below midnight, the date stays", 0, 30, 60, 23, 30},
      {"minutes carry into hours", 10, 15, 30, 9, 45},
      {"negative bias wraps past midnight", 23, 45, -30, 0, 15},
  };
  for (const Case& c : cases) {
    const GTimeRecord now{2024, 3, 5, c.hour, c.minute, 7, 250, 2};
    // The clock refers to `now` of this round of the loop. It is replaced in the next round, and
    // after the last one by the call with nullptr, before the time is asked for again.
    factory.SetClock([&](GTimeRecord* time) {
      *time = now;
      return 1;
    });
    factory.SetTimeZoneBias(c.bias);
    GTimeRecord time;
    GTimeRecord shifted;
    int16_t bias = 0;
    ASSERT_EQ(factory.GetLocalTime(&time, &shifted, &bias), 1) << c.edge;
    EXPECT_EQ(time, now) << c.edge;
    // Starts from the unshifted record and changes hour and minute only, so the comparison also
    // checks that the date and the seconds stay as they were.
    GTimeRecord expected = now;
    expected.hour = c.shiftedHour;
    expected.minute = c.shiftedMinute;
    EXPECT_EQ(shifted, expected) << c.edge;
    EXPECT_EQ(bias, c.bias) << c.edge;
  }

  // A null clock brings back the system time.
  factory.SetClock(nullptr);
  GTimeRecord time;
  GTimeRecord shifted;
  int16_t bias = 0;
  ASSERT_EQ(factory.GetLocalTime(&time, &shifted, &bias), 1);
  EXPECT_GE(time.year, 2024) << "the system clock";
}

TEST_F(GOSFactoryTest, SpoolDirectoryIsPrivateToTheUser) {
  // No location is configured yet, so this is the default folder below the settings root. It is
  // compared again at the end as the fallback.
  const fs::path spool = Narrow(Factory().GetTempDirectory(&printer_));
  EXPECT_EQ(spool, Root() / "spool");
  EXPECT_EQ(ModeOf(spool), 0700u);

  // A configured location is used, created or tightened to 0700.
  fs::create_directory(Root() / "open");
  // Open to everyone, so the mode has to be tightened and not merely accepted.
  fs::permissions(Root() / "open", fs::perms::all);
  // "configured" does not exist yet and has to be created, while "open" exists with too wide a
  // mode. Both must end at 0700.
  for (const char* folder : {"configured", "open"}) {
    const std::string configured = (Root() / folder).string();
    ASSERT_TRUE(
        Factory().SetPrinterDataString(&printer_, u"TempDirectoryLocation", Wide(configured)));
    EXPECT_EQ(Narrow(Factory().GetTempDirectory(&printer_)), configured);
    EXPECT_EQ(ModeOf(configured), 0700u) << folder;
  }

  // One that cannot be a private folder falls back to the default.
  WriteFile(Root() / "plain-file", "x");
  ASSERT_TRUE(Factory().SetPrinterDataString(&printer_, u"TempDirectoryLocation",
                                             Wide((Root() / "plain-file").string())));
  EXPECT_EQ(Narrow(Factory().GetTempDirectory(&printer_)), spool.string());
}

TEST_F(GOSFactoryTest, LocaleComesFromWinIni) {
  // Only the country is written, so the measure below has to come from its default.
  ASSERT_TRUE(WriteProfileStringA("Intl", "iCountry", "49"));
  ASSERT_TRUE(WriteProfileStringA("Intl", "sCountry", "Germany"));
  std::unique_ptr<GLocaleInfo> locale(Factory().CreateLocaleInfo());
  ASSERT_NE(locale, nullptr);
  EXPECT_EQ(locale->GetCountryCode(), 49);
  EXPECT_EQ(locale->GetCountryName().str(), "Germany");
  EXPECT_EQ(locale->GetMeasure(), 1) << "missing keys keep their defaults";
}

TEST_F(GOSFactoryTest, SpoolerChannelWritesTheJobIntoThePortFile) {
  std::unique_ptr<GJobChannel> channel(Factory().CreateSpoolerChannel(&printer_, u"LPT1:", 3));
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(channel->IsUsable());
  int32_t written = 0;
  // Write and WriteString return 0 for success, so 1 is a refusal here.
  EXPECT_EQ(channel->Write("early", 5, written), 1) << "no writes outside a job";
  ASSERT_EQ(channel->BeginJob(u"Report", 0), 0);
  EXPECT_EQ(channel->WriteString("page one\f", written), 0);
  // Eight characters and the form feed make 9.
  EXPECT_EQ(written, 9);
  EXPECT_EQ(channel->EndJob(), 0);
  // Still 9 after the job: the 5 bytes refused before it are not counted.
  EXPECT_EQ(channel->GetCount(), 9u);

  // The colon of the port name is written as %3A in the file name.
  const fs::path file = Root() / "ports" / "LPT1%3A";
  EXPECT_EQ(GOSFactoryUser::SpoolerFilePathFor(u"LPT1:"), file.string());
  EXPECT_EQ(ReadWholeFile(file), "page one\f");
  EXPECT_EQ(ModeOf(Root() / "ports"), 0700u);
  // The slash and the leading dot are escaped, which leaves a single file name. The second dot can
  // stay, as it no longer forms a step to the parent folder.
  EXPECT_EQ(GOSFactoryUser::SpoolerFilePathFor(u"../x"), (Root() / "ports" / "%2E.%2Fx").string())
      << "a port name cannot leave the folder";
}

// The port's job file is reached through its folder as the check accepts it
// at each job: a link in the file's place, or in the folder's place once the
// channel exists, is never written through, and a FIFO there (no reader)
// fails the job at once instead of blocking it. The file elsewhere stays as
// it was.
TEST_F(GOSFactoryTest, SpoolerChannelWritesOnlyARegularFileInTheCheckedFolder) {
  const fs::path elsewhere = Root() / "elsewhere";
  const fs::path ports = Root() / "ports";
  const fs::path file = ports / "LPT1%3A";
  // The plant functions capture nothing and so fit a plain function pointer; the paths they need
  // are passed in.
  const struct {
    const char* edge;
    void (*plant)(const fs::path& ports, const fs::path& file, const fs::path& elsewhere);
  } cases[] = {
      {"a link to a file elsewhere",
       [](const fs::path&, const fs::path& at, const fs::path& to) {
         fs::create_symlink(to / "kept", at);
       }},
      {"a FIFO", [](const fs::path&, const fs::path& at,
                    const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"the folder swapped for a link after the channel was made",
       [](const fs::path& folder, const fs::path&, const fs::path& to) {
         // The folder the channel has seen is moved aside, not deleted, and a link of the same
         // name takes its place.
         fs::rename(folder, folder.string() + ".moved");
         fs::create_directory_symlink(to, folder);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    // Clears what the case before left behind. remove_all deletes a link itself and not what it
    // points to, and a path that does not exist is no error.
    fs::remove_all(ports);
    fs::remove_all(ports.string() + ".moved");
    fs::remove_all(elsewhere);
    fs::create_directory(elsewhere);
    WriteFile(elsewhere / "kept", "kept");
    // Made before the obstacle is planted: the channel sets up the ports folder, which was just
    // removed and which the plant functions need.
    std::unique_ptr<GJobChannel> channel(Factory().CreateSpoolerChannel(&printer_, u"LPT1:", 3));
    ASSERT_NE(channel, nullptr);
    c.plant(ports, file, elsewhere);
    // The refusal has to come from BeginJob, since the channel already existed when the obstacle
    // was planted.
    EXPECT_NE(channel->BeginJob(u"Report", 0), 0);
    EXPECT_EQ(ReadWholeFile(elsewhere / "kept"), "kept");
    // "kept" must still be the sole entry, so no job file was created through the link to the
    // folder either.
    EXPECT_EQ(fs::directory_iterator(elsewhere)->path().filename(), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
  }
}

TEST_F(GOSFactoryTest, RegistryValuesComeFromTheLocalMachine) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Zr", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // UTF-16 text, low byte first, with its terminator. The string read back is "ok", without the
  // terminator.
  const BYTE text[] = {'o', 0, 'k', 0, 0, 0};
  const BYTE number[] = {0x2A, 0, 0, 0};
  RegSetValueExW(key, u"Text", 0, REG_SZ, text, sizeof(text));
  RegSetValueExW(key, u"Number", 0, REG_DWORD, number, sizeof(number));
  // Closed before reading, since the services object opens the key itself by its path.
  RegCloseKey(key);
  EXPECT_EQ(Factory().GetRegistryString(u"SOFTWARE\\Zr", u"Text", u"-"), RWWString(u"ok"));
  EXPECT_EQ(Factory().GetRegistryDword(u"SOFTWARE\\Zr", u"Number", 7), 42u);
  // The value exists but is a string, so the default comes back.
  EXPECT_EQ(Factory().GetRegistryDword(u"SOFTWARE\\Zr", u"Text", 7), 7u);
  EXPECT_TRUE(Factory().RegistryKeyExists(u"SOFTWARE\\Zr"));
  EXPECT_FALSE(Factory().RegistryKeyExists(u"SOFTWARE\\Missing"));
}

}  // namespace
