/*
 * Tests how a track network (TGleisNetz) saves and loads its three tables: sections in GA1, points
 * in GA2 and paths in GA3, one file each. The Add helpers build records with fixed values in the
 * fields a test does not vary. The ModelFileTest fixture gives the file paths, byte reads and
 * writes, the folder listing, the German format switch and the collected reports_. Saving is
 * checked byte for byte and by loading the result back. Loading is checked on hand-written files
 * with mixed line ends, separators, quotes and bad records; bad records are reported with their
 * file and line and then skipped.
 */
#include "core/track_network.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "core/table_file.h"
#include "model_fixture.h"

namespace travon {
namespace {

const std::string kGA1Head =
    "GN_GAs; Gleisnetz, Gleisabschnitte\r\n"
    "ID\tGANr\tGLNr\tCaption\tDescription\r\n"
    "Integer\tInteger\tInteger\tString[64]\tString[255]\r\n";
const std::string kGA2Head =
    "GN_GAs; Gleisnetz, Punkte\r\n"
    "ID\tPktNr\tGANr\tIDGA\tIDGAVor\tIDGANach\tCaption\tTyp\tKoordX\tKoordY\r\n"
    "Integer\tInteger\tInteger\tInteger\tInteger\tInteger\tString[64]\tInteger\tDouble\tDouble\r\n";
const std::string kGA3Head =
    "GNGA_Spur, Gleisnetz, Gleisabschnitt-Spurweg\r\n"
    "ID\tIDGA\tGANr\tPVon\tPNach\tCaption\tPoly\r\n"
    "Integer\tInteger\tInteger\tInteger\tInteger\tString[64]\tString[]\r\n";

// The list takes the record and gives back a pointer to it, so a test can still change the record
// after adding it.
TGN_GA* AddSection(TGleisNetz& net, int id, int ganr, int glnr, const std::string& caption,
                   const std::string& description) {
  auto ga = std::make_unique<TGN_GA>();
  ga->ID = id;
  ga->GANr = ganr;
  ga->GLNr = glnr;
  ga->Caption = caption;
  ga->Description = description;
  return net.GAs.Add(std::move(ga));
}

// PktNr is always id + 100, so point 1 is saved with PktNr 101, as the byte checks and the round
// trip expect; GANr and the section links are fixed.
TGN_GAPunkt* AddPoint(TGleisNetz& net, int id, const std::string& caption, double x, double y) {
  auto p = std::make_unique<TGN_GAPunkt>();
  p->ID = id;
  p->PktNr = id + 100;
  p->GANr = 5;
  p->IDGA = 1;
  p->IDGAVor = 0;
  p->IDGANach = 2;
  p->Caption = caption;
  p->KoordX = x;
  p->KoordY = y;
  return net.Punkte.Add(std::move(p));
}

// Only the caption, the description and Poly vary; IDGA 1, GANr 5 and the points 10 to 11 are the
// same for every path.
TGN_GASpur* AddPath(TGleisNetz& net, int id, const std::string& caption, const std::string& description,
                    const std::string& poly) {
  auto s = std::make_unique<TGN_GASpur>();
  s->ID = id;
  s->IDGA = 1;
  s->GANr = 5;
  s->PVon = 10;
  s->PNach = 11;
  s->Caption = caption;
  s->Description = description;
  s->Poly = poly;
  return net.Spuren.Add(std::move(s));
}

class TrackNetworkTest : public ModelFileTest {};

TEST_F(TrackNetworkTest, SavesByteExactTables) {
  UseGermanFormats();
  TGleisNetz net;
  AddSection(net, 1, 5, 0, "Bahnhof", "Gleis 1");
  AddSection(net, 2, 6, 7, "Br\xC3\xBC" "cke", "");
  AddPoint(net, 1, "Sig;A", 12.5, -3);
  AddPoint(net, 2, "", 1e20, 0.1 + 0.2);
  AddPath(net, 1, "Weg", "", "10.5,20;30,40");
  AddPath(net, 2, "Leer", "x", "");
  AddPath(net, 3, "", "", "");
  net.SaveToFile(Path("Anlage.*"));

  // Text goes out in Windows-1252, and an empty last field still leaves its tab before the CRLF.
  EXPECT_EQ(ReadBytes(Path("Anlage.GA1")), kGA1Head +
                                               "1\t5\t0\tBahnhof\tGleis 1\r\n"
                                               "2\t6\t7\tBr\xFC" "cke\t\r\n");
  // With German formats 12.5 is written "12,5", 1e20 is written "1E20", and 0.1 + 0.2 is written
  // "0,3" rather than in full precision. The semicolon in "Sig;A" is escaped as "#59".
  EXPECT_EQ(ReadBytes(Path("Anlage.GA2")), kGA2Head +
                                               "1\t101\t5\t1\t0\t2\tSig#59A\t12,5\t-3\r\n"
                                               "2\t102\t5\t1\t0\t2\t\t1E20\t0,3\r\n");
  // A path with an empty Poly ends after its description. When the description is empty as well,
  // it is written as "" so that the line still has seven fields after the reader trims it.
  EXPECT_EQ(ReadBytes(Path("Anlage.GA3")), kGA3Head +
                                               "1\t1\t5\t10\t11\tWeg\t\t10.5,20;30,40\r\n"
                                               "2\t1\t5\t10\t11\tLeer\tx\r\n"
                                               "3\t1\t5\t10\t11\t\t\"\"\r\n");

  // With the system's formats the coordinates take a decimal point.
  ApplyFormatSettings(TFormatSettings{});
  // Only GA2 is rewritten, because the extension chooses the table.
  net.SaveToFile(Path("Anlage.GA2"));
  EXPECT_EQ(ReadBytes(Path("Anlage.GA2")), kGA2Head +
                                               "1\t101\t5\t1\t0\t2\tSig#59A\t12.5\t-3\r\n"
                                               "2\t102\t5\t1\t0\t2\t\t1E20\t0.3\r\n");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(TrackNetworkTest, RoundTripKeepsSemicolonsAndUmlauts) {
  UseGermanFormats();
  TGleisNetz net;
  // The semicolons must come back through the "#59" escape. A negative GANr and a small negative
  // coordinate must also survive the trip.
  AddSection(net, 1, 5, 3, "A;B", "Gro\xC3\x9F; \xC3\xA4\xC3\xB6\xC3\xBC");
  AddSection(net, 7, -2, 0, "", "");
  AddPoint(net, 1, "A;B \xC3\x84", 12.5, -0.001);
  AddPath(net, 4, "A;B", "\xC3\x9C" "ber;gang", "1.5,2;3,4;5,6");
  net.SaveToFile(Path("Anlage.*"));

  TGleisNetz back;
  back.LoadFromFile(Path("Anlage.*"));
  ASSERT_EQ(back.GAs.Count(), 2);
  EXPECT_EQ(back.GAs.Items(0)->Caption, "A;B");
  EXPECT_EQ(back.GAs.Items(0)->Description, "Gro\xC3\x9F; \xC3\xA4\xC3\xB6\xC3\xBC");
  EXPECT_EQ(back.GAs.Items(0)->GLNr, 3);
  EXPECT_EQ(back.GAs.Items(1)->GANr, -2);
  ASSERT_EQ(back.Punkte.Count(), 1);
  const TGN_GAPunkt* p = back.Punkte.Items(0);
  EXPECT_EQ(p->Caption, "A;B \xC3\x84");
  EXPECT_EQ(p->PktNr, 101);
  EXPECT_EQ(p->IDGANach, 2);
  EXPECT_DOUBLE_EQ(p->KoordX, 12.5);
  EXPECT_DOUBLE_EQ(p->KoordY, -0.001);
  ASSERT_EQ(back.Spuren.Count(), 1);
  const TGN_GASpur* s = back.Spuren.Items(0);
  EXPECT_EQ(s->Caption, "A;B");
  EXPECT_EQ(s->Description, "\xC3\x9C" "ber;gang");
  EXPECT_EQ(s->Poly, "1.5,2;3,4;5,6");
  EXPECT_EQ(s->PNach, 11);
  EXPECT_TRUE(reports_.empty());
}

// Each table file is encoded on its own: only the one holding text without a Windows-1252 code
// becomes UTF-8, and all of them read back exactly.
TEST_F(TrackNetworkTest, ATableWithTextWithoutAWindows1252CodeReadsBackExactly) {
  TGleisNetz net;
  AddSection(net, 1, 5, 3, "Nord", "Strecke nach \u0142\u00F3d\u017A \u00FC" "ber Br\u00FC" "cke");
  AddPoint(net, 1, "\u00C4", 1, 2);
  net.SaveToFile(Path("Anlage.*"));
  // GA1 holds the description as UTF-8 bytes, because some of its characters have no Windows-1252
  // code.
  EXPECT_NE(ReadBytes(Path("Anlage.GA1")).find("\xC5\x82\xC3\xB3" "d\xC5\xBA \xC3\xBC"), std::string::npos);
  EXPECT_NE(ReadBytes(Path("Anlage.GA2")).find("\t\xC4\t"), std::string::npos);  // still Windows-1252

  TGleisNetz back;
  back.LoadFromFile(Path("Anlage.*"));
  ASSERT_EQ(back.GAs.Count(), 1);
  EXPECT_EQ(back.GAs.Items(0)->Description, "Strecke nach \u0142\u00F3d\u017A \u00FC" "ber Br\u00FC" "cke");
  ASSERT_EQ(back.Punkte.Count(), 1);
  EXPECT_EQ(back.Punkte.Items(0)->Caption, "\u00C4");
  EXPECT_TRUE(reports_.empty());
}

// A point caption with blanks at its ends or a leading quote is written quoted, so that the
// reader's trim and dequoting give it back as it was.
TEST_F(TrackNetworkTest, PointCaptionsWithBlanksOrQuotesReadBackUnchanged) {
  TGleisNetz net;
  const std::vector<std::string> captions = {"Tunnel ", "  Nord", "\"Zitat\" Ende", "\"", " a;\"b\" ", " ",
                                             "Gleis \"7\"", ""};
  for (std::size_t i = 0; i < captions.size(); ++i) AddPoint(net, static_cast<int>(i) + 1, captions[i], 1, 2);
  // Only the GA2 table is written and read, because the extension chooses it.
  net.SaveToFile(Path("Anlage.GA2"));
  TGleisNetz back;
  back.LoadFromFile(Path("Anlage.GA2"));
  ASSERT_EQ(back.Punkte.Count(), static_cast<int>(captions.size()));
  for (std::size_t i = 0; i < captions.size(); ++i)
    EXPECT_EQ(back.Punkte.Items(static_cast<int>(i))->Caption, captions[i]) << i;
  // A quote that is not at the start needs no quoting, just as DequoteField leaves "plain "x""
  // alone. A trailing blank does need quoting, or the reader's trim would drop it.
  EXPECT_EQ(QuoteFieldWhenNeeded("Gleis \"7\""), "Gleis \"7\"");  // written as it is
  EXPECT_EQ(QuoteFieldWhenNeeded("Tunnel "), "\"Tunnel \"");
}

TEST_F(TrackNetworkTest, PathsWithBlankTextsAndNoPointsReadBack) {
  // The reader trims each line before it counts seven fields: blank texts at the end of a path
  // without points must not cost the record.
  const struct {
    const char* caption;
    const char* description;
    const char* poly;
    const char* caption_back;
    const char* description_back;
    const char* poly_back;
  } cases[] = {
      {"Leer", "", "", "Leer", "", ""},     {"", "", "", "", "", ""},
      {" ", " \t", " ", "", "", ""},       {"A;B", "", "", "A;B", "", ""},
      {"", "", "1,2;3,4", "", "", "1,2;3,4"}, {"", "x;y", "", "", "x;y", ""},
  };
  TGleisNetz net;
  int id = 0;
  for (const auto& c : cases) AddPath(net, ++id, c.caption, c.description, c.poly);
  // The third case shows that texts made only of blanks and tabs come back empty, because the
  // reader trims them away.
  net.SaveToFile(Path("Anlage.GA3"));
  TGN_LGASpuren back;
  back.LoadFromFile(Path("Anlage.GA3"));
  ASSERT_EQ(back.Count(), id);
  for (int i = 0; i < id; ++i) {
    SCOPED_TRACE(i);
    // IDs are numbered from 1 in the order the paths were added, so a lost or merged record shifts
    // every later check.
    EXPECT_EQ(back.Items(i)->ID, i + 1);
    EXPECT_EQ(back.Items(i)->Caption, cases[i].caption_back);
    EXPECT_EQ(back.Items(i)->Description, cases[i].description_back);
    EXPECT_EQ(back.Items(i)->Poly, cases[i].poly_back);
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(TrackNetworkTest, ReadsSectionsTolerantly) {
  // LF and CR line ends, blank lines, ";" in place of TAB, quotes, boolean words, short records.
  WriteBytes(Path("Anlage.GA1"),
             "title\nnames\rtypes\r\n"
             "1;5;0;Bahnhof;Gleis 1\n"
             "\n"
             "   \t \n"
             "2\n"
             "3\t7\t1\t \"Quoted\" \tx\r"
             "4\t8\t0\t\"\"\t\"AB\r\n"
             "5\tja\t1.5\tBr\xC3\xBC" "cke\n"
             "6\t9\t0\t\"A\t\n"
             "7\t1\t0\t\"Tunnel\xC3\xBC\t\"\xC3\xA4\xC3\xB6\"\n");  // no closing quote: the last character stays whole
  TGN_LGAs gas;
  gas.LoadFromFile(Path("Anlage.GA1"));
  // The eleven lines after the head give seven records. The blank line and the line holding only
  // blanks and a tab are skipped, while the lone "2" still makes a record with zeros and empty
  // texts.
  ASSERT_EQ(gas.Count(), 7);
  const struct {
    int id, ganr, glnr;
    const char* caption;
    const char* description;
  } want[] = {{1, 5, 0, "Bahnhof", "Gleis 1"}, {2, 0, 0, "", ""},          {3, 7, 1, "Quoted", "x"},
              {4, 8, 0, "\"\"", "AB"},     {5, 1, 2, "Br\xC3\xBC" "cke", ""}, {6, 9, 0, "\"A", ""},
              {7, 1, 0, "Tunnel\xC3\xBC", "\xC3\xA4\xC3\xB6"}};
  // In this list "ja" reads as 1 and "1.5" as 2. An empty quoted pair stays as two quote
  // characters, and "\"AB", which has no closing quote, loses its quote and becomes AB.
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gas.Items(i)->ID, want[i].id);
    EXPECT_EQ(gas.Items(i)->GANr, want[i].ganr);
    EXPECT_EQ(gas.Items(i)->GLNr, want[i].glnr);
    EXPECT_EQ(gas.Items(i)->Caption, want[i].caption);
    EXPECT_EQ(gas.Items(i)->Description, want[i].description);
  }

  // Windows-1252 bytes read as such.
  WriteBytes(Path("Cp.GA1"), "t\r\nn\r\nt\r\n1\t2\t3\tGr\xFC\xDF\t\x80\r\n");
  // Loading again replaces what the list held, so the count is 1 and not 8. Bytes that are not
  // UTF-8 are read as Windows-1252 and held in memory as UTF-8.
  gas.LoadFromFile(Path("Cp.GA1"));
  ASSERT_EQ(gas.Count(), 1);
  EXPECT_EQ(gas.Items(0)->Caption, "Gr\xC3\xBC\xC3\x9F");
  EXPECT_EQ(gas.Items(0)->Description, "\xE2\x82\xAC");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(TrackNetworkTest, ShortAndMissingFilesGiveEmptyTables) {
  TGN_LGAs gas;
  const char* files[] = {"t\r\nn\r\nt\r\n", "t\r\nn\r\n", "", "t\r\nn\r\nt\r\n\r\n  \r\n"};
  // Each file has a full head with no records, or is cut short, or is empty, or has only blank
  // lines after the head. Each load must drop the record added just before it and set NextID back
  // to 0.
  for (const char* bytes : files) {
    gas.Add(std::make_unique<TGN_GA>());
    gas.NextID = 9;
    WriteBytes(Path("Short.GA1"), bytes);
    gas.LoadFromFile(Path("Short.GA1"));
    EXPECT_EQ(gas.Count(), 0) << bytes;
    EXPECT_EQ(gas.NextID, 0);
  }
  gas.Add(std::make_unique<TGN_GA>());
  // A missing file also empties the list, and no report is made for it.
  gas.LoadFromFile(Path("Missing.GA1"));
  EXPECT_EQ(gas.Count(), 0);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(TrackNetworkTest, ReadsPointsWithTheirConversions) {
  UseGermanFormats();
  WriteBytes(Path("Anlage.GA2"),
             "t\r\nn\r\nt\r\n"
             "$0A\t&B101\t&H0F\t0x1F\t-3\tabc\t\"Sig \"\"A\"\"\" \t12,5\t30.25\r\n"
             "2;1;1;1;1;1;\"\";12.5;-1,5\r\n"
             "3\t1\t1\t1\t1\t1\t\"open\t7\r\n"
             "4\r\n");
  TGN_LGAPunkte points;
  points.LoadFromFile(Path("Anlage.GA2"));
  // The records have no Typ field: the two numbers after the caption are KoordX and KoordY, and
  // Typ stays 0.
  ASSERT_EQ(points.Count(), 4);
  const TGN_GAPunkt* p = points.Items(0);
  // "$0A" reads as 10, "&B101" as 5, "&H0F" as 15 and "0x1F" as 31. "abc" in IDGANach reads as 0.
  EXPECT_EQ(p->ID, 10);
  EXPECT_EQ(p->PktNr, 5);
  EXPECT_EQ(p->GANr, 15);
  EXPECT_EQ(p->IDGA, 31);
  EXPECT_EQ(p->IDGAVor, -3);
  EXPECT_EQ(p->IDGANach, 0);
  EXPECT_EQ(p->Caption, "Sig \"A\"");
  EXPECT_DOUBLE_EQ(p->KoordX, 12.5);
  // Under German formats "30.25" is still taken with its point, and in the next record "-1,5" is
  // taken with its comma.
  EXPECT_DOUBLE_EQ(p->KoordY, 30.25);
  EXPECT_EQ(p->Typ, 0);
  EXPECT_EQ(points.Items(1)->Caption, "\"\"");  // an empty quoted text stays as it was
  EXPECT_DOUBLE_EQ(points.Items(1)->KoordX, 12.5);
  EXPECT_DOUBLE_EQ(points.Items(1)->KoordY, -1.5);
  EXPECT_EQ(points.Items(2)->Caption, "open");  // no closing quote: the rest of the field
  EXPECT_DOUBLE_EQ(points.Items(2)->KoordX, 7);
  // The record "4" stands alone: its ID is read and every other field stays 0.
  EXPECT_EQ(points.Items(3)->ID, 4);
  EXPECT_DOUBLE_EQ(points.Items(3)->KoordY, 0);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(TrackNetworkTest, ReadsPathsWithPolygonFields) {
  WriteBytes(Path("Anlage.GA3"),
             "t\r\nn\r\nt\r\n"
             "1\t2\t3\t4\t5\t\"Cap\"\tDesc\t10.5,20;30,40 ; ;50,60\r\n"
             "2;2;3;4;5;c;d\r\n"
             "3;2;3;4;5;c;\r\n");
  TGN_LGASpuren paths;
  paths.LoadFromFile(Path("Anlage.GA3"));
  ASSERT_EQ(paths.Count(), 3);
  EXPECT_EQ(paths.Items(0)->Caption, "Cap");
  EXPECT_EQ(paths.Items(0)->Description, "Desc");
  // Blanks around the polygon's pieces are dropped, and so are empty pieces between its
  // semicolons.
  EXPECT_EQ(paths.Items(0)->Poly, "10.5,20;30,40;50,60");
  EXPECT_EQ(paths.Items(0)->PNach, 5);
  // In the record written with semicolons as separators, nothing is left after the description, so
  // Poly is empty.
  EXPECT_EQ(paths.Items(1)->Poly, "");
  EXPECT_EQ(paths.Items(2)->Description, "");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(TrackNetworkTest, BadRecordsAreReportedWithFileAndLineAndSkipped) {
  UseGermanFormats();
  // The short GA1 records "1\t5" and "2\t6" are read, not reported, so both sections count.
  WriteBytes(Path("Anlage.GA1"), "t\r\nn\r\nt\r\n1\t5\r\n2\t6\r\n");
  WriteBytes(Path("Anlage.GA2"),
             "t\r\nn\r\nt\r\n"
             "1\t1\t1\t1\t1\t1\tA\t1,5\t2\r\n"
             "\r\n"
             "2\t1\t1\t1\t1\t1\tB\t1,000.5\t2\r\n"  // line 6: the regional conversion fails
             "3\t1\t1\t1\t1\t1\tC\t3\t4\r\n");
  WriteBytes(Path("Anlage.GA3"),
             "t\r\nn\r\nt\r\n"
             "1\t2\t3\t4\t5\tc\r\n"  // line 4: six fields
             "2\t2\t3\t4\t5\tc\td\t1,2\r\n");
  TGleisNetz net;
  net.LoadFromFile(Path("Anlage.*"));
  EXPECT_EQ(net.GAs.Count(), 2);
  ASSERT_EQ(net.Punkte.Count(), 2);
  EXPECT_EQ(net.Punkte.Items(0)->ID, 1);
  EXPECT_EQ(net.Punkte.Items(1)->ID, 3);
  ASSERT_EQ(net.Spuren.Count(), 1);  // the table after the bad one is read, and so is the rest
  EXPECT_EQ(net.Spuren.Items(0)->ID, 2);
  // One report for GA2 and one for GA3. Each bad record is skipped, and the loader goes on to the
  // next record and the next table.
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[0].kind, mkError);
  EXPECT_NE(reports_[0].text.find(Path("Anlage.GA2") + ", Zeile 6: "), std::string::npos) << reports_[0].text;
  EXPECT_NE(reports_[0].text.find("1,000.5"), std::string::npos) << reports_[0].text;
  // The GA3 record has six fields, and the message gives 6 as the maximum.
  EXPECT_NE(reports_[1].text.find(Path("Anlage.GA3") + ", Zeile 4: Listenindex \xC3\xBC" "berschreitet das Maximum (6)"),
            std::string::npos)
      << reports_[1].text;
}

TEST_F(TrackNetworkTest, ManyBadRecordsEndInOneSummary) {
  std::string bytes = "t\r\nn\r\nt\r\n";
  for (int i = 0; i < 25; ++i) bytes += "1\t2\r\n";
  WriteBytes(Path("Bad.GA3"), bytes);
  TGN_LGASpuren paths;
  paths.LoadFromFile(Path("Bad.GA3"));
  EXPECT_EQ(paths.Count(), 0);
  // With 25 bad records the reports are ten single ones and then one summary for the other 25 - 10
  // = 15.
  ASSERT_EQ(reports_.size(), 11u);
  EXPECT_NE(reports_.back().text.find("15 weitere"), std::string::npos) << reports_.back().text;
}

TEST_F(TrackNetworkTest, ExtensionSelectsTheTables) {
  TGleisNetz net;
  AddSection(net, 1, 5, 0, "S", "");
  AddPoint(net, 1, "P", 1, 2);
  AddPath(net, 1, "W", "", "1,2");
  // An extension that names no table writes nothing, and a lower-case table extension writes the
  // file in upper case.
  net.SaveToFile(Path("Anlage.ini"));  // no table
  EXPECT_TRUE(FilesInFolder().empty());
  net.SaveToFile(Path("Anlage.ga2"));
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"Anlage.GA2"});
  net.SaveToFile(Path("Anlage.*"));
  EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"Anlage.GA1", "Anlage.GA2", "Anlage.GA3"}));

