#pragma once
// Drawing on a QPainter by the rules of the Windows canvas the diagram was designed for
// (lines: DrawLine of core/gui; wider pens have round ends): a rectangle (l, t, r, b)
// covers l..r-1 and t..b-1 with its outline and fills the inside with the brush, text is drawn
// with its top-left corner at the point over the brush's background.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>
#include <cstdint>
#include <string>

namespace travon {

// Keeps pen, brush, font and composition mode of a painter and puts them back on destruction.
class PainterStateKeeper {
 public:
  explicit PainterStateKeeper(QPainter& painter) : painter_(painter) { painter_.save(); }
  ~PainterStateKeeper() { painter_.restore(); }
  PainterStateKeeper(const PainterStateKeeper&) = delete;
  PainterStateKeeper& operator=(const PainterStateKeeper&) = delete;

 private:
  QPainter& painter_;
};

// A painter ready for diagram drawing: antialiasing off, black solid pen of width 1, copy mode.
void PrepareDiagramPainter(QPainter& painter);

// Sets the pen's width (and its end style: flat for width 1, round above) keeping colour and style.
void SetPenWidth(QPainter& painter, int width);
void SetPenColor(QPainter& painter, const QColor& color);
// Solid pen of the given colour and width.
void SetSolidPen(QPainter& painter, const QColor& color, int width);

void WinRectangle(QPainter& painter, int left, int top, int right, int bottom);
void WinFillRect(QPainter& painter, int left, int top, int right, int bottom, const QColor& color);
void WinTextOut(QPainter& painter, int x, int y, const std::string& text, const QColor& color);

// The platform's sans-serif font at the pixel size of "MS Sans Serif" at the given point size.
QFont SansSerifFont(int point_size, bool bold = false, bool italic = false);

}  // namespace travon
