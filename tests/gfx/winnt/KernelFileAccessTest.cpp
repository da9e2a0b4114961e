// The class library's files in the driver's build: record files, stream
// readers and writers, the font database's spool files and on-disk stores
// all go through the kernel file functions, so NT names land in the engine's
// sandbox root and nothing reaches the host's files by another way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "device/GTTFontPoolBase.h"
#include "fonts/FontDescription.h"
#include "fonts/FontRequest.h"
#include "fonts/GBitmapFontImp.h"
#include "fonts/GFontDatabase.h"
#include "foundation/GFileChannel.h"
#include "foundation/GPersistableNumbers.h"
#include "foundation/GStreamWrappers.h"
#include "foundation/MPersistentCompositeOnDisk.h"
#include "kernel/KernelMemory.h"
#include "rw/RWFile.h"
#include "rw/RWvstream.h"
#include "tests/gfx/winnt/KernelServicesFixture.h"
#include "tests/platform/kernel/KernelRuntimeFixture.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;

// Every test also checks that the files left no kernel block behind.
class KernelFileAccessTest : public KernelRuntimeTest {
 protected:
  void SetUp() override {
    KernelRuntimeTest::SetUp();
    liveAtStart_ = KernelLiveBlockCount();
    fs::create_directories(root_.Path() / "c" / "spool");
  }
  // The blocks are counted before the base fixture takes the runtime down. The test body's locals
  // are already destroyed by then, so a block still live beyond the baseline was left by the code
  // under test.
  void TearDown() override {
    EXPECT_EQ(KernelLiveBlockCount(), liveAtStart_) << "the file layers leaked";
    KernelRuntimeTest::TearDown();
  }

  // Where the engine keeps an NT name: its drive folder or the root, with the
  // backslashes as the host's separators.
  fs::path HostPath(std::string ntName) const {
    for (const char* prefix : {"\\??\\C:", "C:"}) {
      if (ntName.rfind(prefix, 0) == 0) ntName = "c" + ntName.substr(std::strlen(prefix));
    }
    std::replace(ntName.begin(), ntName.end(), '\\', '/');
    // A name such as \SystemRoot\System32 is absolute once its separators are turned. Joining an
    // absolute path would discard the sandbox root, so relative_path strips the leading slash
    // first.
    return root_.Path() / fs::path(ntName).relative_path();
  }
  std::string Contents(const std::string& ntName) const { return ReadWholeFile(HostPath(ntName)); }

 private:
  int32_t liveAtStart_ = 0;
};

TEST_F(KernelFileAccessTest, RecordFileItemsLandInTheSandboxLittleEndian) {
  const char* name = "\\??\\C:\\spool\\items.dat";
  {
    RWFile file(name, "wb");
    ASSERT_TRUE(file.isValid());
    EXPECT_TRUE(file.Write(int32_t{0x01020304}));
    EXPECT_TRUE(file.Write(uint16_t{0xA0B0}));
    EXPECT_TRUE(file.Write(1.5f));
    EXPECT_EQ(file.Size(), 10u);
  }
  // 0x01020304 is stored as 04 03 02 01, 0xA0B0 as B0 A0, and 1.5f, whose bits are 0x3FC00000, as
  // 00 00 C0 3F: 4 + 2 + 4 = 10 bytes. The length is passed explicitly because the literal
  // contains zero bytes.
  EXPECT_EQ(Contents(name), std::string("\x04\x03\x02\x01\xB0\xA0\x00\x00\xC0\x3F", 10));
  EXPECT_TRUE(RWFile::Exists(name));
  EXPECT_TRUE(RWFile::Exists("C:\\spool\\items.dat")) << "the drive form names the same file";
  EXPECT_FALSE(RWFile::Exists("\\??\\C:\\spool")) << "a folder is no file";

  RWFile reader(name, "rb");
  ASSERT_TRUE(reader.isValid());
  int32_t word = 0;
  uint16_t half = 0;
  float real = 0;
  EXPECT_TRUE(reader.Read(word) && reader.Read(half) && reader.Read(real));
  EXPECT_EQ(word, 0x01020304);
  EXPECT_EQ(half, 0xA0B0);
  EXPECT_EQ(real, 1.5f);
  EXPECT_TRUE(reader.Eof());
  EXPECT_FALSE(reader.Read(word)) << "past the end";
  // word held 0x01020304 before the failed read, so the zero shows that a failed read clears its
  // target instead of leaving the old value.
  EXPECT_EQ(word, 0);
  EXPECT_TRUE(reader.Error());
  EXPECT_FALSE(reader.Write(int32_t{7})) << "opened read-only";

  RWFile update(name);
  ASSERT_TRUE(update.isValid());
  EXPECT_EQ(update.Size(), 10u) << "an existing file opens for update, its content kept";
}

