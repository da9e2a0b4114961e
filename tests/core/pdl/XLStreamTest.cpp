// The PCL XL stream writer: exact bytes of the data types, arrays, embedded
// lengths, the header, error handling and the hand-over of full buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pdl/pclxl/XLStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Collects every block and empties the stream as a back end's sink does.
class CollectingSink : public GOutputSink {
 public:
  // The block is copied before the stream is emptied, because later writes refill the same buffer
  // and the test compares the bytes afterwards.
  void WriteBlock(GOutputBuffer* stream, uint32_t userValue, const uint8_t* data,
                  int32_t length) override {
    blocks.emplace_back(data, data + length);
    lastUser = userValue;
    stream->Empty();
  }
  Bytes All() const {
    Bytes all;
    for (const Bytes& block : blocks) all.insert(all.end(), block.begin(), block.end());
    return all;
  }
  // Blocks stay separate so that a test can check where the buffer broke; All() joins them when
  // just the bytes matter.
  std::vector<Bytes> blocks;
  uint32_t lastUser = 0;

 protected:
  GJobChannel* GetSinkChannel() override { return nullptr; }
};

class XLStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { stream_ = XLStream::Create(64, &sink_, 7); }
  void TearDown() override { XLStream::Destroy(stream_); }
  // Flushes first, since short output still waits in the stream's buffer, then clears the sink so
  // that the next call returns just what was written in between.
  Bytes Written() {
    XLStream::Flush(stream_);
    Bytes all = sink_.All();
    sink_.blocks.clear();
    return all;
  }

  // The stream is given this sink's address, so the sink must outlive it; TearDown destroys the
  // stream while the sink still exists.
  CollectingSink sink_;
  XLStream* stream_ = nullptr;
};

TEST_F(XLStreamTest, TypedValuesAreLittleEndianWithTheirTags) {
  XLStream::PutUInt16(stream_, 0x1234);
  XLStream::PutAttribute(stream_, 0x31);
  EXPECT_EQ(Written(), (Bytes{0xC1, 0x34, 0x12, 0xF8, 0x31}));

  XLStream::PutSInt16(stream_, -2);
  XLStream::PutUInt32(stream_, 0x01020304);
  XLStream::PutReal32(stream_, 1.0f);
  XLStream::PutSInt16XY(stream_, 1, -1);
  XLStream::PutUInt16Box(stream_, 1, 2, 3, 4);
  // The low byte follows the tag: -2 is 0xFFFE and gives FE FF, 1.0f is 0x3F800000 and gives 00 00
  // 80 3F. A point or a box has one tag for all its coordinates.
  EXPECT_EQ(Written(), (Bytes{0xC3, 0xFE, 0xFF, 0xC2, 0x04, 0x03, 0x02, 0x01, 0xC5,
                              0x00, 0x00, 0x80, 0x3F, 0xD3, 0x01, 0x00, 0xFF, 0xFF,
                              0xE1, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00}));
}

TEST_F(XLStreamTest, ArraysAndEmbeddedLengths) {
  const uint8_t three[] = {9, 8, 7};
  XLStream::PutUByteArray(stream_, three, 3);
  // The element count is itself a tagged uint16 (C1 03 00) between the array tag and the data.
  EXPECT_EQ(Written(), (Bytes{0xC8, 0xC1, 0x03, 0x00, 9, 8, 7}));
  // 255 is the largest length that fits the one-byte form FB; 256 needs FA with four bytes.
  XLStream::PutDataLength(stream_, 255);
  XLStream::PutDataLength(stream_, 256);
  EXPECT_EQ(Written(), (Bytes{0xFB, 0xFF, 0xFA, 0x00, 0x01, 0x00, 0x00}));
  const uint16_t wide[] = {0x0102, 0x0304};
  // The length counts bytes, 2 values of 2 bytes giving 4. With the last argument true the values
  // go out high byte first, unlike the typed values above.
  XLStream::PutEmbedded16(stream_, wide, 2, true);
  EXPECT_EQ(Written(), (Bytes{0xFA, 4, 0, 0, 0, 0x01, 0x02, 0x03, 0x04}));
}

