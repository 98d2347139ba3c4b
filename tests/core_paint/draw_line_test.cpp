/*
 * Tests DrawLine on a 12 by 12 white RGB32 image. A line runs from its start pixel up to, but not
 * including, its end pixel, and a zero-length line sets nothing. The caller's pen is restored
 * afterwards. Because the end pixel is left out, the segments of a polyline meet without overlap,
 * so drawing it with XOR inversion marks each joint once and a second pass restores the image.
 */
#include "core/paint/draw_line.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace travon {
namespace {

QImage WhiteImage() {
  QImage image(12, 12, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// Pixels are compared with opaque black exactly, since Format_RGB32 stores alpha 0xFF.
bool IsBlack(const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); }

int BlackCount(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += IsBlack(image, x, y);
  return n;
}

TEST(DrawLine, LeavesOutTheEndPixel) {
  QImage image = WhiteImage();
  {
    QPainter painter(&image);
    // A square cap would extend past the end point, yet the end pixel must still stay white.
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap));
    DrawLine(painter, 1, 1, 6, 1);
    DrawLine(painter, Point(2, 3), Point(2, 8));
    // From (4,11) to (7,8) the pixels set are (4,11), (5,10) and (6,9).
    DrawLine(painter, 4, 11, 7, 8);  // diagonal upwards
    EXPECT_EQ(painter.pen().capStyle(), Qt::SquareCap);  // the caller's pen comes back
  }
  for (int x = 1; x < 6; ++x) EXPECT_TRUE(IsBlack(image, x, 1)) << x;
  EXPECT_FALSE(IsBlack(image, 6, 1));
  for (int y = 3; y < 8; ++y) EXPECT_TRUE(IsBlack(image, 2, y)) << y;
  EXPECT_FALSE(IsBlack(image, 2, 8));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsBlack(image, 4 + i, 11 - i)) << i;
  EXPECT_FALSE(IsBlack(image, 7, 8));
  // Five pixels for each straight line plus three for the diagonal make 13.
  EXPECT_EQ(BlackCount(image), 13);
}

TEST(DrawLine, ZeroLengthSetsNothing) {
  QImage image = WhiteImage();
  {
    QPainter painter(&image);
    painter.setPen(Qt::black);
    DrawLine(painter, 4, 4, 4, 4);
  }
  EXPECT_EQ(BlackCount(image), 0);
}

TEST(DrawLine, InvertingPolylineKeepsItsJointsAndDrawingTwiceRemovesIt) {
  QImage image = WhiteImage();
  QPainter painter(&image);
  painter.setPen(Qt::black);
  // This mode inverts every pixel drawn, so a pixel drawn twice would turn white again.
  painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  const auto polyline = [&] {
    DrawLine(painter, 1, 1, 8, 1);
    DrawLine(painter, 8, 1, 8, 8);
    DrawLine(painter, 8, 8, 1, 8);
  };
  polyline();
  // The painter must end before the image's pixels are read.
  painter.end();
  // Each joint is the end of one segment and the start of the next, so it is inverted only once.
  EXPECT_TRUE(IsBlack(image, 8, 1));  // joint drawn once, not inverted back
  EXPECT_TRUE(IsBlack(image, 8, 8));
  // The last segment leaves out its own end point (1,8).
  EXPECT_FALSE(IsBlack(image, 1, 8));
  // Three segments of seven pixels each make 21.
  EXPECT_EQ(BlackCount(image), 21);
  painter.begin(&image);
  painter.setPen(Qt::black);
  painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  polyline();
  painter.end();
  // Inverting the same 21 pixels again returns the image to white.
  EXPECT_EQ(BlackCount(image), 0);
}

}  // namespace
}  // namespace travon
