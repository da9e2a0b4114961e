/*
 * Checks that values written through GNTFileStream come back unchanged through GNTModuleFile,
 * first over a file and then over a caller's buffer. Constructors that cannot open their target or
 * do not know the kind are expected to leave GetStream() null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/GNTModuleFile.h"
#include "rw/RWvstream.h"
#include "tests/platform/kernel/KernelRuntimeFixture.h"

namespace {

using GNTModuleFileTest = KernelRuntimeTest;

TEST_F(GNTModuleFileTest, WhatAFileStreamWritesAModuleFileReadsBack) {
  // Paths on C: land in the "c" directory under root_, which must exist before a file can be
  // created there.
  std::filesystem::create_directories(root_.Path() / "c");
  for (int32_t kind : {kStreamPortable, kStreamBinary, kStreamEndian}) {
    SCOPED_TRACE(kind);
    {
      GNTFileStream out(u"C:\\data.bin", kind);
      ASSERT_NE(out.GetStream(), nullptr);
      *out.GetStream() << int32_t{-5} << uint16_t{0xBEEF};
      // The payload is 4 + 2 = 6 bytes; kStreamEndian puts four more in the stream, and the reader
      // must consume them too to reach 10.
      EXPECT_EQ(out.GetPosition(), kind == kStreamEndian ? 10u : 6u);
    }
    // The writer's scope has closed, so its destructor has run before the same path is reopened.
    GNTModuleFile in(u"C:\\data.bin", kind);
    ASSERT_NE(in.GetStream(), nullptr);
    int32_t number = 0;
    uint16_t word = 0;
    *in.GetStream() >> number >> word;
    EXPECT_EQ(number, -5);
    EXPECT_EQ(word, 0xBEEF);
    EXPECT_EQ(in.GetPosition(), kind == kStreamEndian ? 10u : 6u);
  }
}

TEST_F(GNTModuleFileTest, MemoryFormsAndFailures) {
  unsigned char buffer[4] = {};
  {
    GNTFileStream out(buffer, sizeof buffer, kStreamBinary);
    *out.GetStream() << uint32_t{0x01020304};
    EXPECT_EQ(out.GetPosition(), 4u);
  }
  GNTModuleFile in(buffer, sizeof buffer, kStreamBinary);
  uint32_t value = 0;
  *in.GetStream() >> value;
  EXPECT_EQ(value, 0x01020304u);

  EXPECT_EQ(GNTModuleFile(buffer, sizeof buffer, 3).GetStream(), nullptr) << "unknown kind";
  EXPECT_EQ(GNTModuleFile(u"C:\\missing.bin", kStreamBinary).GetStream(), nullptr);
  EXPECT_EQ(GNTFileStream(u"C:\\..\\..\\escape.bin", kStreamBinary).GetStream(), nullptr);
  EXPECT_EQ(GNTFileStream(u"C:\\nodir\\x.bin", kStreamBinary).GetStream(), nullptr);
}

}  // namespace
