// The diagram file: writing, reading back, defaults, malformed records and refused raster values.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "core/file_lookup.h"
#include "core/text_codec.h"
#include "editor/model/gl_matrix.h"
#include "tests/support/error_log.h"
#include "tests/support/temp_folder.h"

namespace travon {
namespace {

// Builds a file with every block in order. The raster block holds only Width=32, and each caller
// fills the items, separators, air lines or controls.
std::vector<std::string> FileWith(const std::vector<std::string>& items, const std::vector<std::string>& trenner = {},
                                  const std::vector<std::string>& luftlin = {},
                                  const std::vector<std::string>& comps = {}) {
  std::vector<std::string> lines{"File=Gleismatrix", "Version=1.0", "<GLMRaster>", "Width=32", "</GLMRaster>",
                                 "<GLMItems>"};
  lines.insert(lines.end(), items.begin(), items.end());
  lines.push_back("</GLMItems>");
  lines.push_back("<GLMTrenner>");
  lines.insert(lines.end(), trenner.begin(), trenner.end());
  lines.push_back("</GLMTrenner>");
  lines.push_back("<GLMLuftLin>");
  lines.insert(lines.end(), luftlin.begin(), luftlin.end());
  lines.push_back("</GLMLuftLin>");
  lines.push_back("<GLMComponents>");
  lines.insert(lines.end(), comps.begin(), comps.end());
  lines.push_back("</GLMComponents>");
  return lines;
}

// The default matrix writes Width 16, 100 by 100 cells and both colours even when all lists are
// empty.
TEST(DiagramFile, WritesEveryBlockInOrder) {
  TGlMatrix m;
  const std::vector<std::string> empty{
      "File=Gleismatrix", "Version=1.0",   "<GLMRaster>",  "Width=16",     "Cols=100",      "Rows=100",
      "BGColor=65280",    "RastColor=12632256", "</GLMRaster>", "<GLMItems>", "</GLMItems>", "<GLMTrenner>",
      "</GLMTrenner>",    "<GLMLuftLin>",  "</GLMLuftLin>", "<GLMComponents>", "</GLMComponents>"};
  EXPECT_EQ(m.SaveToLines(), empty);

  m.PlaceItem(8, 4, 2)->SetRotation(1);
  m.Width = 32;
  m.AddSeparatorAt(128, 80);
  m.AddAirLine({3, 1}, {20, 7});
  const auto lines = m.SaveToLines();
  EXPECT_EQ(lines[3], "Width=32");
  // An item record is ID;type;column;row;rotation;page. Index 10 is the first line after
  // <GLMItems>.
  EXPECT_EQ(lines[10], "1001;8;4;2;1;-1");
  // The separator at pixel (128, 80) with cell width 32 is stored in half cells: 128/16 = 8 and
  // 80/16 = 5, with page 0.
  EXPECT_EQ(lines[13], "1001;8;5;0");
  // An air line is ID, from column and row, to column and row, page -1, and the flag written as -1
  // for true.
  EXPECT_EQ(lines[16], "1001;3;1;20;7;-1;-1");
}

// The third item was placed while ID 5000 existed, so it got 5001. Reading renumbers 5000 and 5001
// to 1002 and 1003 and keeps the old value in FileID. Separators keep their stored ID, 1205.
TEST(DiagramFile, RoundTripKeepsEverythingButItemIds) {
  TGlMatrix m;
  m.Width = 40;
  m.Cols = 77;
  m.Rows = 33;
  m.BGColor = 0x123456;
  m.RastColor = 0;
  m.PlaceItem(1, 0, 0);
  m.PlaceItem(10, 5, 6)->SetRotation(3);
  m.Items[1]->ID = 5000;
  m.Items[1]->Page = 2;
  m.PlaceItem(11, -1, 200);
  TGLMTrenner* t = m.AddSeparatorAt(40, 20);
  t->ID = 1205;
  t->Page = 3;
  m.AddAirLine({1, 2}, {3, 4})->Flag = false;
  m.Comps.CreateByClassName({10, 20}, "TGLMRelBtn");

  TGlMatrix back;
  ASSERT_TRUE(back.LoadFromLines(m.SaveToLines()));
  EXPECT_EQ(back.Width, 40);
  EXPECT_EQ(back.Cols, 77);
  EXPECT_EQ(back.Rows, 33);
  EXPECT_EQ(back.BGColor, 0x123456);
  EXPECT_EQ(back.RastColor, 0);
  ASSERT_EQ(back.Count(), 3u);
  EXPECT_EQ(back[1].ID, 1002);  // renumbered in list order
  EXPECT_EQ(back[1].FileID, 5000);
  EXPECT_EQ(back[1].Type, 10);
  EXPECT_EQ(back[1].Rotation, 3);
  EXPECT_EQ(back[1].Page, 2);
  EXPECT_EQ(back[2].Col, -1);
  EXPECT_EQ(back[2].Row, 200);
  ASSERT_EQ(back.Trenner.Count(), 1u);
  EXPECT_EQ(back.Trenner[0].AsText(), t->AsText());
  ASSERT_EQ(back.LuftLin.Count(), 1u);
  EXPECT_EQ(back.LuftLin[0].AsText(), m.LuftLin[0].AsText());
  EXPECT_FALSE(back.LuftLin[0].Flag);
  ASSERT_EQ(back.Comps.Count(), 1u);
  EXPECT_EQ(back.Comps[0].AsText(), m.Comps[0].AsText());
  // Loading links each item back to its matrix and each control to its list.
  EXPECT_EQ(back[0].Matrix, &back);
  EXPECT_EQ(back.Comps[0].List, &back.Comps);
  // Saved again, the file is the same apart from the item IDs.
  auto again = back.SaveToLines();
  auto first = m.SaveToLines();
  // Only these two item lines differ after a reload.
  first[11] = "1002;10;5;6;3;2";
  first[12] = "1003;11;-1;200;0;-1";
  EXPECT_EQ(again, first);
}

TEST(DiagramFile, RecordsTakeTheirDefaults) {
  struct Case {
    const char* line;
    const char* as_text;  // record as written back, "" when no record is made
  };
  // The ID in an item record is ignored, so every read item becomes 1001. A present but unreadable
  // page gives -1.
  const Case items[] = {
      {"1;2;3;4;5", "1001;2;3;4;1;-1"},       // end element, rotation 5 -> 1, page -1
      {"7;9;3;4;1;x", "1001;9;3;4;1;-1"},     // page that does not convert
      {"7;Ja;2.6;-1;-1;0", "1001;1;3;-1;3;0"},  // boolean word, rounding, negative rotation
      {"7;256;1;1;0", ""},                    // type 0 in its low 8 bits: dropped
      {"7;0;1;1;0", ""},
      {"7;12;1;1;0", "1001;12;1;1;0;-1"},     // unknown type stays
      {"  ", ""},
      {"7;;;;;", ""},                         // empty type field gives 0
      {"7;1;;;;", "1001;1;0;0;0;-1"},
  };
  for (const Case& c : items) {
    TGlMatrix m;
    ASSERT_TRUE(m.LoadFromLines(FileWith({c.line}))) << c.line;
    EXPECT_EQ(m.Count() == 0 ? std::string() : m[0].AsText(), c.as_text) << c.line;
  }
  // A separator with no page field gets page 0, but an unreadable page gives -1. Unreadable ID and
  // coordinates give 0 and -1. The blank line after each record makes no separator.
  const Case separators[] = {{"1205;8;5", "1205;8;5;0"}, {"1205;8;5;3", "1205;8;5;3"},
                             {"x;q;z", "0;-1;-1;0"},     {"1205;8;5;x", "1205;8;5;-1"},
                             {"", ""}};
  for (const Case& c : separators) {
    TGlMatrix m;
    ASSERT_TRUE(m.LoadFromLines(FileWith({}, {c.line, ""}))) << c.line;
    EXPECT_EQ(m.Trenner.Count() == 0 ? std::string() : m.Trenner[0].AsText(), c.as_text) << c.line;
    EXPECT_LE(m.Trenner.Count(), 1u);
  }
  // Missing page and flag default to -1. Empty or unreadable coordinates give -1, and the word
  // nein gives flag 0.
  const Case air_lines[] = {{"1001;3;1;20;7", "1001;3;1;20;7;-1;-1"},
                            {"1001;3;1;20;7;4", "1001;3;1;20;7;4;-1"},
                            {"1001;3;1;20;7;4;0", "1001;3;1;20;7;4;0"},
                            {"1001;a;1;;7;4;nein", "1001;-1;1;-1;7;4;0"}};
  for (const Case& c : air_lines) {
    TGlMatrix m;
    ASSERT_TRUE(m.LoadFromLines(FileWith({}, {}, {c.line}))) << c.line;
    ASSERT_EQ(m.LuftLin.Count(), 1u) << c.line;
    EXPECT_EQ(m.LuftLin[0].AsText(), c.as_text) << c.line;
  }
}

TEST(DiagramFile, ElementInCellZeroDoesNotSwallowLaterRecords) {
  TGlMatrix m;
  // Two records in cell (0, 0) are both kept on reading, and the record after them is still read.
  ASSERT_TRUE(m.LoadFromLines(FileWith({"1;1;0;0;0", "2;1;0;0;0", "3;3;5;5;0"})));
  ASSERT_EQ(m.Count(), 3u);
  EXPECT_EQ(m[0].ID, 1001);
  EXPECT_EQ(m[2].ID, 1003);
}

// Each damaged file makes the load return false with exactly one report. The matrix keeps
// everything it showed before, checked by comparing its saved lines.
TEST(DiagramFile, DamagedRecordKeepsTheShownDiagram) {
  struct Case {
    std::vector<std::string> lines;
    const char* report;
  };
  const std::vector<Case> damaged = {
      {FileWith({"1;1;0;0;0", "7;9;3;4"}), "Listenindex"},           // item with four fields
      {FileWith({}, {"1205;8"}), "Listenindex"},                     // separator with two fields
      {FileWith({}, {}, {"1001;3;1;20"}), "Listenindex"},            // air line with four fields
      {{"<GLMRaster>", "</GLMRaster>", "<GLMItems>", "1;1;0;0;0", "<GLMTrenner>"},
       "Listenindex"},  // no end tag: next tag read as an item
      {{}, "kein Block <GLMRaster>"},                                // an empty file
      {{"File=Gleismatrix", "<GLMItems>", "1;1;0;0;0", "</GLMItems>"}, "kein Block <GLMRaster>"},
      {FileWith({"1;1;2000000000;3;0"}), "Koordinate 2000000000"},   // coordinates that drawing would overflow
      {FileWith({}, {"1205;8;-1000001"}), "Koordinate -1000001"},
      {FileWith({}, {}, {"1001;3;1;20;1000001"}), "Koordinate 1000001"},
      // control records that would shift their own fields or overflow their rectangle
      {FileWith({}, {}, {}, {"TGLMLabel;7;0;32;5;Childrecord->;10;70;110;16;-1;Childrecord->;3;4"}),
       "Steuerelement TGLMLabel ID 7: Text \"Childrecord->\" ist die Kennung"},
      {FileWith({}, {}, {}, {"TGLMButton;8;0;48;5;x;2147483600;0;75;21;-1;Childrecord->;3"}),
       "Steuerelement TGLMButton ID 8: Left=2147483600 liegt au"},
      {FileWith({}, {}, {}, {"TGLMLabel;9;0;32;5;x;0;2147483647;110;16;-1;Childrecord->;3;4"}), "Top=2147483647"},
      {FileWith({}, {}, {}, {"TGLMLabel;9;0;32;5;x;0;0;-2000000000;16;-1;Childrecord->;3;4"}), "Width=-2000000000"},
  };
  for (const auto& [lines, report] : damaged) {
    TGlMatrix m;
    m.PlaceItem(1, 9, 9);
    m.AddSeparatorAt(0, 8);
    m.Comps.CreateByClassName({0, 0}, "TGLMLabel");
    const auto before = m.SaveToLines();
    test::ErrorLog errors;
    // Records with too few fields, a missing end tag followed by another tag, and a file without a
    // raster block are refused. So are coordinates at 1000001 or -1000001 and beyond, a control
    // text equal to the record marker, and rectangles whose sum passes the int range: Left
    // 2147483600 plus width 75 exceeds 2147483647.
    EXPECT_FALSE(m.LoadFromLines(lines)) << report;
    ASSERT_EQ(errors.entries.size(), 1u) << report;
    // rfind at position 0 checks that the report starts with the prefix.
    EXPECT_EQ(errors.entries[0].text.rfind("TGlMatrix.LoadFromFile: ", 0), 0u) << errors.entries[0].text;
    EXPECT_NE(errors.entries[0].text.find(report), std::string::npos) << errors.entries[0].text;
    EXPECT_EQ(m.SaveToLines(), before);
  }
}

// The file has no header and only some blocks, yet it loads. The lowercase <glmitems> is no tag,
// so its record is not read. The <GLMItems> without an end tag reads to the end, and Rows=5 after
// </GLMRaster> is not a raster value.
TEST(DiagramFile, RasterKeysAreExactAndBlocksFoundByTags) {
  TGlMatrix m;
  m.Width = 24;
  ASSERT_TRUE(m.LoadFromLines({"<GLMRaster>", "cols=80", "  Cols=80  ", "Width=x", "Rows", "</GLMRaster>",
                               "Rows=5", "<glmitems>", "1;1;1;1;0", "<GLMItems>", "1;2;3;4;0"}));
  EXPECT_EQ(m.Cols, 80);
  EXPECT_EQ(m.Width, 24);  // a value that does not convert keeps the setting
  EXPECT_EQ(m.Rows, 100);  // outside the block
  ASSERT_EQ(m.Count(), 1u);  // tags are case-sensitive; missing end tag reads to the end
  EXPECT_EQ(m[0].Type, 2);
}

// A bad raster value is refused alone: the file's other values are taken, the matrix keeps its
// own for the refused one, and each refusal is reported.
TEST(DiagramFile, ARefusedRasterValueKeepsTheOtherValuesOfTheFile) {
  struct Case {
    std::vector<std::string> keys;
    std::int32_t width, cols, rows;  // after the load; the matrix had 32 / 120 / 30
    std::size_t reports;
  };
  const std::vector<Case> cases = {
      {{"Width=3", "Cols=80", "Rows=20"}, 32, 80, 20, 1},
      {{"Width=257", "Cols=80", "Rows=20"}, 32, 80, 20, 1},
      {{"Width=16", "Cols=0", "Rows=20"}, 16, 120, 20, 1},
      {{"Width=16", "Cols=80", "Rows=-5"}, 16, 80, 30, 1},
      {{"Width=16", "Cols=2147483647", "Rows=20"}, 16, 120, 20, 1},
      {{"Width=0", "Cols=0", "Rows=20"}, 32, 120, 20, 2},
      {{"Width=256", "Cols=1000", "Rows=1000"}, 32, 120, 30, 1},  // each fine, together too large
  };
  // Width must lie between 4 and 256, and Cols and Rows must be positive. The raster in pixels,
  // (Width × Cols) by (Width × Rows), may hold at most 100 million pixels. With 256, 1000 and 1000
  // that is 65.5 thousand million pixels, so all three are refused with one report.
  for (const Case& c : cases) {
    std::vector<std::string> lines{"<GLMRaster>"};
    lines.insert(lines.end(), c.keys.begin(), c.keys.end());
    lines.insert(lines.end(), {"BGColor=255", "</GLMRaster>", "<GLMItems>", "1;1;2;2;0", "</GLMItems>"});
    TGlMatrix m;
    m.Width = 32;
    m.Cols = 120;
    m.Rows = 30;
    test::ErrorLog errors;
    // Refused raster values still leave the load returning true.
    EXPECT_TRUE(m.LoadFromLines(lines));
    EXPECT_EQ(errors.entries.size(), c.reports) << c.keys[0] << " " << c.keys[1];
    EXPECT_EQ(m.Width, c.width) << c.keys[0];
    EXPECT_EQ(m.Cols, c.cols) << c.keys[1];
    EXPECT_EQ(m.Rows, c.rows) << c.keys[2];
    EXPECT_EQ(m.BGColor, 255);  // the colours are still taken
    EXPECT_EQ(m.Count(), 1u);   // and the diagram is read
  }
  EXPECT_TRUE(RasterValuesAllowed(4, 1, 1));
  // 256 × 39 = 9984, and 9984 squared is 99,680,256, under the limit.
  EXPECT_TRUE(RasterValuesAllowed(256, 39, 39));
  EXPECT_TRUE(RasterValuesAllowed(100, 100, 100));  // exactly 100 million pixels
  // 10100 × 10000 pixels are 101 million, one million too many.
  EXPECT_FALSE(RasterValuesAllowed(100, 101, 100));
}

// Gives each test its own temporary folder and joins file names onto it.
class DiagramFileOnDisk : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }
  test::TempFolder dir_;
};

