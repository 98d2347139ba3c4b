/*
 * Tests TSignalTimer's settings and how it reads them from a model's INI file. LoadFromIni takes
 * any file of the model, finds the INI with the same base name whatever the case of its extension,
 * and reads the [SignalTimer] section. Keys missing from a file keep their previous values. A
 * missing file changes nothing at all, not even IniFileName, and an empty name reads the last file
 * again. Timer is raised to at least 10, and Repeater accepts "$" hex. IsSTFile compares names
 * without regard to case and never matches an empty name.
 */
#include "dispatcher/signal_timer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace travon {
namespace {

class SignalTimerTest : public ::testing::Test {
 protected:
  // Each test gets a folder of its own to write INI files into.
  test::TempFolder dir_;
};

TEST_F(SignalTimerTest, StartsWithItsDefaults) {
  const TSignalTimer timer;
  EXPECT_EQ(timer.IniFileName, "");
  EXPECT_EQ(timer.STFileName, "");
  EXPECT_EQ(timer.Timer, 60);
  EXPECT_EQ(timer.Repeater, 2000);
}

TEST_F(SignalTimerTest, ReadsTheSectionOfTheMainIniWhateverTheCaseOfItsExtension) {
  dir_.Write("Anlage.INI", "[Modell]\r\nName=Anlage\r\n[SignalTimer]\r\nSTFileName=Signal.txt\r\nTimer=5\r\n"
                          "Repeater=$10\r\n");
  TSignalTimer timer;
  // The path names the GA1 file, yet the upper-case Anlage.INI beside it is the one read.
  timer.LoadFromIni((dir_ / "Anlage.GA1"));
  EXPECT_EQ(timer.IniFileName, (dir_ / "Anlage.INI"));
  EXPECT_EQ(timer.STFileName, "Signal.txt");
  EXPECT_EQ(timer.Timer, 10);  // below 10 becomes 10
  // "$10" is hex, giving 16.
  EXPECT_EQ(timer.Repeater, 16);
}

TEST_F(SignalTimerTest, MissingKeysAndFilesKeepTheValuesOfThePreviousModel) {
  dir_.Write("eins.ini", "[SignalTimer]\r\nSTFileName=Takt.txt\r\nTimer=250\r\nRepeater=7\r\n");
  dir_.Write("zwei.ini", "[SignalTimer]\r\nRepeater=8\r\n");
  TSignalTimer timer;
  timer.LoadFromIni((dir_ / "eins.ini"));
  // The second file sets only Repeater, so the name and Timer from the first file remain.
  timer.LoadFromIni((dir_ / "zwei.ini"));
  EXPECT_EQ(timer.STFileName, "Takt.txt");
  EXPECT_EQ(timer.Timer, 250);
  EXPECT_EQ(timer.Repeater, 8);
  EXPECT_EQ(timer.IniFileName, (dir_ / "zwei.ini"));

  // The missing file leaves both the remembered file name and every value as they were.
  timer.LoadFromIni((dir_ / "fehlt.ini"));
  EXPECT_EQ(timer.IniFileName, (dir_ / "zwei.ini"));
  EXPECT_EQ(timer.Repeater, 8);

  // An empty name reads the last file again.
  dir_.Write("zwei.ini", "[SignalTimer]\r\nRepeater=9\r\n");
  // The rewritten zwei.ini is read again, so Repeater changes to 9.
  timer.LoadFromIni("");
  EXPECT_EQ(timer.Repeater, 9);
}

TEST_F(SignalTimerTest, IsSTFileComparesWithoutCaseAndNeverMatchesEmptyNames) {
  TSignalTimer timer;
  // With no STFileName set, no name matches, not even an empty one.
  EXPECT_FALSE(timer.IsSTFile(""));
  EXPECT_FALSE(timer.IsSTFile("Signal.txt"));
  timer.STFileName = "Signal.txt";
  EXPECT_TRUE(timer.IsSTFile("SIGNAL.TXT"));
  EXPECT_TRUE(timer.IsSTFile("Signal.txt"));
  // Even after STFileName is set, an empty name does not match.
  EXPECT_FALSE(timer.IsSTFile(""));
  EXPECT_FALSE(timer.IsSTFile("Signal2.txt"));
}

}  // namespace
}  // namespace travon
