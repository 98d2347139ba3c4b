#include "editor/render/diagram_draw.h"

#include <new>

#include "core/error_channel.h"
#include "core/paint/colors.h"
#include "core/paint/draw_line.h"
#include "core/paint/text_measure.h"
#include "editor/render/control_draw.h"
#include "editor/render/win_canvas.h"

namespace travon {

namespace {

constexpr std::int32_t kSeparatorPen = 0x800000;   // navy
constexpr std::int32_t kSeparatorFill = 0xFFFF00;  // cyan
constexpr std::int32_t kAirLinePen = 0x0000FF;     // red

QPainter* CanvasOf(QPainter* canvas, const TGlMatrix* matrix) {
  if (canvas) return canvas;
  return matrix ? matrix->Canvas : nullptr;
}

// Makes the image W*Cols x W*Rows filled with the background. An image of that size is reused
// (a fresh one of tens of millions of pixels costs more to map than to fill). False when the
// image cannot be made; the image is then unchanged.
bool PrepareDiagramImage(const TGlMatrix& matrix, QImage& image) {
  const long long w = static_cast<long long>(matrix.Width) * matrix.Cols;
  const long long h = static_cast<long long>(matrix.Width) * matrix.Rows;
  if (w < 1 || h < 1 || w > (1 << 20) || h > (1 << 20) || w * h > (1LL << 30)) return false;
  const QColor background = TColorToQColor(matrix.BGColor);
  if (image.width() == w && image.height() == h && image.format() == QImage::Format_RGB32) {
    image.fill(background);
    return !image.isNull();
  }
  QImage fresh(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
  if (fresh.isNull()) return false;
  fresh.fill(background);
  image = std::move(fresh);
  return true;
}

std::string ImageSizeText(const TGlMatrix& matrix) {
  return std::to_string(static_cast<long long>(matrix.Width) * matrix.Cols) + " x " +
         std::to_string(static_cast<long long>(matrix.Width) * matrix.Rows);
}

}  // namespace

int ElementPenWidth(int w) { return w / 8 + 1; }

int SeparatorHalfSide(int w) {
  const int k = w / 8 + 1;
  return k <= 4 ? 3 : k / 2 + 2;
}

void Draw(const TGLMItem& item, QPainter* canvas) {
  QPainter* p = CanvasOf(canvas, item.Matrix);
  if (!p || !item.Matrix) return;
  const auto segments = GLMSymbolSegments(item.Type);
  const std::int32_t w = item.Matrix->Width;
  SetPenWidth(*p, ElementPenWidth(w));
  const std::int32_t ox = item.Col * w, oy = item.Row * w;
  for (const SymbolSegment& s : segments) {
    const TPoint a = GLMRotateInCell(GLMNamedPoint(s.From, w), item.Rotation, w);
    const TPoint b = GLMRotateInCell(GLMNamedPoint(s.To, w), item.Rotation, w);
    DrawLine(*p, ox + a.X, oy + a.Y, ox + b.X, oy + b.Y);
  }
}

void Draw(const TGLMTrenner& separator, QPainter* canvas) {
  QPainter* p = CanvasOf(canvas, separator.Matrix);
  if (!p || !separator.Matrix) return;
  PainterStateKeeper keep(*p);
  const std::int32_t w = separator.Matrix->Width;
  const int s = SeparatorHalfSide(w);
  const int cx = separator.X * w / 2, cy = separator.Y * w / 2;
  SetSolidPen(*p, TColorToQColor(kSeparatorPen), 1);
  p->setBrush(QBrush(TColorToQColor(kSeparatorFill), Qt::SolidPattern));
  WinRectangle(*p, cx - s, cy - s, cx + s, cy + s);
}

void Draw(const TGLMLuftLin& air_line, QPainter* canvas) {
  QPainter* p = CanvasOf(canvas, air_line.Matrix);
  if (!p || !air_line.Matrix) return;
  PainterStateKeeper keep(*p);
  const std::int32_t w = air_line.Matrix->Width, h = w / 2;
  SetSolidPen(*p, TColorToQColor(kAirLinePen), 3);
  DrawLine(*p, air_line.Col1 * w + h, air_line.Row1 * w + h, air_line.Col2 * w + h, air_line.Row2 * w + h);
}

void DrawAll(TGlMatrix& matrix, std::int32_t page) {
  QPainter* const canvas = matrix.Canvas;
  if (!canvas) return;
  for (const auto& item : matrix.Items)
    if (page < 0 || item->Page == page) Draw(*item, canvas);
  for (const auto& t : matrix.Trenner.Items)
    if (page < 0 || t->Page == page) Draw(*t, canvas);
  if (!matrix.ShowAirLines) return;
  for (const auto& l : matrix.LuftLin.Items)
    if (page < 0 || l->Page == page) Draw(*l, canvas);
}

void Export_Bitmap(TGlMatrix& matrix, QImage* bitmap, std::int32_t page) {
  if (!bitmap) return;
  QPainter* const kept_canvas = matrix.Canvas;
  const bool kept_air_lines = matrix.ShowAirLines;
  try {
    if (!PrepareDiagramImage(matrix, *bitmap)) throw std::bad_alloc();
    QPainter painter(bitmap);
    PrepareDiagramPainter(painter);
    matrix.Canvas = &painter;
    matrix.ShowAirLines = false;
    DrawAll(matrix, page);
    painter.end();
  } catch (const std::bad_alloc&) {
    ShowError(" TGlMatrix.Export_Bitmap(: Bitmap " + ImageSizeText(matrix) + " kann nicht angelegt werden",
              mkError);
  } catch (const std::exception& e) {
    ShowError(std::string(" TGlMatrix.Export_Bitmap(: ") + e.what(), mkError);
  }
  matrix.Canvas = kept_canvas;
  matrix.ShowAirLines = kept_air_lines;
}

void DrawGrid(QPainter& painter, const TGlMatrix& matrix, const QSize& image_size) {
  const int w = matrix.Width;
  if (w < 1) return;
  PainterStateKeeper keep(painter);
  SetSolidPen(painter, TColorToQColor(matrix.RastColor), 1);
  for (int x = 0; x < image_size.width(); x += w) DrawLine(painter, x, 0, x, image_size.height());
  for (int y = 0; y < image_size.height(); y += w) DrawLine(painter, 0, y, image_size.width(), y);
}

bool RedrawDiagram(TGlMatrix& matrix, QImage& image, bool show_grid) {
  if (!PrepareDiagramImage(matrix, image)) {
    ShowError("Redraw: Bild " + ImageSizeText(matrix) + " kann nicht angelegt werden", mkError);
    return false;
  }
  QPainter painter(&image);
  PrepareDiagramPainter(painter);
  QPainter* const kept_canvas = matrix.Canvas;
  matrix.Canvas = &painter;
  DrawAll(matrix, -1);
  matrix.Canvas = kept_canvas;
  if (show_grid) DrawGrid(painter, matrix, image.size());
  QPainter* const kept_list_canvas = matrix.Comps.Canvas;
  matrix.Comps.Canvas = &painter;
  DrawAll(matrix.Comps, -1);
  matrix.Comps.Canvas = kept_list_canvas;
  return true;
}

}  // namespace travon
