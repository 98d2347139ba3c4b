/*
 * Tests the table-file helpers and one whole write and read. The field helpers split on tabs and
 * semicolons, escape semicolons as "#59", and strip quotes. The name check accepts only a model
 * file in some folder. A table file is written as a title, a names line, a types line and then the
 * records, with CRLF ends and Windows-1252 text. On reading, a record whose handler throws
 * ETableRecordError is reported with its file and line and skipped, while later records are still
 * handed over.
 */
#include "core/table_file.h"

#include <gtest/gtest.h>

#include "model_fixture.h"

namespace travon {
namespace {

TEST(TableFile, FieldHelpers) {
  EXPECT_EQ(SplitTableFields("a\tb;c"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitTableFields("a;;", 2), (std::vector<std::string>{"a", "", "", "", ""}));
  EXPECT_EQ(SplitTableFields(""), std::vector<std::string>{""});
  EXPECT_EQ(EscapeSemicolons("a;b;"), "a#59b#59");
  // "#5" is not a whole escape, so it stays as written while "#59" becomes a semicolon.
  EXPECT_EQ(UnescapeSemicolons("a#59b#5"), "a;b#5");
  const struct {
    const char* in;
    const char* out;
  } quotes[] = {{"\"a;b\"", "a;b"},   {"\"say \"\"hi\"\"\" rest", "say \"hi\""}, {"\"\"", "\"\""},
                {"\"open", "open"},   {"plain \"x\"", "plain \"x\""},               {"", ""}};
  for (const auto& q : quotes) EXPECT_EQ(DequoteField(q.in), q.out) << q.in;
  EXPECT_EQ(TableColumnLine("A;B;C", "\t"), "A\tB\tC");
}

TEST(TableFile, ModelFileNames) {
  EXPECT_TRUE(IsModelFileName("/m/Anlage.USR"));
  EXPECT_TRUE(IsModelFileName("models/Anlage.USR"));
  EXPECT_FALSE(IsModelFileName(""));
  EXPECT_FALSE(IsModelFileName(".USR"));
  // A bare name with no folder is refused, and so is a name whose part before the extension is
  // empty.
  EXPECT_FALSE(IsModelFileName("Anlage.USR"));
  EXPECT_FALSE(IsModelFileName("/Anlage.USR"));
  EXPECT_FALSE(IsModelFileName("/m/.USR"));
}

class TableFileTest : public ModelFileTest {};

TEST_F(TableFileTest, WritesTheFrameAndHandsBackTheRecords) {
  WriteTableFile(Path("T.USR"), "Titel; mit Semikolon", "ID;Name", "Integer;String", {"1\tA", "2\t\xC3\xA4"});
  EXPECT_EQ(ReadBytes(Path("T.USR")), "Titel; mit Semikolon\r\nID\tName\r\nInteger\tString\r\n1\tA\r\n2\t\xE4\r\n");
  std::vector<std::string> seen;
  // The name is asked for in lower case, so this read also shows that the file is found whatever
  // the case of its name.
  EXPECT_TRUE(ReadTableFile(Path("t.usr"), [&](const std::string& line) {
    if (line == "1\tA") throw ETableRecordError("kaputt");
    seen.push_back(line);
  }));
  EXPECT_EQ(seen, std::vector<std::string>{"2\t\xC3\xA4"});
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].text, Path("T.USR") + ", Zeile 4: kaputt - Datensatz \xC3\xBC" "bersprungen");
  EXPECT_FALSE(ReadTableFile(Path("Missing.USR"), [](const std::string&) {}));
}

}  // namespace
}  // namespace travon
