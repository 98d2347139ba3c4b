/*
 * Fills a format settings record with fixed German conventions, whatever the user's locale, and
 * uses its thousands separator to write whole numbers with grouped digits for messages.
 */
#include "core/german_formats.h"

#include <string>

namespace travon {

void GetGermanFormatSettings(TFormatSettings& settings) {
  settings.CurrencyFormat = 3;
  settings.NegCurrFormat = 3;
  settings.ThousandSeparator = '.';
  settings.DecimalSeparator = ',';
  settings.CurrencyDecimals = 2;
  settings.DateSeparator = '.';
  settings.TimeSeparator = ':';
  settings.ListSeparator = ';';
  settings.CurrencyString = "\u20AC";
  settings.ShortDateFormat = "dd.MM.yyyy";
  settings.LongDateFormat = "d. MMMM yyyy";
  settings.TimeAMString.clear();
  settings.TimePMString.clear();
  settings.ShortTimeFormat = "hh:mm";
  settings.LongTimeFormat = "hh:mm:ss";
  settings.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  settings.LongMonthNames = {"Januar", "Februar", "M\u00E4rz",  "April",   "Mai",      "Juni",
                             "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  // Index 0 is Sunday, so both day lists run from Sunday to Saturday.
  settings.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  settings.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  settings.TwoDigitYearCenturyWindow = 0;
}

std::string GermanGroupedNumber(long long value) {
  TFormatSettings german;
  GetGermanFormatSettings(german);
  // The magnitude as unsigned, so the smallest value has one too.
  const unsigned long long magnitude =
      value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  const std::string digits = std::to_string(magnitude);
  std::string text = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before each digit that has a multiple of three digits after it: for "1234",
    // i = 1 leaves 3 digits and gives "1.234"; for "110592000" it goes before i = 3 and i = 6.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += german.ThousandSeparator;
    text += digits[i];
  }
  return text;
}

}  // namespace travon
