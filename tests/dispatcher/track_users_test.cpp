/*
 * Tests the track-user table and the model-load steps that use it. A .USR file has three header
 * lines (title, field names, types) followed by one record per line. On disk, ";" in a text is
 * written as "#59" and umlauts are Windows-1252; in memory, texts are UTF-8. Reading also accepts
 * semicolon separators, lone CR or LF line ends, quoted fields and missing trailing fields. The
 * reservation table is rebuilt from the network's section records, and the dispatcher passes the
 * model path and name on to its lists.
 */
#include "dispatcher/track_users.h"

#include <gtest/gtest.h>

#include "core/track_network.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/reservations.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

class TrackUsersTest : public ::testing::Test {
 protected:
  test::TempFolder dir_;
};

// Title with its umlaut in Windows-1252, TAB-separated records, an escaped ";" in a caption.
const char kUsrFile[] =
    "GAUser; Gleisbenutzer (Z\xFCge,Fahrzeuge)\r\n"
    "ID\tUserNr\tUserTyp\tDir\tIDTFZ\tGANrs\tCaption\tDescription\r\n"
    "Integer\tInteger\tInteger\tInteger\tInteger\tString\tString[64]\tString[255]\r\n"
    "1001\t1001\t2\t1\t7\t5,6,7\tIC A#59B\tSchnellzug nach M\xFCnchen\r\n"
    "1002\t1002\t0\t0\t0\t\tNeuer Gleisbenutzer\t\r\n";

TEST_F(TrackUsersTest, TableRoundTripIsByteExact) {
  dir_.Write("Anlage.USR", kUsrFile);
  TGAUserList users;
  // The path names the INI file; the list reads the .USR file with the same base name.
  users.LoadFromFile((dir_ / "Anlage.INI"));
  ASSERT_EQ(users.Count(), 2);
  const TGAUser& first = *users.Items(0);
  EXPECT_EQ(first.ID, 1001);
  EXPECT_EQ(first.GetUserNr(), 1001);
  EXPECT_EQ(first.UserTyp, 2);
  EXPECT_EQ(first.Dir, 1);
  EXPECT_EQ(first.IDTFZ, 7);
  EXPECT_EQ(first.GANrs, "5,6,7");
  // "#59" in the file becomes ";" in memory.
  EXPECT_EQ(first.Caption, "IC A;B");
  // The Windows-1252 byte 0xFC is read as the UTF-8 pair C3 BC.
  EXPECT_EQ(first.Description, "Schnellzug nach M\xC3\xBCnchen");

  std::filesystem::remove((dir_ / "Anlage.USR"));
  // The source file is deleted first, so an identical file proves that the save wrote everything,
  // including the title's 0xFC and CRLF.
  users.SaveToFile((dir_ / "Anlage"));
  EXPECT_EQ(dir_.Read("Anlage.USR"), kUsrFile);
}

// Texts with blanks at their ends or a leading quote survive a save and a reload.
TEST_F(TrackUsersTest, QuotedTextsWithBlanksSurviveASave) {
  // Inside quotes the field keeps its blanks, and a doubled quote stands for one quote.
  dir_.Write("Anlage.USR", "t\r\nn\r\nt\r\n1\t1\t0\t0\t0\t\t\"ICE \"\t\" \"\"Sprinter\"\" \"\r\n");
  TGAUserList users;
  users.LoadFromFile(dir_ / "Anlage.INI");
  ASSERT_EQ(users.Count(), 1);
  EXPECT_EQ(users.Items(0)->Caption, "ICE ");
  EXPECT_EQ(users.Items(0)->Description, " \"Sprinter\" ");
  // Emptying GANrs also checks that an empty field sits correctly before the quoted ones.
  users.Items(0)->GANrs = "";
  users.SaveToFile(dir_ / "Anlage");
  TGAUserList back;
  back.LoadFromFile(dir_ / "Anlage.INI");
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Items(0)->Caption, "ICE ");
  EXPECT_EQ(back.Items(0)->Description, " \"Sprinter\" ");
  // On saving, a text with blanks at its ends or a leading quote is written quoted, with its
  // quotes doubled.
  EXPECT_NE(dir_.Read("Anlage.USR").find("\t\"ICE \"\t\" \"\"Sprinter\"\" \"\r\n"), std::string::npos);
}

TEST_F(TrackUsersTest, ReaderIsTolerant) {
  dir_.Write("semi.usr",
            "title\nnames\ntypes\n"
            "\n"
            "  1003;$10;0;0;0;x;\"Zug \"\"7\"\"\";  B#59C  \n"
            "\t\n"
            "1004\t4\r"
            "7\n");
  TGAUserList users;
  users.LoadFromFile((dir_ / "semi.INI"));  // the existing file is found whatever its case
  ASSERT_EQ(users.Count(), 3);
  EXPECT_EQ(users.Items(0)->ID, 1003);
  // Leading blanks are skipped and "$10" is hex, giving 16.
  EXPECT_EQ(users.Items(0)->GetUserNr(), 16);
  EXPECT_EQ(users.Items(0)->GANrs, "x");
  EXPECT_EQ(users.Items(0)->Caption, "Zug \"7\"");
  // An unquoted field is trimmed, and its "#59" becomes ";".
  EXPECT_EQ(users.Items(0)->Description, "B;C");
  EXPECT_EQ(users.Items(1)->ID, 1004);
  EXPECT_EQ(users.Items(1)->GetUserNr(), 4);
  // Fields missing from the record default to 0 and an empty text.
  EXPECT_EQ(users.Items(1)->UserTyp, 0);
  EXPECT_EQ(users.Items(1)->Caption, "");
  EXPECT_EQ(users.Items(2)->ID, 7);
  EXPECT_EQ(users.FindByID(1004), users.Items(1));
  EXPECT_EQ(users.FindByID(5), nullptr);

  dir_.Write("drei.USR", "a\r\nb\r\nc\r\n");
  users.LoadFromFile((dir_ / "drei.USR"));
  // A file with only the three header lines gives an empty list.
  EXPECT_EQ(users.Count(), 0);
  users.LoadFromFile((dir_ / "fehlt.USR"));
  // A file that does not exist also leaves the list empty.
  EXPECT_EQ(users.Count(), 0);
}

