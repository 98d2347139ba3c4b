#include "bus/text_command.h"

#include <algorithm>

#include "core/conversions.h"

namespace travon {
namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The text has the form of a number in one of the notations ParseIntDef reads, whatever its size.
bool WrittenAsNumber(std::string t) {
  std::erase(t, ' ');
  t = ReplaceAll(t, "&H", "$");
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool hex = false;
  if (i < t.size() && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= t.size()) return false;
  return std::all_of(t.begin() + static_cast<std::ptrdiff_t>(i), t.end(), hex ? IsHexDigit : IsDecimalDigit);
}

}  // namespace

const std::string& TTextCommandTokens::operator[](std::size_t i) const {
  static const std::string empty;
  return i < Tokens.size() ? Tokens[i] : empty;
}

TTextCommandTokens ParseTextCommand(const std::string& text) {
  TTextCommandTokens result;
  std::string token;
  auto store = [&] {
    if (!token.empty()) result.Tokens.push_back(Trim(token));
    token.clear();
  };
  for (char c : text) {
    switch (c) {
      case '[':
      case ']':
        break;  // brackets vanish
      case '\t':
      case ' ':
      case '(':
      case ')':
      case ',':
        store();
        break;
      default:
        token += c;
    }
  }
  store();
  const bool malformed = result.Tokens.size() < 5 || result.Tokens[0].empty() ||
                         (result.Tokens[0][0] != '!' && result.Tokens[0][0] != '?');
  result.Status = malformed ? "ERROR" : "";
  while (result.Tokens.size() < 5) result.Tokens.emplace_back();
  return result;
}

TextNumber ReadTextNumber(const std::string& token, int& value) {
  const std::string t = Trim(token);
  if (t.empty()) return TextNumber::Missing;
  if (IsBinStr(t)) {
    // The binary reader keeps the low 32 bits of a longer number; more than 31 significant
    // digits do not fit.
    std::string digits = t.substr(2);
    std::erase(digits, ' ');
    const std::size_t first_one = digits.find('1');
    if (first_one != std::string::npos && digits.size() - first_one > 31) return TextNumber::TooLarge;
    value = BinStrToIntDef(t, 0);
    return TextNumber::Value;
  }
  // Two different defaults tell a number that was read from one that was not.
  const int low = ParseIntDef(t, 0);
  const int high = ParseIntDef(t, 1);
  if (low == high) {
    value = low;
    return TextNumber::Value;
  }
  return WrittenAsNumber(t) ? TextNumber::TooLarge : TextNumber::Missing;
}

bool HoldsControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

}  // namespace travon
