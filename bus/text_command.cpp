#include "bus/text_command.h"

#include "core/conversions.h"

namespace travon {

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

}  // namespace travon
