/*
 * Tests the path helpers, the German format settings and the formatting functions that read the
 * process-wide settings. The GermanFormats fixture applies the German settings and restores the
 * previous ones afterwards. That restore matters because DateTimeFormat.SystemFormatsByDefault
 * expects the system settings in the same process. GermanGroupedNumber is checked separately to
 * show that it groups with dots whatever the process settings are.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <utility>

#include "core/date_time_format.h"
#include "core/format_settings.h"
#include "core/german_formats.h"
#include "core/path_utils.h"

namespace travon {
namespace {

// Applies the German formats for one test and brings back the settings before it.
class GermanFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are copied before being replaced so TearDown can restore them even if a test
    // fails.
    saved_ = FormatSettings();
    TFormatSettings german;
    GetGermanFormatSettings(german);
    ApplyFormatSettings(german);
  }
  void TearDown() override { ApplyFormatSettings(saved_); }

 private:
  TFormatSettings saved_;
};

// tm_year counts from 1900 and tm_mon from zero. tm_wday is set by hand because no mktime call
// fills it in here.
std::tm ChristmasEve() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 24;
  t.tm_hour = 17;
  t.tm_min = 5;
  t.tm_sec = 0;
  t.tm_wday = 2;  // a Tuesday
  return t;
}

TEST(PathHelpers, DelimitersAndBaseNames) {
  EXPECT_EQ(AddPathDelim(""), "/");
  EXPECT_EQ(AddPathDelim("/models/"), "/models/");
  EXPECT_EQ(AddPathDelim("/models"), "/models/");
  // Only one trailing slash is removed, so a doubled slash leaves one behind.
  EXPECT_EQ(RemovePathDelim("/models//"), "/models/");
  EXPECT_EQ(RemovePathDelim("/models"), "/models");
  EXPECT_EQ(RemovePathDelim(""), "");
  const struct {
    const char* in;
    const char* out;
  } names[] = {{"/home/op/Modell1/Modell1.ini", "Modell1"},
               {"/m/Anlage.v2.GA1", "Anlage.v2"},
               {"/m/sub/", ""},
               {"Modell1", "Modell1"},
               {"/m.d/Modell1", "Modell1"},
               {"", ""}};
  for (const auto& n : names) EXPECT_EQ(ExtractFileBaseName(n.in), n.out) << n.in;
}

TEST(GermanFormatSettings, FillsEveryField) {
  TFormatSettings s;
  GetGermanFormatSettings(s);
  EXPECT_EQ(s.CurrencyFormat, 3);
  EXPECT_EQ(s.NegCurrFormat, 3);
  EXPECT_EQ(s.ThousandSeparator, '.');
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.CurrencyDecimals, 2);
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.TimeSeparator, ':');
  EXPECT_EQ(s.ListSeparator, ';');
  EXPECT_EQ(s.CurrencyString, "\xE2\x82\xAC");
  EXPECT_EQ(s.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(s.LongDateFormat, "d. MMMM yyyy");
  EXPECT_EQ(s.TimeAMString, "");
  EXPECT_EQ(s.TimePMString, "");
  EXPECT_EQ(s.ShortTimeFormat, "hh:mm");
  EXPECT_EQ(s.LongTimeFormat, "hh:mm:ss");
  // The name arrays are zero-based, so index 2 is the third month; the day arrays start with
  // Sunday at index 0.
  EXPECT_EQ(s.ShortMonthNames[2], "Mrz");
  EXPECT_EQ(s.ShortMonthNames[9], "Okt");
  EXPECT_EQ(s.LongMonthNames[2], "M\xC3\xA4rz");
  EXPECT_EQ(s.LongMonthNames[11], "Dezember");
  EXPECT_EQ(s.ShortDayNames[0], "So");
  EXPECT_EQ(s.LongDayNames[6], "Samstag");
  EXPECT_EQ(s.TwoDigitYearCenturyWindow, 0);
}

TEST(GermanFormatSettings, GroupedNumbersWhateverTheProcessFormats) {
  // The process keeps another thousands separator (the editor keeps the system's formats).
  ASSERT_NE(FormatSettings().ThousandSeparator, '.');
  const std::pair<long long, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1.000"},
      {11520, "11.520"},
      {110592000, "110.592.000"},
      {-1234567, "-1.234.567"},
      {std::numeric_limits<long long>::min(), "-9.223.372.036.854.775.808"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(GermanGroupedNumber(value), text) << value;
}

TEST_F(GermanFormats, DatesTimesAndNumbers) {
  const std::tm t = ChristmasEve();
  EXPECT_EQ(DateToStr(t), "24.12.2024");
  EXPECT_EQ(TimeToStr(t), "17:05:00");
  EXPECT_EQ(DateTimeToStr(t), "24.12.2024 17:05:00");
  EXPECT_EQ(FormatDateTime("dddd, dddddd", t), "Dienstag, 24. Dezember 2024");
  EXPECT_EQ(FormatDateTime("ddd d/m/yy hh:mm", t), "Di 24.12.24 17:05");
  // A quoted "mm" is printed literally, and nn is minutes.
  EXPECT_EQ(FormatDateTime("mmm \"mm\" hh:nn", t), "Dez mm 17:05");
  EXPECT_EQ(FloatToStrGeneral(1234.5), "1234,5");
}

TEST(DateTimeFormat, SystemFormatsByDefault) {
  const std::tm t = ChristmasEve();
  // With no fixture the system formats apply, giving slashes and a point as the decimal separator.
  EXPECT_EQ(DateToStr(t), "12/24/2024");
  EXPECT_EQ(TimeToStr(t), "17:05:00");
  EXPECT_EQ(FloatToStrGeneral(1234.5), "1234.5");
}

TEST_F(GermanFormats, GeneralNumberFormat) {
  const struct {
    double in;
    const char* out;
  } cases[] = {{0, "0"},
               {-0.0, "0"},
               {12.5, "12,5"},
               {-2.25, "-2,25"},
               {0.1 + 0.2, "0,3"},
               {1.0 / 3, "0,333333333333333"},
               {123456789012345.0, "123456789012345"},
               {1e15, "1E15"},
               {1e20, "1E20"},
               {0.0001, "0,0001"},
               {1.5e-7, "1,5E-7"},
               {-3e-10, "-3E-10"}};
  for (const auto& c : cases) EXPECT_EQ(FloatToStrGeneral(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace travon
