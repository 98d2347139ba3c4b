/*
 * Checks how ParseTextCommand splits a text command into its name and arguments and sets Status,
 * and that indexing past the token list gives an empty token.
 */
#include "bus/text_command.h"

#include <gtest/gtest.h>

namespace travon {
namespace {

struct TokenCase {
  const char* text;
  std::vector<std::string> tokens;
  const char* status;
};

TEST(ParseTextCommand, Tokens) {
  // Parentheses, brackets, commas, spaces and tabs all separate tokens, and a run of them yields
  // no empty token; a quoted argument is split at its space; a list shorter than five is padded
  // with empty tokens, so "" gives five.
  const TokenCase cases[] = {
      {"!Schalten(0,$21,3,1)", {"!Schalten", "0", "$21", "3", "1"}, ""},
      {"!Schalten [0,$21,3,1]", {"!Schalten", "0", "$21", "3", "1"}, ""},
      {"?Port(0,$21,3)", {"?Port", "0", "$21", "3", ""}, "ERROR"},
      {"!FreeCmd(0,\"?21 0100\")", {"!FreeCmd", "0", "\"?21", "0100\"", ""}, "ERROR"},
      {"!SchaltenMsk(0,$30,4,15,5)", {"!SchaltenMsk", "0", "$30", "4", "15", "5"}, ""},
      {"!Schalten((0,,$21\t 3),1)", {"!Schalten", "0", "$21", "3", "1"}, ""},
      {"?Port(0,$21,3)\r\n", {"?Port", "0", "$21", "3", ""}, ""},
      {"Schalten(0,$21,3,1)", {"Schalten", "0", "$21", "3", "1"}, "ERROR"},
      {"", {"", "", "", "", ""}, "ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TTextCommandTokens t = ParseTextCommand(c.text);
    EXPECT_EQ(t.Tokens, c.tokens);
    EXPECT_EQ(t.Status, c.status);
  }
}

TEST(ParseTextCommand, IndexBeyondTheListIsEmpty) {
  const TTextCommandTokens t = ParseTextCommand("?Port(0,$21)");
  EXPECT_EQ(t.Tokens.size(), 5u);
  // Index 7 lies beyond the five tokens, yet the subscript yields "" here instead of failing.
  EXPECT_EQ(t[7], "");
}

}  // namespace
}  // namespace travon