// One handle mixes reads, writes and seeks, and the position the caller sees must stay exact even
// when the layer has read further ahead. Starting from 0123456789, ab replaces 23 and X is
// appended, which gives 01ab456789X.
TEST_F(KernelFileAccessTest, WhatWasReadAheadIsGivenBackBeforeWritesAndSeeks) {
  const char* name = "\\??\\C:\\spool\\mixed.dat";
  {
    RWFile file(name, "wb");
    ASSERT_TRUE(file.Write("0123456789", 10));
  }
  RWFile file(name);
  char two[2] = {};
  ASSERT_TRUE(file.Read(two, 2));
  EXPECT_EQ(std::string(two, 2), "01");
  ASSERT_TRUE(file.Write("ab", 2));  // at offset 2, not after the bytes read ahead
  EXPECT_EQ(file.CurOffset(), 4u);
  ASSERT_TRUE(file.Read(two, 2));
  EXPECT_EQ(std::string(two, 2), "45");
  ASSERT_TRUE(file.SeekTo(8));
  ASSERT_TRUE(file.Read(two, 2));
  EXPECT_EQ(std::string(two, 2), "89");
  ASSERT_TRUE(file.SeekToEnd());
  ASSERT_TRUE(file.Write("X", 1));
  ASSERT_TRUE(file.Flush());
  EXPECT_EQ(Contents(name), "01ab456789X");
  EXPECT_EQ(file.Size(), 11u);
  EXPECT_EQ(file.CurOffset(), 11u) << "measuring the size keeps the position";

  ASSERT_TRUE(file.Erase());
  EXPECT_EQ(file.Size(), 0u);
  EXPECT_EQ(Contents(name), "");
  EXPECT_TRUE(RWFile::Remove(name));
  EXPECT_FALSE(fs::exists(HostPath(name)));
  EXPECT_FALSE(RWFile::Remove(name)) << "nothing left to delete";
}

// The pieces are 2, 9000, 4095 and 2 bytes, 13099 in all, so small writes stand before and after
// one too large to buffer. If the large block overtook the pending ab, the order in the file would
// change.
TEST_F(KernelFileAccessTest, WritesAroundTheBufferSizeKeepTheirOrder) {
  const char* name = "\\??\\C:\\spool\\large.dat";
  std::string expected = "ab";
  std::string block(9000, '\0');
  // The repeating alphabet makes a shifted or swapped stretch of the block show up in the
  // comparison, which a single fill character would hide.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('A' + i % 26);
  expected += block + std::string(4095, 'y') + "cd";
  RWFile file(name, "wb");
  ASSERT_TRUE(file.Write("ab", 2));
  ASSERT_TRUE(file.Write(block.data(), block.size()));  // past the buffer: written at once
  ASSERT_TRUE(file.Write(std::string(4095, 'y').data(), 4095));
  ASSERT_TRUE(file.Write("cd", 2));
  EXPECT_EQ(file.CurOffset(), expected.size());
  ASSERT_TRUE(file.SeekToBegin());
  std::string back(expected.size(), '\0');
  ASSERT_TRUE(file.Read(back.data(), back.size()));
  EXPECT_TRUE(back == expected);
  // The host file is read while the handle is still open and without a Flush call, so this also
  // shows that seeking back and reading had pushed the buffered tail out.
  EXPECT_TRUE(Contents(name) == expected);
}

