// The non-window rules of the live controls: hint fields, requests, script lines, wait blocks,
// polling queries, label texts, control sections and track paths.

#include <gtest/gtest.h>

#include <ctime>

#include "control/logic/control_sections.h"
#include "control/logic/live_commands.h"
#include "control/logic/log_line.h"
#include "control/logic/poll_rules.h"
#include "control/logic/track_paths.h"
#include "core/error_channel.h"
#include "core/format_settings.h"
#include "core/german_formats.h"
#include "core/ini_file.h"

namespace travon {
namespace {

TEST(LiveCommands, ThrottleRequestAndLineFollowTheDirectionButton) {
  struct Case {
    int button;
    int speed;
    std::string request;
    std::string record;
  };
  // Speed 14 is 0x0E; forward (button 3) adds 0xC0 to give CE, backward (button 1) adds 0x40 to
  // give 4E, and stop (button 2) leaves 0E. Forward 31 gives DF. The record carries the signed
  // speed, and 0 for stop and for button 0.
  for (const Case& c : std::vector<Case>{
           {3, 14, "!0A2003CE", "\t!FAHRSTUFE(0,$0A,3,14)"},
           {1, 14, "!0A20034E", "\t!FAHRSTUFE(0,$0A,3,-14)"},
           {2, 14, "!0A20030E", "\t!FAHRSTUFE(0,$0A,3,0)"},
           {3, 31, "!0A2003DF", "\t!FAHRSTUFE(0,$0A,3,31)"},
           {0, 5, "!0A200305", "\t!FAHRSTUFE(0,$0A,3,0)"},
       }) {
    SCOPED_TRACE(c.request);
    const auto command = ThrottleCommand("FR000A03", c.button, c.speed);
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->raw);
    EXPECT_EQ(command->ifc, 0);
    EXPECT_EQ(command->text, c.request);
    EXPECT_EQ(command->record, c.record);
  }
  // A throttle number that is not decimal sends nothing.
  EXPECT_FALSE(ThrottleCommand("FR000A0B", 3, 14));
  // Hint characters 2–3 are the interface, so "01" sends on interface 1.
  EXPECT_EQ(ThrottleCommand("FR010A03", 3, 14)->ifc, 1);
}

// In "WA003003", characters 2–3 give interface 0, 4–5 give card $30 and 6–7 give channel 3. Unlike
// a throttle, these commands are script text, not raw frames.
TEST(LiveCommands, OutputButtonsAndSelectorBuildTheirCommands) {
  EXPECT_EQ(TriggerCommand("WA003003")->text, "!TRIGGERN(0,$30,3)");
  EXPECT_EQ(TriggerCommand("WA003003")->record, "\t!TRIGGERN(0,$30,3)");
  EXPECT_FALSE(TriggerCommand("WA003003")->raw);
  // Channels are hexadecimal in the hint and decimal in the command.
  EXPECT_EQ(ToggleCommand("LA0B210F")->text, "!TOGGELN(11,$21,15)");
  EXPECT_EQ(ToggleCommand("LA0B210F")->ifc, 11);
  // The prefix is not looked at.
  EXPECT_EQ(TriggerCommand("XY003001")->text, "!TRIGGERN(0,$30,1)");
  // A hint too short for the channel, or with a non-hex channel, gives no command.
  EXPECT_FALSE(TriggerCommand("WA0030"));
  EXPECT_FALSE(ToggleCommand("LA0030ZZ"));

  // Selector index 0, 1 and 2 become AUS, BSTOP and FSTOP. Index 2 ends the frame in 03 and index
  // 1 in 01. Index -1, no selection, sends nothing.
  EXPECT_EQ(SensorStopCommand("LS000A05", 2)->text, "!0A520503");
  EXPECT_EQ(SensorStopCommand("LS000A05", 2)->record, "\t!SENSORSTOP(0,$0A,5,FSTOP)");
  EXPECT_EQ(SensorStopCommand("LS000A05", 1)->text, "!0A520501");
  EXPECT_EQ(SensorStopCommand("LS000A05", 0)->record, "\t!SENSORSTOP(0,$0A,5,AUS)");
  EXPECT_FALSE(SensorStopCommand("LS000A05", -1));
}

// Positions are 1-based and a field is two characters: position 5 of "WA0030" is "30". At position
// 7, "WA00301" has only one character left, so the field counts as absent and the default is
// returned.
TEST(LiveCommands, HintFieldsAreNeverReadPastTheEnd) {
  EXPECT_EQ(HintChars("WA0030", 5), "30");
  EXPECT_EQ(HintChars("WA0030", 7), "");
  EXPECT_EQ(HintChars("WA00301", 7), "");
  EXPECT_EQ(HintHex("WA0030", 7, -1), -1);
  EXPECT_EQ(HintDecimal("WA00300A", 7, -1), -1);

  // The second argument is the prefix length. With 2 an 8-character hint is expected, and with 3 a
  // 9-character one, so "GBM00200" fails.
  EXPECT_EQ(HintProblem("WA003003", 2), "");
  EXPECT_EQ(HintProblem("GBM002000", 3), "");
  EXPECT_NE(HintProblem("WA0030", 2), "");
  EXPECT_NE(HintProblem("", 2), "");
  EXPECT_NE(HintProblem("LA00ZZ01", 2), "");
  EXPECT_NE(HintProblem("GBM00200", 3), "");
}

TEST(LiveCommands, HintProblemsAreToldInGerman) {
  EXPECT_EQ(HintProblem("LA00ZZ01", 2), "Busadresse \"LA00ZZ01\" enthält keine Hexadezimalziffern");
  EXPECT_EQ(HintProblem("WA0030", 2), "Busadresse \"WA0030\" zu kurz (8 Zeichen erwartet)");
}

// Each block jumps back to its label while its query answers 0. A throttle waits on the occupancy
// query of its own card and channel.
TEST(LiveCommands, WaitBlocksRepeatTheirQueryUnderTheirOwnLabel) {
  EXPECT_EQ(*LabelWaitBlock("GBM000A02", "M_7"),
            ":M_7\tLET GBM = ?GBM(0,$0A,2)\r\n\tIF GBM = 0 THEN \r\n\tGOTO M_7");
  EXPECT_EQ(*SensorWaitBlock("LS010A08", "M_7"),
            ":M_7\tLET LS = ?SENSOR(1,$0A,8)\r\n\tIF LS = 0 THEN \r\n\tGOTO M_7");
  EXPECT_EQ(*ThrottleWaitBlock("FR000A03", "M_7"),
            ":M_7\tLET GBM = ?GBM(0,$0A,3)\r\n\tIF GBM = 0 THEN \r\n\tGOTO M_7");
  EXPECT_FALSE(LabelWaitBlock("GBM00", "M_7"));

  // A label is built from the number divided by 1000, so 5000 and 5999 both give M_5. A repeat
  // takes a suffix _2, _3 and so on, which keeps every GOTO target distinct.
  WaitLabels labels;
  EXPECT_EQ(labels.Next(5000), "M_5");
  EXPECT_EQ(labels.Next(5999), "M_5_2");
  EXPECT_EQ(labels.Next(5999), "M_5_3");
  EXPECT_EQ(labels.Next(6000), "M_6");
}

// Unlike the wait blocks, the polling query keeps the two-digit channel and spells "?Sensor". A
// hint with no query, such as a turnout, gets interface -1.
TEST(PollRules, QueriesLabelTextsAndAnswers) {
  EXPECT_EQ(HintQuery("GBM000A01").query, "?GBM(0,$0A,01)");
  EXPECT_EQ(HintQuery("GBM0F0A01").ifc, 15);
  EXPECT_EQ(HintQuery("LS010A05").query, "?Sensor(1,$0A,05)");
  EXPECT_EQ(HintQuery("LS010A05").ifc, 1);
  EXPECT_EQ(HintQuery("WA003003").query, "");
  EXPECT_EQ(HintQuery("WA003003").ifc, -1);

  // For GBM, channel 04 passes and 05 fails. For LS, 08 passes and 09 fails.
  EXPECT_EQ(PollQueryProblem("GBM000A04"), "");
  EXPECT_NE(PollQueryProblem("GBM002000"), "");
  EXPECT_NE(PollQueryProblem("GBM000A05"), "");
  EXPECT_EQ(PollQueryProblem("LS000A08"), "");
  EXPECT_NE(PollQueryProblem("LS000A09"), "");

  // Without a number after "lblGA_", the fallback is returned. A negative number is named 0. A
  // value of 0 or -1 shows only the section. Only "1" counts as set, so an error reply does not.
  EXPECT_EQ(GANrFromName("lblGA_12_lbl1001", 999888), 12);
  EXPECT_EQ(GANrFromName("lblGA", 999888), 999888);
  EXPECT_EQ(LabelName(-5, "lbl1"), "lblGA_0_lbl1");
  EXPECT_EQ(LabelText(3, 0), "GA3");
  EXPECT_EQ(LabelText(3, -1), "GA3");
  EXPECT_EQ(LabelText(3, 7), "GA3 = 7");
  EXPECT_TRUE(AnswerIsSet("1"));
  EXPECT_FALSE(AnswerIsSet("0"));
  EXPECT_FALSE(AnswerIsSet(""));
  EXPECT_FALSE(AnswerIsSet("ERROR, Modul Adr= $0B nicht vorhanden!"));
}

// Only the four control sections come back. Settings, interface and module sections are left out,
// and so is "modelle" despite its class. GANr -5 becomes 0, an unreadable top becomes 0, a single
// HeightWidth of 5 gives width 10, and a picture without a file name gets "Stoerung.bmp".
TEST(ControlSections, SectionsKindsAndDefaults) {
  TMemIniFile ini;
  ini.SetStrings({"[]", "Version=1", "[Modell]", "Name=A", "[SignalTimer]", "Timer=60", "[Settings_IFK0]",
                  "ClassName=TSer485BusIFC", "[Modul_0_0]", "ClassName=TDUN01", "[modelle]", "ClassName=TButton",
                  "[lbl1]", "ClassName=TLabel", "GANr=-5", "TopLeft=x,7", "[btn2]", "ClassName=TButton",
                  "HeightWidth=5", "[btn3]", "ClassName=TSpeedButton", "[pic4]", "ClassName=TGLMStaticBMP"});
  const std::vector<ControlSection> sections = ReadControlSections(ini);
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0].name, "lbl1");
  EXPECT_EQ(sections[0].kind, LiveKind::Label);
  EXPECT_EQ(sections[0].ga_nr, 0);
  EXPECT_EQ(sections[0].top, 0);
  EXPECT_EQ(sections[0].left, 7);
  EXPECT_EQ(sections[1].height, 5);
  EXPECT_EQ(sections[1].width, 10);
  EXPECT_EQ(sections[2].height, 0);
  EXPECT_EQ(sections[2].width, 0);
  EXPECT_EQ(sections[3].bmp_file_name, "Stoerung.bmp");

  // A name must be an ASCII identifier: letter or underscore first, no spaces, no non-ASCII bytes.
  EXPECT_TRUE(IsControlName("btnWA1001"));
  EXPECT_TRUE(IsControlName("_x1"));
  EXPECT_FALSE(IsControlName("1btn"));
  EXPECT_FALSE(IsControlName("btn 1"));
  EXPECT_FALSE(IsControlName(""));
  EXPECT_FALSE(IsControlName("b\xC3\xA4r"));
}