TEST_F(XLStreamTest, TextSpacingArrayTypes) {
  const uint16_t codes[] = {'a', 'b', 'c'};
  const int16_t small[] = {3, 200, 7};
  XLStream::Text(stream_, XLOp::kText, codes, 3, false, small, nullptr);
  EXPECT_EQ(Written(), (Bytes{0xC8, 0xC1, 3, 0, 'a', 'b', 'c', 0xF8, 0xAB, 0xC8, 0xC1, 3, 0, 3, 200,
                              7, 0xF8, 0xAF, 0xA8}));
  // Either value rules out the byte array used above: 300 is over 255 and -1 is below 0. Index 9
  // is the tag of the spacing array, after 7 bytes of text array and 2 of its attribute.
  for (int16_t odd : {int16_t{300}, int16_t{-1}}) {
    const int16_t spacing[] = {3, odd, 7};
    XLStream::Text(stream_, XLOp::kText, codes, 3, false, spacing, nullptr);
    const Bytes written = Written();
    EXPECT_EQ(written[9], 0xCB) << odd;  // sint16 array
  }
  // With spacing in both directions the array is sint16 even though 3, 200 and 7 would fit in
  // bytes.
  XLStream::Text(stream_, XLOp::kText, codes, 3, false, small, small);
  const Bytes both = Written();
  EXPECT_EQ(both[9], 0xCB);
}

// The first error stays in force: a plain value and even a defined operator then leave no bytes.
// They do not add to the error count, but the undefined attribute 0x2E does, which makes it 2.
TEST_F(XLStreamTest, UndefinedOperatorSilencesTheStream) {
  XLStream::PutOperator(stream_, 0x45);
  EXPECT_EQ(stream_->error, XLStream::kUndefinedOperator);
  EXPECT_STREQ(XLStream::ErrorMessage(stream_->error), "XL Library: Operator Number Undefined");
  XLStream::PutUByte(stream_, 1);
  XLStream::PutOperator(stream_, XLOp::kEndPage);
  EXPECT_TRUE(Written().empty());
  XLStream::PutAttribute(stream_, 0x2E);
  EXPECT_EQ(stream_->errorCount, 2);
}

TEST_F(XLStreamTest, TablesHoldTheFormatsNumbers) {
  int operators = 0;
  int attributes = 0;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int n = 0; n < 256; ++n) {
    operators += XLStream::IsOperator(static_cast<uint8_t>(n)) ? 1 : 0;
    attributes += XLStream::IsAttribute(static_cast<uint8_t>(n)) ? 1 : 0;
  }
  // The totals catch an entry added or lost; the single numbers below catch entries that moved
  // while the totals stayed the same.
  EXPECT_EQ(operators, 90);
  EXPECT_EQ(attributes, 128);
  EXPECT_FALSE(XLStream::IsOperator(0x83));
  EXPECT_TRUE(XLStream::IsOperator(0xBF));
  EXPECT_FALSE(XLStream::IsAttribute(0x2E));
  EXPECT_TRUE(XLStream::IsAttribute(0xB1));
}

TEST(XLStreamCreate, Failures) {
  CollectingSink sink;
  int16_t reason = 0;
  EXPECT_EQ(XLStream::Create(0, &sink, 0, &reason), nullptr);
  EXPECT_EQ(reason, XLStream::kZeroBufferSize);
  EXPECT_STREQ(XLStream::ErrorMessage(reason),
               "XL Library: A Stream Buffer Size of Zero Was Requested");
  EXPECT_EQ(XLStream::Create(16, nullptr, 0, &reason), nullptr);
  EXPECT_EQ(reason, XLStream::kNoSink);
  // Numbers without a message of their own share one fallback text, so the caller gets a string to
  // print in either case.
  EXPECT_STREQ(XLStream::ErrorMessage(-8), "XL Library: Number of Error Reported is Undefined");
  EXPECT_STREQ(XLStream::ErrorMessage(-3), "XL Library: Number of Error Reported is Undefined");
}

TEST(XLStreamSpace, ValueGoesWholeIntoTheEmptiedBuffer) {
  CollectingSink sink;
  XLStream* stream = XLStream::Create(8, &sink, 42);
  const uint8_t seven[] = {1, 2, 3, 4, 5, 6, 7};
  XLStream::PutRawBytes(stream, seven, 7);
  // Seven bytes and the tag C1 fill the 8-byte buffer, so the block goes out with the tag at its
  // end and the value starts the next one. A tag may be parted from its value, but the value's two
  // bytes stay together.
  XLStream::PutUInt16(stream, 0xBEEF);
  ASSERT_EQ(sink.blocks.size(), 1u);
  EXPECT_EQ(sink.blocks[0], (Bytes{1, 2, 3, 4, 5, 6, 7, 0xC1}));
  EXPECT_EQ(sink.lastUser, 42u);
  XLStream::Flush(stream);
  EXPECT_EQ(sink.blocks[1], (Bytes{0xEF, 0xBE}));
  // Runs longer than the buffer go out in as many blocks as they need.
  std::vector<uint8_t> run(20, 0x55);
  XLStream::PutRawBytes(stream, run.data(), 20);
  XLStream::Flush(stream);
  // The blocks are not cleared in this test, so the sum includes the 8 + 2 bytes from before the
  // run. Destroy reports the same total of 30.
  EXPECT_EQ(sink.All().size(), 10u + 20u);
  EXPECT_EQ(XLStream::Destroy(stream), 30);
}

