// The user-mode Unicode converter, as the services object hands it out and
// as the TrueType character mapping uses it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "assembly/GOSFactoryUser.h"
#include "fonts/GTTFontFileUser.h"
#include "fonts/GUnicodeConverterUser.h"
#include "tests/core/fonts/TTFontBuilder.h"

using namespace ttbuild;

namespace {

class GUnicodeConverterUserTest : public ::testing::Test {
 protected:
  // gtest builds a fresh fixture for each test, so the factory is installed before a test body
  // asks for GetOSFactory() or the shared converter.
  GUnicodeConverterUserTest() { InstallUserOSFactory(); }
};

TEST_F(GUnicodeConverterUserTest, TheProcessHasOneConverterFromTheServicesObject) {
  GUnicodeConverterBase* converter = GUnicodeConverterBase::Instance();
  ASSERT_NE(converter, nullptr);
  EXPECT_NE(dynamic_cast<GUnicodeConverterUser*>(converter), nullptr);
  EXPECT_EQ(GUnicodeConverterBase::Instance(), converter);
  // Unlike the shared instance, a converter made through the factory belongs to the caller, so a
  // unique_ptr deletes it at the end of the test.
  std::unique_ptr<GUnicodeConverterBase> own(GetOSFactory()->CreateCodePageConverter());
  EXPECT_NE(own, nullptr);
  EXPECT_NE(own.get(), converter) << "the services object makes a new one each time";
}

TEST_F(GUnicodeConverterUserTest, ThreadsRacingForTheConverterGetOneAndShareIt) {
  // Dropping the shared instance first makes the six threads meet at its creation; with an
  // instance already there, they would only read a ready pointer.
  GUnicodeConverterBase::ReleaseInstance();
  constexpr int kThreads = 6;
  // The vector gets its full size before any thread starts and each thread writes just its own
  // slot, so the pointers need no lock. The counter is shared by all the threads and is therefore
  // atomic.
  std::vector<GUnicodeConverterBase*> seen(kThreads, nullptr);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run; the other locals
    // are captured by reference and outlive the threads, which are joined below.
    threads.emplace_back([&, t] {
      seen[t] = GUnicodeConverterBase::Instance();
      // A null converter skips the loop instead of crashing the thread, and the assertions after
      // the join report it. Each of the 500 rounds converts in both directions, through a Japanese
      // and a Korean page, so state mixed up between threads would show as a wrong code.
      for (int i = 0; i < 500 && seen[t] != nullptr; ++i) {
        if (seen[t]->FromUnicode(0x3042, 17) != 0x82A0 || seen[t]->ToUnicode(0xB0A1, 20) != 0xAC00)
          ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_NE(seen[0], nullptr);
  for (GUnicodeConverterBase* converter : seen) EXPECT_EQ(converter, seen[0]);
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(GUnicodeConverterUserTest, ConvertsSingleCodes) {
  GUnicodeConverterUser converter;
  // A double-byte code carries its lead byte high: 0x82A0 is lead 0x82 and trail 0xA0. Zero means
  // that no character was found, as for 0x82 alone, while a single-byte page drops the high byte,
  // so 0x1241 reads as 0x41.
  struct Case {
    const char* edge;
    uint16_t code;
    int32_t encoding;
    uint16_t toUnicode;
  } toUnicode[] = {
      {"ASCII in 1252", 0x41, 4, 0x41},
      {"code page 1250", 0xE9, 5, 0x00E9},
      {"code page 1250, L with stroke", 0xA3, 5, 0x0141},
      {"Cyrillic page 1251 (code 14)", 0xC0, 14, 0x0410},
      {"Shift-JIS double byte, lead byte high", 0x82A0, 17, 0x3042},
      {"Shift-JIS single byte", 0xB1, 17, 0xFF71},
      {"a lone lead byte has no character", 0x82, 17, 0},
      {"GBK (code 19)", 0xD6D0, 19, 0x4E2D},
      {"UHC (code 21)", 0xB0A1, 21, 0xAC00},
      {"Johab (code 22)", 0x8861, 22, 0xAC00},
      {"Big5 (code 23)", 0xA4A4, 23, 0x4E2D},
      {"symbol (code 3) uses the ANSI page", 0x80, 3, 0x20AC},
      {"a single-byte page reads only the low byte", 0x1241, 4, 0x41},
      {"Unicode converts to itself", 0x3042, 16, 0x3042},
  };
  for (const Case& c : toUnicode)
    EXPECT_EQ(converter.ToUnicode(c.code, c.encoding), c.toUnicode) << c.edge;

  // In this direction a missing character gives '?' and not zero, so a caller can't detect the
  // failure by testing for zero.
  struct Back {
    const char* edge;
    uint16_t unicode;
    int32_t encoding;
    uint16_t code;
  } fromUnicode[] = {
      {"hiragana to Shift-JIS, lead byte high", 0x3042, 17, 0x82A0},
      {"e acute to 1252", 0x00E9, 4, 0x00E9},
      {"euro to 1252", 0x20AC, 4, 0x80},
      {"encoding 13 uses the ANSI page", 0x20AC, 13, 0x80},
      {"Hangul to UHC", 0xAC00, 20, 0xB0A1},
      {"a character the page lacks becomes '?'", 0xAC00, 17, '?'},
      {"Unicode converts to itself", 0xAC00, 16, 0xAC00},
  };
  for (const Back& c : fromUnicode)
    EXPECT_EQ(converter.FromUnicode(c.unicode, c.encoding), c.code) << c.edge;
}

// Text in one character set meets a subtable in another: the mapping converts
// through the Unicode converter.
TEST_F(GUnicodeConverterUserTest, CharacterMappingConvertsBetweenSets) {
  // Format 4 adds the delta modulo 65536. For 0x3042 (12354) and glyph 40 the delta is 53222, and
  // 12354 + 53222 = 65576, which wraps to 40. The second subtable reaches glyph 50 from 0x82A0 in
  // the same way.
  const Bytes unicode = Format4({{0x3042, 0x3042, static_cast<uint16_t>(40 - 0x3042)}});
  const Bytes sjis = Format4({{0x82A0, 0x82A0, static_cast<uint16_t>(50 - 0x82A0)}});
  const std::vector<std::pair<std::string, Bytes>> base = {
      {"head", Head(0, 0, 1, 1, 0)}, {"maxp", Maxp(500)}, {"OS/2", Os2(0x20, 0x7E, 0)}};

  // Each call copies the base tables, so each font gets exactly one cmap and no subtable in the
  // text's own character set to fall back on.
  auto withCmap = [&](const Bytes& cmap) {
    auto tables = base;
    tables.push_back({"cmap", cmap});
    return BuildFont(tables);
  };
  GTTFontFileUser unicodeOnly(1, withCmap(Cmap({{3, 1, unicode}})), "unicode");
  EXPECT_EQ(unicodeOnly.CharToGlyph(nullptr, 0, 0x82A0, 17), 40u) << "Shift-JIS text to Unicode";
  EXPECT_EQ(unicodeOnly.CharToGlyph(nullptr, 0, 0x82, 17), 0u) << "a lone lead byte";
  GTTFontFileUser sjisOnly(2, withCmap(Cmap({{3, 2, sjis}})), "sjis");
  EXPECT_EQ(sjisOnly.CharToGlyph(nullptr, 0, 0x3042, 16), 50u) << "Unicode text to Shift-JIS";
  // The converter answers '?' for Hangul in Shift-JIS, and this subtable maps just 0x82A0, so the
  // result is glyph 0.
  EXPECT_EQ(sjisOnly.CharToGlyph(nullptr, 0, 0xAC00, 16), 0u) << "Hangul has no Shift-JIS code";
}

}  // namespace
