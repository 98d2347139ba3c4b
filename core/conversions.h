#pragma once
// Tolerant text and number conversions and bit operations. Decimal and thousands separators
// come from FormatSettings().

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace travon {

// Raised by the regional float conversion ("'%s' ist kein gültiger Gleitkommawert").
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

bool TryStrToFloatEx(const char* text, double& value);
bool TryStrToIntEx(const char* text, int& value);
double StrToFloatEx(const std::string& text, double def);
int StrToIntEx(const std::string& text, int def);
bool StrIsTrue(const std::string& text);
bool IsBoolWord(const std::string& text);
bool StrOnlyChars(const std::string& text, const std::string& chars);
int ParseIntDef(const std::string& text, int def);
// An ASCII hexadecimal digit of either case.
bool IsHexDigit(char c);
// The value of a hexadecimal digit (0 to 15); -1 for any other character.
int HexDigitValue(char c);
// The value of a digit of the base (10 or 16); -1 for a character that is not one.
int DigitValue(char c, int base);
// Two hexadecimal digits at `pos` of the text, such as a card address or a code in a frame.
bool IsHexPair(std::string_view text, std::size_t pos);
bool IsHexStr(const std::string& text);
int HexStrToIntDef(const std::string& text, int def);
bool IsBinStr(const std::string& text);
int BinStrToIntDef(const std::string& text, int def);
std::string IntToHexSep(std::int32_t value, int digits, const std::string& separator);
std::string GetSepField(const std::string& text, int index, const std::string& separator, const std::string& def);

std::uint32_t BitOn(std::uint32_t value, int bit);
bool BitIsOn(std::uint32_t value, int bit);
std::uint32_t BitToggle(std::uint32_t value, int bit);
std::uint32_t BitOff(std::uint32_t value, int bit);

// Upper-case of ASCII letters only; trimming of blanks and control characters at both ends.
std::string UpperCaseAscii(std::string text);
// Equal when equal after upper-casing ASCII letters.
bool SameTextAscii(std::string_view a, std::string_view b);
std::string Trim(const std::string& text);
// The text with every occurrence of from replaced by to (unchanged for an empty from).
std::string ReplaceAll(const std::string& text, std::string_view from, std::string_view to);
// Decimal text of an integer, and of a double with the current decimal separator (shortest form).
std::string IntToStr(long long value);
std::string FloatToStr(double value);

}  // namespace travon
