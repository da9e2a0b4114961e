// The read-ahead buffer against a plain string buffer: every read, seek and
// position agrees, and a reader asking its position and the bytes left before
// each item costs the buffer beneath one seek to its end and a read a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "rw/RWReadAheadBuf.h"
#include "rw/RWvstream.h"

namespace {

// A string buffer counting the calls that would reach a file.
class GCountingBuf : public std::stringbuf {
 public:
  explicit GCountingBuf(const std::string& bytes, int* seeks, int* reads)
      : std::stringbuf(bytes, std::ios_base::in), seeks_(seeks), reads_(reads) {}

 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override {
    ++*seeks_;
    return std::stringbuf::seekoff(offset, dir, which);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    ++*seeks_;
    return std::stringbuf::seekpos(pos, which);
  }
  std::streamsize xsgetn(char* bytes, std::streamsize count) override {
    ++*reads_;
    return std::stringbuf::xsgetn(bytes, count);
  }

 private:
  int* seeks_;
  int* reads_;
};

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return bytes;
}

TEST(ReadAheadBuffer, AgreesWithAPlainBufferOnEveryReadSeekAndPosition) {
  const std::string bytes = Pattern(1000);
  for (const size_t block : {size_t{1}, size_t{7}, size_t{64}, size_t{4096}}) {
    SCOPED_TRACE("block " + std::to_string(block));
    std::istringstream reference(bytes);
    int seeks = 0;
    int reads = 0;
    RWReadAheadBuf buffer(std::make_unique<GCountingBuf>(bytes, &seeks, &reads), block);
    std::istream ours(&buffer);
    std::mt19937 random(7);
    for (int step = 0; step < 2000; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      switch (random() % 5) {
        case 0: {  // from the start, now and then before it
          const auto to = static_cast<std::streamoff>(random() % 1020) - 20;
          reference.clear();
          ours.clear();
          reference.seekg(to, std::ios::beg);
          ours.seekg(to, std::ios::beg);
          break;
        }
        case 1: {
          // Back or on, not past the end (a file may be sought past its
          // end, a string buffer may not).
          auto by = static_cast<std::streamoff>(random() % 200) - 100;
          const std::streamoff here = reference.tellg();
          if (here >= 0) by = std::min<std::streamoff>(by, 1000 - here);
          reference.seekg(by, std::ios::cur);
          ours.seekg(by, std::ios::cur);
          break;
        }
        case 2: {
          const auto back = -static_cast<std::streamoff>(random() % 300);
          reference.clear();
          ours.clear();
          reference.seekg(back, std::ios::end);
          ours.seekg(back, std::ios::end);
          break;
        }
        default: {
          const size_t count = random() % 150;
          std::string want(count, '\0');
          std::string got(count, '\0');
          reference.read(want.data(), static_cast<std::streamsize>(count));
          ours.read(got.data(), static_cast<std::streamsize>(count));
          ASSERT_EQ(ours.gcount(), reference.gcount());
          ASSERT_EQ(got, want);
          break;
        }
      }
      ASSERT_EQ(ours.rdstate(), reference.rdstate());
      ASSERT_EQ(ours.tellg(), reference.tellg());
    }
  }
}

TEST(ReadAheadBuffer, ItemReadsWithCountChecksCostABlockReadNotASeekEach) {
  const std::string bytes = Pattern(40000);
  int seeks = 0;
  int reads = 0;
  RWReadAheadBuf buffer(std::make_unique<GCountingBuf>(bytes, &seeks, &reads), 16384);
  std::istream in(&buffer);
  RWpistream stream(in);
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes.size() / 4; ++i) {
    ASSERT_TRUE(stream.canHold(1, 4));
    uint32_t value = 0;
    stream >> value;
    sum += value;
  }
  EXPECT_TRUE(stream.good());
  EXPECT_FALSE(stream.canHold(1, 1));
  EXPECT_NE(sum, 0u);
  // The end is asked once; each of the three blocks is sought and read once.
  EXPECT_LE(seeks, 4);
  EXPECT_LE(reads, 4);
}

}  // namespace
