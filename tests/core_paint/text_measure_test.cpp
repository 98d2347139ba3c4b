/*
 * Tests the font text measures. Width grows with the text and the font size and equals
 * QFontMetrics::horizontalAdvance. Height is the font's line height whatever the text, even for an
 * empty string.
 */
#include "core/paint/text_measure.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace travon {
namespace {

QFont PixelFont(int pixels) {
  QFont font;
  // A pixel size gives the two fonts a fixed ratio of 1 to 2 for the comparisons below.
  font.setPixelSize(pixels);
  return font;
}

TEST(TextMeasure, WidthGrowsWithTextAndFont) {
  const QFont small = PixelFont(11);
  const QFont large = PixelFont(22);
  EXPECT_EQ(FontTextWidth(small, ""), 0);
  const int one = FontTextWidth(small, "W");
  EXPECT_GT(one, 0);
  EXPECT_GT(FontTextWidth(small, "WWWW"), one);
  EXPECT_GT(FontTextWidth(large, "WWWW"), FontTextWidth(small, "WWWW"));
  EXPECT_EQ(FontTextWidth(small, "GBM 01 02"), QFontMetrics(small).horizontalAdvance("GBM 01 02"));
  // The umlauts in the UTF-8 literal add width, so they are measured as characters.
  EXPECT_GT(FontTextWidth(small, "Weiche äöü"), FontTextWidth(small, "Weiche"));
}

TEST(TextMeasure, HeightIsTheFontsLineHeight) {
  const QFont font = PixelFont(13);
  EXPECT_EQ(FontTextHeight(font, "Ag"), QFontMetrics(font).height());
  // Empty text still has the height of one line.
  EXPECT_EQ(FontTextHeight(font, ""), QFontMetrics(font).height());
  EXPECT_GT(FontTextHeight(PixelFont(26), "Ag"), FontTextHeight(font, "Ag"));
}

}  // namespace
}  // namespace travon