// The operator writers store a whole sequence at once when it fits; where it
// does not, the buffer must still break exactly where writing the elements
// one by one breaks it (a value never split), with the format's bytes. Each
// row's reference is written with the raw one-value writers.
TEST(XLStreamSpace, SequencesBreakBlocksWhereTheirElementsDo) {
  using Write = std::function<void(XLStream*)>;
  // The list is copied into the closure, because the array behind an initializer_list is gone by
  // the time the writer runs; the same holds for the parts in the next helper.
  auto bytes = [](std::initializer_list<uint8_t> list) {
    return [values = Bytes(list)](XLStream* s) {
      for (uint8_t v : values) XLStream::PutRawByte(s, v);
    };
  };
  auto then = [](std::initializer_list<Write> list) {
    return [parts = std::vector<Write>(list)](XLStream* s) {
      for (const Write& part : parts) part(s);
    };
  };
  auto u16 = [](uint16_t v) { return [v](XLStream* s) { XLStream::PutRaw16(s, v); }; };
  const uint16_t dashes[] = {5, 600};
  struct Case {
    const char* name;
    Write sequence;
    // The reference calls one writer for each unit that must stay whole, so a 16-bit value has to
    // be one u16 and not two bytes.
    Write elements;
  };
  const Case cases[] = {
      {"SetCursor", [](XLStream* s) { XLStream::SetCursor(s, XLCoord::kSInt16, 10, -20); },
       then({bytes({0xD3}), u16(10), u16(0xFFEC), bytes({0xF8, 0x4C, 0x6B})})},
      {"SetSourceGray", [](XLStream* s) { XLStream::SetSourceGray(s, XLOp::kSetBrushSource, 9); },
       then({bytes({0xC0}), bytes({9}), bytes({0xF8}), bytes({0x09}), bytes({0x63})})},
      {"SetPenWidth", [](XLStream* s) { XLStream::SetPenWidth(s, 300); },
       then({bytes({0xC1}), u16(300), bytes({0xF8, 0x4B, 0x7A})})},
      {"RectanglePath",
       [](XLStream* s) {
         XLStream::BoxOperator(s, XLOp::kRectanglePath, XLCoord::kSInt16, 1, -2, 3, 4);
       },
       then({bytes({0xE3}), u16(1), u16(0xFFFE), u16(3), u16(4), bytes({0xF8, 0x42, 0xA1})})},
      {"SetLineDash", [&dashes](XLStream* s) { XLStream::SetLineDashFromStart(s, dashes, 2); },
       then({bytes({0xC9, 0xC1}), u16(2), u16(5), u16(600), bytes({0xF8, 0x4A, 0x70})})},
      {"data length", [](XLStream* s) { XLStream::PutDataLength(s, 200); }, bytes({0xFB, 200})},
  };
  // The longest row, RectanglePath, takes 1 + 8 + 3 = 12 bytes. It fits after up to 4 filler bytes
  // and has to break after 5 or more, so the loop below reaches both ways of storing.
  constexpr int32_t kSize = 16;
  for (const Case& c : cases) {
    // For example, SetCursor after 14 bytes puts its tag in byte 15; the value 10 does not fit in
    // the one byte left, so the first block ends at 15 bytes.
    for (int32_t used = 0; used < kSize; ++used) {
      std::vector<Bytes> blocks[2];
      for (int way = 0; way < 2; ++way) {
        CollectingSink sink;
        XLStream* stream = XLStream::Create(kSize, &sink, 0);
        const Bytes filler(static_cast<size_t>(used), 0x55);
        XLStream::PutRawBytes(stream, filler.data(), static_cast<uint32_t>(used));
        (way == 0 ? c.sequence : c.elements)(stream);
        XLStream::Flush(stream);
        // An error silences the stream, and two outputs cut short alike would compare equal, so it
        // is ruled out here.
        EXPECT_EQ(stream->error, 0);
        XLStream::Destroy(stream);
        blocks[way] = sink.blocks;
      }
      // Whole block lists are compared, since joined bytes would hide a break in the wrong place.
      EXPECT_EQ(blocks[0], blocks[1]) << c.name << " after " << used << " bytes";
    }
  }
}

