/*
 * Converts text to numbers and booleans tolerantly and numbers back to text, with helpers for
 * hexadecimal, binary, separated fields and single bits. Float parsing first tries '.' as the
 * decimal point, then the regional DecimalSeparator from FormatSettings(), which FloatToStr also
 * writes. StrToIntEx reaches integers through the float path and rounds, while ParseIntDef reads
 * binary, "$"/"&H" hexadecimal and decimal integers exactly, with a 64-bit overflow check and then
 * a 32-bit range check. The unnamed helpers ScanFloat, NumberValue and ReadInt64 do the syntax and
 * range checks the public functions share.
 */
#include "core/conversions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <string_view>
#include <system_error>

#include "core/format_settings.h"

namespace travon {

namespace {

// Matched after ASCII upper-casing; "1" and "-1" count as true, "0" as false.
constexpr std::array<std::string_view, 9> kTrueWords{"TRUE", "WAHR", "JA", "Y", "YES", "EIN", "ON", "1", "-1"};
constexpr std::array<std::string_view, 8> kFalseWords{"FALSE", "FALSCH", "NEIN", "N", "NO", "AUS", "OFF", "0"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The comparison is exact, so callers upper-case before asking.
bool IsWord(std::string_view upper, const auto& words) {
  return std::find(words.begin(), words.end(), upper) != words.end();
}

std::string RemoveChar(std::string text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
  return text;
}

// Scans "[sign] digits [point digits] [(E|e) [sign] digits]" (at least one mantissa digit).
// Returns the position where reading stopped; equal to the length when all of the text is a number.
std::size_t ScanFloat(std::string_view t, char point) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(t[i])) ++i, ++digits;
  if (i < n && t[i] == point) {
    ++i;
    while (i < n && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return i < n ? i : 0;  // no number: never counts as read completely
  if (i < n && (t[i] == 'E' || t[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < n && (t[j] == '+' || t[j] == '-')) ++j;
    // An 'E' with no exponent digits stops after the 'E' or its sign; "12.5e3x" instead stops at
    // 6, the 'x'.
    if (j >= n || !IsDigit(t[j])) return j;
    while (j < n && IsDigit(t[j])) ++j;
    i = j;
  }
  return i;
}

// True when an out-of-range number text lies below 1 in magnitude (underflow, not overflow).
bool BelowOne(std::string_view t) {
  // The magnitude is the decimal power of the first non-zero mantissa digit, then the exponent is
  // added: "0.00012e-400" gives -4 - 400 < 0, an underflow, while "123e400" gives 2 + 400, an
  // overflow. An all-zero mantissa counts as below one.
  const std::size_t exp_pos = std::min(t.find_first_of("eE"), t.size());
  const std::string_view mantissa = t.substr(0, exp_pos);
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return true;
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  long long magnitude = first < point ? static_cast<long long>(point - first) - 1
                                      : -static_cast<long long>(first - point);
  long long exponent = 0;
  std::size_t i = exp_pos + 1;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  // The cap at 100000 keeps a very long exponent from overflowing the sum.
  for (; i < t.size() && IsDigit(t[i]); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), 100000LL);
  return magnitude + (negative ? -exponent : exponent) < 0;
}

// Converts a complete number text (as accepted by ScanFloat) with the given decimal point.
bool NumberValue(std::string_view t, char point, double& value) {
  std::string text(t);
  // The point becomes '.' and a leading '+' is dropped, since from_chars accepts neither a
  // regional point nor a plus sign.
  if (point != '.') std::replace(text.begin(), text.end(), point, '.');
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  double v = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  // Underflow gives 0 and succeeds; overflow fails, so "1e999" is no number here.
  if (result.ec == std::errc::result_out_of_range) {
    if (!BelowOne(text)) return false;
    v = 0;
  } else if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return false;
  }
  value = v;
  return true;
}

// Integer syntax: optional sign, then decimal digits or hexadecimal digits after "$", "x", "X",
// "0x" or "0X". The value must fit in 64 bits.
bool ReadInt64(std::string_view t, long long& value) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  bool negative = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  int base = 10;
  if (i < n && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n) return false;
  // The magnitude is kept unsigned up to 2^63 so that "-9223372036854775808" fits; the check
  // before each step keeps magnitude * base + digit from passing 2^63.
  constexpr unsigned long long kLimit = 1ULL << 63;
  unsigned long long magnitude = 0;
  for (; i < n; ++i) {
    const char c = t[i];
    const int digit = DigitValue(c, base);
    if (digit < 0) return false;
    if (magnitude > (kLimit - static_cast<unsigned>(digit)) / static_cast<unsigned>(base)) return false;
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  // 2^63 fits a long long only as a negative value.
  if (!negative && magnitude == kLimit) return false;
  value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  return true;
}

bool FitsInt32(long long v) { return v >= INT_MIN && v <= INT_MAX; }

}  // namespace

std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  std::string out;
  std::size_t pos = 0;
  // Matches are replaced left to right without overlap: ReplaceAll("aaa", "aa", "b") gives "ba".
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out.append(to);
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string UpperCaseAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string Trim(const std::string& text) {
  // Every byte up to the space counts as blank, so tabs, CR and LF are trimmed; bytes above 127
  // stay because of the unsigned cast.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && blank(text[first])) ++first;
  while (last > first && blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool TryStrToFloatEx(const char* text, double& value) {
  value = 0;
  if (text == nullptr) return false;
  std::string t = Trim(text);
  if (t.empty()) return false;
  const TFormatSettings& fs = FormatSettings();
  // Thousands separators are removed only when one comes before the decimal separator: with '.'
  // for thousands and ',' for decimals, "1.234,5" becomes "1234,5", while "1.5" keeps its dot.
  const std::size_t thousand = t.find(fs.ThousandSeparator);
  const std::size_t decimal = t.find(fs.DecimalSeparator);
  if (thousand != std::string::npos && decimal != std::string::npos && thousand < decimal)
    t = RemoveChar(t, fs.ThousandSeparator);

  // Trying '.' first reads "1.5" as 1.5 under any regional setting.
  const std::size_t stop = ScanFloat(t, '.');
  if (stop == t.size()) {
    double v = 0;
    if (!NumberValue(t, '.', v)) return false;
    value = v;
    return true;
  }
  // Reading stopped at the regional separator with text after it, so from here the whole text must
  // parse with that separator or the call throws instead of returning false: "1234,5" gives
  // 1234.5, "1,5x" throws EConvertError.
  if (stop + 1 < t.size() && t[stop] == fs.DecimalSeparator) {
    double v = 0;
    if (ScanFloat(t, fs.DecimalSeparator) != t.size() || !NumberValue(t, fs.DecimalSeparator, v))
      throw EConvertError("'" + t + "' ist kein gültiger Gleitkommawert");
    value = v;
    return true;
  }
  // Anything else, e.g. "abc" or "12," (nothing after the separator), is no number.
  return false;
}

bool TryStrToIntEx(const char* text, int& value) {
  value = 0;
  if (text == nullptr || *text == '\0') return false;
  const std::string t = Trim(text);
  double f = 0;
  if (!TryStrToFloatEx(t.c_str(), f)) return false;
  // Only values in this range are turned into an int; any other value returns false.
  if (!(f > -2147483647.0 && f <= 2147483647.0)) return false;
  // nearbyint rounds in the current rounding mode, to nearest-even by default, so "2.5" gives 2,
  // "3,7" (',' as decimal) gives 4 and "1e3" gives 1000.
  value = static_cast<int>(std::nearbyint(f));
  return true;
}

double StrToFloatEx(const std::string& text, double def) {
  double v = 0;
  return TryStrToFloatEx(text.c_str(), v) ? v : def;
}

int StrToIntEx(const std::string& text, int def) {
  // Texts made only of digits and '-' skip the word lists; others, such as "Ja" or " off "
  // (trimmed and upper-cased), give 1 or 0 before number parsing. Empty text reaches the number
  // parse and returns def.
  if (!StrOnlyChars(Trim(text), "0123456789-")) {
    const std::string word = Trim(UpperCaseAscii(text));
    if (IsWord(word, kTrueWords)) return 1;
    if (IsWord(word, kFalseWords)) return 0;
  }
  int v = 0;
  return TryStrToIntEx(text.c_str(), v) ? v : def;
}

// No trimming here, so " yes" is not true.
bool StrIsTrue(const std::string& text) { return IsWord(UpperCaseAscii(text), kTrueWords); }

bool IsBoolWord(const std::string& text) {
  const std::string upper = UpperCaseAscii(text);
  return IsWord(upper, kTrueWords) || IsWord(upper, kFalseWords);
}

bool StrOnlyChars(const std::string& text, const std::string& chars) {
  // Empty text passes only when the character set is empty too, so "" is never all digits.
  if (text.empty()) return chars.empty();
  return text.find_first_not_of(chars) == std::string::npos;
}

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

int HexDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int DigitValue(char c, int base) {
  const int value = HexDigitValue(c);
  // A non-digit's -1 is below any base and passes through; 'A' in base 10 is 11, not below 10, so
  // it also gives -1.
  return value < base ? value : -1;
}

bool IsHexPair(std::string_view text, std::size_t pos) {
  return pos < text.size() && text.size() - pos >= 2 && IsHexDigit(text[pos]) && IsHexDigit(text[pos + 1]);
}

bool IsHexStr(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  // "&H" becomes "$" and spaces vanish: "&H1F 2A" becomes "$1F2A" and is accepted; the digits must
  // be upper-case and even in number, so "$1f" and "$F" are rejected.
  t = RemoveChar(ReplaceAll(t, "&H", "$"), ' ');
  if (t.size() <= 2 || t[0] != '$' || (t.size() - 1) % 2 != 0) return false;
  return std::all_of(t.begin() + 1, t.end(), [](char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); });
}

int HexStrToIntDef(const std::string& text, int def) {
  std::string t = Trim(text);
  if (t.empty()) return def;
  t = RemoveChar(ReplaceAll(t, "&H", "$"), ' ');
  long long v = 0;
  // ReadInt64 also reads plain decimal and lower-case hexadecimal, so "10" gives 10; values beyond
  // int, such as "$FFFFFFFF" (4294967295), give def.
  if (!ReadInt64(t, v) || !FitsInt32(v)) return def;
  return static_cast<int>(v);
}

bool IsBinStr(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  t = RemoveChar(t, ' ');
  if (t.size() <= 2 || t.compare(0, 2, "&B") != 0) return false;
  return std::all_of(t.begin() + 2, t.end(), [](char c) { return c == '0' || c == '1'; });
}

int BinStrToIntDef(const std::string& text, int def) {
  const std::string t = Trim(text);
  if (t.empty()) return def;
  std::uint32_t result = 0;
  int k = 0;
  // Reads from the right and skips every character other than '0' and '1', so "&B101" gives 5 and
  // spaces are ignored; at most 32 bits are taken.
  for (auto it = t.rbegin(); it != t.rend(); ++it) {
    if (*it != '0' && *it != '1') continue;
    if (k == 32) break;
    if (*it == '1') result |= 1U << k;
    ++k;
  }
  // A result with bit 31 set, e.g. 32 ones, would be negative as int and gives def.
  if (result & 0x80000000U) return def;
  return static_cast<int>(result);
}

int ParseIntDef(const std::string& text, int def) {
  const std::string t = Trim(text);
  if (t.empty()) return def;
  // Binary and even upper-case hexadecimal are tried first; other texts, such as "$f", fall
  // through to ReadInt64, which gives 15.
  if (IsBinStr(text)) return BinStrToIntDef(text, def);
  if (IsHexStr(text)) return HexStrToIntDef(text, def);
  long long v = 0;
  if (!ReadInt64(t, v) || !FitsInt32(v)) return def;
  return static_cast<int>(v);
}

std::string IntToHexSep(std::int32_t value, int digits, const std::string& separator) {
  digits = std::clamp(digits, 0, 255);
  char buf[8];
  // The value is read as unsigned 32-bit, so -1 gives "FFFFFFFF"; eight hex digits fill the buffer
  // exactly.
  const auto result = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint32_t>(value), 16);
  std::string hex(buf, result.ptr);
  hex = UpperCaseAscii(hex);
  // Zeros pad the text up to digits; a longer text is never cut.
  if (static_cast<int>(hex.size()) < digits) hex.insert(0, static_cast<std::size_t>(digits) - hex.size(), '0');
  if (digits <= 2 || separator.empty()) return hex;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); ++i) {
    out += hex[i];
    // A separator follows every second digit, the last pair too: 0x1234 with 4 digits and " "
    // gives "12 34 ", while 0x123 with 3 digits and ":" gives "12:3".
    if (i % 2 == 1) out += separator;
  }
  return out;
}

