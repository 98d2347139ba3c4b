// Positions the program gives on the screen count from the available area's top-left corner:
// a panel at the top or the left moves them, one at the bottom or the right does not.

#include "core/gui/screen_position.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

namespace travon {
namespace {

struct PositionCase {
  const char* desktop;
  QRect available;
  QPoint position;
  QPoint on_screen;
};

TEST(ScreenPosition, CountsFromTheAvailableAreasTopLeftCorner) {
  // A 1920 x 1080 screen; a timetable window's design position and the third "Anordnen" place.
  const PositionCase cases[] = {
      {"no panel", {0, 0, 1920, 1080}, {0, 61}, {0, 61}},
      {"no panel", {0, 0, 1920, 1080}, {120, 121}, {120, 121}},
      {"a panel at the top", {0, 32, 1920, 1048}, {0, 61}, {0, 93}},
      {"a panel at the top", {0, 32, 1920, 1048}, {40, 1}, {40, 33}},
      {"a panel at the left", {64, 0, 1856, 1080}, {0, 61}, {64, 61}},
      {"a panel at the left", {64, 0, 1856, 1080}, {120, 121}, {184, 121}},
      {"a panel at the bottom", {0, 0, 1920, 1040}, {0, 61}, {0, 61}},
      {"a panel at the right", {0, 0, 1856, 1080}, {40, 1}, {40, 1}},
      {"panels at the top and the left", {48, 28, 1872, 1052}, {40, 1}, {88, 29}},
      {"a second screen right of the first, panel at the top", {1920, 28, 1280, 996}, {0, 61}, {1920, 89}},
  };
  for (const PositionCase& c : cases)
    EXPECT_EQ(OnAvailableArea(c.position, c.available), c.on_screen) << c.desktop << " " << c.position.x() << ","
                                                                      << c.position.y();
}

}  // namespace
}  // namespace travon