// A file that does not exist counts as success and leaves the diagram as it was.
TEST_F(DiagramFileOnDisk, MissingFileChangesNothing) {
  TGlMatrix m;
  m.PlaceItem(1, 1, 1);
  EXPECT_TRUE(m.LoadFromFile(Path("none.GLM")));
  EXPECT_EQ(m.Count(), 1u);
}

// An empty file is no diagram: loading it would empty the shown diagram, and the next save would
// erase every control section and the track-section table.
TEST_F(DiagramFileOnDisk, AnEmptyFileIsReportedAndTheDiagramStays) {
  // Empty content, only blank lines and a header without a raster block are all refused the same
  // way.
  for (const char* content : {"", "\r\n\r\n", "File=Gleismatrix\r\nVersion=1.0\r\n"}) {
    ASSERT_TRUE(WriteFileAtomically(Path("Anlage.GLM"), content));
    TGlMatrix m;
    m.PlaceItem(1, 1, 1);
    m.Comps.CreateByClassName({5, 5}, "TGLMLabel");
    test::ErrorLog errors;
    EXPECT_FALSE(m.LoadFromFile(Path("Anlage.GLM")));
    ASSERT_EQ(errors.entries.size(), 1u);
    EXPECT_EQ(errors.entries[0].text.rfind("TGlMatrix.LoadFromFile: " + Path("Anlage.GLM") + ": kein Block", 0), 0u)
        << errors.entries[0].text;
    EXPECT_EQ(m.Count(), 1u);
    EXPECT_EQ(m.Comps.Count(), 1u);
  }
}

