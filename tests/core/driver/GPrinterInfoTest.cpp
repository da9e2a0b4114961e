// Reading a spooler answer whole: the answer another process makes larger
// between the call that sizes it and the call that reads it is read again at
// its new size, and a failure that is not about the size is not retried.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/GPrinterInfo.h"

namespace {

// A spooler whose answer takes the sizes in `sizes` one call after another
// (the last one stays), and fails with `failure` once `failAfter` calls were
// answered.
struct FakeSpooler {
  std::vector<DWORD> sizes;
  int failAfter = 1000;
  DWORD failure = 0;
  int calls = 0;
  DWORD lastError = 0;

  BOOL Query(BYTE* buffer, DWORD size, DWORD* needed) {
    const DWORD now = sizes[std::min<size_t>(calls, sizes.size() - 1)];
    if (calls++ >= failAfter) {
      lastError = failure;
      return FALSE;
    }
    *needed = now;
    if (buffer == nullptr || size < now) {
      lastError = ERROR_INSUFFICIENT_BUFFER;
      return FALSE;
    }
    std::memset(buffer, 0x5A, now);
    return TRUE;
  }
};

TEST(ReadWholeAnswerTest, ReadsAgainWhileTheAnswerGrowsAndNotOtherwise) {
  struct Case {
    const char* edge;
    std::vector<DWORD> sizes;
    int failAfter;
    DWORD failure;
    DWORD expected;  // the size read; 0 for no answer
    int calls;
  };
  const Case cases[] = {
      {"steady answer", {120}, 1000, 0, 120, 2},
      {"grows once between sizing and reading", {120, 1300}, 1000, 0, 1300, 3},
      {"grows twice", {120, 400, 1300}, 1000, 0, 1300, 4},
      {"shrinks: the larger buffer holds it", {1300, 120}, 1000, 0, 1300, 2},
      {"keeps growing past every attempt", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1000, 0, 0, 9},
      {"the printer is gone when read", {120}, 1, ERROR_INVALID_HANDLE, 0, 2},
      {"no printer to size", {120}, 0, ERROR_INVALID_HANDLE, 0, 1},
  };
  for (const Case& c : cases) {
    FakeSpooler spooler{c.sizes, c.failAfter, c.failure};
    DWORD size = 77;
    const std::unique_ptr<BYTE[]> answer =
        ReadWholeAnswer([&](BYTE* buffer, DWORD bytes,
                            DWORD* needed) { return spooler.Query(buffer, bytes, needed); },
                        [&] { return spooler.lastError; }, &size);
    EXPECT_EQ(answer != nullptr, c.expected != 0) << c.edge;
    EXPECT_EQ(size, c.expected) << c.edge;
    EXPECT_EQ(spooler.calls, c.calls) << c.edge;
    if (answer != nullptr) {
      EXPECT_EQ(answer[0], 0x5A) << c.edge;
    }
  }
}

}  // namespace