// The German formats the control program applies at start, for one test.
class UnderGermanFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    TFormatSettings german;
    GetGermanFormatSettings(german);
    ApplyFormatSettings(german);
  }
  void TearDown() override { ApplyFormatSettings(saved_); }

 private:
  // This is initialised at construction, before SetUp replaces the formats, so TearDown restores
  // what the process had.
  TFormatSettings saved_ = FormatSettings();
};

using TrackPaths = UnderGermanFormats;
using LogLines = UnderGermanFormats;

// A point is a pair "x,y" and pairs are separated by ';'. 10.5 rounds to 10 and 11.5 to 12. An
// unreadable or out-of-range pair is skipped while the rest are kept.
TEST_F(TrackPaths, PointsAreReadUnderTheGermanFormatsAndRoundedHalfToEven) {
  EXPECT_EQ(TrackPathPoints("10.5,20;30,40"), (std::vector<TPoint>{{10, 20}, {30, 40}}));
  EXPECT_EQ(TrackPathPoints("11.5,20;x,y;30,40.5"), (std::vector<TPoint>{{12, 20}, {30, 40}}));
  EXPECT_TRUE(TrackPathPoints("1,2;3,4").empty());  // shorter than 10 characters
  EXPECT_EQ(TrackPathPoints("99999999999,5;30,40;50,60"), (std::vector<TPoint>{{30, 40}, {50, 60}}));
}

TEST_F(LogLines, ErrorsCarryDateAndTime) {
  std::tm time{};
  time.tm_year = 2018 - 1900;
  // tm_mon counts from 0, so 2 is March and the line reads 01.03.2018. Only mkError gets the date
  // prefix.
  time.tm_mon = 2;
  time.tm_mday = 1;
  time.tm_hour = 13;
  time.tm_min = 5;
  time.tm_sec = 9;
  EXPECT_EQ(LogLine("Port weg", mkError, time), "01.03.2018 13:05:09| Port weg");
  EXPECT_EQ(LogLine("Hinweis", mkText, time), "Hinweis");
}

}  // namespace
}  // namespace travon
