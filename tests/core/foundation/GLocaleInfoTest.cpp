/*
 * Checks the locale record by itself, through its stored form, and as filled from a win.ini file.
 * Save writes a locale into a buffer of exactly its announced size, and the stream tests restore
 * from those bytes, whole or cut short. The profile tests put a win.ini under a scoped settings
 * root and let ReadLocaleProfile fill a locale from it. The root must be alive while the file is
 * written and read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "foundation/GLocaleInfo.h"
#include "foundation/GLocaleProfile.h"
#include "foundation/GStreamWrappers.h"
#include "tests/support/ScopedEnvironment.h"

namespace {

// The buffer has no spare room, so the position check catches a binaryStoreSize that promises more
// than saveGuts writes.
std::vector<unsigned char> Save(const GLocaleInfo& locale) {
  std::vector<unsigned char> bytes(locale.binaryStoreSize());
  GStreamWriter writer(bytes.data(), bytes.size(), kStreamPortable);
  locale.saveGuts(*writer.GetStream());
  EXPECT_EQ(writer.GetPosition(), bytes.size());
  return bytes;
}

TEST(GLocaleInfoTest, DefaultsAreTheUnitedStates) {
  const GLocaleInfo locale(7);
  EXPECT_EQ(locale.GetId(), 7);
  EXPECT_EQ(locale.GetCountryCode(), 1);
  EXPECT_EQ(locale.GetCurrencyDigits(), 2);
  EXPECT_EQ(locale.GetLeadingZero(), 1);
  EXPECT_EQ(locale.GetMeasure(), 1);
  EXPECT_EQ(locale.GetNegativeCurrency(), 1);
  EXPECT_EQ(locale.GetTimeLeadingZero(), 0);
  // These are the digits of the Windows locale identifier 0x0409 held as a decimal number, not its
  // value 1033.
  EXPECT_EQ(locale.GetLocaleId(), 409);
  EXPECT_EQ(locale.GetCountryName(), RWCString("United States"));
  EXPECT_EQ(locale.GetLongDateFormat(), RWCString("dddd, MMMM dd, yyyy"));
  EXPECT_EQ(locale.GetShortDateFormat(), RWCString("M/d/yy"));
  EXPECT_EQ(locale.GetThousandSeparator(), RWCString(","));
  EXPECT_EQ(locale.GetTimeSeparator(), RWCString(":"));
  // 4 version + 44 numbers + the strings' lengths and bytes.
  EXPECT_EQ(locale.binaryStoreSize(), GObjectBase().binaryStoreSize() + 4 + 44 + 12 * 4 + 51);
}

TEST(GLocaleInfoTest, FreshLocalesRoundTripEqualAndOneStringMakesADifference) {
  const GLocaleInfo written;
  GLocaleInfo restored;
  restored.SetSerial(written.GetSerial());
  // Makes the target differ beforehand, so the equality below can only come from the restore.
  restored.SetCountryName("Elsewhere");
  const auto bytes = Save(written);
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  restored.restoreGuts(*reader.GetStream());
  EXPECT_TRUE(reader.GetStream()->good());
  EXPECT_TRUE(restored.IsSame(written));

  GLocaleInfo changed(written);
  EXPECT_TRUE(changed.IsSame(written));
  // Setters hand back the value now held.
  EXPECT_EQ(changed.SetDecimalSeparator(","), RWCString(","));
  EXPECT_FALSE(changed.IsSame(written));
  EXPECT_EQ(changed.SetCountryCode(49), 49);
}

TEST(GLocaleInfoTest, DamagedStreamLeavesTheFieldsAlone) {
  GLocaleInfo written;
  written.SetAmSymbol("vorm.");
  auto bytes = Save(written);
  // Everything before the last string is still intact, so a restore that stored fields as it read
  // them would be caught.
  bytes.resize(bytes.size() - 2);  // cut inside the last string
  GLocaleInfo target;
  target.SetCountryCode(33);
  GStreamReader reader(bytes.data(), bytes.size(), kStreamPortable);
  target.restoreGuts(*reader.GetStream());
  EXPECT_FALSE(reader.GetStream()->good());
  // The stream held country 1, and that part was readable, yet 33 stays: the fields change only
  // once the whole record has been read.
  EXPECT_EQ(target.GetCountryCode(), 33);
  EXPECT_EQ(target.GetAmSymbol(), RWCString("AM"));
}

TEST(GLocaleProfileTest, WinIniOverridesTheDefaults) {
  ScopedSettingsRoot root;
  // The temporary file stream is destroyed at the end of this statement, which flushes and closes
  // win.ini before it is read.
  std::ofstream(root.Path() / "win.ini") << "[intl]\n"
                                            "iCountry=49\n"
                                            "iMeasure=0\n"
                                            "Locale=0407\n"
                                            "sCountry=Germany\n"
                                            "sDecimal=,\n"
                                            "sThousand=.\n"
                                            "sLongDate=dddd, d. MMMM yyyy\n"
                                            "[other]\n"
                                            "iCurrDigits=5\n";
  GLocaleInfo locale;
  // A value that is not the default shows that a key absent from the file resets its field instead
  // of leaving it alone.
  locale.SetTimeSeparator("changed before reading");
  ReadLocaleProfile(locale);
  EXPECT_EQ(locale.GetCountryCode(), 49);
  EXPECT_EQ(locale.GetMeasure(), 0);
  // The leading zero does not make 0407 octal, which would be 263, nor is it taken as hexadecimal,
  // which would be 1031.
  EXPECT_EQ(locale.GetLocaleId(), 407) << "read as a decimal number";
  EXPECT_EQ(locale.GetCountryName(), RWCString("Germany"));
  EXPECT_EQ(locale.GetDecimalSeparator(), RWCString(","));
  EXPECT_EQ(locale.GetThousandSeparator(), RWCString("."));
  EXPECT_EQ(locale.GetLongDateFormat(), RWCString("dddd, d. MMMM yyyy"));
  EXPECT_EQ(locale.GetCurrencyDigits(), 2) << "other sections do not count";
  EXPECT_EQ(locale.GetTimeSeparator(), RWCString(":")) << "missing keys give the default";
  EXPECT_EQ(locale.GetAmSymbol(), RWCString("AM"));
}

TEST(GLocaleProfileTest, LongStringsAreCutTo127Bytes) {
  ScopedSettingsRoot root;
  const std::string longName(200, 'n');
  // The section is spelled with a capital here and without one above; both must be found.
  std::ofstream(root.Path() / "win.ini") << "[Intl]\nsCountry=" << longName << "\n";
  GLocaleInfo locale;
  ReadLocaleProfile(locale);
  EXPECT_EQ(locale.GetCountryName(), RWCString(std::string(127, 'n')));
}

}  // namespace
