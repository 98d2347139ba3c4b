/*
 * Tests the reply-frame parser, the address rewrite in bus commands, the starting state of
 * commands, and the wire-time arithmetic. ParseReplyFrame returns a validity mask and fills a
 * TReplyRecord; each table row pairs a reply with the expected mask and fields.
 */
#include <gtest/gtest.h>

#include "bus/bus_command.h"
#include "bus/bus_master.h"

namespace travon::test {
namespace {

struct ReplyCase {
  std::string reply;
  int mask;
  std::string aa, cc, hh, ll, bracket;
};

TEST(ParseReplyFrame, FieldsAndValidityMask) {
  const ReplyCase cases[] = {
      {"#21200005\r\n", 31, "21", "20", "00", "05", ""},
      {"#2101[Vex02.3]\r\n", 135, "21", "01", "[V", "ex", "[Vex02.3]\r\n"},
      {"#2101[x1A]\r\n", 151, "21", "01", "[x", "1A", "[x1A]\r\n"},
      {"#21", 3, "21", "", "", "", ""},
      {"?21200000", 31, "21", "20", "00", "00", ""},
      {"!2G200000", 29, "2G", "20", "00", "00", ""},
      {"X21200005", 0, "21", "20", "00", "05", ""},
      {"", 0, "", "", "", "", ""},
  };
  for (const ReplyCase& c : cases) {
    TReplyRecord r;
    EXPECT_EQ(TSer485BusMaster::ParseReplyFrame(c.reply, r), c.mask) << c.reply;
    EXPECT_EQ(r.AA, c.aa) << c.reply;
    EXPECT_EQ(r.CC, c.cc) << c.reply;
    EXPECT_EQ(r.HH, c.hh) << c.reply;
    EXPECT_EQ(r.LL, c.ll) << c.reply;
    EXPECT_EQ(r.Bracket, c.bracket) << c.reply;
  }
  // A record used before is cleared of its bracket text.
  TReplyRecord r;
  // The bracket text from this parse must not survive the next parse.
  TSer485BusMaster::ParseReplyFrame("#2101[X]\r\n", r);
  TSer485BusMaster::ParseReplyFrame("#21200005\r\n", r);
  EXPECT_EQ(r.Bracket, "");
}

TEST(BusCommand, SetAddressReplacesTheAddressField) {
  const std::pair<std::string, std::string> cases[] = {
      {"?21200000", "?36200000"}, {"?21", "?36"}, {"?2", "?2"}, {"", ""}, {"!FF", "!36"},
  };
  for (const auto& [before, after] : cases) {
    TBusCommand c(before, {});
    c.SetAddress(54);
    EXPECT_EQ(c.Text, after) << before;
  }
  TBusCommand c("?00200000", {});
  // The address is written as two uppercase hex digits, so 0x0A becomes "0A".
  c.SetAddress(0x0A);
  EXPECT_EQ(c.Text, "?0A200000");
}

TEST(BusCommand, MadeByACardOrByEnqueue) {
  const TBusCommand queued;
  EXPECT_EQ(queued.Owner, nullptr);
  EXPECT_FALSE(queued.PollEnabled);
  int card_stand_in = 0;
  const TBusCommand poll(reinterpret_cast<TBaseModul*>(&card_stand_in));
  EXPECT_EQ(poll.Owner, reinterpret_cast<TBaseModul*>(&card_stand_in));
  // A command made with an owner starts with polling on; a default one starts with it off.
  EXPECT_TRUE(poll.PollEnabled);
  EXPECT_TRUE(poll.Text.empty());
  EXPECT_FALSE(poll.Callback);
}

TEST(TransmitWait, TenBitsPerCharacterAtTheLineSpeedRoundedUp) {
  struct Case {
    std::size_t length;
    std::uint32_t baud;
    long long us;
    std::uint32_t ms;
  };
  // Each case is (length + 1) characters of ten bits, rounded up. Nine characters at 9600 give 100
  // bits, or 10416.7 us, hence 10417 us and 11 ms; five at 12000 give exactly 5000 us and 5 ms.
  // Baud 0 gives the same result as 9600.
  const Case cases[] = {
      {9, 9600, 10417, 11},   {11, 9600, 12500, 13},  {9, 19200, 5209, 6},   {9, 38400, 2605, 3},
      {9, 4800, 20834, 21},   {9, 2400, 41667, 42},   {9, 115200, 869, 1},   {9, 0, 10417, 11},
      {200, 9600, 209375, 210}, {5, 12000, 5000, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + "@" + std::to_string(c.baud));
    EXPECT_EQ(WireTime(c.length, c.baud).count(), c.us);
    EXPECT_EQ(TransmitWaitMs(c.length, c.baud), c.ms);
  }
}

}  // namespace
}  // namespace travon::test
