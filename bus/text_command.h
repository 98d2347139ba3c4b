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

}  // namespace travon
