// GLocaleInfo: the user's regional settings, with United States defaults.
//
// Both constructors set every field to its default; the services object of the
// user-mode build then fills it from WIN.INI (ReadLocaleProfile), the kernel-
// mode build keeps the defaults. The driver context reads the country code to
// choose the default paper.
#pragma once

#include <cstdint>

#include "foundation/GObjectBase.h"
#include "rw/RWCString.h"

// A plain value object: in-class initialisers supply the defaults, the setters store what they are
// given unchecked, and the factory macro declares newSpecies, copy and isA. A new field must also
// be carried through binaryStoreSize, saveGuts, restoreGuts and IsSame, and gets a row in
// ReadLocaleProfile's tables if the profile supplies it.
class GLocaleInfo : public GObjectBase {
  G_DECLARE_COLLECTABLE(GLocaleInfo)

 public:
  // isA() returns this ID and the factory finds the class by it during a restore, so a changed
  // value would no longer match objects already saved.
  static constexpr RWClassID kClassId = ClassId::GLocaleInfo;

  GLocaleInfo();
  explicit GLocaleInfo(const int32_t& id);
  // A copy takes over the source's id and serial along with the fields, because GObjectBase's copy
  // constructor does; its reference count starts afresh.
  GLocaleInfo(const GLocaleInfo& other) = default;
  GLocaleInfo& operator=(const GLocaleInfo& other) = default;
  ~GLocaleInfo() override;

  RWspace binaryStoreSize() const override;
  void saveGuts(RWvostream& stream) const override;
  // The using lines that follow keep the base's other overloads callable, since the overrides here
  // would otherwise hide them.
  void restoreGuts(RWvistream& stream) override;
  using GObjectBase::restoreGuts;
  using GObjectBase::saveGuts;
  // Compares its own ID first and then asks the base, so a locale counts as a GLocaleInfo and as a
  // GObjectBase and as nothing else. The restore functions admit a stored class by this answer.
  int IsKindOf(RWClassID classId) const override {
    return classId == kClassId || GObjectBase::IsKindOf(classId);
  }
  // Same class, equal root parts and all 23 fields equal (strings byte for byte).
  int IsSame(const GObjectBase& other) const override;

  int32_t GetCountryCode() const { return countryCode_; }
  int32_t GetCurrencyDigits() const { return currencyDigits_; }
  int32_t GetCurrencyFormat() const { return currencyFormat_; }
  int32_t GetDateOrder() const { return dateOrder_; }
  int32_t GetDecimalDigits() const { return decimalDigits_; }
  int32_t GetLeadingZero() const { return leadingZero_; }
  int32_t GetMeasure() const { return measure_; }
  int32_t GetNegativeCurrency() const { return negativeCurrency_; }
  int32_t GetTimeFormat() const { return timeFormat_; }
  int32_t GetTimeLeadingZero() const { return timeLeadingZero_; }
  int32_t GetLocaleId() const { return localeId_; }
  // The string getters return references into this object: they end with it and show the new text
  // after a later Set call, so copy the string to keep an old value.
  const RWCString& GetAmSymbol() const { return amSymbol_; }
  const RWCString& GetPmSymbol() const { return pmSymbol_; }
  const RWCString& GetCountryName() const { return countryName_; }
  const RWCString& GetCurrencySymbol() const { return currencySymbol_; }
  const RWCString& GetDateSeparator() const { return dateSeparator_; }
  const RWCString& GetDecimalSeparator() const { return decimalSeparator_; }
  const RWCString& GetLanguage() const { return language_; }
  const RWCString& GetListSeparator() const { return listSeparator_; }
  const RWCString& GetLongDateFormat() const { return longDateFormat_; }
  const RWCString& GetShortDateFormat() const { return shortDateFormat_; }
  const RWCString& GetThousandSeparator() const { return thousandSeparator_; }
  const RWCString& GetTimeSeparator() const { return timeSeparator_; }

