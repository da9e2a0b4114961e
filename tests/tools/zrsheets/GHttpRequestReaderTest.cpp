// The framing of requests: each case fed whole and in random pieces (fixed
// seed), the request handed on byte for byte or the status it is refused with.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "zrsheets/GHttpRequestReader.h"

namespace {

using Progress = GHttpRequestReader::Progress;

// Feeds literal bytes to the request reader and compares the request it hands on, or the status it
// refuses with. Take is called until its progress is no longer kNeedMore; then TakeRequest gives
// the finished request, or Status the reason of the refusal. The table test goes through Frame,
// which uses a fresh reader for each run, while the later tests keep one reader over several calls
// to see what it holds between them. The limits they share are 8192 bytes of head, 48 header lines
// and 4096 bytes of body.
const GHttpRequestReader::Limits kLimits{8192, 48, 4096};

// Feeds `bytes` in pieces of 1 to `maxPiece` bytes until the reader
// decides; the request handed on, or "refused NNN".
std::string Frame(const std::string& bytes, size_t maxPiece, std::mt19937* random) {
  GHttpRequestReader reader(kLimits);
  size_t at = 0;
  Progress progress = Progress::kNeedMore;
  // Feeding stops at the first decision, so bytes behind it never reach the reader. A request
  // still undecided when its bytes run out comes back as "incomplete", which no case expects.
  while (progress == Progress::kNeedMore && at < bytes.size()) {
    // The size drawn is capped by what is left: with 3 bytes to go, a draw of 7 feeds 3. The lower
    // bound of 1 makes each round advance.
    const size_t piece =
        std::min(bytes.size() - at, std::uniform_int_distribution<size_t>(1, maxPiece)(*random));
    progress = reader.Take(bytes.data() + at, piece);
    at += piece;
  }
  if (progress == Progress::kRefused) return "refused " + std::to_string(reader.Status());
  if (progress == Progress::kNeedMore) return "incomplete";
  return reader.TakeRequest();
}

// The names differ, from X-Filler-0 upwards. The cases put a Host line before these, so Lines(47)
// makes 48 header lines, exactly the limit, and Lines(48) makes 49.
std::string Lines(size_t count) {
  std::string lines;
  for (size_t i = 0; i < count; ++i) lines += "X-Filler-" + std::to_string(i) + ": 1\r\n";
  return lines;
}

TEST(GHttpRequestReaderTest, FramesOrRefusesEachRequestAlikeInAnyPieces) {
  const std::string host = "Host: 127.0.0.1:8\r\n";
  // Ends without the blank line, so a case can add its own headers but has to close the head
  // itself; chunked is already closed and goes straight on with a chunk size.
  const std::string post = "POST /action HTTP/1.1\r\n" + host;
  const std::string chunked = post + "Transfer-Encoding: chunked\r\n\r\n";
  const std::string body4k(4096, 'b');
  // Accepted requests are expected in one plain form: chunks joined, the transfer coding, trailer,
  // Expect and leading blank lines gone, and a single Content-Length. Chunks of 5 and A (10) bytes
  // thus give 15. Chunk sizes are hexadecimal: 800 twice is 4096 and passes, while 800 and 801
  // make 4097 and are refused at the second size line, before its data. The NUL case gives its
  // length, 12, because a plain literal would end at the NUL.
  const struct {
    const char* edge;
    std::string bytes;
    std::string framed;  // the request handed on, or "refused NNN"
  } cases[] = {
      {"a GET without a body", "GET /state HTTP/1.1\r\n" + host + "\r\n",
       "GET /state HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n"},
      {"blank lines before the request line", "\r\n\r\nGET / HTTP/1.1\r\n" + host + "\r\n",
       "GET / HTTP/1.1\r\n" + host + "Content-Length: 0\r\n\r\n"},
      {"an HTTP/1.0 request without a host", "GET / HTTP/1.0\r\n\r\n",
       "GET / HTTP/1.0\r\nContent-Length: 0\r\n\r\n"},
      {"a body of Content-Length", post + "Content-Length: 5\r\n\r\nhello",
       post + "Content-Length: 5\r\n\r\nhello"},
      {"a body of exactly the limit", post + "Content-Length: 4096\r\n\r\n" + body4k,
       post + "Content-Length: 4096\r\n\r\n" + body4k},
      {"Content-Length repeated alike",
       post + "Content-Length: 2\r\nContent-Length: 2, 2\r\n\r\nhi",
       post + "Content-Length: 2\r\n\r\nhi"},
      {"chunks with an extension and a trailer",
       chunked + "5;name=value\r\nhello\r\nA\r\n, world!!!\r\n0\r\nX-Trailer: 1\r\n\r\n",
       post + "Content-Length: 15\r\n\r\nhello, world!!!"},
      {"chunks up to the limit",
       chunked + "800\r\n" + body4k.substr(0, 2048) + "\r\n800\r\n" + body4k.substr(0, 2048) +
           "\r\n0\r\n\r\n",
       post + "Content-Length: 4096\r\n\r\n" + body4k},
      {"Expect: 100-continue", post + "Expect: 100-continue\r\nContent-Length: 2\r\n\r\nhi",
       post + "Content-Length: 2\r\n\r\nhi"},
      {"48 header lines", "GET / HTTP/1.1\r\n" + host + Lines(47) + "\r\n",
       "GET / HTTP/1.1\r\n" + host + Lines(47) + "Content-Length: 0\r\n\r\n"},

      {"49 header lines", "GET / HTTP/1.1\r\n" + host + Lines(48) + "\r\n", "refused 431"},
      {"a head past 8 KiB", "GET / HTTP/1.1\r\nX-Big: " + std::string(8192, 'x'), "refused 431"},
      {"a Content-Length past the limit", post + "Content-Length: 4097\r\n\r\n", "refused 413"},
      {"a Content-Length of 30 digits",
       post + "Content-Length: " + std::string(30, '9') + "\r\n\r\n", "refused 413"},
      {"chunks adding up past the limit",
       chunked + "800\r\n" + body4k.substr(0, 2048) + "\r\n801\r\n", "refused 413"},
      {"a chunk size of 20 digits", chunked + "ffffffffffffffffffff\r\n", "refused 413"},
      {"two Host headers, the second foreign",
       "GET /state HTTP/1.1\r\n" + host + "Host: sheets.example\r\n\r\n", "refused 400"},
      {"no Host in HTTP/1.1", "GET / HTTP/1.1\r\n\r\n", "refused 400"},
      {"two different Content-Length headers",
       post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nhi!", "refused 400"},
      {"Content-Length not a number", post + "Content-Length: +2\r\n\r\nhi", "refused 400"},
      {"Content-Length with Transfer-Encoding",
       post + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n", "refused 400"},
      {"a NUL in a header value",
       "GET / HTTP/1.1\r\n" + host + std::string("X-A: a\0b\r\n\r\n", 12), "refused 400"},
      {"a folded header line", "GET / HTTP/1.1\r\n" + host + "X-A: a\r\n b\r\n\r\n", "refused 400"},
      {"a space before the colon", "GET / HTTP/1.1\r\n" + host + "X-A : a\r\n\r\n", "refused 400"},
      {"a bare LF", "GET / HTTP/1.1\r\n" + host + "X-A: a\nX-B: b\r\n\r\n", "refused 400"},
      {"a request line of two words", "GET /\r\n" + host + "\r\n", "refused 400"},
      {"a malformed chunk size", chunked + "zz\r\nhello\r\n0\r\n\r\n", "refused 400"},
      {"a chunk longer than its size", chunked + "2\r\nhello\r\n0\r\n\r\n", "refused 400"},
      {"a chunk size line past 256 bytes", chunked + "1;" + std::string(300, 'e'), "refused 400"},
      {"chunked after another coding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n",
       "refused 501"},
      {"chunked not the last coding", post + "Transfer-Encoding: chunked, gzip\r\n\r\n",
       "refused 400"},
      {"chunks in HTTP/1.0",
       "POST /action HTTP/1.0\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "refused 400"},
      {"a gzip body", post + "Content-Encoding: gzip\r\nContent-Length: 2\r\n\r\nhi",
       "refused 415"},
      {"another expectation", post + "Expect: 200-ok\r\nContent-Length: 2\r\n\r\nhi",
       "refused 417"},
      {"HTTP/2.0", "GET / HTTP/2.0\r\n" + host + "\r\n", "refused 505"},
  };
  // One generator runs through the whole table, so a failing split comes back on the next run, but
  // adding or moving a case changes the splits of those after it.
  std::mt19937 random(68);
  for (const auto& c : cases) {
    EXPECT_EQ(Frame(c.bytes, c.bytes.size(), &random), c.framed) << c.edge << ", whole";
    for (int run = 0; run < 4; ++run)
      EXPECT_EQ(Frame(c.bytes, 7, &random), c.framed) << c.edge << ", in pieces";
  }
}

TEST(GHttpRequestReaderTest, AnEndlessChunkedBodyIsRefusedOnceItPassesTheLimit) {
  GHttpRequestReader reader(kLimits);
  const std::string head = "POST / HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";
  ASSERT_EQ(reader.Take(head.data(), head.size()), Progress::kNeedMore);
  // Chunks of 1 KiB, as a client streaming 256 MiB would send them.
  const std::string chunk = "400\r\n" + std::string(1024, 'x') + "\r\n";
  size_t sent = 0;
  Progress progress = Progress::kNeedMore;
  // The 256 MiB bound ends the loop even if the reader never refuses; the checks below would then
  // fail.
  while (progress == Progress::kNeedMore && sent < (256u << 20)) {
    progress = reader.Take(chunk.data(), chunk.size());
    // Counts body bytes without the size lines, and after Take, so the refused chunk is included:
    // four chunks make 4096, still allowed, and the fifth brings 5120.
    sent += 1024;
  }
  EXPECT_EQ(progress, Progress::kRefused);
  EXPECT_EQ(reader.Status(), 413);
  EXPECT_EQ(sent, 5u * 1024) << "refused at the chunk that passes 4 KiB";
  EXPECT_EQ(reader.Take(chunk.data(), chunk.size()), Progress::kRefused) << "and stays refused";
}

TEST(GHttpRequestReaderTest, RequestsInOneReceiveAreFramedOneAfterTheOther) {
  GHttpRequestReader reader(kLimits);
  const std::string first = "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc";
  const std::string second = "GET /b HTTP/1.1\r\nHost: h\r\n\r\n";
  const std::string both = first + second + "GET /c";
  // Take completes on the first request alone and the reader keeps the rest of the buffer, which
  // the calls below draw on.
  ASSERT_EQ(reader.Take(both.data(), both.size()), Progress::kComplete);
  EXPECT_EQ(reader.TakeRequest(), first);
  EXPECT_TRUE(reader.Started()) << "the second came with the first";
  // No new bytes are given: an empty Take frames the next request from what the reader already
  // holds.
  ASSERT_EQ(reader.Take(nullptr, 0), Progress::kComplete);
  EXPECT_EQ(reader.TakeRequest(), "GET /b HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(reader.Take(nullptr, 0), Progress::kNeedMore) << "the third has begun";
  EXPECT_TRUE(reader.Started());
}

TEST(GHttpRequestReaderTest, ContinueIsAskedForOnlyBeforeTheBody) {
  const std::string head = "POST / HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\n";
  GHttpRequestReader waiting(kLimits);
  const std::string bodyless = head + "Content-Length: 2\r\n\r\n";
  // Two body bytes are announced and none sent, the state in which a client may be waiting for the
  // interim answer.
  ASSERT_EQ(waiting.Take(bodyless.data(), bodyless.size()), Progress::kNeedMore);
  EXPECT_TRUE(waiting.TakeContinue());
  EXPECT_FALSE(waiting.TakeContinue()) << "once";
  GHttpRequestReader sent(kLimits);
  // One of two body bytes is here, so the reader still needs more, as above; that the body has
  // begun is all that differs.
  const std::string withBody = head + "Content-Length: 2\r\n\r\nh";
  ASSERT_EQ(sent.Take(withBody.data(), withBody.size()), Progress::kNeedMore);
  EXPECT_FALSE(sent.TakeContinue()) << "the body has begun";
}

}  // namespace
