/*
 * Exercises two file layers on a host folder that stands for drive C: calls on native handles, and
 * stdio-like calls on mapped files. A test names a file by its NT path, works on it through one
 * layer, closes it, and then looks at the same file from the host side. The fixture compares the
 * number of live kernel blocks before and after, so a test has to close what it opens. A test that
 * restarts the runtime has to leave it running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "ddi/DdiModules.h"
#include "kernel/KernelFiles.h"
#include "kernel/KernelMappedFile.h"
#include "kernel/KernelMemory.h"
#include "tests/platform/kernel/KernelRuntimeFixture.h"
#include "tests/support/Files.h"

namespace {

// Each test checks at its end that the file layers left no kernel block.
class KernelFilesTest : public KernelRuntimeTest {
 protected:
  void SetUp() override {
    KernelRuntimeTest::SetUp();
    // Counted after the base set-up, so that blocks the runtime itself holds belong to the
    // starting figure and do not pass for leaks.
    liveAtStart_ = KernelLiveBlockCount();
    std::filesystem::create_directories(root_.Path() / "c" / "spool");
  }
  void TearDown() override {
    // Compared before the base tears down, while the runtime is still in the state of the first
    // count.
    EXPECT_EQ(KernelLiveBlockCount(), liveAtStart_) << "the file layers leaked";
    KernelRuntimeTest::TearDown();
  }

  // The relative path starts with the drive letter in lower case and uses forward slashes:
  // C:\spool\job.spl is c/spool/job.spl.
  std::filesystem::path HostPath(const char* relative) const { return root_.Path() / relative; }
  std::string Contents(const char* relative) const { return ReadWholeFile(HostPath(relative)); }
  void Put(const char* relative, const std::string& bytes) const {
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before a kernel call opens it.
    std::ofstream(HostPath(relative), std::ios::binary) << bytes;
  }

 private:
  int32_t liveAtStart_ = 0;
};

TEST_F(KernelFilesTest, NativeFilesWriteSeekReadAndDelete) {
  // The name carries the native prefix here, while the delete below leaves it out; both must reach
  // the same file.
  HANDLE file = KMFileOpen("\\??\\C:\\spool\\job.spl",
                           kOpenReadWrite | kOpenCreate | kOpenTruncate | kOpenBinary,
                           kPermissionRead | kPermissionWrite);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(KMFileWrite(file, "0123456789", 10), 10);
  EXPECT_EQ(KMFileLength(file), 10);
  EXPECT_EQ(KMFileTell(file), 10);
  // Origin 0 counts from the start, 1 from the current position and 2 from the end, and the result
  // is the new position: 2, then 2 + 3 = 5, then 10 - 4 = 6.
  EXPECT_EQ(KMFileSeek(file, 2, 0), 2);
  EXPECT_EQ(KMFileSeek(file, 3, 1), 5);
  EXPECT_EQ(KMFileSeek(file, -4, 2), 6);
  EXPECT_EQ(KMFileSeek(file, -7, 1), -1) << "before the start";
  EXPECT_EQ(KMFileSeek(file, 0, 3), -1) << "unknown origin";
  char buffer[8] = {};
  // The two failed seeks must leave the position at 6, so a request for 8 bytes yields the 4 that
  // remain.
  EXPECT_EQ(KMFileRead(file, buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(KMFileRead(file, buffer, sizeof buffer), 0) << "at the end";
  EXPECT_EQ(KMFileClose(file), 0);
  EXPECT_EQ(KMFileClose(file), -1) << "already closed";
  EXPECT_EQ(Contents("c/spool/job.spl"), "0123456789");

  EXPECT_EQ(KMFileDelete("C:\\spool\\job.spl"), 0);
  EXPECT_FALSE(std::filesystem::exists(HostPath("c/spool/job.spl")));
  EXPECT_EQ(KMFileDelete("C:\\spool\\job.spl"), -1) << "nothing left to delete";
}

TEST_F(KernelFilesTest, NativeOpenFlagsChooseTheDisposition) {
  Put("c/spool/old.dat", "old");
  struct Case {
    const char* edge;
    const char* name;
    int32_t flags;
    int32_t share;
    bool opens;
    const char* contentsAfter;  // null: the file does not exist afterwards
  } cases[] = {
      {"plain open of a missing file", "C:\\spool\\none.dat", kOpenReadOnly, kShareDenyNone, false,
       nullptr},
      {"create makes a missing file", "C:\\spool\\new.dat", kOpenWriteOnly | kOpenCreate,
       kShareDenyNone, true, ""},
      {"truncate without create needs the file", "C:\\spool\\gone.dat",
       kOpenWriteOnly | kOpenTruncate, kShareDenyNone, false, nullptr},
      {"exclusive create of an existing file", "C:\\spool\\old.dat",
       kOpenWriteOnly | kOpenCreate | kOpenExclusive, kShareDenyNone, false, "old"},
      {"plain open keeps the contents", "C:\\spool\\old.dat", kOpenReadOnly, kShareDenyWrite, true,
       "old"},
      {"access 3 fails", "C:\\spool\\old.dat", 3, kShareDenyNone, false, "old"},
      {"unknown share flags fail", "C:\\spool\\old.dat", kOpenReadOnly, 0x50, false, "old"},
      {"temporary files go at close", "C:\\spool\\temp.dat",
       kOpenReadWrite | kOpenCreate | kOpenTemporary, kShareDenyReadWrite, true, nullptr},
      {"a directory is not a file", "C:\\spool", kOpenReadOnly, kShareDenyNone, false, nullptr},
  };
  // The rows share one folder and run in order. Several of them use old.dat, so a row that altered
  // it would also upset the rows after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    HANDLE file = KMFileShareOpen(c.name, c.flags, c.share, kPermissionWrite);
    EXPECT_EQ(file != nullptr, c.opens);
    // The close has to come before the look at the host file, because a temporary file disappears
    // only then.
    if (file != nullptr) {
      EXPECT_EQ(KMFileClose(file), 0);
    }
    std::string relative = "c" + std::string(c.name + 2);  // past "C:"
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (c.contentsAfter == nullptr) {
      // Asks for a regular file and not for mere existence, since in the directory row the folder
      // is still there afterwards.
      EXPECT_FALSE(std::filesystem::is_regular_file(HostPath(relative.c_str())));
    } else {
      EXPECT_EQ(Contents(relative.c_str()), c.contentsAfter);
    }
  }
  // Stands after the loop because it empties the file whose contents the rows rely on.
  HANDLE truncated = KMFileOpen("C:\\spool\\old.dat", kOpenWriteOnly | kOpenTruncate, 0);
  ASSERT_NE(truncated, nullptr);
  EXPECT_EQ(KMFileLength(truncated), 0);
  EXPECT_EQ(KMFileClose(truncated), 0);
}

TEST_F(KernelFilesTest, NativeCallsFailWhenAFunctionIsMissing) {
  EndRuntime();
  // The functions are looked up while the runtime starts, so the name is hidden just for that
  // call. Showing it again afterwards does not bring the table back, and one missing function is
  // enough to make opening, deleting and closing fail.
  DdiHideImageProcedure("RtlLargeIntegerSubtract");
  StartRuntime();
  DdiHideImageProcedure(nullptr);
  EXPECT_FALSE(KernelNativeFilesLoaded());
  EXPECT_EQ(KMFileOpen("C:\\spool\\x.dat", kOpenWriteOnly | kOpenCreate, kPermissionWrite),
            nullptr);
  EXPECT_EQ(KMFileDelete("C:\\spool\\x.dat"), -1);
  // No file can be opened in this state, so the handle is a made-up value that is merely not null.
  EXPECT_EQ(KMFileClose(reinterpret_cast<HANDLE>(4)), -1);
  EXPECT_FALSE(std::filesystem::exists(HostPath("c/spool/x.dat")));
  EndRuntime();

  StartRuntime();
  EXPECT_TRUE(KernelNativeFilesLoaded());
  EndRuntime();
  EXPECT_FALSE(KernelNativeFilesLoaded()) << "the static destructor drops the table";
  // Leaves the runtime running, as the set-up did, for the block count and the base's tear-down.
  StartRuntime();
}

TEST_F(KernelFilesTest, TenBytesWrittenInModeWAreTenBytesAfterClose) {
  Put("c/spool/page.dat", std::string(9000, 'x'));  // longer than what replaces it
  KMFILE* file = KMMapFileOpen("C:\\spool\\page.dat", "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(KMMapFileWrite("0123456789", 1, 10, file), 10u);
  EXPECT_EQ(KMMapFileTell(file), 10);
  EXPECT_EQ(KMMapFileClose(file), 0);
  // The file must have the length written, neither that of the mapped view nor the 9000 bytes it
  // had before.
  EXPECT_EQ(Contents("c/spool/page.dat"), "0123456789");

  file = KMMapFileOpen("C:\\spool\\page.dat", "w");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(std::filesystem::file_size(HostPath("c/spool/page.dat")), 0u) << "nothing written";
}

TEST_F(KernelFilesTest, MappedFilesGrowAppendAndSeekPastTheEnd) {
  KMFILE* file = KMMapFileOpen("C:\\spool\\grow.dat", "wb");
  ASSERT_NE(file, nullptr);
  std::string block(5000, 'a');
  // The result counts items, not bytes: five items of 1000 give 5, and the two bytes written next
  // as one item give 1.
  EXPECT_EQ(KMMapFileWrite(block.data(), 1000, 5, file), 5u) << "grows past the first 4096";
  EXPECT_EQ(KMMapFileWrite("zz", 2, 1, file), 1u);
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(Contents("c/spool/grow.dat"), block + "zz");

  file = KMMapFileOpen("C:\\spool\\grow.dat", "a");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(KMMapFileSeek(file, 0, 0), 0);
  // The seek to 0 just before succeeds but has no say in where the byte goes: it lands at 5002,
  // after the existing contents.
  EXPECT_EQ(KMMapFileWrite("!", 1, 1, file), 1u) << "append mode writes at the end";
  // Success is 0 here, not the new position as with the native seek. The target lies 100 bytes
  // past the end at 5003, and the close must stretch the file to 5103 bytes although nothing was
  // written there.
  EXPECT_EQ(KMMapFileSeek(file, 100, 2), 0);
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(std::filesystem::file_size(HostPath("c/spool/grow.dat")), 5003u + 100u);
  EXPECT_EQ(Contents("c/spool/grow.dat").substr(5000, 3), "zz!");
}

TEST_F(KernelFilesTest, StdioFlagsFollowReadsWritesAndSeeks) {
  Put("c/spool/in.dat", "AB");
  KMFILE* file = KMMapFileOpen("C:\\spool\\in.dat", "rb+");
  ASSERT_NE(file, nullptr) << "r, b and + open read-write in binary";
  EXPECT_EQ(KMMapFileGetc(file), 'A');
  // Pushing a character back moves the position from 1 to 0, which is why a second push has
  // nowhere to go.
  EXPECT_EQ(KMMapFileUngetc('A', file), 'A');
  EXPECT_EQ(KMMapFileTell(file), 0);
  EXPECT_EQ(KMMapFileUngetc('A', file), -1) << "nothing before position 0";
  char buffer[4] = {};
  // Asking for 4 bytes when 2 are left returns 2 and sets the end-of-file flag, which the next
  // calls depend on.
  EXPECT_EQ(KMMapFileRead(buffer, 1, 4, file), 2u);
  EXPECT_NE(KMMapFileEof(file), 0u);
  EXPECT_EQ(KMMapFileGetc(file), -1);
  EXPECT_EQ(KMMapFileWrite("C", 1, 1, file), 0u) << "a write after the end of file fails";
  EXPECT_NE(KMMapFileError(file), 0u);
  EXPECT_EQ(KMMapFileRead(buffer, 1, 1, file), 0u) << "nothing is read while in error";
  KMMapFileClearError(file);
  EXPECT_EQ(KMMapFileError(file) | KMMapFileEof(file), 0u);
  // As in C stdio, a seek stands between reading and writing on the same file. The C then goes in
  // at position 2, after AB.
  EXPECT_EQ(KMMapFileSeek(file, 0, 2), 0);
  EXPECT_EQ(KMMapFileWrite("C", 1, 1, file), 1u);
  EXPECT_EQ(KMMapFileSeek(file, -1, 0), -1);
  EXPECT_NE(KMMapFileError(file), 0u);
  // The error flag from the failed seek is still set, yet flush and close succeed and the C
  // already written is kept.
  EXPECT_EQ(KMMapFileFlush(file), 0);
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(Contents("c/spool/in.dat"), "ABC");

  file = KMMapFileOpen("C:\\spool\\in.dat", "r");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(KMMapFileWrite("D", 1, 1, file), 0u) << "read-only";
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(Contents("c/spool/in.dat"), "ABC");
}

TEST_F(KernelFilesTest, StdioOpenRefusesBadModesAndMissingFiles) {
  // A mode has to begin with its main letter: an unknown letter, an empty text, and a plus or b in
  // front are all refused.
  for (const char* mode : {"x", "", "+r", "brw"}) {
    SCOPED_TRACE(mode);
    Trace().clear();
    EXPECT_EQ(KMMapFileOpen("C:\\spool\\any.dat", mode), nullptr);
  }
  EXPECT_EQ(KMMapFileOpen("C:\\spool\\missing.dat", "r"), nullptr);
  EXPECT_NE(Trace().find("--KMMapFileOpen: pHandle = NULL"), std::string::npos);
  // A path that climbs above the root of the drive must not reach a file of the host.
  EXPECT_EQ(KMMapFileOpen("C:\\..\\..\\etc\\passwd", "r"), nullptr);

  // Letters after the first unaccepted one are ignored: "wbq+" stays write-only.
  KMFILE* file = KMMapFileOpen("C:\\spool\\mode.dat", "wbq+");
  ASSERT_NE(file, nullptr);
  char byte;
  EXPECT_EQ(KMMapFileWrite("x", 1, 1, file), 1u);
  // Goes back to the start, since after the write the position is at the end and the read would
  // find nothing.
  EXPECT_EQ(KMMapFileSeek(file, 0, 0), 0);
  EXPECT_EQ(KMMapFileRead(&byte, 1, 1, file), 1u) << "the mapped view reads in any mode";
  EXPECT_EQ(KMMapFileClose(file), 0);
  EXPECT_EQ(KMMapFileRemove("C:\\spool\\mode.dat"), 0);
  EXPECT_FALSE(std::filesystem::exists(HostPath("c/spool/mode.dat")));
}

}  // namespace