// The file is written as Anlage.GLM and read as anlage.glm, so the lookup ignores case. The text
// goes to disk in Windows-1252, where ü is the single byte 0xFC, and comes back as the same
// string.
TEST_F(DiagramFileOnDisk, WrittenWithCrLfAndReadBackCaseInsensitively) {
  TGlMatrix m;
  m.PlaceItem(4, 2, 2);
  TGLMCompBaseItem* text = m.Comps.CreateByClassName({5, 5}, "TGLMStaticText");
  text->Text = "Bahnhof Süd";
  ASSERT_TRUE(m.WriteDiagramFile(Path("Anlage.GLM")));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(Path("Anlage.GLM"), bytes));
  EXPECT_EQ(bytes.rfind("File=Gleismatrix\r\nVersion=1.0\r\n", 0), 0u);
  EXPECT_NE(bytes.find("Bahnhof S\xFC" "d"), std::string::npos);  // Windows-1252
  TGlMatrix back;
  ASSERT_TRUE(back.LoadFromFile(Path("anlage.glm")));
  ASSERT_EQ(back.Count(), 1u);
  ASSERT_EQ(back.Comps.Count(), 1u);
  EXPECT_EQ(back.Comps[0].Text, "Bahnhof Süd");
}

// Writing into a folder that doesn't exist returns false with one report.
TEST_F(DiagramFileOnDisk, UnwritableFolderIsReported) {
  TGlMatrix m;
  test::ErrorLog errors;
  EXPECT_FALSE(m.WriteDiagramFile(Path("missing/folder/x.GLM")));
  EXPECT_EQ(errors.entries.size(), 1u);
}

}  // namespace
}  // namespace travon
