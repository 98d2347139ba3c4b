// Renders each widget to a PNG under the build folder (screenshots/) and checks lamp colours.
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include "config/widgets/btn_kette.h"
#include "config/widgets/lumi.h"
#include "config/widgets/lumi_kette.h"
#include "core/paint/colors.h"
#include "core/gui/speedi.h"

namespace travon {
namespace {

// The PNG goes to screenshots/ under the working directory, which is created when missing. A
// failed save is a non-fatal failure, and the image is returned anyway.
QImage Shoot(QWidget& widget, const QString& name) {
  const QImage image = widget.grab().toImage();
  QDir().mkpath(QStringLiteral("screenshots"));
  EXPECT_TRUE(image.save(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
  return image;
}

QColor Pixel(const QImage& image, QPoint at) { return image.pixelColor(at); }

// Value 0x0005 plus toggling bit 15 lights lamps 0, 2 and 15. Each lamp box has black corners as
// its outline, and the pixel one step diagonally past the bottom right corner is not black.
TEST(ScreenshotTest, LampChainShowsItsBitsInTheirColours) {
  TLumiKette kette;
  kette.SetLEDAnzahl(16);
  kette.SetLEDValue(0x0005);
  kette.ToggleLED(15);
  const QImage image = Shoot(kette, QStringLiteral("lumi_kette"));
  ASSERT_EQ(image.size(), QSize(196, 20));
  for (int k = 0; k < 16; ++k) {
    const bool on = k == 0 || k == 2 || k == 15;
    const QRect box = kette.LEDRect(k);
    EXPECT_EQ(Pixel(image, box.center()), TColorToQColor(on ? clLime : clGreen)) << k;
    EXPECT_EQ(Pixel(image, box.topLeft()), QColor(Qt::black)) << k;  // outline
    EXPECT_EQ(Pixel(image, box.bottomRight()), QColor(Qt::black)) << k;
    EXPECT_NE(Pixel(image, box.bottomRight() + QPoint(1, 1)), QColor(Qt::black)) << k;
  }

  // These colour values are read blue-green-red from the high byte down, as the expected pixels
  // show: 0x0000FF gives (255,0,0) and 0x800000 gives (0,0,128).
  kette.SetLEDFarbeEin(0x0000FF);  // red
  kette.SetLEDFarbeAus(0x800000);  // navy
  kette.SetLEDStyle(stCircle);
  const QImage circles = Shoot(kette, QStringLiteral("lumi_kette_circles"));
  // With the circle style a lamp box is 8 high, and its corners fall outside the round outline.
  EXPECT_EQ(kette.LEDRect(0).height(), 8);
  EXPECT_EQ(Pixel(circles, kette.LEDRect(0).center()), QColor(255, 0, 0));
  EXPECT_EQ(Pixel(circles, kette.LEDRect(1).center()), QColor(0, 0, 128));
  EXPECT_NE(Pixel(circles, kette.LEDRect(1).topLeft()), QColor(Qt::black));  // corner outside the circle
}

// A 16x24 lamp switched to the circle style becomes 16x16, and its centre is at (8,8).
TEST(ScreenshotTest, LampShowsOnAndOffColour) {
  TLumi lumi;
  lumi.resize(16, 24);
  EXPECT_EQ(Pixel(Shoot(lumi, QStringLiteral("lumi_on")), QPoint(8, 12)), TColorToQColor(clLime));
  lumi.SetLEDEin(false);
  EXPECT_EQ(Pixel(Shoot(lumi, QStringLiteral("lumi_off")), QPoint(8, 12)), TColorToQColor(clGreen));
  lumi.SetLEDStyle(stCircle);
  const QImage circle = Shoot(lumi, QStringLiteral("lumi_circle"));
  EXPECT_EQ(circle.size(), QSize(16, 16));
  EXPECT_EQ(Pixel(circle, QPoint(8, 8)), TColorToQColor(clGreen));
}

TEST(ScreenshotTest, ButtonChainAndThrottleRender) {
  TBtnKette kette;
  kette.SetBtnAnzahl(16);
  kette.SetBtnZusatzEnable(true);
  const QImage buttons = Shoot(kette, QStringLiteral("btn_kette"));
  // The width is 16 buttons of 12, plus the 4 pixels of margin, the 32-pixel extra button and 5
  // more.
  EXPECT_EQ(buttons.size(), QSize(12 * 16 + 4 + 32 + 5, 26));

  TSpeedi speedi;
  speedi.SetSpeedSym(true);
  speedi.SetButtonStatus(3);
  speedi.SetSpeed(14);
  const QImage throttle = Shoot(speedi, QStringLiteral("speedi"));
  EXPECT_EQ(throttle.size(), QSize(184, 24));
}

}  // namespace
}  // namespace travon