// Fields are numbered from 0; a separator inside double quotes does not split, and the quotes stay
// in the field: index 1 of a;"b;c";d with ";" is "b;c" with its quotes.
std::string GetSepField(const std::string& text, int index, const std::string& separator, const std::string& def) {
  // Empty text gives an empty string, not def.
  if (text.empty()) return std::string();
  if (separator.empty()) return index == 0 ? text : def;
  std::string field;
  int count = 0;
  bool quoted = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    field += c;
    if (c == '"') quoted = !quoted;
    if (!quoted && text.compare(i, separator.size(), separator) == 0) {
      if (count == index) {
        field.pop_back();
        return field;
      }
      field.clear();
      ++count;
      i += separator.size();
      continue;
    }
    ++i;
  }
  // An index past the last field gives def; a negative index never matches and returns the last
  // field.
  if (count < index) return def;
  return field;
}

std::uint32_t BitOn(std::uint32_t value, int bit) {
  // Bits outside 0 to 31 leave the value unchanged, which also avoids shifting by 32 or more.
  if (bit < 0 || bit > 31) return value;
  return value | (1U << bit);
}

bool BitIsOn(std::uint32_t value, int bit) {
  if (bit < 0 || bit > 31) return false;
  return (value & (1U << bit)) != 0;
}

