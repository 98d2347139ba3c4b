#pragma once
// The fields of a card's reply: "#" AA CC HH LL, or "#" AA "01" "[type.version]".

#include <string>

namespace travon {

struct TReplyRecord {
  std::string Type;     // position 1
  std::string AA;       // address, positions 2 and 3
  std::string CC;       // command code, 4 and 5
  std::string HH;       // data high byte, 6 and 7
  std::string LL;       // data low byte, 8 and 9
  std::string Bracket;  // from position 6 to the end, only when position 6 holds "["
};

// Validity bits of a parsed reply.
enum : int { rfType = 1, rfAA = 2, rfCC = 4, rfHH = 8, rfLL = 16, rfBracket = 128 };

}  // namespace travon
