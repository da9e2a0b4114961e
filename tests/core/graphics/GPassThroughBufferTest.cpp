// The pass-through data stages: the buffer's boundaries and keys, a failing
// sink, and the forwarding stage flushing ahead of the next command without
// flushing again for the command the flush made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/GForwardingStage.h"
#include "foundation/GStatusCodes.h"
#include "graphics/GControlCommands.h"
#include "graphics/GPassThroughBuffer.h"
#include "graphics/GPassThroughCommand.h"
#include "tests/support/TestRecorder.h"

namespace {

// keyA and keyB come back in the sent command as its kind and withBundle; pieces can join in one
// command while both stay equal.
struct Piece {
  uint16_t length;
  uint16_t keyA;
  uint32_t keyB;
};

// Piece i is `length` bytes of value i + 1, so a command's bytes show which
// pieces it joined and in what order.
std::vector<uint8_t> Bytes(size_t index, const Piece& piece) {
  // Counting from 1 keeps the first piece apart from zero-filled memory.
  return std::vector<uint8_t>(piece.length, static_cast<uint8_t>(index + 1));
}

struct BufferCase {
  const char* name;
  std::vector<Piece> pieces;
  // The commands sent, each listed by the pieces it holds: first those sent
  // by the writes alone, then everything after a final Flush.
  std::vector<std::vector<size_t>> sentByWrites;
  // Cumulative: the list begins with the commands in sentByWrites, because the sink is not cleared
  // before the flush. With {{0, 1}} there and {{0, 1}, {2}} here, the flush itself sent piece 2.
  std::vector<std::vector<size_t>> sentAfterFlush;
};

// Two limits are tested from both sides. A piece of 5632 bytes goes out on its own and one of 5631
// is buffered. A block takes 11264 bytes: 5631 + 5631 + 2 fits exactly, but with 3 as the last
// piece the sum is 11265, so the 11262 bytes held go out first.
TEST(GPassThroughBuffer, JoinsPiecesUntilKeysChangeOrTheBlockIsFull) {
  const Piece small{100, 768, 0};
  const std::vector<BufferCase> cases = {
      {"ten writes of 100 bytes with equal keys make one command of 1000",
       std::vector<Piece>(10, small),
       {},
       {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}},
      {"a different key A flushes what is buffered first",
       {small, small, {50, 788, 0}},
       {{0, 1}},
       {{0, 1}, {2}}},
      {"a different key B flushes too", {small, {10, 768, 1}}, {{0}}, {{0}, {1}}},
      {"5632 bytes flush what is buffered and go on their own",
       {small, {5632, 768, 0}},
       {{0}, {1}},
       {{0}, {1}}},
      {"5631 bytes are buffered", {small, {5631, 768, 0}}, {}, {{0, 1}}},
      {"a large piece with other keys goes on its own after the buffered ones",
       {small, {6000, 788, 5}},
       {{0}, {1}},
       {{0}, {1}}},
      {"a piece bringing the count to 11265 flushes first and starts a new block",
       {{5631, 768, 0}, {5631, 768, 0}, {3, 768, 0}},
       {{0, 1}},
       {{0, 1}, {2}}},
      {"a piece bringing the count to exactly 11264 is buffered",
       {{5631, 768, 0}, {5631, 768, 0}, {2, 768, 0}},
       {},
       {{0, 1, 2}}},
      {"a flush with nothing buffered makes no command", {}, {}, {}},
  };
  for (const BufferCase& test : cases) {
    SCOPED_TRACE(test.name);
    // Declared before the buffer that is attached to it, so that it is destroyed after the buffer.
    TestRecorder sink;
    GPassThroughBuffer buffer;
    buffer.Attach(nullptr, &sink);
    std::vector<std::vector<uint8_t>> data;
    for (size_t i = 0; i < test.pieces.size(); ++i) {
      data.push_back(Bytes(i, test.pieces[i]));
      const Piece& piece = test.pieces[i];
      ASSERT_EQ(buffer.Write(data.back().data(), piece.length, piece.keyA, piece.keyB), 0);
    }
    // An ASSERT inside this lambda leaves just the lambda. The count check thus guards the
    // indexing of passThroughs below, while the test itself goes on to the flush.
    auto check = [&](const std::vector<std::vector<size_t>>& expected) {
      ASSERT_EQ(sink.passThroughs.size(), expected.size());
      for (size_t c = 0; c < expected.size(); ++c) {
        SCOPED_TRACE(c);
        std::vector<uint8_t> joined;
        for (size_t i : expected[c]) joined.insert(joined.end(), data[i].begin(), data[i].end());
        const TestRecorder::PassThrough& sent = sink.passThroughs[c];
        EXPECT_EQ(sent.bytes, joined);
        // The first piece can speak for the whole command because a change of key would have ended
        // it.
        const Piece& first = test.pieces[expected[c].front()];
        EXPECT_EQ(sent.kind, first.keyA);
        EXPECT_EQ(sent.withBundle, static_cast<int32_t>(first.keyB));
        EXPECT_EQ(sent.hold, 1);
        EXPECT_EQ(sent.direct, 0);
      }
    };
    check(test.sentByWrites);
    EXPECT_EQ(buffer.Flush(), 0);
    check(test.sentAfterFlush);
    EXPECT_FALSE(buffer.HasPendingData());
  }
}

TEST(GPassThroughBuffer, AFailingSinkStopsTheWriteBeforeThePieceIsKept) {
  const uint8_t bytes[6000] = {};
  struct FailCase {
    const char* name;
    Piece second;
  };
  const FailCase cases[] = {
      {"the keys change", {10, 788, 0}},
      {"a large piece", {6000, 768, 0}},
      {"the block is full", {3, 768, 0}},
  };
  for (const FailCase& test : cases) {
    SCOPED_TRACE(test.name);
    TestRecorder sink;
    GPassThroughBuffer buffer;
    buffer.Attach(nullptr, &sink);
    // 5631 + 5631 = 11262 bytes stay buffered without reaching the sink. The second piece of each
    // case then forces a flush for its own reason: other keys, at least 5632 bytes, or 11262 + 3
    // going past 11264.
    ASSERT_EQ(buffer.Write(bytes, 5631, 768, 0), 0);
    ASSERT_EQ(buffer.Write(bytes, 5631, 768, 0), 0);
    // Set after the block is filled, so that the failure falls on the flush made by the next
    // write, which has to hand the 7 back.
    sink.passThroughStatus = 7;
    EXPECT_EQ(buffer.Write(bytes, test.second.length, test.second.keyA, test.second.keyB), 7);
    ASSERT_EQ(sink.passThroughs.size(), 1u) << "only the failed flush reached the sink";
    EXPECT_EQ(sink.passThroughs[0].bytes.size(), 11262u);
    EXPECT_FALSE(buffer.HasPendingData()) << "the failed flush consumed the data";
  }
}

TEST(GPassThroughBuffer, TakesOnlyPassThroughData) {
  GPassThroughBuffer buffer;
  EXPECT_TRUE(buffer.Accepts(ClassId::GPassThroughCommand));
  EXPECT_FALSE(buffer.Accepts(ClassId::GNullCommand));
  EXPECT_EQ(buffer.Control(1), Status::kNotSupported);
  const uint8_t byte = 1;
  EXPECT_EQ(buffer.Write(&byte, 1, 768, 0), 0);
  EXPECT_EQ(buffer.Flush(), Status::kNotSupported) << "no sink attached";
  // Unlike a sink that fails, a missing sink leaves the data in the buffer.
  EXPECT_TRUE(buffer.HasPendingData());
}

// A recorder that plays what it is sent the way the device does: every
// command, including the one a flush makes, first goes through
// PrepareCommand. `played` lists the class and length of each command.
class PlayingRecorder : public TestRecorder {
 public:
  int16_t SendPassThrough(const uint8_t* data, uint16_t length, uint16_t kind, int32_t withBundle,
                          int32_t hold, int32_t direct) override {
    TestRecorder::SendPassThrough(data, length, kind, withBundle, hold, direct);
    GPassThroughCommand command(data, length, kind);
    // Has to come before Play, which runs PrepareCommand again while the flush is still inside
    // PrepareCommand for the next command. The hold lets the stage know the flush's own command.
    // That command lives on this stack frame, so the hold must have ended by the time this method
    // returns.
    if (hold != 0) stage.Hold(&command);
    return Play(&command);
  }
  int16_t Play(GCommandBase* command) {
    // A failing status ends here, before the command is listed. As the listing follows
    // PrepareCommand, a command flushed on the way is listed ahead of the one that caused it.
    if (const int16_t status = stage.PrepareCommand(command)) return status;
    const auto* passThrough = dynamic_cast<GPassThroughCommand*>(command);
    played.push_back(std::to_string(command->isA()) +
                     (passThrough ? ":" + std::to_string(passThrough->GetLength()) : ""));
    return 0;
  }

