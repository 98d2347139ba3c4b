// The separators a program takes from the user's locale.
#include <QLocale>
#include <gtest/gtest.h>

#include "core/conversions.h"
#include "core/format_settings.h"
#include "core/gui/system_formats.h"

namespace travon {
namespace {

TEST(SystemFormats, SeparatorsComeFromTheLocale) {
  // The process-wide settings are kept and restored at the end, so later tests see the old
  // separators.
  const TFormatSettings kept = FormatSettings();
  const struct {
    const char* locale;
    char decimal;
    char thousands;
  } cases[] = {{"de_DE", ',', '.'}, {"en_US", '.', ','}, {"fr_FR", ',', ' '}};  // fr_FR: a narrow no-break space
  for (const auto& c : cases) {
    ApplyLocaleFormatSeparators(QLocale(QString::fromUtf8(c.locale)));
    EXPECT_EQ(FormatSettings().DecimalSeparator, c.decimal) << c.locale;
    EXPECT_EQ(FormatSettings().ThousandSeparator, c.thousands) << c.locale;
  }
  // With de_DE applied, StrToFloatEx must read "2,5" with the comma as the decimal separator.
  ApplyLocaleFormatSeparators(QLocale(QString::fromUtf8("de_DE")));
  EXPECT_DOUBLE_EQ(StrToFloatEx("2,5", 0), 2.5);
  ApplyFormatSettings(kept);
}

}  // namespace
}  // namespace travon
