/*
 * Checks that compressing yields one plain zlib stream and that expanding accepts streams made by
 * zlib, each within a size limit and the room of the output. Most tests go through RunIntoArea,
 * which runs either operation on memory buffers and returns the whole output area, so bytes
 * touched beyond the result or after a failure show up against the fill. The expected data comes
 * from zlib and, where it is installed, Python, so the class is not checked only against itself.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/GStreamCompressor.h"
#include "rw/RWMemoryBuf.h"
#include "tests/support/TestPrograms.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Text-like bytes that shrink well, as a persisted settings object does.
Bytes Compressible(size_t length) {
  Bytes bytes(length);
  std::mt19937 random(7);
  // The index stays below 8, so the terminator is not picked. Only six different letters occur,
  // which lets deflate shrink the data, and the fixed seed makes a shorter result a prefix of a
  // longer one.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>("settings"[random() % 8]);
  return bytes;
}

Bytes Noise(size_t length, uint32_t seed) {
  Bytes bytes(length);
  std::mt19937 random(seed);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// A zlib stream made by zlib itself, independent of the class under test.
Bytes ZlibCompress(const Bytes& input) {
  Bytes packed(compressBound(input.size()));
  // The length goes in as the capacity of the buffer and comes back as the size used, which the
  // resize below relies on.
  uLongf length = packed.size();
  EXPECT_EQ(compress(packed.data(), &length, input.data(), input.size()), Z_OK);
  packed.resize(length);
  return packed;
}

// Runs `operation` from `input` into a fixed area of `room` bytes, first
// filled with 0xEE. *written gets the output position afterwards.
Bytes RunIntoArea(int (*operation)(std::istream&, std::ostream&), const Bytes& input, size_t room,
                  int* result, size_t* written) {
  Bytes area(room, 0xEE);
  RWMemoryBuf inBuf(input.data(), input.size());
  RWMemoryBuf outBuf(area.data(), area.size());
  std::istream in(&inBuf);
  std::ostream out(&outBuf);
  *result = operation(in, out);
  *written = outBuf.written();
  return area;
}

// Inflates exactly one zlib stream with nothing after it; false otherwise.
bool Inflate(const Bytes& packed, Bytes* expanded) {
  // Zeroing the structure also clears the allocator fields, which makes inflateInit use zlib's
  // default memory functions.
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  expanded->clear();
  int status = Z_OK;
  // A cut-off stream ends the loop too: once inflate can make no progress it answers Z_BUF_ERROR
  // instead of Z_OK.
  while (status == Z_OK) {
    uint8_t chunk[1024];
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    expanded->insert(expanded->end(), chunk, chunk + (sizeof chunk - stream.avail_out));
  }
  // Input left over after the end of the stream counts as a failure, which is how extra bytes are
  // caught.
  const bool ok = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return ok;
}

// The same check with Python's zlib, a decoder outside this process. Answers
// false with *skipped set when python3 is not there.
bool PythonInflate(const Bytes& packed, Bytes* expanded, bool* skipped) {
  const auto python = FindOnPath("python3");
  *skipped = !python;
  if (!python) return false;
  const auto dir = std::filesystem::path(::testing::TempDir());
  const std::string in = (dir / "GStreamCompressorTest.z").string();
  const std::string out = (dir / "GStreamCompressorTest.out").string();
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before Python opens it.
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(packed.data()), packed.size());
  // The script exits with 3 when the stream is incomplete or bytes follow it, and an exception
  // from the decoder also gives a nonzero status.
  const std::string script =
      "import sys,zlib\n"
      "d=zlib.decompressobj(); data=d.decompress(open(sys.argv[1],'rb').read())\n"
      "sys.exit(3) if not d.eof or d.unused_data else open(sys.argv[2],'wb').write(data)";
  const int status = RunProgram(*python, {"python3", "-c", script, in, out});
  std::ifstream result(out, std::ios::binary);
  expanded->assign(std::istreambuf_iterator<char>(result), std::istreambuf_iterator<char>());
  std::filesystem::remove(in);
  std::filesystem::remove(out);
  return status == 0;
}

TEST(GStreamCompressorTest, CompressWritesExactlyOneZlibStream) {
  const Bytes settings = Compressible(3000);
  int result = 0;
  size_t written = 0;
  Bytes area = RunIntoArea(GStreamCompressor::Compress, settings, 4096, &result, &written);
  ASSERT_EQ(result, 1);
  ASSERT_GT(written, 2u);
  EXPECT_EQ(area[written], 0xEE);  // nothing beyond the stream
  area.resize(written);

  Bytes expanded;
  ASSERT_TRUE(Inflate(area, &expanded));
  EXPECT_EQ(expanded, settings);
  bool skipped = false;
  const bool pythonOk = PythonInflate(area, &expanded, &skipped);
  // This ends the test here as skipped, after the check with inflate has already run.
  if (skipped) GTEST_SKIP() << "python3 not found; checked with zlib's inflate only";
  ASSERT_TRUE(pythonOk);
  EXPECT_EQ(expanded, settings);
}

TEST(GStreamCompressorTest, CompressFailuresLeaveTheAreaAsItWas) {
  const Bytes settings = Compressible(3000);
  int result = 0;
  size_t written = 0;
  RunIntoArea(GStreamCompressor::Compress, settings, 4096, &result, &written);
  ASSERT_EQ(result, 1);
  // The packed size is measured first so that the cases below can offer exactly that room and one
  // byte less.
  const size_t packedSize = written;

  const struct {
    const char* edge;
    Bytes input;
    size_t room;
  } cases[] = {
      {"empty input", {}, 4096},
      {"input that does not shrink", Noise(500, 1), 4096},
      {"area one byte short", settings, packedSize - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const Bytes area = RunIntoArea(GStreamCompressor::Compress, c.input, c.room, &result, &written);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(written, 0u);
    // Comparing the whole area shows that a failed call left no partial output behind.
    EXPECT_EQ(area, Bytes(c.room, 0xEE));
  }
  RunIntoArea(GStreamCompressor::Compress, settings, packedSize, &result, &written);
  EXPECT_EQ(result, 1) << "an area of exactly the packed size";
}

TEST(GStreamCompressorTest, ExpandHonoursItsLimitAndTheOutputRoom) {
  // The two lengths straddle the limit. The longer one gets 20000 bytes of room, so its refusal
  // comes from the limit and not from a full output.
  const Bytes limit = Compressible(16000);
  const Bytes over = Compressible(16001);
  Bytes trailing = ZlibCompress(limit);
  trailing.insert(trailing.end(), {0x78, 0x9C, 0xFF, 0x00});

  // kFailsShort checks only the result, since part of the data may already be in the area when the
  // room runs out. kFailsUnwritten also requires an untouched area.
  enum Outcome { kExpands, kFailsUnwritten, kFailsShort };
  const struct {
    const char* edge;
    Bytes packed;
    size_t room;
    Outcome outcome;
  } cases[] = {
      {"exactly 16000 bytes", ZlibCompress(limit), 16000, kExpands},
      {"16001 bytes", ZlibCompress(over), 20000, kFailsUnwritten},
      {"bytes after the stream", trailing, 16000, kExpands},
      {"damaged stream", Bytes(trailing.begin(), trailing.begin() + 40), 16000, kFailsUnwritten},
      {"empty input", {}, 100, kFailsUnwritten},
      {"output one byte short", ZlibCompress(limit), 15999, kFailsShort},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    int result = 0;
    size_t written = 0;
    const Bytes area = RunIntoArea(GStreamCompressor::Expand, c.packed, c.room, &result, &written);
    EXPECT_EQ(result, c.outcome == kExpands ? 1 : 0);
    if (c.outcome == kFailsUnwritten) {
      EXPECT_EQ(area, Bytes(c.room, 0xEE));
    } else if (c.outcome == kExpands) {
      EXPECT_EQ(Bytes(area.begin(), area.begin() + written), limit);
    }
  }
}

TEST(GStreamCompressorTest, ExpandWritesAtTheCurrentPosition) {
  const Bytes settings = Compressible(100);
  const Bytes packed = ZlibCompress(settings);
  std::istringstream in(std::string(packed.begin(), packed.end()));
  std::ostringstream out;
  // The output already stands at position 4, and Expand must append there without rewinding.
  out << "head";
  ASSERT_EQ(GStreamCompressor::Expand(in, out), 1);
  EXPECT_EQ(out.str(), "head" + std::string(settings.begin(), settings.end()));
}

// Damaged streams and random bytes: 0 or a correct result, never a crash.
TEST(GStreamCompressorTest, ExpandOfRandomOrDamagedInputNeverCrashes) {
  const Bytes settings = Compressible(2000);
  const Bytes packed = ZlibCompress(settings);
  std::mt19937 random(115);
  for (int round = 0; round < 400; ++round) {
    // Odd rounds use 0 to 299 random bytes, even rounds a valid stream with one byte changed.
    Bytes input = round % 2 ? Noise(random() % 300, round) : packed;
    // The XOR value lies between 1 and 255, never 0, so the chosen byte always changes.
    if (round % 2 == 0) input[random() % input.size()] ^= static_cast<uint8_t>(1 + random() % 255);
    int result = 0;
    size_t written = 0;
    const Bytes area = RunIntoArea(GStreamCompressor::Expand, input, 4096, &result, &written);
    if (result == 0) {
      EXPECT_EQ(area, Bytes(4096, 0xEE));
    }
  }
}

}  // namespace
