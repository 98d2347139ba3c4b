/*
 * Tests TMemIniFile, an INI kept in memory as the file's own lines. SetStrings and GetStrings load
 * and return those lines. Reads find section and key names without regard to case, through a
 * section lookup that must follow every edit. Writes change lines in place and keep the file's
 * spelling and order. Constructing with a path loads the file, Rename switches to another file or
 * reloads, and UpdateFile writes it back; the last tests cover the round trip, the encoding and
 * the failure cases.
 */
#include "core/ini_file.h"

#include <climits>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace travon {
namespace {

using Lines = std::vector<std::string>;

// Builds an INI straight from lines, with no file name behind it.
TMemIniFile FromLines(const Lines& lines) {
  TMemIniFile ini;
  ini.SetStrings(lines);
  return ini;
}

// Section names come back in file order and as spelled, and any case finds them.
TEST(MemIniFile, KeepsFileOrderAndSpellingAndComparesWithoutCase) {
  TMemIniFile ini = FromLines({"[Zeta]", "b=2", "A=1", "[alpha]", "Key=v"});
  EXPECT_EQ(ini.ReadSections(), (Lines{"Zeta", "alpha"}));
  EXPECT_EQ(ini.ReadSection("ZETA"), (Lines{"b", "A"}));
  EXPECT_EQ(ini.ReadSectionValues("zeta"), (Lines{"b=2", "A=1"}));
  EXPECT_EQ(ini.ReadString("ALPHA", "key", "def"), "v");
  EXPECT_TRUE(ini.SectionExists("Alpha"));
  EXPECT_TRUE(ini.ValueExists("zeta", "a"));
  EXPECT_FALSE(ini.ValueExists("zeta", "c"));
  EXPECT_FALSE(ini.ValueExists("nope", "a"));
  EXPECT_EQ(ini.ReadString("zeta", "c", "def"), "def");

  // Writing under another case changes the existing key and keeps its spelling.
  ini.WriteString("ALPHA", "KEY", "w");
  EXPECT_EQ(ini.GetStrings(), (Lines{"[Zeta]", "b=2", "A=1", "[alpha]", "Key=w"}));
}

// A [] header opens a section named by the empty string. WriteString adds to that section after
// its last key and before the next header. In an empty INI the same write creates the [] header
// and a closing blank line.
TEST(MemIniFile, EmptyNamedSectionIsASectionOfItsOwn) {
  TMemIniFile ini = FromLines({"lead=0", "[]", "Pfad=/m", "[Modell]", "Name=M"});
  EXPECT_EQ(ini.ReadSections(), (Lines{"", "Modell"}));
  EXPECT_TRUE(ini.SectionExists(""));
  EXPECT_EQ(ini.ReadString("", "Pfad", "?"), "/m");
  EXPECT_EQ(ini.ReadString("", "lead", "?"), "?");  // lines before any header belong to no section
  ini.WriteString("", "Neu", "1");
  EXPECT_EQ(ini.GetStrings(), (Lines{"lead=0", "[]", "Pfad=/m", "Neu=1", "[Modell]", "Name=M"}));

  TMemIniFile fresh;
  fresh.WriteString("", "Pfad", "x");
  EXPECT_EQ(fresh.GetStrings(), (Lines{"[]", "Pfad=x", ""}));
}

TEST(MemIniFile, ValuesAreRaw) {
  // Values are split at the first = only; nothing after it is trimmed, unquoted or cut at a
  // semicolon.
  TMemIniFile ini = FromLines({"[S]", "a=x;y ; z", "b=C:\\Modelle\\M1", "c= \"quoted\" ", "d=e=f", "e=",
                               " f = g"});
  EXPECT_EQ(ini.ReadString("S", "a", ""), "x;y ; z");
  EXPECT_EQ(ini.ReadString("S", "b", ""), "C:\\Modelle\\M1");
  EXPECT_EQ(ini.ReadString("S", "c", ""), " \"quoted\" ");
  EXPECT_EQ(ini.ReadString("S", "d", ""), "e=f");
  EXPECT_EQ(ini.ReadString("S", "e", "def"), "");  // present but empty
  EXPECT_EQ(ini.ReadString("S", "f", ""), " g");   // name matched without blanks, value as written
  ini.WriteString("S", "h", "1;2\\3");
  EXPECT_EQ(ini.ReadString("s", "H", ""), "1;2\\3");
}

TEST(MemIniFile, EraseDeleteAndAppend) {
  // DeleteKey matches section and key without case, and a missing section or key is ignored.
  // EraseSection removes every section of that name, both [A] and [a], with all their lines,
  // including the blank line before the next header.
  TMemIniFile ini = FromLines({"[A]", "x=1", "", "[B]", "y=2", "z=3", "", "[a]", "w=4"});
  ini.DeleteKey("b", "Y");
  EXPECT_EQ(ini.ReadSection("B"), (Lines{"z"}));
  ini.DeleteKey("B", "missing");
  ini.DeleteKey("missing", "z");
  ini.EraseSection("A");  // both occurrences
  EXPECT_FALSE(ini.SectionExists("a"));
  EXPECT_EQ(ini.GetStrings(), (Lines{"[B]", "z=3", ""}));
  ini.EraseSection("missing");

  // New keys go after the section's last line but before the blank line that closes it; a new
  // section goes at the end with its own closing blank line.
  ini.WriteString("B", "n", "5");
  ini.WriteString("C", "k", "6");
  ini.WriteInteger("C", "i", -7);
  EXPECT_EQ(ini.GetStrings(), (Lines{"[B]", "z=3", "n=5", "", "[C]", "k=6", "i=-7", ""}));
}

// Only the first of two same-named sections is seen: it is the one listed and read, so b in the
// second copy does not exist for lookups.
TEST(MemIniFile, DuplicateSectionUsesTheFirst) {
  TMemIniFile ini = FromLines({"[S]", "a=1", "[s]", "a=2", "b=3"});
  EXPECT_EQ(ini.ReadSections(), (Lines{"S"}));
  EXPECT_EQ(ini.ReadInteger("S", "a", 0), 1);
  EXPECT_FALSE(ini.ValueExists("S", "b"));
}

// The section lookup has to be rebuilt after each change. Erasing shifts later sections, and
// writes append new ones. SetStrings with the same number of sections replaces them all, so a
// lookup rebuilt by count alone would give stale answers. A blank-padded [ C ] is found as C but
// listed as written.
TEST(MemIniFile, LookupsFollowEveryChangeOfTheSections) {
  TMemIniFile ini = FromLines({"[A]", "v=a", "[B]", "v=b", "[ C ]", "v=c"});
  EXPECT_EQ(ini.ReadString("c", "v", "-"), "c");  // the lookup is built here
  ini.EraseSection("A");                         // every later section moves up
  EXPECT_EQ(ini.ReadString("B", "v", "-"), "b");
  EXPECT_EQ(ini.ReadString("C", "v", "-"), "c");
  EXPECT_EQ(ini.ReadString("A", "v", "-"), "-");
  ini.WriteString("a", "v", "new");  // appended at the end
  ini.WriteString("D", "v", "d");
  EXPECT_EQ(ini.ReadString("A", "v", "-"), "new");
  EXPECT_EQ(ini.ReadString("d", "v", "-"), "d");
  EXPECT_EQ(ini.ReadSections(), (Lines{"B", " C ", "a", "D"}));
  ini.SetStrings({"[D]", "v=other", "[d]", "v=second", "[X]", "[Y]"});  // as many sections as before
  EXPECT_EQ(ini.ReadString("D", "v", "-"), "other");
  EXPECT_EQ(ini.ReadString("B", "v", "-"), "-");
  // After the move the source is empty. Clear and a new write rebuild it from nothing.
  TMemIniFile moved = std::move(ini);
  EXPECT_EQ(moved.ReadString("d", "v", "-"), "other");
  EXPECT_FALSE(ini.SectionExists("D"));  // NOLINT(bugprone-use-after-move): a moved vector is empty
  ini.Clear();
  EXPECT_FALSE(ini.SectionExists("D"));
  ini.WriteString("E", "v", "e");
  EXPECT_EQ(ini.ReadString("e", "v", "-"), "e");
}

// Decimal values accept surrounding blanks and the full int range. Hex with $ or 0x, in any case,
// is read as 32 bits, so $FFFFFFFF is -1. An empty, partly numeric, fractional or out-of-range
// value gives the default, and so does hex wider than 32 bits.
TEST(MemIniFile, ReadInteger) {
  struct Case {
    const char* value;
    int expected;
  };
  const Case cases[] = {
      {"12", 12},         {"-12", -12},   {" 7 ", 7},         {"$FF", 255},       {"$ff", 255},
      {"0x1A", 26},       {"0X1a", 26},   {"$FFFFFFFF", -1},  {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},           {"2147483648", 99}, {"", 99},           {"abc", 99},
      {"12a", 99},        {"$", 99},      {"0x", 99},         {"1.5", 99},        {"$1FFFFFFFF", 99},
  };
  for (const auto& c : cases) {
    TMemIniFile ini = FromLines({"[S]", std::string("k=") + c.value});
    EXPECT_EQ(ini.ReadInteger("S", "k", 99), c.expected) << c.value;
  }
  TMemIniFile ini;
  EXPECT_EQ(ini.ReadInteger("S", "k", 5), 5);
}

// Any integer other than 0 reads as true, -1 included; a non-integer gives the default. Writes
// store 1 or 0.
TEST(MemIniFile, Bools) {
  TMemIniFile ini = FromLines({"[S]", "t=1", "f=0", "n=-1", "bad=yes"});
  EXPECT_TRUE(ini.ReadBool("S", "t", false));
  EXPECT_FALSE(ini.ReadBool("S", "f", true));
  EXPECT_TRUE(ini.ReadBool("S", "n", false));
  EXPECT_TRUE(ini.ReadBool("S", "bad", true));
  EXPECT_FALSE(ini.ReadBool("S", "bad", false));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
  ini.WriteBool("S", "t", false);
  ini.WriteBool("S", "w", true);
  EXPECT_EQ(ini.ReadString("S", "t", ""), "0");
  EXPECT_EQ(ini.ReadString("S", "w", ""), "1");
}

// The file mixes a comment, lines before any header, a [] section, blank lines, a junk line and
// bytes that are not UTF-8, all with CRLF. Opening by another case finds Modell1.INI, and
// UpdateFile writes back to that spelling: one file, byte for byte as read.
TEST(MemIniFile, FileRoundTripIsByteExact) {
  test::TempFolder dir;
  const std::string bytes =
      "; kept\r\nlead=1\r\n[]\r\nPfad=/m\r\n\r\n[Modell]\r\nName=M\xFChle \x80;x\\y\r\n"
      "junk line\r\n  spaced = v \r\n\r\n[Leer]\r\n";
  dir.Write("Modell1.INI", bytes);
  TMemIniFile ini(dir / "modell1.ini");
  EXPECT_EQ(ini.ReadString("Modell", "Name", ""), "M\u00FChle \u20AC;x\\y");
  EXPECT_EQ(ini.ReadString("Modell", "spaced", ""), " v ");
  std::string error;
  ASSERT_TRUE(ini.UpdateFile(&error)) << error;
  EXPECT_EQ(dir.Count(), 1u);  // the existing spelling was replaced
  EXPECT_EQ(dir.Read("Modell1.INI"), bytes);
}

// A UTF-8 file that ends lines with a lone LF or a lone CR is read as well. UpdateFile writes it
// back with CRLF and in the same single-byte form the previous test reads, not as UTF-8.
TEST(MemIniFile, ReadsUtf8AndLoneLineEnds) {
  test::TempFolder dir;
  dir.Write("a.ini", "[S]\nName=M\xC3\xBChle\rN2=\xE2\x82\xAC\n");
  TMemIniFile ini(dir / "a.ini");
  EXPECT_EQ(ini.ReadString("S", "Name", ""), "M\u00FChle");
  EXPECT_EQ(ini.ReadString("S", "N2", ""), "\u20AC");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(dir.Read("a.ini"), "[S]\r\nName=M\xFChle\r\nN2=\x80\r\n");
}

// A port path and a description that Windows-1252 cannot hold come back exactly after a reload.
TEST(MemIniFile, TextWithoutAWindows1252CodeSurvivesASaveAndAReload) {
  test::TempFolder dir;
  // A path and a description holding characters that have no single-byte code.
  const std::string port = dir / "Anlage \u00FC \u0142/sim \u0142.bus";
  const std::string description = "Strecke nach \u0142\u00F3d\u017A \u00FC" "ber Br\u00FC" "cke";
  {
    TMemIniFile ini(dir / "Modell1.INI");
    ini.WriteString("Modell", "Description", description);
    ini.WriteString("Settings_IFK0", "Com", port);
    std::string error;
    ASSERT_TRUE(ini.UpdateFile(&error)) << error;
  }
  const TMemIniFile back(dir / "Modell1.INI");
  EXPECT_EQ(back.ReadString("Modell", "Description", ""), description);
  EXPECT_EQ(back.ReadString("Settings_IFK0", "Com", ""), port);
  // No character was replaced by a question mark on the way to the file.
  EXPECT_EQ(dir.Read("Modell1.INI").find('?'), std::string::npos);
}

// A missing file loads as empty, and the first UpdateFile creates it with CRLF lines and a closing
// blank line.
TEST(MemIniFile, MissingFileGivesAnEmptyIniAndRenameReloads) {
  test::TempFolder dir;
  TMemIniFile ini(dir / "new.ini");
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.WriteString("S", "k", "v");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(dir.Read("new.ini"), "[S]\r\nk=v\r\n\r\n");

  dir.Write("other.ini", "[O]\r\nx=1\r\n");
  // Rename with false changes only the file name and keeps the contents. With true it reloads, and
  // OTHER.INI finds other.ini without regard to case.
  ini.Rename(dir / "other.ini", false);
  EXPECT_TRUE(ini.SectionExists("S"));
  EXPECT_EQ(ini.FileName(), dir / "other.ini");
  ini.Rename(dir / "OTHER.INI", true);
  EXPECT_EQ(ini.ReadSections(), (Lines{"O"}));
}

TEST(MemIniFile, FailedWriteLeavesTheOldFile) {
  test::TempFolder dir;
  // A file in a missing folder cannot be written, and error says why.
  TMemIniFile ini(dir / "missing-folder/m.ini");
  ini.WriteString("S", "k", "v");
  std::string error;
  EXPECT_FALSE(ini.UpdateFile(&error));
  EXPECT_FALSE(error.empty());

  // The target is a folder: nothing of it changes and no temporary stays.
  std::filesystem::create_directory(dir / "m.ini");
  dir.Write("m.ini/keep", "old");
  // A folder at the target name makes UpdateFile fail without touching the folder's contents or
  // leaving a temporary file; the count of 1 is the folder itself.
  ini.Rename(dir / "m.ini", false);
  EXPECT_FALSE(ini.UpdateFile(&error));
  EXPECT_EQ(dir.Read("m.ini/keep"), "old");
  EXPECT_EQ(dir.Count(), 1u);

  // A file that exists but cannot be read is not overwritten by the empty INI.
  TMemIniFile unreadable(dir / "M.INI");
  EXPECT_TRUE(unreadable.ReadSections().empty());
  unreadable.WriteString("S", "k", "v");
  EXPECT_FALSE(unreadable.UpdateFile(&error));
  EXPECT_NE(error.find("nicht überschrieben"), std::string::npos) << error;

  // Without a file name there is nothing to write to, so UpdateFile fails.
  TMemIniFile unnamed;
  EXPECT_FALSE(unnamed.UpdateFile(&error));
}

}  // namespace
}  // namespace travon
