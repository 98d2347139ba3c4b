// Parsing of a track-path point "X;Y".
#include <string>

#include "core/conversions.h"
#include "core/geometry.h"

namespace travon {

namespace {

// Comma and dot both pass this filter; whether a comma is accepted as the decimal separator is
// left to TryStrToFloatEx.
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == ',' || c == '-' || c == '.'; }

// TryStrToFloatEx, with its conversion error taken as a failed conversion.
bool TryFloat(const std::string& text, double& value) {
  try {
    return TryStrToFloatEx(text.c_str(), value);
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace

// Point is assigned only when both numbers convert, so on false the caller's value is unchanged.
bool StrToPoint2D(const std::string& text, TPoint2D& point) {
  const auto semicolon = text.find(';');
  if (semicolon == std::string::npos) return false;
  std::string x_text;
  // Every character before the first ';' that is not a digit, sign or separator is dropped, so
  // "(12.5;" yields "12.5".
  for (std::size_t i = 0; i < semicolon; ++i)
    if (IsNumberChar(text[i])) x_text += text[i];
  double x = 0;
  if (!TryFloat(x_text, x)) return false;
  std::string y_text;
  for (std::size_t i = semicolon + 1; i < text.size(); ++i) {
    const char c = text[i];
    // The Y part ends at a tab, line break, ')' or a second ';', so "3;4)x" gives Y "4".
    if (c == '\t' || c == '\n' || c == '\r' || c == ')' || c == ';') break;
    if (IsNumberChar(c)) y_text += c;
  }
  double y = 0;
  if (!TryFloat(y_text, y)) return false;
  point = {x, y};
  return true;
}

}  // namespace travon