TEST_F(TrackUsersTest, LinesOfTheTable) {
  EXPECT_EQ(TGAUserList::HeaderLine(","), "ID,UserNr,UserTyp,Dir,IDTFZ,GANrs,Caption,Description");
  EXPECT_EQ(TGAUserList::TypeLine(";"), "Integer;Integer;Integer;Integer;Integer;String;String[64];String[255]");
  TGAUser user;
  user.ID = 3;
  user.SetUserNr(4);
  user.Dir = -1;
  user.Caption = "a;b";
  // ";" is escaped even under another separator; UserTyp and IDTFZ default to 0, and the empty
  // GANrs and Description give empty fields.
  EXPECT_EQ(user.SaveToLine("|"), "3|4|0|-1|0||a#59b|");
  user.LoadFromLine("   ");
  // A line of blanks leaves the user's fields unchanged.
  EXPECT_EQ(user.ID, 3);
}

TEST_F(TrackUsersTest, ReservationTableStartsWithOneFreeEntryPerSectionRecord) {
  dir_.Write("Anlage.GA1", "t\r\nn\r\ny\r\n1\t5\t0\t\t\r\n2\t9\t0\t\t\r\n3\t5\t0\t\t\r\n");
  TGleisNetz netz;
  // The wildcard extension lets the network find Anlage.GA1.
  netz.LoadFromFile((dir_ / "Anlage.*"));
  TGLAUBestand bestand;
  bestand.NewItem(77, 1001);
  // The earlier entry 77 is dropped; one free entry per section record follows in file order, so
  // section 5 appears twice.
  bestand.InitFromGAs(netz.GAs);
  ASSERT_EQ(bestand.Count(), 3);
  EXPECT_EQ(bestand.Item(0).Key, 5);
  EXPECT_EQ(bestand.Item(1).Key, 9);
  EXPECT_EQ(bestand.Item(2).Key, 5);
  EXPECT_EQ(bestand.IndexOfValue(0), 0);
  EXPECT_EQ(bestand.IndexOfValue(1001), -1);
}

TEST_F(TrackUsersTest, ModelLoadStepsOfTheDispatcher) {
  TGleisNetz netz;
  TBDispatcher dispatcher;
  dispatcher.GleisNetz = &netz;
  // The model path reaches the network and the dispatcher's lists.
  dispatcher.SetModelPath(dir_.Path());
  dispatcher.SetModelName("Anlage");
  EXPECT_EQ(netz.ModelPath, dir_.Path());
  EXPECT_EQ(dispatcher.GAUsers->ModelPath, dir_.Path());
  EXPECT_EQ(dispatcher.Fahrzeuge->ModelPath, dir_.Path());
  EXPECT_EQ(dispatcher.GAUsers->ModelName, "Anlage");
  EXPECT_EQ(dispatcher.ModelName, "Anlage");

  dir_.Write("Anlage.GA1", "t\r\nn\r\ny\r\n1\t5\t0\t\t\r\n2\t9\t0\t\t\r\n3\t5\t0\t\t\r\n");
  dir_.Write("Anlage.USR", kUsrFile);
  netz.LoadFromFile((dir_ / "Anlage.*"));
  dispatcher.Bestand->NewItem(77, 1001);
  // The table is rebuilt from the sections, so the entry added just before is gone.
  dispatcher.Bestand->InitFromGAs(netz.GAs);
  dispatcher.GAUsers->LoadFromFile((dir_ / "Anlage.USR"));
  ASSERT_EQ(dispatcher.Bestand->Count(), 3);
  EXPECT_EQ(dispatcher.Bestand->Item(0).Key, 5);
  EXPECT_EQ(dispatcher.Bestand->Item(1).Key, 9);
  EXPECT_EQ(dispatcher.Bestand->Item(2).Key, 5);
  EXPECT_EQ(dispatcher.Bestand->IndexOfValue(1001), -1);

  // Sections 5 and 9 are free, so 1001 gets both; section 5 goes to its first entry, leaving entry
  // 2 free.
  EXPECT_TRUE(dispatcher.Anmelden(1001, "5, 9"));
  // Section 9 is held by 1001, so user 1002 is refused.
  EXPECT_FALSE(dispatcher.Anmelden(1002, "9"));
  EXPECT_EQ(dispatcher.Bestand->UserOf(5), 1001);
  EXPECT_EQ(dispatcher.Bestand->Item(2).Value, 0);
  // A negative first section releases everything except 9.
  EXPECT_TRUE(dispatcher.Freigeben(1001, "-9"));
  EXPECT_EQ(dispatcher.Bestand->UserOf(5), 0);
  EXPECT_EQ(dispatcher.Bestand->UserOf(9), 1001);
}

}  // namespace
}  // namespace travon
