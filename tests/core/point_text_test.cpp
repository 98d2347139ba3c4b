/*
 * Checks that StrToPoint2D reads an "X;Y" point under German formats with either decimal
 * separator, drops other characters, and on failure returns false and leaves the point untouched.
 */
#include <gtest/gtest.h>

#include "core/format_settings.h"
#include "core/geometry.h"
#include "core/german_formats.h"

namespace travon {
namespace {

TEST(StrToPoint2D, ParsesUnderBothSeparators) {
  const TFormatSettings saved = FormatSettings();
  TFormatSettings german;
  GetGermanFormatSettings(german);
  ApplyFormatSettings(german);
  struct Case {
    const char* text;
    bool ok;
    double x, y;
  };
  const Case cases[] = {
      {"12,5;30,0", true, 12.5, 30.0},
      {"12.5;30.0", true, 12.5, 30.0},
      {" (12,5 ; -3,25)", true, 12.5, -3.25},  // other characters are dropped, ")" ends Y
      {"1;2;3", true, 1, 2},
      {"7;8\t9", true, 7, 8},
      {"12.5", false, 0, 0},
      {"12.5;abc", false, 0, 0},
      {"abc;1", false, 0, 0},
      {";1", false, 0, 0},
      {"1,000.5;2", false, 0, 0},  // a conversion error is a failed parse, never an exception
  };
  for (const auto& c : cases) {
    // The -1 values show that a failed parse writes nothing into the point.
    TPoint2D p{-1, -1};
    EXPECT_EQ(StrToPoint2D(c.text, p), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(p.X, c.x) << c.text;
      EXPECT_DOUBLE_EQ(p.Y, c.y) << c.text;
    } else {
      EXPECT_EQ(p.X, -1) << "point unchanged: " << c.text;
      EXPECT_EQ(p.Y, -1) << "point unchanged: " << c.text;
    }
  }
  // Back under the saved settings, the dotted form is read and the comma form fails.
  ApplyFormatSettings(saved);
  TPoint2D p;
  EXPECT_TRUE(StrToPoint2D("12.5;30.0", p));
  EXPECT_DOUBLE_EQ(p.X, 12.5);
  EXPECT_FALSE(StrToPoint2D("12,5;30,0", p));
}

}  // namespace
}  // namespace travon
