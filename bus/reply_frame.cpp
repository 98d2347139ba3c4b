/*
 * Splits a card's reply into fixed-position fields and reports, as a mask of the rf bits, which of
 * them could be read as hexadecimal numbers.
 */
#include "bus/reply_frame.h"

#include "bus/bus_master.h"
#include "core/conversions.h"

namespace travon {
namespace {

std::string Field(const std::string& reply, std::size_t from, std::size_t length) {
  return from < reply.size() ? reply.substr(from, length) : std::string();
}

// The field is read as a number with "$" in front; any negative result, including the default -1,
// means it is not a hex field.
bool IsHexField(const std::string& field) { return !field.empty() && ParseIntDef("$" + field, -1) >= 0; }

}  // namespace

int TSer485BusMaster::ParseReplyFrame(const std::string& reply, TReplyRecord& record) {
  record.Type = Field(reply, 0, 1);
  record.AA = Field(reply, 1, 2);
  record.CC = Field(reply, 3, 2);
  record.HH = Field(reply, 5, 2);
  record.LL = Field(reply, 7, 2);
  record.Bracket.clear();
  // With an unknown first character the fields stay filled as read, but the mask is 0, so no field
  // counts as valid.
  if (record.Type != "#" && record.Type != "!" && record.Type != "?") return 0;
  int mask = rfType;
  if (IsHexField(record.AA)) mask |= rfAA;
  if (IsHexField(record.CC)) mask |= rfCC;
  if (IsHexField(record.HH)) mask |= rfHH;
  if (IsHexField(record.LL)) mask |= rfLL;
  // A bracket at position 6 keeps the rest of the reply in Bracket, while HH and LL still hold
  // whatever stood at positions 6 to 9.
  if (reply.size() > 5 && reply[5] == '[') {
    mask |= rfBracket;
    record.Bracket = reply.substr(5);
  }
  return mask;
}

}  // namespace travon
