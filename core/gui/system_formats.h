#pragma once
// The system's regional settings of a program that keeps them: the decimal and thousands
// separators of the user's locale, taken into the process-wide format settings once at start.

namespace travon {

// A separator that is not one single ASCII character keeps the value in force.
void ApplySystemFormatSeparators();

}  // namespace travon