  TGleisNetz other;
  AddSection(other, 9, 9, 9, "old", "");
  other.LoadFromFile(Path("Anlage.ini"));  // loads nothing, keeps what it had
  ASSERT_EQ(other.GAs.Count(), 1);
  EXPECT_EQ(other.GAs.Items(0)->ID, 9);
  // Loading GA1 replaces only the sections, so the points stay empty until the load with "*".
  other.LoadFromFile(Path("Anlage.ga1"));
  ASSERT_EQ(other.GAs.Count(), 1);
  EXPECT_EQ(other.GAs.Items(0)->Caption, "S");
  EXPECT_EQ(other.Punkte.Count(), 0);
  other.LoadFromFile(Path("Anlage.*"));
  EXPECT_EQ(other.Punkte.Count(), 1);
  EXPECT_EQ(other.Spuren.Count(), 1);
}

TEST_F(TrackNetworkTest, FilesAreFoundAndReplacedWithoutRegardToCase) {
  WriteBytes(Path("anlage.ga1"), "t\r\nn\r\nt\r\n1\t5\t0\tklein\t\r\n");
  TGleisNetz net;
  // The file was written in lower case but is asked for in mixed case; the save must replace it
  // and not add a second file.
  net.LoadFromFile(Path("Anlage.GA1"));
  ASSERT_EQ(net.GAs.Count(), 1);
  EXPECT_EQ(net.GAs.Items(0)->Caption, "klein");
  net.GAs.Items(0)->Caption = "neu";
  net.SaveToFile(Path("Anlage.GA1"));
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"anlage.ga1"});  // replaced, not doubled
  EXPECT_NE(ReadBytes(Path("anlage.ga1")).find("neu"), std::string::npos);
}