  GForwardingStage stage;
  std::vector<std::string> played;
};

TEST(GForwardingStage, BufferedDataIsPlayedAheadOfTheNextCommand) {
  PlayingRecorder recorder;
  GForwardingStage& stage = recorder.stage;
  const uint8_t bytes[100] = {};
  EXPECT_EQ(stage.Write(bytes, 100, 768, 0), Status::kNotSupported);
  EXPECT_EQ(stage.Offer(ClassId::GPassThroughCommand), GForwardingStage::kOfferNeedsStage);
  EXPECT_EQ(stage.Attach(new GPassThroughBuffer, &recorder), 0);
  EXPECT_EQ(stage.Offer(ClassId::GPassThroughCommand), GForwardingStage::kOfferAccepted);
  // Three writes of 100 bytes with equal keys join into the single entry 608:300 below.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(stage.Write(bytes, 100, 768, 0), 0);

  GNullCommand drawing;
  EXPECT_EQ(recorder.Play(&drawing), 0);
  EXPECT_EQ(recorder.played, (std::vector<std::string>{"608:300", "712"}));
  EXPECT_EQ(stage.GetHeldCommand(), nullptr) << "the hold ended with its command";

  recorder.played.clear();
  EXPECT_EQ(recorder.Play(&drawing), 0);
  EXPECT_EQ(recorder.played, (std::vector<std::string>{"712"})) << "nothing left to flush";
}

TEST(GForwardingStage, AnOfferTheStageDoesNotTakeFlushesAndDropsIt) {
  PlayingRecorder recorder;
  GForwardingStage& stage = recorder.stage;
  stage.Attach(new GPassThroughBuffer, &recorder);
  const uint8_t bytes[10] = {};
  ASSERT_EQ(stage.Write(bytes, 10, 768, 0), 0);
  // The answer is the same as with no stage attached, but by then the 10 buffered bytes have been
  // sent and the stage dropped.
  EXPECT_EQ(stage.Offer(ClassId::GNullCommand), GForwardingStage::kOfferNeedsStage);
  EXPECT_EQ(stage.GetNextStage(), nullptr);
  EXPECT_EQ(recorder.played, (std::vector<std::string>{"608:10"}));
  // With the stage gone there is nothing to send and Flush succeeds, whereas Write without a stage
  // returns kNotSupported.
  EXPECT_EQ(stage.Flush(), 0);
}

}  // namespace
