/*
 * Checks the text and number conversions against tables of inputs and expected results, with the
 * decimal and thousand separators set for each case through the shared format settings.
 * SeparatorsScope changes the global settings for its lifetime and puts the saved copy back in its
 * destructor, so each case and each test leaves the settings as it found them. Nested scopes have
 * to end in reverse order of creation, because each one restores whatever was in force when it was
 * built. Table-driven tests preload outputs with 99, so a failing conversion is seen to write 0
 * rather than leave the variable untouched.
 */
#include "core/conversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "core/format_settings.h"

namespace travon {
namespace {

// Puts the given separators in force for one test and the previous settings back afterwards.
class SeparatorsScope {
 public:
  // Copies the whole current settings first, so the destructor restores every field and not only
  // the two separators changed here.
  SeparatorsScope(char decimal, char thousand) : saved_(FormatSettings()) {
    TFormatSettings fs = saved_;
    fs.DecimalSeparator = decimal;
    fs.ThousandSeparator = thousand;
    ApplyFormatSettings(fs);
  }
  ~SeparatorsScope() { ApplyFormatSettings(saved_); }

 private:
  TFormatSettings saved_;
};

// One conversion under a given pair of separators. An empty expected means TryStrToFloatEx must
// return false and leave 0 in the output.
struct FloatCase {
  char decimal;
  char thousand;
  const char* text;
  std::optional<double> expected;  // nothing: conversion fails
};

// Under comma-decimal settings, a point is still read as the decimal when it is the only
// separator, so "1.5" and "1.234" are decimals. In "1.000,5" the point counts as thousands because
// a comma follows it. Under point-decimal settings a lone comma ("1,5") fails. "1e-999" underflows
// to 0.0 and succeeds, while "1e999" fails.
TEST(TryStrToFloatEx, AcceptsPointAndRegionalSeparators) {
  const FloatCase cases[] = {
      {',', '.', "1,5", 1.5},
      {',', '.', "1.5", 1.5},
      {',', '.', "1.000,5", 1000.5},
      {',', '.', "1.234", 1.234},
      {',', '.', "1,", std::nullopt},
      {',', '.', "  -2,25\t", -2.25},
      {',', '.', ",5", 0.5},
      {',', '.', "1e3", 1000.0},
      {',', '.', "1,5e2", 150.0},
      {',', '.', "abc", std::nullopt},
      {',', '.', "", std::nullopt},
      {',', '.', " \r\n", std::nullopt},
      {',', '.', "1.5x", std::nullopt},
      {',', '.', "1e", std::nullopt},
      {',', '.', "-", std::nullopt},
      {',', '.', "1e999", std::nullopt},
      {',', '.', "1e-999", 0.0},
      {'.', ',', "1,000.5", 1000.5},
      {'.', ',', "1,5", std::nullopt},
      {'.', ',', "+3.", 3.0},
      {'.', ',', ".25", 0.25},
      {'.', ',', "-1.5E-1", -0.15},
  };
  for (const FloatCase& c : cases) {
    // A fresh scope per iteration, so each case sets its own separators and has them undone before
    // the next case.
    SeparatorsScope scope(c.decimal, c.thousand);
    // Preloaded with 99, so the check below proves that a failed conversion writes 0.
    double value = 99;
    const bool ok = TryStrToFloatEx(c.text, value);
    EXPECT_EQ(ok, c.expected.has_value()) << c.text << " with decimal " << c.decimal;
    EXPECT_DOUBLE_EQ(value, c.expected.value_or(0.0)) << c.text << " with decimal " << c.decimal;
  }
  double value = 99;
  // A null text is rejected like unparsable text and still zeroes the output.
  EXPECT_FALSE(TryStrToFloatEx(nullptr, value));
  EXPECT_EQ(value, 0.0);
}

// Under comma-decimal settings "1,000.5" uses both separators in point-decimal order. Here
// TryStrToFloatEx throws EConvertError with exactly the message checked below instead of returning
// false.
TEST(TryStrToFloatEx, RegionalTextThatDoesNotConvertRaisesTheConversionError) {
  SeparatorsScope scope(',', '.');
  double value = 0;
  try {
    TryStrToFloatEx("1,000.5", value);
    // Reached only if the call above returned without throwing.
    FAIL() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'1,000.5' ist kein gültiger Gleitkommawert");
  }
  EXPECT_THROW(StrToFloatEx("1,2,3", 7.0), EConvertError);
  EXPECT_THROW(StrToIntEx("1,2,3", 7), EConvertError);
  // Plain non-numeric text yields the default 7.0 instead of throwing, unlike the separator mix
  // "1,2,3".
  EXPECT_DOUBLE_EQ(StrToFloatEx("x", 7.0), 7.0);
}

TEST(TryStrToIntEx, RangeAndRoundingToEven) {
  SeparatorsScope scope('.', ',');
  struct Case {
    const char* text;
    std::optional<int> expected;
  } const cases[] = {
      {"2147483647", INT_MAX},
      {"-2147483648", std::nullopt},
      {"2147483647.4", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483646.5", -2147483646},
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"1.49", 1},
      {" 42 ", 42},
      {"", std::nullopt},
      {"4x", std::nullopt},
  };
  for (const Case& c : cases) {
    int value = 99;
    EXPECT_EQ(TryStrToIntEx(c.text, value), c.expected.has_value()) << c.text;
    EXPECT_EQ(value, c.expected.value_or(0)) << c.text;
  }
  int value = 99;
  EXPECT_FALSE(TryStrToIntEx(nullptr, value));
  EXPECT_EQ(value, 0);
}

// Boolean words are tried first and matched after trimming, so " Wahr " gives 1, unlike StrIsTrue.
// Numeric text is rounded and accepts either separator, so "1.5" and "1,5" both give 2 under
// comma-decimal settings. Anything else, including two words, yields the default -7.
TEST(StrToIntEx, BooleanWordsThenNumbers) {
  SeparatorsScope scope(',', '.');
  struct Case {
    const char* text;
    int expected;
  } const cases[] = {
      {"TRUE", 1},   {"ja", 1},  {" Wahr ", 1}, {"on", 1},  {"yes", 1}, {"OFF", 0},
      {"nein", 0},   {"Falsch", 0}, {"n", 0},   {"-1", -1}, {"1", 1},   {"0", 0},
      {"1.5", 2},    {"1,5", 2},  {"12", 12},   {"abc", -7}, {"", -7},  {"--5", -7},
      {" 7 ", 7},    {"ja nein", -7},
  };
  for (const Case& c : cases) EXPECT_EQ(StrToIntEx(c.text, -7), c.expected) << '"' << c.text << '"';
}

// Matching ignores ASCII case but does no trimming, so " TRUE" and "JA " are not words. "-1"
// counts as true and "0" as false; other digits count as neither.
TEST(BoolWords, UpperCasedWithoutTrimming) {
  for (const char* word : {"TRUE", "wahr", "Ja", "y", "YES", "ein", "ON", "1", "-1"}) {
    EXPECT_TRUE(StrIsTrue(word)) << word;
    EXPECT_TRUE(IsBoolWord(word)) << word;
  }
  for (const char* word : {"FALSE", "falsch", "NEIN", "n", "no", "Aus", "OFF", "0"}) {
    EXPECT_FALSE(StrIsTrue(word)) << word;
    EXPECT_TRUE(IsBoolWord(word)) << word;
  }
  for (const char* word : {" TRUE", "JA ", "", "2", "wahrr", "ä"}) {
    EXPECT_FALSE(StrIsTrue(word)) << word;
    EXPECT_FALSE(IsBoolWord(word)) << word;
  }
}

// Empty text passes only against an empty set; otherwise at least one character is needed.
TEST(StrOnlyChars, EmptyTextOnlyWithEmptySet) {
  EXPECT_TRUE(StrOnlyChars("123-", "0123456789-"));
  EXPECT_FALSE(StrOnlyChars("12a", "0123456789-"));
  EXPECT_FALSE(StrOnlyChars("", "0123456789"));
  EXPECT_TRUE(StrOnlyChars("", ""));
  EXPECT_FALSE(StrOnlyChars("a", ""));
}

// Recognised prefixes are &B for binary, and &H, $, 0x, 0X and a bare x for hexadecimal; anything
// else is decimal. Spaces inside &B and &H digits are ignored, but not in decimal ("12 3" fails).
// "$80000000" fails rather than wrapping to a negative, while decimal "-2147483648" gives INT_MIN.
// The &H form accepts "&H0A" but neither "&HA" nor "&H0a".
TEST(ParseIntDef, BinaryHexadecimalAndDecimal) {
  struct Case {
    const char* text;
    int expected;
  } const cases[] = {
      {"&B101", 5},
      {"&B1 0 1", 5},
      {"  &B0001  ", 1},
      {"&H0A", 10},
      {"$0A", 10},
      {"&H 0A", 10},
      {"&HA", -3},
      {"&H0a", -3},
      {"0x1F", 31},
      {"0X1f", 31},
      {"$1f", 31},
      {"x10", 16},
      {"-$10", -16},
      {"$7FFFFFFF", INT_MAX},
      {"$80000000", -3},
      {"&B10000000000000000000000000000000", -3},
      {"&B100000000000000000000000000000000", 0},
      {"&B1111111111111111111111111111111", INT_MAX},
      {"123", 123},
      {"+123", 123},
      {"-2147483648", INT_MIN},
      {"2147483648", -3},
      {"12 3", -3},
      {"1.5", -3},
      {"", -3},
      {"   ", -3},
      {"$", -3},
      {"0x", -3},
      {"&B", -3},
      {"&B12", -3},
      {"99999999999999999999999", -3},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseIntDef(c.text, -3), c.expected) << '"' << c.text << '"';
}

// True only when the characters at pos and pos+1 both exist and are hex digits of either case.
// npos, and positions where the pair would run past the end, give false.
TEST(HexAndBinaryTexts, TwoHexadecimalDigitsInAFrame) {
  struct Case {
    const char* text;
    std::size_t pos;
    bool pair;
  };
  const Case cases[] = {
      {"#3602a5", 5, true},  {"#3602A5", 5, true},   {"#3602Af", 5, true},  {"#3602G5", 5, false},
      {"#3602 5", 5, false}, {"#3602\r0", 5, false}, {"#3602A", 5, false},  {"#3602", 5, false},
      {"#3602", std::string::npos, false},           {"ff", 0, true},       {"", 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHexPair(c.text, c.pos), c.pair) << '"' << c.text << "\" at " << c.pos;
}

// The neighbours of each ASCII digit and letter range ('/', ':', '@', '`', 'g', 'G') give -1, so
// both ends of every range are checked. Letters give -1 in base 10.
TEST(HexAndBinaryTexts, DigitValuesOfBothBases) {
  struct Case {
    char c;
    int decimal;
    int hex;
  };
  const Case cases[] = {
      {'0', 0, 0},   {'9', 9, 9},    {'a', -1, 10}, {'A', -1, 10}, {'f', -1, 15},
      {'F', -1, 15}, {'g', -1, -1},  {'G', -1, -1}, {'/', -1, -1}, {':', -1, -1},
      {'@', -1, -1}, {'`', -1, -1},  {' ', -1, -1}, {'\r', -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DigitValue(c.c, 10), c.decimal) << "'" << c.c << "' decimal";
    EXPECT_EQ(DigitValue(c.c, 16), c.hex) << "'" << c.c << "' hexadecimal";
  }
}

// IsHexStr wants $ or upper-case &H, at least two upper-case hex digits, and allows surrounding
// and inner spaces. IsBinStr wants &B and at least one binary digit.
TEST(HexAndBinaryTexts, Recognition) {
  EXPECT_TRUE(IsHexStr("$0A"));
  EXPECT_TRUE(IsHexStr(" &H0A1B "));
  EXPECT_TRUE(IsHexStr("$0A 1B"));
  EXPECT_FALSE(IsHexStr("$A"));
  EXPECT_FALSE(IsHexStr("$0a"));
  EXPECT_FALSE(IsHexStr("&h0A"));
  EXPECT_FALSE(IsHexStr("0A"));
  EXPECT_FALSE(IsHexStr(""));
  EXPECT_TRUE(IsBinStr("&B01"));
  EXPECT_TRUE(IsBinStr("&B 0 1"));
  EXPECT_FALSE(IsBinStr("&B"));
  EXPECT_FALSE(IsBinStr("&b01"));
  EXPECT_FALSE(IsBinStr("&B012"));
  EXPECT_FALSE(IsBinStr(""));
  EXPECT_EQ(HexStrToIntDef("&HFF", 0), 255);
  EXPECT_EQ(HexStrToIntDef("  ", 9), 9);
  // $FFFFFFFF exceeds INT_MAX, so the default comes back.
  EXPECT_EQ(HexStrToIntDef("$FFFFFFFF", 9), 9);
  // "1x1" reads as binary 11, giving 3; the non-binary character is passed over rather than
  // failing the conversion.
  EXPECT_EQ(BinStrToIntDef("1x1", 0), 3);
  EXPECT_EQ(BinStrToIntDef("", 9), 9);
}

// The digit count is a minimum, never a cut ("12345" from 2 digits), and negatives show their
// 32-bit two's complement. As the cases show, the separator follows each full pair of digits
// ("12s34s", "AB:C"), yet a single pair gets none ("12").
TEST(IntToHexSep, DigitsTwoComplementAndSeparator) {
  EXPECT_EQ(IntToHexSep(255, 2, ""), "FF");
  EXPECT_EQ(IntToHexSep(-1, 2, ""), "FFFFFFFF");
  EXPECT_EQ(IntToHexSep(10, 4, ""), "000A");
  EXPECT_EQ(IntToHexSep(0, 0, ""), "0");
  EXPECT_EQ(IntToHexSep(0x1234, 4, "s"), "12s34s");
  EXPECT_EQ(IntToHexSep(0x12, 2, "s"), "12");
  EXPECT_EQ(IntToHexSep(0xABC, 3, ":"), "AB:C");
  EXPECT_EQ(IntToHexSep(0x12345, 2, ""), "12345");
}

// Fields are counted from zero and -1 selects the last one. A quoted field keeps its quotes and
// inner separators, and separators may be several characters long. An index past the end returns
// the default "x", but empty text returns "" for every index, and a trailing separator adds one
// empty field.
TEST(GetSepField, FieldsQuotesAndDefaults) {
  struct Case {
    const char* text;
    int index;
    const char* sep;
    const char* expected;
  } const cases[] = {
      {"a;b;c", 1, ";", "b"},
      {"a;b;c", 0, ";", "a"},
      {"a;b;c", 2, ";", "c"},
      {"a;b", 5, ";", "x"},
      {"a;;c", 1, ";", ""},
      {"\"a;b\";c", 0, ";", "\"a;b\""},
      {"\"a;b\";c", 1, ";", "c"},
      {"a::b::c", 1, "::", "b"},
      {"a::b::c", 2, "::", "c"},
      {"a;b;c", -1, ";", "c"},
      {"", 0, ";", ""},
      {"", 3, ";", ""},
      {"abc", 0, "", "abc"},
      {"abc", 1, "", "x"},
      {"a;", 1, ";", ""},
      {"a;", 2, ";", "x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetSepField(c.text, c.index, c.sep, "x"), c.expected) << c.text << " [" << c.index << "]";
}

// Bit numbers 0 to 31 address the 32-bit word. Any higher number leaves the value unchanged and
// makes BitIsOn false.
TEST(BitOperations, BitsAboveThirtyOneChangeNothing) {
  EXPECT_EQ(BitOn(0, 31), 0x80000000U);
  EXPECT_EQ(BitOn(1, 3), 9U);
  EXPECT_EQ(BitOn(5, 32), 5U);
  EXPECT_TRUE(BitIsOn(0x80000000U, 31));
  EXPECT_FALSE(BitIsOn(0xFFFFFFFFU, 32));
  EXPECT_FALSE(BitIsOn(0xFFFFFFFFU, 255));
  EXPECT_EQ(BitToggle(6, 1), 4U);
  EXPECT_EQ(BitToggle(4, 1), 6U);
  EXPECT_EQ(BitToggle(123, 32), 123U);
  EXPECT_EQ(BitOff(6, 1), 4U);
  EXPECT_EQ(BitOff(4, 1), 4U);
  EXPECT_EQ(BitOff(7, 200), 7U);
}

// Trim strips ASCII whitespace and control characters such as \x01 but keeps non-ASCII bytes.
// UpperCaseAscii changes only a to z. FloatToStr uses the current decimal separator and switches
// to E notation for very large or very small magnitudes.
TEST(TextHelpers, TrimUpperAndNumbers) {
  EXPECT_EQ(Trim(" \t\r\nab c\x01 "), "ab c");
  EXPECT_EQ(Trim("äö "), "äö");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(UpperCaseAscii("abz-äÄ"), "ABZ-äÄ");
  EXPECT_EQ(ReplaceAll("a;b;;", ";", "#59"), "a#59b#59#59");
  EXPECT_EQ(ReplaceAll("#59#5#59", "#59", ";"), ";#5;");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");  // an empty pattern replaces nothing
  EXPECT_EQ(IntToStr(-42), "-42");
  {
    SeparatorsScope scope(',', '.');
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
  }
  SeparatorsScope scope('.', ',');
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  EXPECT_EQ(FloatToStr(3), "3");
  EXPECT_EQ(FloatToStr(1.25e-7), "1.25E-7");
}

// ApplyFormatSettings replaces the whole structure, so the date format changes along with the
// separators. The final check assumes a point was the decimal separator before the test.
TEST(FormatSettingsStore, ApplyReplacesEveryField) {
  const TFormatSettings saved = FormatSettings();
  TFormatSettings german = saved;
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  german.ShortDateFormat = "dd.MM.yyyy";
  ApplyFormatSettings(german);
  EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
  EXPECT_EQ(FormatSettings().ShortDateFormat, "dd.MM.yyyy");
  ApplyFormatSettings(saved);
  EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
}

}  // namespace
}  // namespace travon
