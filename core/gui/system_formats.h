#pragma once
// The system's regional settings of a program that keeps them: the decimal and thousands
// separators of the user's locale, taken into the process-wide format settings once at start.

class QLocale;

namespace travon {

// The locale's separators; one that is not a single ASCII character keeps the value in force,
// except the no-break spaces of some locales' thousands separators, which become a blank.
void ApplyLocaleFormatSeparators(const QLocale& locale);
// Those of QLocale::system().
void ApplySystemFormatSeparators();

}  // namespace travon
