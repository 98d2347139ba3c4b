#include "core/paint/draw_line.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cstdlib>

namespace travon {

namespace {

// Pixels of the line from (x1, y1) to (x2, y2) without the end pixel (Bresenham).
QPolygon LinePixels(int x1, int y1, int x2, int y2) {
  QPolygon pixels;
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1;
  int y = y1;
  pixels.reserve(std::max(dx, -dy));
  while (x != x2 || y != y2) {
    pixels.append(QPoint(x, y));
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return pixels;
}

}  // namespace

void DrawLine(QPainter& canvas, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return;  // a line to its own start sets no pixel
  const QPen& pen = canvas.pen();
  if (pen.style() == Qt::SolidLine && pen.widthF() <= 1.0 && !canvas.transform().isScaling()) {
    // Thin solid pen: set the pixels one by one, so the end pixel stays out whatever the direction.
    canvas.drawPoints(LinePixels(x1, y1, x2, y2));
  } else {
    canvas.drawLine(x1, y1, x2, y2);
  }
}

void DrawLine(QPainter& canvas, const TPoint& p1, const TPoint& p2) { DrawLine(canvas, p1.X, p1.Y, p2.X, p2.Y); }

}  // namespace travon