TEST_F(TrackNetworkTest, EmptyModelPathIsRefused) {
  TGleisNetz net;
  AddSection(net, 1, 5, 0, "S", "");
  const std::string cwd_file = std::filesystem::current_path() / ".GA1";
  // The names have no folder, have an empty base name, or lie directly in "/". As with
  // IsModelFileName, each is refused with ETableFileError by the network's save and by a single
  // table's save, and no file is made in "/" or in the working folder.
  for (const std::string name : {"", ".*", "/.GA1", "/Anlage.GA1", "Anlage.GA1", "//Anlage.*"}) {
    EXPECT_THROW(net.SaveToFile(name.empty() ? ".GA1" : name), ETableFileError) << name;
    EXPECT_THROW(net.GAs.SaveToFile(name), ETableFileError) << name;
  }
  EXPECT_FALSE(std::filesystem::exists("/Anlage.GA1"));
  EXPECT_FALSE(std::filesystem::exists("Anlage.GA1"));
  EXPECT_FALSE(std::filesystem::exists(cwd_file));
}

TEST_F(TrackNetworkTest, UnwritableFileRaisesAndKeepsTheOldFile) {
  std::filesystem::create_directory(Path("Blocked.GA1"));  // a folder where the file should go
  TGleisNetz net;
  AddSection(net, 1, 5, 0, "S", "");
  // A folder stands at the file's path. Saving throws and leaves the folder in place, and loading
  // throws too, unlike the empty table a missing file gives.
  EXPECT_THROW(net.SaveToFile(Path("Blocked.GA1")), ETableFileError);
  EXPECT_TRUE(std::filesystem::is_directory(Path("Blocked.GA1")));
  EXPECT_THROW(net.LoadFromFile(Path("Blocked.GA1")), ETableFileError);
}

