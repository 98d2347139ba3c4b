#include "core/text_codec.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace travon {
namespace {

TEST(TextCodec, EuroSignAndUmlautsConvertBothWays) {
  const std::string cp1252 = "\x80 \xC4\xD6\xDC\xE4\xF6\xFC\xDF \xB0";
  const std::string utf8 = "\u20AC \u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DF \u00B0";
  EXPECT_EQ(Cp1252ToUtf8(cp1252), utf8);
  EXPECT_EQ(Utf8ToCp1252(utf8), cp1252);
}

TEST(TextCodec, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_TRUE(IsValidUtf8(utf8));
  EXPECT_EQ(Utf8Length(utf8), 256u);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(TextCodec, HighTableSpotChecks) {
  struct Case {
    char byte;
    const char* utf8;
  };
  const Case cases[] = {
      {'\x82', "\u201A"}, {'\x85', "\u2026"}, {'\x8A', "\u0160"}, {'\x8C', "\u0152"}, {'\x91', "\u2018"},
      {'\x93', "\u201C"}, {'\x96', "\u2013"}, {'\x99', "\u2122"}, {'\x9F', "\u0178"}, {'\x81', "\u0081"},
      {'\x8D', "\u008D"}, {'\x8F', "\u008F"}, {'\x90', "\u0090"}, {'\x9D', "\u009D"}, {'\xA0', "\u00A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(std::string(1, c.byte)), c.utf8) << int(static_cast<unsigned char>(c.byte));
  }
}

TEST(TextCodec, CharactersWithoutACodeBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1252("a\u0394b\U0001F600c\u0080"), "a?b?c?");  // Greek delta, emoji, C1 0x80
  EXPECT_EQ(Utf8ToCp1252("x\xFFy\xC3"), "x?y?");                    // stray bytes
}

TEST(TextCodec, Utf8Validity) {
  struct Case {
    const char* bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\xC3\xA4", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // lone continuation byte
      {"\xE4 ", false},             // Windows-1252 umlaut
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextCodec, DecodeFileTextChoosesTheEncoding) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"ASCII only", "ASCII only"},
      {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", "Gr\u00FC\u00DFe \u20AC"},  // valid UTF-8
      {"Gr\xFC\xDF" "e \x80", "Gr\u00FC\u00DFe \u20AC"},                  // Windows-1252
      {"\xC3\xA4 and \xE4", "\u00C3\u00A4 and \u00E4"},                   // mixed: not UTF-8
      {"\xEF\xBB\xBF[Modell]", "[Modell]"},                               // UTF-8 mark dropped
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeFileText(c.bytes), c.text) << c.bytes;
}

TEST(TextCodec, SplitLinesAtEveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(TextCodec, Utf8LengthCountsCharacters) {
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("abc"), 3u);
  EXPECT_EQ(Utf8Length("\u00C4rger \u20AC"), 7u);
}

TEST(TextCodec, Utf8CharSizeTakesWholeSequencesAndStrayBytesAlone) {
  const std::string text = "a\u00E4\u20AC\U0001F600\xFF\xC3";
  std::vector<std::size_t> sizes;
  for (std::size_t pos = 0; pos < text.size(); pos += sizes.back()) sizes.push_back(Utf8CharSize(text, pos));
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2, 3, 4, 1, 1}));
}

TEST(TextCodec, TextFilesAreWrittenAsWindows1252WithCrLf) {
  test::TempFolder dir;
  const std::vector<std::string> lines = {"[Modell]", "Name=M\u00FChle \u20AC", "", "Ende"};
  std::string error;
  ASSERT_TRUE(WriteTextFileLines(dir / "Track.GA1", lines, &error)) << error;
  EXPECT_EQ(dir.Read("Track.GA1"), "[Modell]\r\nName=M\xFChle \x80\r\n\r\nEnde\r\n");
  EXPECT_EQ(ReadTextFileLines(dir / "track.ga1"), lines);  // any case of the name
  EXPECT_EQ(dir.Count(), 1u);

  // Rewriting under another case replaces the file rather than adding one.
  ASSERT_TRUE(WriteTextFileLines(dir / "TRACK.ga1", {"x"}));
  EXPECT_EQ(dir.Count(), 1u);
  EXPECT_EQ(dir.Read("Track.GA1"), "x\r\n");

  EXPECT_FALSE(ReadTextFileLines(dir / "missing.txt").has_value());
  EXPECT_FALSE(ReadTextFileLines("").has_value());
}