TEST_F(KernelFileAccessTest, NamesLeavingTheSandboxAndAStoppedRuntimeOpenNothing) {
  // From the drive folder c, the first .. reaches the sandbox root and the second its parent,
  // which is why the parent is searched for the file below.
  RWFile escape("\\??\\C:\\..\\..\\escape.dat", "wb");
  EXPECT_FALSE(escape.isValid());
  EXPECT_FALSE(escape.Write(int32_t{1}));
  EXPECT_TRUE(escape.Error());
  EXPECT_FALSE(fs::exists(root_.Path().parent_path() / "escape.dat"));

  EndRuntime();  // the native file functions are gone with the runtime
  const char* late = "\\??\\C:\\spool\\late.dat";
  RWFile file(late, "wb");
  EXPECT_FALSE(file.isValid()) << "no way round the kernel layer to the host's files";
  EXPECT_FALSE(RWFile::Exists(late));
  // The writer still hands out a stream when its file cannot be opened. The failure appears only
  // in the stream's state, so callers have to test fail() after writing.
  GStreamWriter writer(RWWString(u"\\??\\C:\\spool\\late.bin"), kStreamPortable);
  ASSERT_NE(writer.GetStream(), nullptr);
  *writer.GetStream() << int32_t{5};
  writer.GetStream()->flush();
  EXPECT_TRUE(writer.GetStream()->fail());
  EXPECT_TRUE(fs::is_empty(root_.Path() / "c" / "spool"));
  // The runtime is started again so that TearDown, and the destructors of the objects above, run
  // with it up.
  StartRuntime();
}

TEST_F(KernelFileAccessTest, StreamWritersAndReadersUseTheKernelFiles) {
  const RWWString name(u"\\??\\C:\\spool\\stream.bin");
  for (int32_t kind : {kStreamPortable, kStreamBinary, kStreamEndian}) {
    SCOPED_TRACE(kind);
    {
      // The inner scope destroys the writer, and so finishes the file, before it is read back.
      // Each kind reuses the same name, so the exact six bytes expected for the binary kind also
      // show that the previous kind's content was replaced.
      GStreamWriter writer(name, kind);
      ASSERT_NE(writer.GetStream(), nullptr);
      *writer.GetStream() << int32_t{-3} << uint16_t{0x1234};
      EXPECT_GT(writer.GetPosition(), 0u);
    }
    if (kind == kStreamBinary) {
      // -3 is 0xFFFFFFFD, stored low byte first as FD FF FF FF, and 0x1234 follows as 34 12. The
      // other two kinds are checked by round trip alone.
      EXPECT_EQ(Contents("\\??\\C:\\spool\\stream.bin"),
                std::string("\xFD\xFF\xFF\xFF\x34\x12", 6));
    }
    GStreamReader reader(name, kind);
    ASSERT_NE(reader.GetStream(), nullptr);
    int32_t word = 0;
    uint16_t half = 0;
    *reader.GetStream() >> word >> half;
    EXPECT_FALSE(reader.GetStream()->fail());
    EXPECT_EQ(word, -3);
    EXPECT_EQ(half, 0x1234);
  }

  GStreamReader missing(RWWString(u"\\??\\C:\\spool\\none.bin"), kStreamBinary);
  ASSERT_NE(missing.GetStream(), nullptr);
  int32_t word = 0;
  *missing.GetStream() >> word;
  EXPECT_TRUE(missing.GetStream()->fail());
}

TEST_F(KernelFileAccessTest, FileChannelsWriteIntoTheSandbox) {
  {
    GFileChannel channel(u"\\??\\C:\\spool\\job.prn");
    ASSERT_EQ(channel.BeginJob(u"job", 0), 0);
    int32_t written = 0;
    EXPECT_EQ(channel.Write("abc", 3, written), 0);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(channel.EndJob(), 0);
  }
  EXPECT_EQ(Contents("\\??\\C:\\spool\\job.prn"), "abc");

  GFileChannel escape(u"\\??\\C:\\..\\..\\escape.prn");
  // A refused name is reported by a nonzero result from BeginJob, where the job above got 0, and
  // the channel then says it is not usable.
  EXPECT_EQ(escape.BeginJob(u"job", 0), 1);
  EXPECT_EQ(escape.IsUsable(), 0);
  EXPECT_FALSE(fs::exists(root_.Path().parent_path() / "escape.prn"));
}

FontDescription Description(const char* face) {
  FontDescription description;
  description.height = 40;
  description.weight = 400;
  description.SetFaceName(face);
  return description;
}

