/*
 * Tests the conversion between QColor and the stored 32-bit colour value. The value keeps red in
 * its lowest byte, then green, then blue, so 0x123456 is red 0x56, green 0x34 and blue 0x12.
 * Certain stored values stand for fixed standard colours instead of packed components. Converting
 * back keeps only the RGB components.
 */
#include "core/paint/colors.h"

#include <gtest/gtest.h>

namespace travon {
namespace {

TEST(Colors, StoredValuesAreBlueGreenRed) {
  struct Case {
    std::int32_t stored;
    QColor color;
  } const cases[] = {
      {0, QColor(0, 0, 0)},
      {255, QColor(255, 0, 0)},
      {0xFF00, QColor(0, 255, 0)},
      {0xFF0000, QColor(0, 0, 255)},
      {0x123456, QColor(0x56, 0x34, 0x12)},
      {0xFFFFFF, QColor(255, 255, 255)},
  };
  // Every case is checked in both directions, so the conversion round-trips plain RGB values.
  for (const Case& c : cases) {
    EXPECT_EQ(TColorToQColor(c.stored), c.color) << c.stored;
    EXPECT_EQ(QColorToTColor(c.color), c.stored) << c.stored;
  }
}

TEST(Colors, SystemColourValuesGiveTheirStandardColour) {
  EXPECT_EQ(TColorToQColor(-16777201), QColor(240, 240, 240));  // button face
  EXPECT_EQ(TColorToQColor(static_cast<std::int32_t>(0xFF000005)), QColor(255, 255, 255));  // window
  EXPECT_EQ(TColorToQColor(static_cast<std::int32_t>(0xFF000008)), QColor(0, 0, 0));  // window text
  // Even an entry not named in the other checks gives a valid colour.
  EXPECT_TRUE(TColorToQColor(static_cast<std::int32_t>(0xFF0000FE)).isValid());
}

TEST(Colors, AlphaAndColourModelAreDropped) {
  // Alpha 4 is discarded, leaving 0x030201.
  EXPECT_EQ(QColorToTColor(QColor(1, 2, 3, 4)), 0x030201);
  // An HSV colour is converted to RGB first; pure red gives 255.
  EXPECT_EQ(QColorToTColor(QColor::fromHsv(0, 255, 255)), 255);
}

}  // namespace
}  // namespace travon
