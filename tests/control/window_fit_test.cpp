// The main window's place on the desktop: its outer size (the frame included) against the
// screen's available area, at the area's left edge.

#include "control/gui/window_fit.h"

#include <gtest/gtest.h>

#include <QMargins>
#include <QRect>
#include <QSize>

namespace travon {
namespace {

// A 1920 x 1080 screen with a 30-pixel panel at the bottom, and a window manager's frame.
const QRect kAvailable(0, 0, 1920, 1050);
const QMargins kFrame(1, 20, 1, 1);
// A window with 28 pixels beside its picture's view and 179 above and below it: with kFrame the
// window is 30 wider and 200 higher than its picture.
const QSize kAround(28, 179);

struct FitCase {
  const char* name;
  QSize picture;
  int top;
  QRect available;
  QMargins margins;
  QRect frame;
  QRect client;
};

TEST(WindowFit, ThePictureWindowFitsTheAvailableAreaFrameIncluded) {
  const FitCase cases[] = {
      {"smaller than the desktop", {300, 150}, 0, kAvailable, kFrame, {0, 0, 330, 350}, {1, 20, 328, 329}},
      {"the blank picture", {200, 100}, 0, kAvailable, kFrame, {0, 0, 230, 300}, {1, 20, 228, 279}},
      {"wider than the desktop", {3840, 600}, 0, kAvailable, kFrame, {0, 0, 1920, 800}, {1, 20, 1918, 779}},
      {"higher than the desktop", {800, 1000}, 0, kAvailable, kFrame, {0, 0, 830, 1050}, {1, 20, 828, 1029}},
      {"larger in both directions", {3840, 960}, 0, kAvailable, kFrame, {0, 0, 1920, 1050}, {1, 20, 1918, 1029}},
      {"exactly the desktop", {1890, 850}, 0, kAvailable, kFrame, {0, 0, 1920, 1050}, {1, 20, 1918, 1029}},
      {"the top is kept", {300, 150}, 200, kAvailable, kFrame, {0, 200, 330, 350}, {1, 220, 328, 329}},
      {"the top moves up to keep the bottom inside", {300, 150}, 900, kAvailable, kFrame, {0, 700, 330, 350},
       {1, 720, 328, 329}},
      {"a panel at the left and one at the top", {3840, 960}, 0, {60, 24, 1860, 1056}, kFrame,
       {60, 24, 1860, 1056}, {61, 44, 1858, 1035}},
      {"a top above the area goes down to it", {300, 150}, 0, {60, 24, 1860, 1056}, kFrame, {60, 24, 330, 350},
       {61, 44, 328, 329}},
      {"a thicker frame adds to the window, the picture keeps its room", {300, 150}, 0, kAvailable, {4, 30, 4, 4},
       {0, 0, 336, 363}, {4, 30, 328, 329}},
      {"no frame known yet", {3840, 960}, 0, kAvailable, {}, {0, 0, 1920, 1050}, {0, 0, 1920, 1050}},
  };
  for (const FitCase& c : cases) {
    const WindowPlacement placement =
        FitToDesktop(WithFrame(PictureWindowSize(c.picture, kAround), c.margins), c.top, c.available, c.margins);
    EXPECT_EQ(placement.frame, c.frame) << c.name;
    EXPECT_EQ(placement.client, c.client) << c.name;
    EXPECT_TRUE(c.available.contains(placement.frame)) << c.name;
  }
}

// The main window's outer size for its picture: the larger of the room it keeps around the
// picture (30 wider, 200 higher), the width its bars need and the size that shows the picture whole.
TEST(WindowFit, TheMainWindowKeepsItsRoomAroundThePictureAndShowsItsBarsWhole) {
  struct Case {
    const char* name;
    QSize picture;
    QSize around;
    int bars_width;
    QMargins margins;
    QSize frame;
  };
  const Case cases[] = {
      {"the blank picture, the whole picture as large as the room", {200, 100}, kAround, 0, kFrame, {230, 300}},
      {"a view with little around it keeps the room", {200, 100}, {2, 177}, 0, kFrame, {230, 300}},
      {"no frame known yet keeps the room", {200, 100}, {2, 177}, 0, {}, {230, 300}},
      {"the bars wider than the room", {200, 100}, kAround, 700, kFrame, {702, 300}},
      {"the bars wider, the picture wider still", {900, 150}, kAround, 700, kFrame, {930, 350}},
      {"more around the picture than the room", {300, 150}, {40, 230}, 0, kFrame, {342, 401}},
      {"more around, a thicker frame and wider bars", {300, 150}, {40, 230}, 650, {4, 30, 4, 4}, {658, 414}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MainWindowFrame(c.picture, c.around, c.bars_width, c.margins), c.frame) << c.name;

  // The desktop limits it.
  const QSize frame = MainWindowFrame({200, 100}, kAround, 700, kFrame);
  EXPECT_EQ(FitToDesktop(frame, 0, {0, 0, 640, 280}, kFrame).frame, QRect(0, 0, 640, 280));
}

TEST(WindowFit, AFrameLargerThanTheWantedSizeLeavesAClientOfOnePixel) {
  const WindowPlacement placement = FitToDesktop({10, 10}, 0, kAvailable, {8, 30, 8, 8});
  EXPECT_EQ(placement.frame, QRect(0, 0, 10, 10));
  EXPECT_EQ(placement.client.size(), QSize(1, 1));
}

}  // namespace
}  // namespace travon