TEST_F(KernelFileAccessTest, FontSpoolFilesLiveInTheTemporaryFolderUntilReleaseAll) {
  kernelservices::ScopedKernelServices services;
  GTTFontPoolBase::Install(new GTTFontPoolBase);
  const std::string folder = "\\SystemRoot\\System32\\Spool\\Printers";
  // The folder has to exist before a temporary name is asked for, since claiming the name creates
  // a file in it.
  fs::create_directories(HostPath(folder));
  const RWWString name =
      services->MakeTemporaryName(RWWString(GOSFactoryNT::kDefaultTempDirectory), RWWString(), 1);
  ASSERT_NE(name.length(), 0u);
  std::string narrow;
  // Narrowing keeps the low byte of each unit, which is lossless only while the name is plain
  // ASCII.
  for (char16_t unit : std::u16string(name.data(), name.length())) {
    narrow.push_back(static_cast<char>(unit));
  }
  ASSERT_EQ(narrow.rfind(folder + "\\", 0), 0u) << narrow;
  ASSERT_TRUE(fs::exists(HostPath(narrow))) << "the name is claimed in the sandbox";

  auto* font = new GBitmapFontImp(3, Description("Serif"), FontRequest());
  uint32_t stamp = font->GetStamp();
  {
    GFontDatabase database(nullptr);
    database.Register(font);
    font->MarkForSaving(0);
    ASSERT_EQ(database.SaveToFile(name), 1);
    const std::string bytes = Contents(narrow);
    ASSERT_GE(bytes.size(), 8u);
    // The first eight bytes are two little-endian 32-bit counts, 0 and then 1. The size check
    // before this keeps a short file from being mistaken for a wrong header.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\0\1\0\0\0", 8))
        << "no TrueType files, one implementation";

    GFontDatabase reader(nullptr);
    ASSERT_EQ(reader.LoadFromFile(name), 1);
    EXPECT_EQ(reader.Contains(stamp), 1);
    reader.ReleaseAll();
    EXPECT_TRUE(fs::exists(HostPath(narrow))) << "only the writer deletes its files";

    // Both databases know the same file, but it disappears only when the one that saved it
    // releases its files; the reader's release above left it in place.
    database.ReleaseAll();
    EXPECT_FALSE(fs::exists(HostPath(narrow)));
  }
  // The font pool is emptied and destroyed after both databases are gone and before TearDown
  // counts the blocks, otherwise its memory would be counted as a leak.
  GTTFontPoolBase::Instance().ReleaseAllReaders();
  GTTFontPoolBase::DestroyInstance();
}

TEST_F(KernelFileAccessTest, OnDiskStoresKeepTheirRecordsInTheSandbox) {
  const char* name = "\\??\\C:\\spool\\store.zst";
  const RWWString wide(u"\\??\\C:\\spool\\store.zst");
  auto addLeaf = [](MPersistentCompositeOnDisk& store, int32_t value, int32_t id) {
    auto* leaf = new GPersistableLong(value);
    // The id is set before the leaf is added because the reopened store is searched by id.
    leaf->SetId(id);
    GCountedPtr counted(leaf);
    store.AddCountedChild(counted);
  };
  {
    MPersistentCompositeOnDisk store(wide, MPersistentCompositeOnDisk::kModeTemporary, 0);
    addLeaf(store, 41, 1);
    EXPECT_TRUE(fs::exists(HostPath(name)));
  }
  EXPECT_FALSE(fs::exists(HostPath(name))) << "a temporary store is deleted with the store";

  {
    MPersistentCompositeOnDisk store(wide, 0, 0);
    addLeaf(store, 42, 2);
  }
  ASSERT_TRUE(fs::exists(HostPath(name)));
  MPersistentCompositeOnDisk reopened(wide, 0, 0);
  EXPECT_EQ(reopened.GetError(), 0);
  // One entry, not two: the leaf with 41 went away with the temporary store, and only the 42
  // written in mode 0 outlived its store object.
  EXPECT_EQ(reopened.Entries(), 1u);
  GCountedPtr found;
  reopened.FindCountedById(found, 2);
  ASSERT_FALSE(found.IsEmpty());
  EXPECT_EQ(static_cast<GPersistableLong&>(*found).GetValue(), 42);
}

}  // namespace
