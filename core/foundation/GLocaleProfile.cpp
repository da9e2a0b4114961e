/*
 * Copies the user's regional settings from the Windows profile into a GLocaleInfo by walking two
 * tables, one of numbers and one of strings. A row ties a profile key to its fallback and to the
 * setter that stores the result, so the loops name no field and a new setting needs only a new
 * row. Rows are independent, so their order does not matter.
 */
#include "foundation/GLocaleProfile.h"

#include "foundation/GLocaleInfo.h"
#include "win32/WinProfile.h"

namespace {

constexpr char kSection[] = "Intl";
constexpr DWORD kStringBufferSize = 128;

struct GNumberKey {
  const char* key;
  int32_t defaultValue;
  // A pointer to member, so the setter is called on whichever locale the caller passed in; no row
  // refers to a particular object.
  int32_t (GLocaleInfo::*set)(int32_t);
};

struct GStringKey {
  const char* key;
  const char* defaultValue;
  const RWCString& (GLocaleInfo::*set)(const char*);
};

constexpr GNumberKey kNumberKeys[] = {
    {"iCountry", 1, &GLocaleInfo::SetCountryCode},
    {"iCurrDigits", 2, &GLocaleInfo::SetCurrencyDigits},
    {"iCurrency", 0, &GLocaleInfo::SetCurrencyFormat},
    {"iDate", 0, &GLocaleInfo::SetDateOrder},
    {"iDigits", 2, &GLocaleInfo::SetDecimalDigits},
    {"iLZero", 1, &GLocaleInfo::SetLeadingZero},
    {"iMeasure", 1, &GLocaleInfo::SetMeasure},
    {"iNegCurr", 1, &GLocaleInfo::SetNegativeCurrency},
    {"iTime", 0, &GLocaleInfo::SetTimeFormat},
    {"iTLZero", 0, &GLocaleInfo::SetTimeLeadingZero},
    {"Locale", 409, &GLocaleInfo::SetLocaleId},
};

constexpr GStringKey kStringKeys[] = {
    {"s1159", "AM", &GLocaleInfo::SetAmSymbol},
    {"s2359", "PM", &GLocaleInfo::SetPmSymbol},
    {"sCountry", "United States", &GLocaleInfo::SetCountryName},
    {"sCurrency", "$", &GLocaleInfo::SetCurrencySymbol},
    {"sDate", "/", &GLocaleInfo::SetDateSeparator},
    {"sDecimal", ".", &GLocaleInfo::SetDecimalSeparator},
    {"sLanguage", "ENU", &GLocaleInfo::SetLanguage},
    {"sList", ",", &GLocaleInfo::SetListSeparator},
    {"sLongDate", "dddd, MMMM dd, yyyy", &GLocaleInfo::SetLongDateFormat},
    {"sShortDate", "M/d/yy", &GLocaleInfo::SetShortDateFormat},
    {"sThousand", ",", &GLocaleInfo::SetThousandSeparator},
    {"sTime", ":", &GLocaleInfo::SetTimeSeparator},
};

}  // namespace

void ReadLocaleProfile(GLocaleInfo& locale) {
  for (const GNumberKey& number : kNumberKeys) {
    const uint32_t value = GetProfileIntA(kSection, number.key, number.defaultValue);
    (locale.*number.set)(static_cast<int32_t>(value));
  }
  char buffer[kStringBufferSize];
  for (const GStringKey& text : kStringKeys) {
    // One buffer serves every row: the call fills it with the fallback when the key is missing,
    // and the setter copies the text into its own RWCString before the next pass overwrites it.
    GetProfileStringA(kSection, text.key, text.defaultValue, buffer, kStringBufferSize);
    (locale.*text.set)(buffer);
  }
}
