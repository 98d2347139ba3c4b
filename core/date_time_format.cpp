/*
 * Formats a std::tm by walking the format string in runs of one letter of either case, each run a
 * token: d day, m month or minute, y year, h hour, n minute, s second, t and c the regional time
 * and date-time formats, / and : the regional separators, quoted text literal, anything else
 * copied. Names, separators and the expanded formats come from FormatSettings(). The depth
 * argument lets ddddd, t and c expand a regional format only one level deep, so a format inside
 * the settings cannot recurse. The public helpers call FormatDateTime with fixed or regional
 * formats.
 */
#include "core/date_time_format.h"

#include <algorithm>

#include "core/conversions.h"
#include "core/format_settings.h"

namespace travon {

namespace {

// Pads to width but never truncates: Digits(7, 2) is "07", Digits(2024, 2) is "2024".
std::string Digits(int value, int width) {
  std::string text = std::to_string(value);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), '0');
  return text;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Letters are compared case-insensitively, so "Dd" is one run of two.
int CountRun(const std::string& format, std::size_t pos) {
  const char c = LowerAscii(format[pos]);
  std::size_t end = pos;
  while (end < format.size() && LowerAscii(format[end]) == c) ++end;
  return static_cast<int>(end - pos);
}

void AppendFormatted(std::string& out, const std::string& format, const std::tm& time, int depth) {
  const TFormatSettings& fs = FormatSettings();
  bool after_hour = false;
  std::size_t pos = 0;
  while (pos < format.size()) {
    const char raw = format[pos];
    const char c = LowerAscii(raw);
    // Text between matching quotes of the same kind is copied without them; an unclosed quote
    // copies the rest of the format.
    if (raw == '"' || raw == '\'') {
      const std::size_t close = format.find(raw, pos + 1);
      const std::size_t end = close == std::string::npos ? format.size() : close;
      out.append(format, pos + 1, end - pos - 1);
      pos = close == std::string::npos ? end : close + 1;
      continue;
    }
    const int run = CountRun(format, pos);
    int used = run;
    bool hour_token = false;
    switch (c) {
      case 'd':
        // At depth 0, ddddd is the short and dddddd the long date format; longer runs use six
        // letters and the rest is read again. Inside an expansion such runs fall to the next
        // branch and give the long day name.
        if (run >= 5 && depth == 0) {
          used = std::min(run, 6);
          AppendFormatted(out, used == 6 ? fs.LongDateFormat : fs.ShortDateFormat, time, depth + 1);
        } else if (run >= 4) {
          used = 4;
          // The modulo keeps the index inside the seven day names for any non-negative tm_wday.
          out += fs.LongDayNames[static_cast<std::size_t>(time.tm_wday % 7)];
        } else if (run == 3) {
          out += fs.ShortDayNames[static_cast<std::size_t>(time.tm_wday % 7)];
        } else {
          out += Digits(time.tm_mday, run);
        }
        break;
      case 'm':
        used = std::min(run, 4);
        // Runs longer than four letters are split. Right after an hour token "hh:mm" gives
        // minutes; otherwise "mm" gives the month number, "mmm" the short and "mmmm" the long
        // month name.
        if (after_hour && used <= 2) {
          out += Digits(time.tm_min, used);
        } else if (used == 4) {
          out += fs.LongMonthNames[static_cast<std::size_t>(time.tm_mon % 12)];
        } else if (used == 3) {
          out += fs.ShortMonthNames[static_cast<std::size_t>(time.tm_mon % 12)];
        } else {
          out += Digits(time.tm_mon + 1, used);
        }
        break;
      case 'y':
        // One or two letters give the last two year digits, three or more the full year, and the
        // whole run is used.
        if (run <= 2) out += Digits((time.tm_year + 1900) % 100, 2);
        else out += Digits(time.tm_year + 1900, 4);
        break;
      case 'h':
        // Runs longer than two are split: "hhh" is "hh" then "h".
        used = std::min(run, 2);
        out += Digits(time.tm_hour, used);
        hour_token = true;
        break;
      case 'n':
        used = std::min(run, 2);
        out += Digits(time.tm_min, used);
        break;
      case 's':
        used = std::min(run, 2);
        out += Digits(time.tm_sec, used);
        break;
      case 't':
        used = std::min(run, 2);
        // "t" is the short and "tt" the long time format; inside an expansion nothing is written.
        if (depth == 0) AppendFormatted(out, used == 2 ? fs.LongTimeFormat : fs.ShortTimeFormat, time, depth + 1);
        break;
      case 'c':
        // Each 'c' writes the short date, a space and the long time, so "cc" writes it twice.
        used = 1;
        if (depth == 0) {
          AppendFormatted(out, fs.ShortDateFormat, time, depth + 1);
          out += ' ';
          AppendFormatted(out, fs.LongTimeFormat, time, depth + 1);
        }
        break;
      case '/':
        used = 1;
        out += fs.DateSeparator;
        break;
      case ':':
        used = 1;
        out += fs.TimeSeparator;
        break;
      default:
        used = 1;
        out += raw;
        break;
    }
    // "m" means minutes right after an hour, with only separators between.
    if (hour_token) after_hour = true;
    else if (IsAsciiLetter(c)) after_hour = false;
    pos += static_cast<std::size_t>(used);
  }
}

}  // namespace

std::string FormatDateTime(const std::string& format, const std::tm& time) {
  std::string out;
  AppendFormatted(out, format, time, 0);
  return out;
}

std::string DateToStr(const std::tm& time) { return FormatDateTime(FormatSettings().ShortDateFormat, time); }
std::string TimeToStr(const std::tm& time) { return FormatDateTime(FormatSettings().LongTimeFormat, time); }
// "c" expands to the short date, a space and the long time.
std::string DateTimeToStr(const std::tm& time) { return FormatDateTime("c", time); }

std::tm LocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // The reentrant conversion to local time shares no static buffer between threads.
  localtime_r(&seconds, &local);
  return local;
}

// The same text as FloatToStr, with the regional decimal separator.
std::string FloatToStrGeneral(double value) { return FloatToStr(value); }

}  // namespace travon
