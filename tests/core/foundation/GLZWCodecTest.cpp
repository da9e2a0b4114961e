/*
 * Checks the bit stream and the LZW codec from both ends. Bytes are packed into codes and unpacked
 * through string streams, and the results are compared with hand-worked streams and with the
 * input. PackCodes and WalkCodes handle codes without the codec, so a stream can be built damaged
 * or inspected code by code. The fixed-size and damaged inputs then check that failure is reported
 * as 0. A single codec object serves a whole test, so state left by one call, failed ones
 * included, must not leak into the next.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/GBitStream.h"
#include "foundation/GLZWCodec.h"
#include "rw/RWMemoryBuf.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Only the low `width` bits of the value are packed. The width is stated for each code, so a test
// can build streams that break the widening rules.
struct Code {
  uint32_t value;
  int width;
};

// Test-side packing of codes, most significant bit first, zero-padded.
Bytes PackCodes(const std::vector<Code>& codes) {
  Bytes bytes;
  // Starting at 8, a full byte, makes the first bit open a byte. An empty list therefore gives no
  // bytes at all.
  int used = 8;
  for (const Code& code : codes) {
    for (int bit = code.width - 1; bit >= 0; --bit) {
      if (used == 8) {
        bytes.push_back(0);
        used = 0;
      }
      // Bit 0 of a byte's fill is 0x80, so `used` counts down from the top. Zero bits need no
      // write because the byte was pushed as 0.
      if ((code.value >> bit) & 1) bytes.back() |= static_cast<uint8_t>(0x80 >> used);
      ++used;
    }
  }
  return bytes;
}

// Test-side reading of a code stream as the format defines it: 9-bit codes at
// first, one bit wider after 257, 9 bits again after 258, up to the code 256.
std::vector<Code> WalkCodes(const Bytes& bytes) {
  std::vector<Code> codes;
  size_t bitPosition = 0;
  int width = 9;
  // Padding at the end is shorter than a code and stops the walk, as does a stream cut in the
  // middle of one.
  while (bitPosition + width <= bytes.size() * 8) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i, ++bitPosition)
      value = (value << 1) | ((bytes[bitPosition / 8] >> (7 - bitPosition % 8)) & 1);
    codes.push_back({value, width});
    // The control code itself is recorded with the width it was read at; the new width holds from
    // the next code on.
    if (value == 256) break;
    if (value == 257) ++width;
    if (value == 258) width = 9;
  }
  return codes;
}

// Built from iterator ranges, not C strings, so zero bytes inside a code stream survive both
// conversions.
std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Compress(GLZWCodec& codec, const Bytes& input) {
  std::istringstream in(AsString(input));
  std::ostringstream out;
  EXPECT_EQ(codec.Compress(in, out), 1);
  return AsBytes(out.str());
}

// Expand's result; the bytes written go to *output.
int Expand(GLZWCodec& codec, const Bytes& codes, Bytes* output) {
  std::istringstream in(AsString(codes));
  std::ostringstream out;
  const int result = codec.Expand(in, out);
  *output = AsBytes(out.str());
  return result;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// run. The modulus sets the alphabet size and must not be 0.
Bytes RandomBytes(size_t length, uint32_t modulus, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(length);
  for (auto& b : bytes) b = static_cast<uint8_t>(random() % modulus);
  return bytes;
}

TEST(GBitStreamTest, BitsGoMostSignificantFirstAndFailuresStick) {
  std::ostringstream out;
  {
    GBitStream bits(out);
    // Three bits 101 and then a 1 make 1011, which Finish pads with zeros to 0xB0.
    EXPECT_EQ(bits.WriteCode(0x5, 3), 1);
    EXPECT_EQ(bits.WriteBit(1), 1);
    EXPECT_EQ(bits.Finish(), 1);
  }  // the destructor's Finish adds nothing
  EXPECT_EQ(AsBytes(out.str()), Bytes{0xB0});

  std::istringstream in(out.str());
  GBitStream bits(in);
  uint32_t value = 0;
  int32_t bit = 0;
  EXPECT_EQ(bits.ReadCode(value, 3), 1);
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(bits.ReadBit(bit), 1);
  EXPECT_EQ(bit, 1);
  // A read that cannot be filled gives 0 and clears the value, which still held 5. The next
  // single-bit read fails too.
  EXPECT_EQ(bits.ReadCode(value, 10), 0) << "only 4 bits were left";
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(bits.ReadBit(bit), 0);

  uint8_t area[1];
  RWMemoryBuf buffer(area, sizeof area);
  std::ostream full(&buffer);
  GBitStream writer(full);
  // The first eight bits, 0xAB, reach the area before 0xCD finds no room, so a failed write can
  // leave part of its code behind.
  EXPECT_EQ(writer.WriteCode(0xABCD, 16), 0) << "the second byte does not fit";
  EXPECT_EQ(writer.WriteBit(0), 0);
  EXPECT_EQ(area[0], 0xAB);
}

// The streams are 9-bit codes packed by hand. For the empty input, 256 twice is 100000000
// 100000000, cut into bytes as 0x80 0x40 and a padded 0x00. For 0x41 alone, 001000001 100000000
// gives 0x20 0xC0 0x00.
TEST(GLZWCodecTest, ExactCodes) {
  const struct {
    const char* edge;
    Bytes input;
    Bytes codes;
  } cases[] = {
      {"empty: two end codes", {}, {0x80, 0x40, 0x00}},
      {"one byte: literal and end", {0x41}, {0x20, 0xC0, 0x00}},
      {"two equal bytes", {0x41, 0x41}, {0x20, 0x90, 0x60, 0x00}},
  };
  GLZWCodec codec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    EXPECT_EQ(Compress(codec, c.input), c.codes);
    Bytes expanded;
    EXPECT_EQ(Expand(codec, c.codes, &expanded), 1);
    EXPECT_EQ(expanded, c.input);
  }
}

// Random bytes create an entry with almost every code: the stream widens from
// 9 to 15 bits right after the entries 511, 1023, ... and resets after 0x7FFF.
TEST(GLZWCodecTest, WidensAndResetsWhereTheDictionaryFills) {
  GLZWCodec codec;
  const Bytes codes = Compress(codec, RandomBytes(100000, 256, 1));
  const auto walked = WalkCodes(codes);
  ASSERT_FALSE(walked.empty());
  EXPECT_EQ(walked.back().value, 256u);

  std::vector<int> dataCodesBeforeControl;
  std::vector<Code> controls;
  int dataCodes = 0;
  for (size_t i = 0; i < walked.size(); ++i) {
    const Code& code = walked[i];
    // Codes are counted between control codes, so each count tells how many entries one width took
    // to fill.
    if (code.value == 257 || code.value == 258) {
      dataCodesBeforeControl.push_back(dataCodes);
      controls.push_back(code);
      dataCodes = 0;
      if (code.value == 258) {
        // Guards the look at the next code. The walk stops at the first reset, as one full
        // dictionary is enough here.
        ASSERT_LT(i + 1, walked.size());
        EXPECT_EQ(walked[i + 1].width, 9);
        break;
      }
    } else {
      ++dataCodes;
    }
  }
  // Entries start at 259, after the three control codes, so 259 to 511 take 253 codes. Each later
  // width doubles the range: 512 to 1023 takes 512, and 16384 to 32767 takes 16384.
  const std::vector<int> expectedCounts = {253, 512, 1024, 2048, 4096, 8192, 16384};
  EXPECT_EQ(dataCodesBeforeControl, expectedCounts);
  ASSERT_EQ(controls.size(), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(controls[i].value, 257u);
  // A widening code is still written in the old width, 9 to 14, and the reset in the full 15.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(controls[i].width, 9 + i);
  EXPECT_EQ(controls[6].value, 258u);
  EXPECT_EQ(controls[6].width, 15);
}

TEST(GLZWCodecTest, RoundTrips) {
  Bytes allValues(256);
  for (int i = 0; i < 256; ++i) allValues[i] = static_cast<uint8_t>(i);
  const struct {
    const char* edge;
    Bytes input;
  } cases[] = {
      {"every byte value", allValues},
      {"run of one byte: codes used as they are defined", Bytes(20000, 'x')},
      {"three-letter alphabet: long strings", RandomBytes(300000, 3, 2)},
      {"random bytes: every width and several resets", RandomBytes(150000, 256, 3)},
  };
  GLZWCodec codec;  // one codec for every call
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    const Bytes codes = Compress(codec, c.input);
    Bytes expanded;
    ASSERT_EQ(Expand(codec, codes, &expanded), 1);
    EXPECT_EQ(expanded, c.input);
  }
}

TEST(GLZWCodecTest, FixedSizeAreasThatAreTooSmallFail) {
  GLZWCodec codec;
  const Bytes input = RandomBytes(1000, 256, 4);
  // The input is 1000 bytes of noise, so neither its codes, at 9 bits or more each, nor its
  // expansion fits in 100 bytes.
  uint8_t area[100];
  {
    std::istringstream in(AsString(input));
    RWMemoryBuf buffer(area, sizeof area);
    std::ostream out(&buffer);
    EXPECT_EQ(codec.Compress(in, out), 0);
  }
  {
    // These codes come from an unbounded string stream and are complete, so only the output side
    // can make Expand fail.
    std::istringstream in(AsString(Compress(codec, input)));
    RWMemoryBuf buffer(area, sizeof area);
    std::ostream out(&buffer);
    EXPECT_EQ(codec.Expand(in, out), 0);
  }
}

TEST(GLZWCodecTest, DamagedCodeStreamsFail) {
  std::vector<Code> overflow = {{'A', 9}};
  // Six widenings lead from 9 to 15 bits by the proper steps, so the 35100 codes that follow, more
  // than the 32768 values 15 bits can name, are the only fault.
  for (int width = 9; width < 15; ++width) overflow.push_back({257, width});
  overflow.insert(overflow.end(), 35100, {'B', 15});
  overflow.push_back({256, 15});
  std::vector<Code> widenPast15 = {{'A', 9}};
  // The seventh widening, read at 15 bits, is the bad one. The end code is packed at 16 bits so
  // that a decoder which did widen would find a proper end and wrongly succeed.
  for (int width = 9; width <= 15; ++width) widenPast15.push_back({257, width});
  widenPast15.push_back({256, 16});

  const struct {
    const char* edge;
    std::vector<Code> codes;
  } cases[] = {
      {"first code an entry", {{259, 9}, {256, 9}}},
      {"first code a widening", {{257, 9}, {'A', 10}, {256, 10}}},
      {"code above the one being defined", {{'A', 9}, {260, 9}, {256, 9}}},
      {"reset not followed by a literal", {{'A', 9}, {258, 9}, {300, 9}, {256, 9}}},
      {"widening past 15 bits", widenPast15},
      {"more entries than the dictionary holds", overflow},
      {"no end code", {{'A', 9}, {'B', 9}}},
  };
  GLZWCodec codec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edge);
    Bytes expanded;
    EXPECT_EQ(Expand(codec, PackCodes(c.codes), &expanded), 0);
  }

  // Compress expects success here right after seven failed expansions with the same codec.
  const Bytes codes = Compress(codec, RandomBytes(300, 16, 5));
  // Lengths run from the empty stream to one byte short, so each prefix lacks at least part of the
  // end code.
  for (size_t length = 0; length < codes.size(); ++length) {
    Bytes expanded;
    ASSERT_EQ(Expand(codec, Bytes(codes.begin(), codes.begin() + length), &expanded), 0)
        << "truncated to " << length << " of " << codes.size() << " bytes";
  }
}

// Random bytes and damaged streams: any result but a crash or an access out of
// bounds.
TEST(GLZWCodecTest, RandomOrDamagedCodesNeverCrash) {
  GLZWCodec codec;
  const Bytes codes = Compress(codec, RandomBytes(5000, 8, 6));
  std::mt19937 random(115);
  for (int round = 0; round < 300; ++round) {
    Bytes input;
    // Odd rounds feed pure noise of 0 to 1999 bytes. Even rounds flip one to four bits of a good
    // stream, which gets deeper into the decoder before it goes wrong.
    if (round % 2) {
      input = RandomBytes(random() % 2000, 256, round);
    } else {
      input = codes;
      for (int flips = 1 + random() % 4; flips > 0; --flips)
        input[random() % input.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
    }
    Bytes expanded;
    // The result is ignored on purpose, since a flipped bit may still leave a decodable stream.
    Expand(codec, input, &expanded);
  }
}

}  // namespace
