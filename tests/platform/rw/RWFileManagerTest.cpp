// Space allocation in a record file: reuse of freed blocks, the free list kept
// across close and reopen, and refusal of damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rw/RWFileManager.h"
#include "tests/support/Files.h"

namespace {

// Removes what an earlier run left behind; otherwise the manager would open the old file and its
// blocks instead of starting a new one.
std::string TempPath(const std::string& name) {
  const std::string path = (std::filesystem::path(::testing::TempDir()) / name).string();
  std::remove(path.c_str());
  return path;
}

// Truncation matters: a shorter image written over a longer one must not keep the old tail.
void WriteAll(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(RWFileManager, NewFileThenReopenedFile) {
  const std::string path = TempPath("fm_new.rwf");
  RWoffset first = RWNIL;
  {
    RWFileManager file(path.c_str());
    ASSERT_TRUE(file.isValid());
    EXPECT_STREQ(file.AccessMode(), "wb+");
    EXPECT_EQ(file.start(), RWNIL);
    // The first block allocated becomes start(), and the file's data ends right behind its 40
    // bytes of payload. The scope then closes the file, so the second manager has to find both
    // facts on disk.
    first = file.allocate(40);
    ASSERT_NE(first, RWNIL);
    EXPECT_EQ(file.start(), first);
    EXPECT_EQ(file.allocatedSize(first), 40u);
    EXPECT_EQ(file.endData(), static_cast<uint64_t>(first) + 40);
    EXPECT_EQ(file.status(), RWFileManager::kStatusOk);
  }
  RWFileManager file(path.c_str());
  ASSERT_TRUE(file.isValid());
  EXPECT_STREQ(file.AccessMode(), "rb+");
  EXPECT_EQ(file.start(), first);
  EXPECT_EQ(file.allocatedSize(first), 40u);
  std::remove(path.c_str());
}

// Blocks of 64, 200 and 64 bytes are allocated and the middle one freed;
// then one allocation of the given size.
struct ReuseCase {
  // Also used in the file name and as the gtest parameter name, so it may hold only letters,
  // digits and underscores, and must be unique.
  const char* edge;
  RWspace size;
  bool reusesFreedBlock;
  bool growsFile;
  RWspace restLeftFree;  // payload still free after a split, 0 when none
};

class FileManagerReuse : public ::testing::TestWithParam<ReuseCase> {};

// The freed block lies between two blocks in use, so it has no free neighbour and is not the last
// in the file. Reuse shows as the same offset coming back, growth as a changed endData().
TEST_P(FileManagerReuse, AllocatesFromTheFreedBlock) {
  const ReuseCase& c = GetParam();
  const std::string path = TempPath(std::string("fm_reuse_") + c.edge + ".rwf");
  RWFileManager file(path.c_str());
  file.allocate(64);
  const RWoffset middle = file.allocate(200);
  file.allocate(64);
  ASSERT_TRUE(file.deallocate(middle));
  const uint64_t end = file.endData();
  const RWoffset got = file.allocate(c.size);
  ASSERT_NE(got, RWNIL);
  EXPECT_EQ(got == middle, c.reusesFreedBlock);
  EXPECT_EQ(file.endData() != end, c.growsFile);
  // Zero skips this step, for cases that leave no separate free block behind.
  if (c.restLeftFree != 0) {
    // The rest of the split block is the next one handed out.
    const RWoffset rest = file.allocate(c.restLeftFree);
    const RWspace taken = std::max<RWspace>(c.size, 8);  // the smallest payload is 8
    // The 8 bytes are what a block needs in front of its payload. Taking 100 of 200 puts the rest
    // at middle + 108 with 200 - 100 - 8 = 92 bytes of payload.
    EXPECT_EQ(rest, middle + static_cast<RWoffset>(taken) + 8);
    EXPECT_EQ(file.endData(), end);
  }
  std::remove(path.c_str());
}

// A split needs 8 bytes for the new block's header and at least 8 of payload. Asking for 190 of
// 200 leaves 10, too few, so the whole block is handed out. Asking for 0 takes 8 and leaves 200 -
// 8 - 8 = 184.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileManagerReuse,
    ::testing::Values(ReuseCase{"exact_fit", 200, true, false, 0},
                      ReuseCase{"smaller_splits", 100, true, false, 92},
                      ReuseCase{"rest_too_small_to_split", 190, true, false, 0},
                      ReuseCase{"larger_appends", 201, false, true, 0},
                      ReuseCase{"zero_bytes_take_the_minimum", 0, true, false, 184}),
    [](const auto& info) { return std::string(info.param.edge); });

TEST(RWFileManager, FreeListSurvivesReopen) {
  const std::string path = TempPath("fm_persist.rwf");
  std::vector<RWoffset> blocks;
  {
    RWFileManager file(path.c_str());
    // Blocks 1 and 4 are not neighbours, so they stay two separate entries in the free list.
    for (int i = 0; i < 6; ++i) blocks.push_back(file.allocate(32));
    ASSERT_TRUE(file.deallocate(blocks[1]));
    ASSERT_TRUE(file.deallocate(blocks[4]));
  }
  RWFileManager file(path.c_str());
  ASSERT_EQ(file.status(), RWFileManager::kStatusOk);
  const uint64_t end = file.endData();
  // The last block given back is the head of the chain.
  EXPECT_EQ(file.allocate(32), blocks[4]);
  EXPECT_EQ(file.allocate(32), blocks[1]);
  EXPECT_EQ(file.endData(), end);
  // Both free blocks are used up by now, so this one has to come after the last block.
  EXPECT_GT(file.allocate(32), blocks[5]);
  std::remove(path.c_str());
}

TEST(RWFileManager, BadOffsetsAreRefused) {
  const std::string path = TempPath("fm_bad_offsets.rwf");
  RWFileManager file(path.c_str());
  const RWoffset block = file.allocate(32);
  // Three kinds of bad offset: inside a block, past the end and negative. Asking about them does
  // not put the file into an error state, as the deallocate below still succeeds.
  EXPECT_EQ(file.allocatedSize(block + 4), 0u);
  EXPECT_EQ(file.allocatedSize(1 << 20), 0u);
  EXPECT_EQ(file.allocatedSize(-8), 0u);
  ASSERT_TRUE(file.deallocate(block));
  EXPECT_EQ(file.allocatedSize(block), 0u) << "a freed block is not allocated";
  EXPECT_FALSE(file.deallocate(block)) << "double free";
  // The refused second free does change the state: the status stays bad and later allocations
  // fail.
  EXPECT_EQ(file.status(), RWFileManager::kStatusBadBlock);
  EXPECT_TRUE(file.Error());
  EXPECT_EQ(file.allocate(8), RWNIL) << "a damaged file hands out nothing";
  std::remove(path.c_str());
}

TEST(RWFileManager, DamagedFilesAreRefusedWithAStatus) {
  const std::string path = TempPath("fm_damaged.rwf");
  std::vector<RWoffset> blocks;
  {
    RWFileManager file(path.c_str());
    for (int i = 0; i < 3; ++i) blocks.push_back(file.allocate(16));
    // Freeing 0 and then 2 makes block 2 the head of the chain, with block 0 behind it. The damage
    // below relies on that order.
    file.deallocate(blocks[0]);
    file.deallocate(blocks[2]);
  }
  const std::vector<char> good = ReadWholeFile<std::vector<char>>(path);

  struct Damage {
    const char* what;
    // Byte offset in the file. A block's tag lies in the 4 bytes before its payload and its size
    // in the 4 before that, so payload - 5 hits the top byte of the size and makes it huge.
    size_t at;
    char value;
    int32_t status;
  };
  const Damage cases[] = {
      {"magic", 0, 'X', RWFileManager::kStatusBadHeader},
      {"version", 4, 2, RWFileManager::kStatusBadHeader},
      {"free head past the end", 14, 0x7f, RWFileManager::kStatusBadFreeList},
      {"free block tag", static_cast<size_t>(blocks[2]) - 4, 'U',
       RWFileManager::kStatusBadFreeList},
      {"free block size", static_cast<size_t>(blocks[2]) - 5, 0x7f,
       RWFileManager::kStatusBadFreeList},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    // Starts from the good image each time, so each case has exactly one damaged byte.
    std::vector<char> bytes = good;
    bytes[d.at] = d.value;
    WriteAll(path, bytes);
    // Opening alone must find the damage; the status is checked before any block is asked for.
    RWFileManager file(path.c_str());
    EXPECT_FALSE(file.isValid());
    EXPECT_EQ(file.status(), d.status);
    EXPECT_EQ(file.allocate(8), RWNIL);
  }

  // A chain that points back at itself is a cycle, not an endless walk.
  std::vector<char> cycle = good;
  // A free block keeps the offset of the next one in the first 8 bytes of its payload, low byte
  // first. Pointing block 0 at block 2 turns the chain 2, 0 into 2, 0, 2 and so on.
  for (int i = 0; i < 8; ++i) {
    cycle[static_cast<size_t>(blocks[0]) + i] =
        static_cast<char>(static_cast<uint64_t>(blocks[2]) >> (8 * i));
  }
  WriteAll(path, cycle);
  {
    RWFileManager file(path.c_str());
    EXPECT_EQ(file.status(), RWFileManager::kStatusBadFreeList);
  }

  // Every truncation but the empty file (a new file) is refused or still
  // consistent; none crashes.
  for (size_t length = 1; length < good.size(); ++length) {
    WriteAll(path, std::vector<char>(good.begin(), good.begin() + length));
    RWFileManager file(path.c_str());
    // Allocating makes the manager work with a shortened file that it accepted, instead of only
    // opening it.
    if (file.status() == RWFileManager::kStatusOk) file.allocate(8);
  }
  std::remove(path.c_str());
}

// The parent directory does not exist, so the file can be neither opened nor created.
TEST(RWFileManager, UnopenableFileReportsNotOpen) {
  RWFileManager file((std::filesystem::path(::testing::TempDir()) / "no_dir" / "x.rwf").c_str());
  EXPECT_FALSE(file.isValid());
  EXPECT_EQ(file.status(), RWFileManager::kStatusNotOpen);
  EXPECT_EQ(file.allocate(8), RWNIL);
}

}  // namespace
