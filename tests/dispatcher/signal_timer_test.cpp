#include "dispatcher/signal_timer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dispatcher_fixture.h"

namespace travon {
namespace {

class SignalTimerTest : public TempFolderTest {};

TEST_F(SignalTimerTest, StartsWithItsDefaults) {
  const TSignalTimer timer;
  EXPECT_EQ(timer.IniFileName, "");
  EXPECT_EQ(timer.STFileName, "");
  EXPECT_EQ(timer.Timer, 60);
  EXPECT_EQ(timer.Repeater, 2000);
}

TEST_F(SignalTimerTest, ReadsTheSectionOfTheMainIniWhateverTheCaseOfItsExtension) {
  WriteFile("Anlage.INI", "[Modell]\r\nName=Anlage\r\n[SignalTimer]\r\nSTFileName=Signal.txt\r\nTimer=5\r\n"
                          "Repeater=$10\r\n");
  TSignalTimer timer;
  timer.LoadFromIni(Path("Anlage.GA1"));
  EXPECT_EQ(timer.IniFileName, Path("Anlage.INI"));
  EXPECT_EQ(timer.STFileName, "Signal.txt");
  EXPECT_EQ(timer.Timer, 10);  // below 10 becomes 10
  EXPECT_EQ(timer.Repeater, 16);
}

TEST_F(SignalTimerTest, MissingKeysAndFilesKeepTheValuesOfThePreviousModel) {
  WriteFile("eins.ini", "[SignalTimer]\r\nSTFileName=Takt.txt\r\nTimer=250\r\nRepeater=7\r\n");
  WriteFile("zwei.ini", "[SignalTimer]\r\nRepeater=8\r\n");
  TSignalTimer timer;
  timer.LoadFromIni(Path("eins.ini"));
  timer.LoadFromIni(Path("zwei.ini"));
  EXPECT_EQ(timer.STFileName, "Takt.txt");
  EXPECT_EQ(timer.Timer, 250);
  EXPECT_EQ(timer.Repeater, 8);
  EXPECT_EQ(timer.IniFileName, Path("zwei.ini"));

  timer.LoadFromIni(Path("fehlt.ini"));
  EXPECT_EQ(timer.IniFileName, Path("zwei.ini"));
  EXPECT_EQ(timer.Repeater, 8);

  // An empty name reads the last file again.
  WriteFile("zwei.ini", "[SignalTimer]\r\nRepeater=9\r\n");
  timer.LoadFromIni("");
  EXPECT_EQ(timer.Repeater, 9);
}

TEST_F(SignalTimerTest, IsSTFileComparesWithoutCaseAndNeverMatchesEmptyNames) {
  TSignalTimer timer;
  EXPECT_FALSE(timer.IsSTFile(""));
  EXPECT_FALSE(timer.IsSTFile("Signal.txt"));
  timer.STFileName = "Signal.txt";
  EXPECT_TRUE(timer.IsSTFile("SIGNAL.TXT"));
  EXPECT_TRUE(timer.IsSTFile("Signal.txt"));
  EXPECT_FALSE(timer.IsSTFile(""));
  EXPECT_FALSE(timer.IsSTFile("Signal2.txt"));
}

}  // namespace
}  // namespace travon
