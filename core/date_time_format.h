#pragma once
// Date, time and number texts in the process-wide formats of FormatSettings().

#include <chrono>
#include <ctime>
#include <string>

namespace travon {

// Format letters (case-insensitive): d dd ddd dddd (day, day names), ddddd dddddd (short and
// long date), m mm mmm mmmm (month; minute right after an hour), yy yyyy, h hh, n nn, s ss,
// t tt (short and long time), c (short date and long time); "/" and ":" are the date and time
// separators; text in double or single quotes is copied. Other characters are copied.
std::string FormatDateTime(const std::string& format, const std::tm& time);
std::string DateToStr(const std::tm& time);      // short date format
std::string TimeToStr(const std::tm& time);      // long time format
std::string DateTimeToStr(const std::tm& time);  // both, separated by a blank
// The local time of a clock reading.
std::tm LocalTime(std::chrono::system_clock::time_point when);

// A number in the general format: up to 15 significant digits, the current decimal separator,
// an exponent ("1E20", "1,5E-7") for very large or small values. The same text as FloatToStr.
std::string FloatToStrGeneral(double value);

}  // namespace travon
