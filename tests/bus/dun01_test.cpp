/*
 * Tests TDun01 with no bus master. Replies built by Reply() go straight into HandleReply, and text
 * commands and setters are called directly. The tests then check the getters, the counts of the
 * notification events, the text answers and the reports the ErrorLog captures. Most tests build a
 * fresh card at $10. The TextCommands test shares one card across all its cases, so state carries
 * from one case to the next.
 */
#include "bus/dun01.h"

#include <gtest/gtest.h>

#include "tests/bus/card_test_util.h"

namespace travon {
namespace {

using test::ErrorLog;
using test::EventCounter;
using test::Reply;

TEST(Dun01, FreshCardAnswers) {
  TDun01 card(nullptr, 0x10);
  std::string answer;
  card.TextCommand("?Fahrstufe(0,$10,1)", answer);
  EXPECT_EQ(answer, "0");
  card.TextCommand("?GBM(0,$10,4)", answer);
  EXPECT_EQ(answer, "0");
  card.TextCommand("?Sensor(0,$10,8)", answer);
  // A fresh card's light-barrier bits are clear, and a clear bit reads as "1".
  EXPECT_EQ(answer, "1");
  card.TextCommand("?SensorSTOP(0,$10,1)", answer);
  EXPECT_EQ(answer, "0");
}

struct DunReplyCase {
  const char* reply;
  // expected counts: OnChange, OnSpeedChanged, OnGBMChanged, OnLSChanged, OnSettingsChanged
  std::vector<int> with_handlers;
  std::vector<int> without_handlers;  // OnChange only
};

// Each reply goes to a fresh card twice: once with every handler bound and once with OnChange
// alone. Some replies fire a specific handler instead of OnChange. For example, "10121503" with
// handlers gives GBM 1, LS 1, change 0; without them it gives change 1.
TEST(Dun01, ReplyNotifications) {
  const DunReplyCase cases[] = {
      {"10100005", {1, 0, 1, 0, 0}, {1}},
      {"10100300", {0, 0, 0, 0, 0}, {0}},  // clears an already clear bit
      {"10100301", {1, 0, 1, 0, 0}, {1}},
      {"10100501", {0, 0, 0, 0, 0}, {0}},
      {"101100FF", {1, 0, 0, 1, 0}, {1}},
      {"10110801", {1, 0, 0, 1, 0}, {1}},
      {"10110901", {0, 0, 0, 0, 0}, {0}},
      {"10121503", {0, 0, 1, 1, 0}, {1}},  // handlers assigned: no OnChange
      {"10121500", {0, 0, 0, 1, 0}, {1}},
      {"10120000", {0, 0, 0, 0, 0}, {0}},
      {"10200083", {1, 1, 0, 0, 0}, {1}},
      {"10200000", {0, 0, 0, 0, 0}, {0}},
      {"10210205", {1, 1, 0, 0, 0}, {1}},
      {"10220480", {1, 1, 0, 0, 0}, {1}},
      {"10220400", {0, 0, 0, 0, 0}, {0}},
      {"10520203", {0, 0, 0, 1, 0}, {1}},
      {"10520202", {0, 0, 0, 0, 0}, {0}},  // code 02 is no stop code: index 0
      {"10520903", {0, 0, 0, 0, 0}, {0}},
      {"10530304", {0, 0, 0, 0, 1}, {1}},
      {"10530305", {0, 0, 0, 0, 0}, {0}},  // throttle 5 does not exist
      {"10530903", {0, 0, 0, 0, 0}, {0}},
      {"105400A5", {0, 0, 0, 0, 1}, {1}},
      {"10550001", {0, 0, 0, 0, 0}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    for (bool handlers : {true, false}) {
      TDun01 card(nullptr, 0x10);
      EventCounter change, speed, gbm, ls, settings;
      card.OnChange = change.Bind();
      if (handlers) {
        card.OnSpeedChanged = speed.Bind();
        card.OnGBMChanged = gbm.Bind();
        card.OnLSChanged = ls.Bind();
        card.OnSettingsChanged = settings.Bind();
      }
      // The reply frame passes through Reply(), which adds "#" and the line end, with an empty
      // first argument.
      card.HandleReply("", Reply(c.reply));
      if (handlers)
        EXPECT_EQ((std::vector<int>{change.count, speed.count, gbm.count, ls.count, settings.count}), c.with_handlers);
      else
        EXPECT_EQ(std::vector<int>{change.count}, c.without_handlers);
    }
  }
}

TEST(Dun01, ReplyState) {
  TDun01 card(nullptr, 0x10);
  // HH 00 applies to all four throttles: 0x83 gives step 3 and direction 2 to each, so throttle 1
  // answers "3".
  card.HandleReply("", Reply("10200083"));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(card.GetSpeedStep(i), 3);
    EXPECT_EQ(card.GetDir(i), 2);
  }
  std::string answer;
  card.TextCommand("?Fahrstufe(0,$10,1)", answer);
  EXPECT_EQ(answer, "3");
  // GetSpeed takes a 1-based throttle number, while GetDir and GetSpeedStep take a 0-based index.
  card.HandleReply("", Reply("10200245"));  // throttle 2: speed 5 backward
  EXPECT_EQ(card.GetSpeed(2), -5);
  EXPECT_EQ(card.GetSpeed(1), 3);
  // This changes only the direction of throttle 2, at index 1, and its signed speed then reads 0.
  card.HandleReply("", Reply("1022027F"));  // direction only: bit 7 clear gives 0
  EXPECT_EQ(card.GetDir(1), 0);
  EXPECT_EQ(card.GetSpeed(2), 0);
  card.HandleReply("", Reply("1021001F"));
  EXPECT_EQ(card.GetSpeedStep(3), 31);

  // 0x15 has bit 0 set, so sensor 1 reads 0 and sensor 2 (bit 1) reads 1. GBM 3 sets bits 0 and 1,
  // so detector 3 (bit 2) reads 0.
  card.HandleReply("", Reply("10121503"));
  EXPECT_EQ(card.LS, 0x15);
  EXPECT_EQ(card.GBM, 3);
  EXPECT_EQ(card.GetGBM(1), 1);
  EXPECT_EQ(card.GetGBM(3), 0);
  EXPECT_EQ(card.GetSensor(1), 0);  // bit set: "0"
  EXPECT_EQ(card.GetSensor(2), 1);
  // Stop codes map as StopCodeIndex does: 03 gives 2, 02 gives 0, 01 gives 1.
  card.HandleReply("", Reply("10520203"));
  EXPECT_EQ(card.GetSensorStop(2), 2);
  card.HandleReply("", Reply("10520202"));
  EXPECT_EQ(card.GetSensorStop(2), 0);
  card.HandleReply("", Reply("10520101"));
  EXPECT_EQ(card.GetSensorStop(1), 1);
  card.HandleReply("", Reply("10530304"));
  EXPECT_EQ(card.GetSenZuord(2), 4);
  card.HandleReply("", Reply("105400A5"));
  EXPECT_EQ(card.SensorInputMask, 0xA5);
  // The mask 0xA5 is listed as decimal 165. SenZuords shows 4 in the third place, from HH 03 of
  // "10530304".
  EXPECT_EQ(card.GetInfo(),
            "ClassName=TDun01\r\nVersion=\r\nModuladresse=16\r\nCaption=\r\nHinweis=\r\nSensorInputMask=165\r\n"
            "SenZuords=0;0;4;0;0;0;0;0");
}

// Throttle numbers 5 and 9 each give one report and leave every step and the OnChange count as
// they were.
TEST(Dun01, SpeedReplyForAThrottleAboveFourIsReportedAndChangesNothing) {
  ErrorLog errors;
  TDun01 card(nullptr, 0x10);
  EventCounter change;
  card.OnChange = change.Bind();
  card.HandleReply("", Reply("10200583"));
  card.HandleReply("", Reply("10210905"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(card.GetSpeedStep(i), 0);
  EXPECT_EQ(change.count, 0);
  EXPECT_EQ(errors.Texts().size(), 2u);
}

TEST(Dun01, SamePollReplyTwiceNotifiesOnce) {
  TDun01 card(nullptr, 0x10);
  EventCounter change;
  card.OnChange = change.Bind();
  // A repeated reply leaves the state as it was, so OnChange fires only for the first one.
  card.HandleReply("", Reply("10121503"));
  card.HandleReply("", Reply("10121503"));
  EXPECT_EQ(change.count, 1);
}

struct DunCommandCase {
  const char* command;
  const char* answer;
  const char* error;
};

TEST(Dun01, TextCommands) {
  const DunCommandCase cases[] = {
      {"!Fahrstufe(0,$10,1,-5)", "", ""},
      {"?Fahrstufe(0,$10,1)", "-5", ""},
      {"!Fahrstufe(0,$10,2,31)", "", ""},
      {"?Fahrstufe(0,$10,2)", "31", ""},
      {"!Fahrstufe(0,$10,5,1)", "", "ERROR TDun01.TextCommand: Parameters out of Range."},
      {"!Fahrstufe(0,$10,1,32)", "", "ERROR TDun01.TextCommand: Parameters out of Range."},
      {"?Fahrstufe(0,$10,1)", "-5", ""},  // unchanged by the refused commands
      {"?Fahrstufe(0,$10,0)", "", "ERROR TDun01.TextCommand: Parameters out of Range."},
      {"?GBM(0,$10,0)", "", "ERROR TDun01.TextCommand: Paramters out of Range."},
      {"?GBM(0,$10,5)", "", "ERROR TDun01.TextCommand: Paramters out of Range."},
      {"?Sensor(0,$10,9)", "", "ERROR TDun01.TextCommand: Parameters out of Range."},
      {"?sensor(0,$10,8)", "1", ""},
      {"!SensorSTOP(0,$10,8,2)", "", ""},
      {"!SensorSTOP(0,$10,8,3)", "", "ERROR TDun01.TextCommand: Parameters out of Range."},
      {"?SensorSTOP(0,$10,9)", "", "ERROR TDun01.TextCommand: Parameters out of Range."},
      {"?SensorSTOP(0,$10,8)", "0", ""},  // the stop mode changes only with the card's reply
      {"!Schalten(0,$10,1,1)", "", "ERROR TDun01.TextCommand: Unknown Command."},
      {"!FreeCmd(0,\"?10120000\")", "1", ""},
  };
  TDun01 card(nullptr, 0x10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // A fresh log in each case, so each case sees only its own report. The answer starts as "junk"
    // to show that every command overwrites it.
    ErrorLog errors;
    std::string answer = "junk";
    card.TextCommand(c.command, answer);
    EXPECT_EQ(answer, c.answer);
    if (*c.error) {
      ASSERT_EQ(errors.Texts().size(), 1u);
      EXPECT_EQ(errors.Texts()[0], c.error);
    } else {
      EXPECT_TRUE(errors.Texts().empty());
    }
  }
}

TEST(Dun01, SetSpeedAndSetSensorStopFireOnChange) {
  TDun01 card(nullptr, 0x10);
  EventCounter change;
  card.OnChange = change.Bind();
  // -5 becomes step 5 with direction 1, and speed 0 becomes direction 3. Throttle 5 is ignored
  // without OnChange, so the count is 2.
  card.SetSpeed(1, -5);
  EXPECT_EQ(card.GetSpeedStep(0), 5);
  EXPECT_EQ(card.GetDir(0), 1);
  card.SetSpeed(1, 0);
  EXPECT_EQ(card.GetDir(0), 3);
  card.SetSpeed(5, 1);
  EXPECT_EQ(change.count, 2);
  // OnChange fires, but the stop mode stays 0 until the card replies. Sensor 9 and event 3 are
  // refused without firing.
  card.SetSensorStop(2, 1);
  EXPECT_EQ(change.count, 3);
  EXPECT_EQ(card.GetSensorStop(2), 0);
  card.SetSensorStop(9, 1);
  card.SetSensorStop(1, 3);
  EXPECT_EQ(change.count, 3);
  // 33 & 31 = 1.
  card.SetSpeedDir(2, 33, 2);  // speed masked to five bits, no OnChange
  EXPECT_EQ(card.GetSpeedStep(2), 1);
  EXPECT_EQ(card.GetDir(2), 2);
  EXPECT_EQ(change.count, 3);
}

TEST(Dun01, ValuesTheWireCannotCarryAreRefused) {
  ErrorLog errors;
  TDun01 card(nullptr, 0x10);
  // Each of the five calls is refused with one report. Direction 4 does not fit, so GetDir(0)
  // stays 0.
  card.SetSpeedDir(4, 1, 1);
  card.SetSpeedDir(0, 1, 4);
  card.SetSenZuord(8, 1);
  card.SetSenZuord(0, 4);
  card.RequestSensorAssignment(8);
  EXPECT_EQ(card.GetDir(0), 0);
  EXPECT_EQ(errors.Texts().size(), 5u);
  EXPECT_EQ(errors.Texts()[0].rfind("ERROR TDun01.SetSpeedDir: ", 0), 0u);
}

TEST(Dun01, Helpers) {
  EXPECT_EQ(StopCodeIndex(0), 0);
  EXPECT_EQ(StopCodeIndex(1), 1);
  EXPECT_EQ(StopCodeIndex(2), 0);
  EXPECT_EQ(StopCodeIndex(3), 2);
  EXPECT_EQ(StopCodeIndex(7), 2);
  // The name is trimmed and compared without case, and an unknown name gives 0.
  EXPECT_EQ(LSModeIndex(" fstop "), 2);
  EXPECT_EQ(LSModeIndex("BSTOP"), 1);
  EXPECT_EQ(LSModeIndex("Aus"), 0);
  EXPECT_EQ(LSModeIndex("x"), 0);
  EXPECT_EQ(DirToButtonStatus(1), 1);
  EXPECT_EQ(DirToButtonStatus(3), 3);
  EXPECT_EQ(DirToButtonStatus(0), 2);
  EXPECT_EQ(DirToButtonStatus(2), 2);
  EXPECT_TRUE(InRange(4, 1, 4));
  EXPECT_FALSE(InRange(0, 1, 4));
}

TEST(Dun01, HelpLinesAndPollRequest) {
  TDun01 card(nullptr, 0x10);
  EXPECT_EQ(card.GetCommandList(),
            "!FreeCmd(Ifc,\"ModulCmd\")\r\n!Fahrstufe(Ifc,Ma,FrNr,Fahrstufe)\r\n?Fahrstufe(Ifc,Ma,FrNr)\r\n"
            "?GBM(Ifc,Ma,GBMNr)\r\n?Sensor(Ifc,Ma,SenNr)\r\n!SensorSTOP(Ifc,Ma,SenNr,EventNr)\r\n"
            "?SensorSTOP(Ifc,Ma,SenNr)");
  ASSERT_EQ(card.PollCommands.size(), 1u);
  // The single poll request is the query whose light-barrier and detector reply ReplyState
  // decodes.
  EXPECT_EQ(card.PollCommands[0]->Text, "?10120000");
  EXPECT_EQ(card.Description, "4 fach Fahrreglerkarte, 4 GBMs4 und 8 Lichtschr. an Serial/RS485");
}

}  // namespace
}  // namespace travon