TEST(ModelRecords, IdsAndClearing) {
  TBDObjList list;
  // On an empty list NextFreeID gives 1.
  EXPECT_EQ(list.NextFreeID(0), 1);
  for (int id : {1, 2, 4, 2}) {
    auto obj = std::make_unique<TBDObj>();
    obj->ID = id;
    list.Add(std::move(obj));
  }
  // NextFreeID gives the first unused ID from its start value, and never below 1. With IDs {1, 2,
  // 4, 2}, both 0 and -5 give 3, 4 gives 5 (4 is taken), and 10 gives 10.
  EXPECT_EQ(list.NextFreeID(0), 3);
  EXPECT_EQ(list.NextFreeID(-5), 3);
  EXPECT_EQ(list.NextFreeID(4), 5);
  EXPECT_EQ(list.NextFreeID(10), 10);
  EXPECT_EQ(list.IndexOfID(2), 1);  // the first of two
  EXPECT_EQ(list.IndexOfID(3), -1);
  list.NextID = 7;
  // Clear empties the list and sets NextID back to 0, so the next free ID starts again at 1.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.NextID, 0);
  EXPECT_EQ(list.NextFreeID(-5), 1);

  TGN_GAPunkt p;
  p.ID = 1;
  p.Caption = "c";
  p.Description = "d";
  p.PktNr = p.GANr = p.IDGA = p.IDGAVor = p.IDGANach = 3;
  p.KoordX = p.KoordY = 1.5;
  // Clear sets every field of the point back to zero or empty, ID included.
  p.Clear();
  EXPECT_EQ(p.ID, 0);
  EXPECT_EQ(p.Caption, "");
  EXPECT_EQ(p.Description, "");
  EXPECT_EQ(p.PktNr + p.GANr + p.IDGA + p.IDGAVor + p.IDGANach, 0);
  EXPECT_EQ(p.KoordX, 0);
  EXPECT_EQ(p.KoordY, 0);
}

