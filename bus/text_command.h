#pragma once
// Tokenizer of the text command language: "!Name(Ifc,Ma,P1,P2...)" or "?Name(...)".

#include <string>
#include <vector>

namespace travon {

// Token 0 the command word, 1 the interface number, 2 the card address, 3 and up the parameters.
// Always at least five tokens (missing ones are empty); Status is "ERROR" for a short or
// malformed command and empty otherwise. Status is informational only.
struct TTextCommandTokens {
  std::vector<std::string> Tokens;
  std::string Status;

  // Token i, or an empty text beyond the list.
  const std::string& operator[](std::size_t i) const;
};

TTextCommandTokens ParseTextCommand(const std::string& text);

// The text holds a carriage return, a line feed or another control character: as a raw request
// it would put more than one frame (or a broken one) on the wire.
bool HoldsControlCharacter(const std::string& text);

// A numeric argument of a text command as ParseIntDef reads it ("$", "&H", "0x" hexadecimal,
// "&B" binary, decimal), told apart from a number that does not fit a 32-bit integer.
enum class TextNumber { Missing, Value, TooLarge };
// Value: the number is in `value`. Missing: empty or not a number (value untouched).
// TooLarge: written as a number but outside the 32-bit range; it must be refused, never read
// as a default.
TextNumber ReadTextNumber(const std::string& token, int& value);

}  // namespace travon
