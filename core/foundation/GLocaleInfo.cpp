/*
 * Saves, restores and compares a set of locale settings made of eleven numbers and twelve strings.
 * The stream holds the base part, a version, the numbers and then the strings, and saving,
 * restoring and the size calculation must agree on that layout. Restoring collects the values in
 * temporary arrays and copies them to the fields only after the whole read has succeeded.
 */
#include "foundation/GLocaleInfo.h"

#include <array>

G_DEFINE_COLLECTABLE(GLocaleInfo)

namespace {

// A new field changes one of these counts and also needs a place in the size, save, restore and
// comparison code.
constexpr size_t kNumberCount = 11;
constexpr size_t kStringCount = 12;

}  // namespace

GLocaleInfo::GLocaleInfo() = default;

GLocaleInfo::GLocaleInfo(const int32_t& id) : GObjectBase(id) {}

GLocaleInfo::~GLocaleInfo() = default;

// The 4 is the version and 4 * 11 = 44 the numbers, so 48 bytes come on top of the base part and
// the strings. GKeyedObjectStore refuses an object that writes a different number of bytes than it
// states.
RWspace GLocaleInfo::binaryStoreSize() const {
  RWspace size = GObjectBase::binaryStoreSize() + 4 + 4 * kNumberCount;
  for (const RWCString* text :
       {&amSymbol_, &pmSymbol_, &countryName_, &currencySymbol_, &dateSeparator_,
        &decimalSeparator_, &language_, &listSeparator_, &longDateFormat_, &shortDateFormat_,
        &thousandSeparator_, &timeSeparator_})
    size += text->binaryStoreSize();
  return size;
}

void GLocaleInfo::saveGuts(RWvostream& stream) const {
  GObjectBase::saveGuts(stream);
  stream << kVersion << countryCode_ << currencyDigits_ << currencyFormat_ << dateOrder_
         << decimalDigits_ << leadingZero_ << measure_ << negativeCurrency_ << timeFormat_
         << timeLeadingZero_ << localeId_;
  stream << amSymbol_ << pmSymbol_ << countryName_ << currencySymbol_ << dateSeparator_
         << decimalSeparator_ << language_ << listSeparator_ << longDateFormat_ << shortDateFormat_
         << thousandSeparator_ << timeSeparator_;
}

void GLocaleInfo::restoreGuts(RWvistream& stream) {
  GObjectBase::restoreGuts(stream);
  // The base part has already been restored here; only this class's own fields are still unchanged
  // when the version is not accepted.
  if (!GReadVersion(stream, kVersion)) return;
  // Read everything first so that a damaged stream leaves the fields as they were.
  std::array<int32_t, kNumberCount> numbers{};
  for (int32_t& number : numbers) stream >> number;
  std::array<RWCString, kStringCount> strings;
  for (RWCString& text : strings) stream >> text;
  if (stream.fail()) return;
  // Entries pair with the values by position, so both tables must follow the order in saveGuts:
  // numbers[3] is the fourth number written, dateOrder_. Too few entries would leave null pointers
  // that the loops below dereference.
  int32_t* const numberFields[kNumberCount] = {
      &countryCode_,   &currencyDigits_,  &currencyFormat_, &dateOrder_,
      &decimalDigits_, &leadingZero_,     &measure_,        &negativeCurrency_,
      &timeFormat_,    &timeLeadingZero_, &localeId_};
  RWCString* const stringFields[kStringCount] = {
      &amSymbol_,       &pmSymbol_,         &countryName_,       &currencySymbol_,
      &dateSeparator_,  &decimalSeparator_, &language_,          &listSeparator_,
      &longDateFormat_, &shortDateFormat_,  &thousandSeparator_, &timeSeparator_};
  for (size_t i = 0; i < kNumberCount; ++i) *numberFields[i] = numbers[i];
  for (size_t i = 0; i < kStringCount; ++i) *stringFields[i] = std::move(strings[i]);
}

int GLocaleInfo::IsSame(const GObjectBase& other) const {
  if (&other == this) return 1;
  // The class must match before the static_cast below, and the base class compares its own part
  // first.
  if (other.isA() != isA() || !GObjectBase::IsSame(other)) return 0;
  const auto& locale = static_cast<const GLocaleInfo&>(other);
  return countryCode_ == locale.countryCode_ && currencyDigits_ == locale.currencyDigits_ &&
         currencyFormat_ == locale.currencyFormat_ && dateOrder_ == locale.dateOrder_ &&
         decimalDigits_ == locale.decimalDigits_ && leadingZero_ == locale.leadingZero_ &&
         measure_ == locale.measure_ && negativeCurrency_ == locale.negativeCurrency_ &&
         timeFormat_ == locale.timeFormat_ && timeLeadingZero_ == locale.timeLeadingZero_ &&
         localeId_ == locale.localeId_ && amSymbol_ == locale.amSymbol_ &&
         pmSymbol_ == locale.pmSymbol_ && countryName_ == locale.countryName_ &&
         currencySymbol_ == locale.currencySymbol_ && dateSeparator_ == locale.dateSeparator_ &&
         decimalSeparator_ == locale.decimalSeparator_ && language_ == locale.language_ &&
         listSeparator_ == locale.listSeparator_ && longDateFormat_ == locale.longDateFormat_ &&
         shortDateFormat_ == locale.shortDateFormat_ &&
         thousandSeparator_ == locale.thousandSeparator_ && timeSeparator_ == locale.timeSeparator_;
}
