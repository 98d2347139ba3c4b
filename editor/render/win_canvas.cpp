/*
 * Implements the Windows-canvas drawing rules on a QPainter. The pen helpers change only width,
 * end style or colour of the painter's current pen, so colour and width can be set apart. The
 * rectangle, fill and text helpers take edge coordinates (right and bottom exclusive) instead of
 * Qt's width and height, and they paint the brush background before the pen. PrepareDiagramPainter
 * gives the starting state: no antialiasing, a black solid pen of width 1 and a white solid brush.
 */
#include "editor/render/win_canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPen>

namespace travon {

void PrepareDiagramPainter(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  SetSolidPen(painter, Qt::black, 1);
  painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
}

void SetPenWidth(QPainter& painter, int width) {
  QPen pen = painter.pen();
  pen.setWidth(width);
  // Width 1 gives flat caps and miter joins so a one-pixel line ends exactly at its end point;
  // width 2 and above give round caps and joins.
  pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
  pen.setJoinStyle(width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
  painter.setPen(pen);
}

void SetPenColor(QPainter& painter, const QColor& color) {
  QPen pen = painter.pen();
  pen.setColor(color);
  painter.setPen(pen);
}

void SetSolidPen(QPainter& painter, const QColor& color, int width) {
  QPen pen(color);
  pen.setStyle(Qt::SolidLine);
  painter.setPen(pen);
  SetPenWidth(painter, width);
}

void WinRectangle(QPainter& painter, int left, int top, int right, int bottom) {
  // Corners given in either order are put in order; a rectangle with zero width or height, such as
  // (5, 5, 5, 9), draws nothing.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right - left < 1 || bottom - top < 1) return;
  const QPen pen = painter.pen();
  // No pen means no outline (w = 0); a pen of width 0 counts as 1.
  const int w = pen.style() == Qt::NoPen ? 0 : std::max(1, pen.width());
  // The fill keeps clear of the outline: width 1 gives inset 1, width 3 gives inset 2.
  const int inset = w == 0 ? 0 : w / 2 + 1;
  // Inside first (so that no pixel is both filled and outlined), then the outline.
  if (painter.brush().style() != Qt::NoBrush) {
    const int l = left + inset, t = top + inset, r = right - 1 - inset, b = bottom - 1 - inset;
    if (w == 0) {
      painter.fillRect(QRect(left, top, right - left, bottom - top), painter.brush());
    } else if (r >= l && b >= t) {
      // Worked case: (0, 0, 10, 10) with a width-1 pen fills QRect(1, 1, 8, 8), pixels 1..8; for
      // (0, 0, 2, 2) the inside is empty and nothing is filled.
      painter.fillRect(QRect(l, t, r - l + 1, b - t + 1), painter.brush());
    }
  }
  if (w == 0) return;
  const QBrush brush = painter.brush();
  // The brush is switched off so that drawRect draws only the outline, and the square caps and
  // miter joins give full corners.
  painter.setBrush(Qt::NoBrush);
  QPen outline = pen;
  outline.setJoinStyle(Qt::MiterJoin);
  outline.setCapStyle(Qt::SquareCap);
  painter.setPen(outline);
  // Qt's drawRect outline covers width + 1 pixels, so width 9 gives pixels 0..9 for (0, 0, 10,
  // 10).
  painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
  painter.setPen(pen);
  painter.setBrush(brush);
}

void WinFillRect(QPainter& painter, int left, int top, int right, int bottom, const QColor& color) {
  // Unlike WinRectangle the corners are not swapped: reversed or empty edges draw nothing.
  if (right <= left || bottom <= top) return;
  painter.fillRect(QRect(left, top, right - left, bottom - top), color);
}

void WinTextOut(QPainter& painter, int x, int y, const std::string& text, const QColor& color) {
  const QString s = QString::fromStdString(text);
  const QFontMetrics metrics(painter.font());
  if (painter.brush().style() != Qt::NoBrush)
    painter.fillRect(QRect(x, y, metrics.horizontalAdvance(s), metrics.height()), painter.brush());
  const QPen pen = painter.pen();
  painter.setPen(QPen(color));
  // drawText places the baseline at its y, so the ascent is added to put the top of the text at y.
  painter.drawText(x, y + metrics.ascent(), s);
  painter.setPen(pen);
}

QFont SansSerifFont(int point_size, bool bold, bool italic) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setStyleHint(QFont::SansSerif);
  // Point size at 96 dots per inch, rounded as the Windows canvas does: 8 pt -> 11 px.
  font.setPixelSize((point_size * 96 + 36) / 72);
  font.setBold(bold);
  font.setItalic(italic);
  font.setStyleStrategy(QFont::NoAntialias);  // a bitmap font on the system the diagrams come from
  return font;
}

}  // namespace travon