TEST(ModelRecords, ListThatDoesNotOwnKeepsReferences) {
  TBDObj a, b;
  a.ID = 5;
  {
    TBDObjList refs(false);
    refs.Add(&a);
    refs.Add(&b);
    EXPECT_EQ(refs.Items(0), &a);
    // A list that does not own its records removes them without destroying them; the check on a.ID
    // after the block shows this.
    refs.Delete(1);
    EXPECT_EQ(refs.Count(), 1);
    // A list that does not own its records refuses an owned record, and an owning list refuses a
    // bare pointer; both throw std::logic_error.
    EXPECT_THROW(refs.Add(std::make_unique<TBDObj>()), std::logic_error);
  }
  EXPECT_EQ(a.ID, 5);  // still alive after the list is gone
  TBDObjList owner;
  EXPECT_THROW(owner.Add(&a), std::logic_error);
  // Deleting at an index the list does not have throws std::out_of_range.
  EXPECT_THROW(owner.Delete(0), std::out_of_range);
}

TEST(ModelRecords, HeaderAndTypeLines) {
  // The head lines join the column names or types with the separator given.
  EXPECT_EQ(TGN_LGAs::HeaderLine(","), "ID,GANr,GLNr,Caption,Description");
  EXPECT_EQ(TGN_LGAPunkte::TypeLine("|"),
            "Integer|Integer|Integer|Integer|Integer|Integer|String[64]|Integer|Double|Double");
  EXPECT_EQ(TGN_LGASpuren::HeaderLine("\t"), "ID\tIDGA\tGANr\tPVon\tPNach\tCaption\tPoly");
}

}  // namespace
}  // namespace travon
