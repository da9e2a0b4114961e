/*
 * Exercises the profile string calls against a win.ini file in a settings root that each test's
 * fixture holds for itself. Tests either lay down the file's raw text or build it through
 * WriteProfileStringA, then read it back through the string and integer calls. Reads go through a
 * helper that also checks the returned length, so a wrong count fails even where the text is
 * right.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/ScopedEnvironment.h"
#include "win32/WinProfile.h"

namespace {

class WinProfileTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // next profile call.
  void WriteFile(const char* text) { std::ofstream(root_.Path() / "win.ini") << text; }
  std::string Read(const char* section, const char* key, const char* fallback = "none") {
    char buffer[64];
    const DWORD length = GetProfileStringA(section, key, fallback, buffer, sizeof(buffer));
    // The returned length leaves out the terminating null.
    EXPECT_EQ(length, std::string(buffer).size());
    return buffer;
  }

  ScopedSettingsRoot root_;
};

TEST_F(WinProfileTest, ReadsAHandWrittenFile) {
  WriteFile(
      "; comment line\n"
      "[windows]\n"
      "sCountry=Not this one\n"
      "[Intl]\r\n"
      "  sCountry = Deutschland  \r\n"
      ";sLanguage=ignored\n"
      "sLongDate=\"dddd, d. MMMM yyyy\"\n"
      "sList=';'\n"
      "iCountry=49\n"
      "empty=\n");
  EXPECT_EQ(Read("intl", "SCOUNTRY"), "Deutschland");
  EXPECT_EQ(Read("Intl", "sLongDate"), "dddd, d. MMMM yyyy");
  EXPECT_EQ(Read("Intl", "sList"), ";");
  EXPECT_EQ(Read("Intl", "sLanguage"), "none");
  EXPECT_EQ(Read("Intl", "empty"), "");
  EXPECT_EQ(Read("windows", "sCountry"), "Not this one");
  EXPECT_EQ(Read("Missing", "sCountry", nullptr), "");
  EXPECT_EQ(GetProfileIntA("Intl", "iCountry", 1), 49u);
  EXPECT_EQ(GetProfileIntA("Intl", "iMissing", 7), 7u);
  // An empty value gives the integer fallback, though the string read above returns it as empty
  // text.
  EXPECT_EQ(GetProfileIntA("Intl", "empty", 7), 7u);
}

TEST_F(WinProfileTest, NumbersReadOnlyTheirLeadingDigits) {
  struct Case {
    const char* edge;
    const char* value;
    uint32_t expected;
  };
  const Case cases[] = {
      {"leading zero is still decimal", "0409", 409},
      {"hexadecimal prefix", "0x1F", 31},
      {"negative wraps", "-3", 0xFFFFFFFDu},
      {"digits then text", "12abc", 12},
      {"no digits", "abc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    ASSERT_TRUE(WriteProfileStringA("Intl", "iValue", c.value));
    // No case expects the fallback 5, so the 0 for "abc" shows that the value was found and
    // parsed.
    EXPECT_EQ(GetProfileIntA("Intl", "iValue", 5), c.expected);
  }
}

TEST_F(WinProfileTest, StringsAreCutToTheBuffer) {
  ASSERT_TRUE(WriteProfileStringA("Intl", "sLongDate", "dddd, MMMM dd, yyyy"));
  char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
  // Five bytes hold four characters and the terminator, so the count is 4.
  EXPECT_EQ(GetProfileStringA("Intl", "sLongDate", "", buffer, sizeof(buffer)), 4u);
  EXPECT_STREQ(buffer, "dddd");
  EXPECT_EQ(GetProfileStringA("Intl", "sLongDate", "", buffer, 0), 0u);
  // With size 0 nothing may be written, not even a terminator: the 'd' is left from the call
  // before.
  EXPECT_EQ(buffer[0], 'd');
}

TEST_F(WinProfileTest, WritesReplaceRemoveAndKeepOtherLines) {
  WriteFile("; keep me\n[Intl]\nsTime=:\niTime=0\n[Other]\nx=1\n");
  ASSERT_TRUE(WriteProfileStringA("INTL", "ITIME", "1"));
  ASSERT_TRUE(WriteProfileStringA("Intl", "sDate", "."));
  ASSERT_TRUE(WriteProfileStringA("New", "k", "v"));
  EXPECT_EQ(GetProfileIntA("Intl", "iTime", 0), 1u);
  EXPECT_EQ(Read("Intl", "sDate"), ".");
  EXPECT_EQ(Read("Intl", "sTime"), ":");
  EXPECT_EQ(Read("New", "k"), "v");

  ASSERT_TRUE(WriteProfileStringA("Intl", "sTime", nullptr));
  EXPECT_EQ(Read("Intl", "sTime"), "none");
  // A null key removes the whole section, here with the sDate added above.
  ASSERT_TRUE(WriteProfileStringA("Intl", nullptr, nullptr));
  EXPECT_EQ(Read("Intl", "sDate"), "none");
  EXPECT_EQ(Read("Other", "x"), "1");

  // Comments can't be read through the profile calls, so the file itself is checked.
  std::ifstream in(root_.Path() / "win.ini");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "; keep me");
}

TEST_F(WinProfileTest, RefusesNamesAndValuesThatWouldBreakTheFile) {
  EXPECT_FALSE(WriteProfileStringA("Intl", "a=b", "1"));
  EXPECT_FALSE(WriteProfileStringA("In]tl", "a", "1"));
  // Written as is, the line break would start a new section.
  EXPECT_FALSE(WriteProfileStringA("Intl", "a", "1\n[Other]"));
  EXPECT_FALSE(WriteProfileStringA("Intl", "", "1"));
  EXPECT_FALSE(WriteProfileStringA(nullptr, "a", "1"));
  EXPECT_FALSE(std::filesystem::exists(root_.Path() / "win.ini"));
}

}  // namespace