// Windows-1252 where it gives back the text (byte for byte as before), else the whole file in UTF-8;
// each written and read back through the real reader.
TEST(TextCodec, AFileIsWindows1252WhereThatGivesBackItsTextElseUtf8) {
  struct Case {
    std::vector<std::string> lines;
    std::string bytes;
  };
  const Case cases[] = {
      {{}, ""},
      {{"[Modell]", "Name=M"}, "[Modell]\r\nName=M\r\n"},
      {{"M\u00FChle gr\u00F6\u00DFer Stra\u00DFe"}, "M\xFChle gr\xF6\xDF" "er Stra\xDF" "e\r\n"},
      {{"Preis 5 \u20AC"}, "Preis 5 \x80\r\n"},  // the euro sign has a Windows-1252 code
      {{"Com=/home/u/Anlage \u00FC \u0142/sim \u0142.bus"}, "Com=/home/u/Anlage \xC3\xBC \xC5\x82/sim \xC5\x82.bus\r\n"},
      {{"Description=Strecke nach \u0142\u00F3d\u017A \u00FC" "ber Br\u00FC" "cke"},
       "Description=Strecke nach \xC5\x82\xC3\xB3" "d\xC5\xBA \xC3\xBC" "ber Br\xC3\xBC" "cke\r\n"},
      // Its Windows-1252 bytes C3 BC would read back as UTF-8 "\u00FC".
      {{"\u00C3\u00BC"}, "\xC3\x83\xC2\xBC\r\n"},
      // Its Windows-1252 bytes EF BB BF would be dropped as a byte order mark.
      {{"\u00EF\u00BB\u00BFKopf"}, "\xC3\xAF\xC2\xBB\xC2\xBFKopf\r\n"},
      // A leading U+FEFF of the text itself keeps a second mark in front of it.
      {{"\uFEFFKopf", "x"}, "\xEF\xBB\xBF\xEF\xBB\xBFKopf\r\nx\r\n"},
      {{"Kopf", "\uFEFFx"}, "Kopf\r\n\xEF\xBB\xBFx\r\n"},
      // One line without a Windows-1252 code makes the whole file UTF-8.
      {{"Name=M\u00FChle \u20AC", "Description=\u0142\u00F3d\u017A", "Ende"},
       "Name=M\xC3\xBChle \xE2\x82\xAC\r\nDescription=\xC5\x82\xC3\xB3" "d\xC5\xBA\r\nEnde\r\n"},
  };
  test::TempFolder dir;
  for (const auto& c : cases) {
    const std::string shown = testing::PrintToString(c.lines);
    std::string error;
    ASSERT_TRUE(WriteTextFileLines(dir / "Anlage.INI", c.lines, &error)) << error;
    EXPECT_EQ(dir.Read("Anlage.INI"), c.bytes) << shown;
    EXPECT_EQ(ReadTextFileLines(dir / "Anlage.INI"), c.lines) << shown;
  }
}

// Text that is no UTF-8 has no exact form: its stray byte stays a '?' as before.
TEST(TextCodec, AStrayByteInTheTextIsStillAQuestionMark) {
  EXPECT_EQ(EncodeFileText({"x\xFFy \u0142"}), "x?y ?\r\n");
}

TEST(TextCodec, ReadingAcceptsUtf8AndOtherLineEnds) {
  test::TempFolder dir;
  dir.Write("a.txt", "eins\n\xC3\xA4nderung\rdrei");
  EXPECT_EQ(ReadTextFileLines(dir / "a.txt"), (std::vector<std::string>{"eins", "\u00E4nderung", "drei"}));
}

}  // namespace
}  // namespace travon