std::uint32_t BitToggle(std::uint32_t value, int bit) {
  if (bit < 0 || bit > 31) return value;
  return value ^ (1U << bit);
}

// Clears by toggling, and only when the bit is set.
std::uint32_t BitOff(std::uint32_t value, int bit) { return BitIsOn(value, bit) ? BitToggle(value, bit) : value; }

std::string IntToStr(long long value) { return std::to_string(value); }

std::string FloatToStr(double value) {
  if (value == 0) return "0";  // negative zero too
  // NaN and infinities get fixed upper-case words rather than the to_chars spelling.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  char buf[64];
  // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3".
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  std::string text(buf, result.ptr);
  const std::size_t e = text.find('e');
  if (e != std::string::npos) {
    // 1e+20 -> 1E20, 1e-07 -> 1E-7
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
      negative = exponent[0] == '-';
      exponent.erase(0, 1);
    }
    // Leading exponent zeros go but the last digit stays, so "00" could never become empty.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
    text = mantissa + "E" + (negative ? "-" : "") + exponent;
  }
  const char decimal = FormatSettings().DecimalSeparator;
  // The regional separator is put in last, so 1.5 becomes "1,5" when ',' is the decimal separator.
  if (decimal != '.') std::replace(text.begin(), text.end(), '.', decimal);
  return text;
}

}  // namespace travon