TEST_F(XLStreamTest, StreamHeader) {
  XLStream::PutStreamHeader(stream_, 2, 0, "X", 1);
  const Bytes written = Written();
  EXPECT_EQ(std::string(written.begin(), written.end()), ") HP-PCL XL;2;0;CommentX\n");
}

TEST_F(XLStreamTest, ScanLineRelPairTypes) {
  const uint16_t small[] = {1, 2};
  XLStream::ScanLineRel(stream_, 10, 20, small, 1);
  // The byte after FB counts everything behind it: 1 + 2 + 2 + 2 + 1 and a pair of two bytes make
  // 10. Type 0 stands before byte pairs.
  EXPECT_EQ(Written(), (Bytes{0xB9, 0xFB, 10, 3, 10, 0, 20, 0, 1, 0, 0, 1, 2}));
  const uint16_t large[] = {1, 300};
  XLStream::ScanLineRel(stream_, 10, 20, large, 1);
  // One value over 255 widens the whole pair to 16 bits, so the type becomes 2 and the length 12;
  // 300 is 0x012C, stored as 2C 01.
  EXPECT_EQ(Written(), (Bytes{0xB9, 0xFB, 12, 3, 10, 0, 20, 0, 1, 0, 2, 1, 0, 0x2C, 0x01}));
}

TEST_F(XLStreamTest, VendorUniqueCodeEndsWithTheTwoLetters) {
  XLStream::VendorUnique(stream_, 0x2002, 1);
  // The code and the letters form one uint32: 0x2002 is the low half, 71 6B the high half.
  EXPECT_EQ(Written(),
            (Bytes{0xC2, 0x02, 0x20, 0x71, 0x6B, 0xF8, 0x91, 0xC0, 1, 0xF8, 0x93, 0x46}));
}

TEST_F(XLStreamTest, RunLengthRows) {
  struct Case {
    Bytes row;
    Bytes encoded;
  };
  // A control byte n from 0 up announces n + 1 literal bytes, a negative one 1 - n repeats: FE is
  // -2, so FE 02 stands for three 2s. Rows are padded with zeros to a multiple of 4, as a run of
  // their own: 5 bytes get three zeros (FE 00), 3 bytes get one (00 00), 4 bytes none.
  const Case cases[] = {
      {{1, 2, 2, 2, 3}, {0x00, 0x01, 0xFE, 0x02, 0x00, 0x03, 0xFE, 0x00}},
      {{7, 7, 7, 7}, {0xFD, 0x07}},
      {{1, 2, 3}, {0x02, 1, 2, 3, 0x00, 0x00}},
      {{5, 5, 6, 7, 8, 9}, {0xFF, 5, 0x03, 6, 7, 8, 9, 0xFF, 0x00}},
  };
  for (const Case& c : cases) {
    uint32_t size = 0;
    // The size is computed without encoding and must agree with what EncodeRLERow then writes.
    XLStream::RLERowSize(c.row.data(), static_cast<uint32_t>(c.row.size()), &size);
    EXPECT_EQ(size, c.encoded.size());
    uint32_t count = 0;
    XLStream::EncodeRLERow(stream_, 0, c.row.data(), static_cast<uint32_t>(c.row.size()), &count);
    EXPECT_EQ(count, c.encoded.size());
    EXPECT_EQ(Written(), c.encoded);
  }
  // A long repeat splits at 127 bytes.
  const Bytes long_(300, 0xAA);
  // 300 is a multiple of 4, so no padding run is added to the three repeats.
  uint32_t size = 0;
  XLStream::RLERowSize(long_.data(), 300, &size);
  EXPECT_EQ(size, 2u + 2u + 2u);  // 127 + 127 + 46
  // The limit stops the encoding and reports 0.
  uint32_t count = 99;
  // This row encodes to 8 bytes, over the limit of 4. The limit of 0 in the loop above let such
  // rows through whole. The count starts at 99 to show that 0 is really stored.
  const Bytes row = {1, 2, 2, 2, 3};
  XLStream::EncodeRLERow(stream_, 4, row.data(), 5, &count);
  EXPECT_EQ(count, 0u);
  Written();
}

}  // namespace