  // Number setters return the value; string setters copy the text (null:
  // empty) and return the stored string.
  int32_t SetCountryCode(int32_t value) { return countryCode_ = value; }
  // The number setters must keep one signature, int32_t taking int32_t, because ReadLocaleProfile
  // holds pointers to them in a single table; the same goes for the string setters and their
  // table.
  int32_t SetCurrencyDigits(int32_t value) { return currencyDigits_ = value; }
  int32_t SetCurrencyFormat(int32_t value) { return currencyFormat_ = value; }
  int32_t SetDateOrder(int32_t value) { return dateOrder_ = value; }
  int32_t SetDecimalDigits(int32_t value) { return decimalDigits_ = value; }
  int32_t SetLeadingZero(int32_t value) { return leadingZero_ = value; }
  int32_t SetMeasure(int32_t value) { return measure_ = value; }
  int32_t SetNegativeCurrency(int32_t value) { return negativeCurrency_ = value; }
  int32_t SetTimeFormat(int32_t value) { return timeFormat_ = value; }
  int32_t SetTimeLeadingZero(int32_t value) { return timeLeadingZero_ = value; }
  int32_t SetLocaleId(int32_t value) { return localeId_ = value; }
  const RWCString& SetAmSymbol(const char* text) { return amSymbol_ = RWCString(text); }
  const RWCString& SetPmSymbol(const char* text) { return pmSymbol_ = RWCString(text); }
  const RWCString& SetCountryName(const char* text) { return countryName_ = RWCString(text); }
  const RWCString& SetCurrencySymbol(const char* text) { return currencySymbol_ = RWCString(text); }
  const RWCString& SetDateSeparator(const char* text) { return dateSeparator_ = RWCString(text); }
  const RWCString& SetDecimalSeparator(const char* text) {
    return decimalSeparator_ = RWCString(text);
  }
  const RWCString& SetLanguage(const char* text) { return language_ = RWCString(text); }
  const RWCString& SetListSeparator(const char* text) { return listSeparator_ = RWCString(text); }
  const RWCString& SetLongDateFormat(const char* text) { return longDateFormat_ = RWCString(text); }
  const RWCString& SetShortDateFormat(const char* text) {
    return shortDateFormat_ = RWCString(text);
  }
  const RWCString& SetThousandSeparator(const char* text) {
    return thousandSeparator_ = RWCString(text);
  }
  const RWCString& SetTimeSeparator(const char* text) { return timeSeparator_ = RWCString(text); }

 private:
  // The initialisers from here down are repeated as fallbacks in ReadLocaleProfile's tables.
  // Change both together, or a missing key and an unread profile will give different results.
  int32_t countryCode_ = 1;
  int32_t currencyDigits_ = 2;
  int32_t currencyFormat_ = 0;
  int32_t dateOrder_ = 0;
  int32_t decimalDigits_ = 2;
  int32_t leadingZero_ = 1;
  int32_t measure_ = 1;
  int32_t negativeCurrency_ = 1;
  int32_t timeFormat_ = 0;
  int32_t timeLeadingZero_ = 0;
  // Held as the decimal number 409. GetProfileIntA reads digits as decimal, so a profile text of
  // 00000409 also gives 409 and compares equal to this default.
  int32_t localeId_ = 409;
  RWCString amSymbol_ = "AM";
  RWCString pmSymbol_ = "PM";
  RWCString countryName_ = "United States";
  RWCString currencySymbol_ = "$";
  RWCString dateSeparator_ = "/";
  RWCString decimalSeparator_ = ".";
  RWCString language_ = "ENU";
  RWCString listSeparator_ = ",";
  // In these Windows date pictures dd pads the day to two digits and d does not: the fifth shows
  // as 05 in the long form and as 5 in the short one.
  RWCString longDateFormat_ = "dddd, MMMM dd, yyyy";
  RWCString shortDateFormat_ = "M/d/yy";
  RWCString thousandSeparator_ = ",";
  RWCString timeSeparator_ = ":";
};
