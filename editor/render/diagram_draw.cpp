#include "editor/render/diagram_draw.h"

#include <QPen>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>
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

// W*Cols x W*Rows, or empty when an image of that size cannot be made.
QSize DiagramImageSize(const TGlMatrix& matrix) {
  if (matrix.Width < 1) return {};
  const long long w = static_cast<long long>(matrix.Width) * matrix.Cols;
  const long long h = static_cast<long long>(matrix.Width) * matrix.Rows;
  if (w < 1 || h < 1 || w > (1 << 20) || h > (1 << 20) || w * h > (1LL << 30)) return {};
  return {static_cast<int>(w), static_cast<int>(h)};
}

// Makes the image W*Cols x W*Rows, its pixels undefined. An image of that size is reused (a fresh
// one of tens of millions of pixels costs more to map than to fill). False when the image cannot
// be made; the image is then unchanged.
bool MakeDiagramImage(const TGlMatrix& matrix, QImage& image) {
  const QSize size = DiagramImageSize(matrix);
  if (size.isEmpty()) return false;
  if (image.size() == size && image.format() == QImage::Format_RGB32) return !image.isNull();
  QImage fresh(size, QImage::Format_RGB32);
  if (fresh.isNull()) return false;
  image = std::move(fresh);
  return true;
}

// The image behind a painter when drawing with its pen comes down to setting pixels to the pen's
// colour: an unscaled 32-bit image without clip or transform, no antialiasing, an opaque solid
// pen, copy or over mode. Nullptr otherwise (then everything is drawn through the painter).
QImage* PlainTarget(QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (!device || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  const QImage::Format format = image->format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied)
    return nullptr;
  if (image->devicePixelRatio() != 1.0 || painter.hasClipping() || !painter.transform().isIdentity() ||
      painter.testRenderHint(QPainter::Antialiasing))
    return nullptr;
  const QPainter::CompositionMode mode = painter.compositionMode();
  if (mode != QPainter::CompositionMode_SourceOver && mode != QPainter::CompositionMode_Source) return nullptr;
  const QPen pen = painter.pen();
  if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255)
    return nullptr;
  return image;
}

// One horizontal run of pixels of an element picture, relative to its cell's top-left corner.
struct Run {
  int Dy;
  int X0;
  int X1;  // last pixel, included
};

// The pixels an element of a type and rotation sets in a cell of size w: the segments drawn
// once with the element pen on a small image, read back as runs.
std::vector<Run> MakeElementPicture(int type, int rotation, int w) {
  const int pen = ElementPenWidth(w);
  const int margin = pen + 2;
  QImage picture(w + 2 * margin + 1, w + 2 * margin + 1, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter p(&picture);
    PrepareDiagramPainter(p);
    SetPenWidth(p, pen);
    for (const SymbolSegment& s : GLMSymbolSegments(type)) {
      const TPoint a = GLMRotateInCell(GLMNamedPoint(s.From, w), rotation, w);
      const TPoint b = GLMRotateInCell(GLMNamedPoint(s.To, w), rotation, w);
      DrawLine(p, margin + a.X, margin + a.Y, margin + b.X, margin + b.Y);
    }
  }
  std::vector<Run> runs;
  const QRgb black = qRgb(0, 0, 0);
  for (int y = 0; y < picture.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width();) {
      if ((line[x] | 0xFF000000u) != black) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < picture.width() && (line[x] | 0xFF000000u) == black) ++x;
      runs.push_back({y - margin, start - margin, x - 1 - margin});
    }
  }
  return runs;
}

// Element pictures of one cell size, made when first asked for.
class ElementPictures {
 public:
  explicit ElementPictures(int w) : w_(w) {}
  const std::vector<Run>& Of(int type, int rotation) {
    auto& slot = pictures_[static_cast<std::size_t>(type * 4 + (rotation & 3))];
    if (!slot) slot = MakeElementPicture(type, rotation & 3, w_);
    return *slot;
  }

 private:
  int w_;
  std::array<std::optional<std::vector<Run>>, GLMTypeCount * 4> pictures_;
};

// Sets the pixels of one element picture with its cell at (ox, oy) to the colour, in an image
// that holds the rows from top on, clipped to the image.
void StampElement(QImage& image, int top, long long ox, long long oy, const std::vector<Run>& runs, QRgb color) {
  const int width = image.width(), height = image.height();
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  for (const Run& run : runs) {
    const long long y = oy + run.Dy - top;
    if (y < 0 || y >= height) continue;
    const long long x0 = std::max<long long>(0, ox + run.X0), x1 = std::min<long long>(width - 1, ox + run.X1);
    if (x0 > x1) continue;
    auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
    std::fill(line + x0, line + x1 + 1, color);
  }
}

bool DrawsSomething(const TGLMItem& item, std::int32_t page) {
  return (page < 0 || item.Page == page) && item.Type >= 1 && item.Type < GLMTypeCount;
}

// Sets the pixels of every element of the page to the colour, clipped to the image: the same
// pixels as drawing each element with the pen, without stroking every segment anew.
void StampElements(QImage& image, const TGlMatrix& matrix, std::int32_t page, QRgb color) {
  ElementPictures pictures(matrix.Width);
  const long long w = matrix.Width, margin = ElementPenWidth(matrix.Width) + 2;
  const int width = image.width(), height = image.height();
  for (const auto& item : matrix.Items) {
    if (!DrawsSomething(*item, page)) continue;
    const long long ox = item->Col * w, oy = item->Row * w;
    if (ox + w + margin < 0 || oy + w + margin < 0 || ox - margin >= width || oy - margin >= height) continue;
    StampElement(image, 0, ox, oy, pictures.Of(item->Type, item->Rotation), color);
  }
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
  QImage* const target = PlainTarget(*canvas);
  if (!target || matrix.Width < 1) {
    DrawAllOneByOne(matrix, page);
    return;
  }
  StampElements(*target, matrix, page, canvas->pen().color().rgba());
  // The pen keeps the element width, as after drawing the elements one by one.
  if (std::any_of(matrix.Items.begin(), matrix.Items.end(),
                  [page](const auto& item) { return page < 0 || item->Page == page; }))
    SetPenWidth(*canvas, ElementPenWidth(matrix.Width));
  DrawSeparatorsAndAirLines(matrix, page);
}

void DrawAllOneByOne(TGlMatrix& matrix, std::int32_t page) {
  QPainter* const canvas = matrix.Canvas;
  if (!canvas) return;
  for (const auto& item : matrix.Items)
    if (page < 0 || item->Page == page) Draw(*item, canvas);
  DrawSeparatorsAndAirLines(matrix, page);
}

void DrawSeparatorsAndAirLines(TGlMatrix& matrix, std::int32_t page) {
  QPainter* const canvas = matrix.Canvas;
  if (!canvas) return;
  for (const auto& t : matrix.Trenner.Items)
    if (page < 0 || t->Page == page) Draw(*t, canvas);
  if (!matrix.ShowAirLines) return;
  for (const auto& l : matrix.LuftLin.Items)
    if (page < 0 || l->Page == page) Draw(*l, canvas);
}

namespace {

// An element of the page with the picture it stamps, its cell at (X, Y).
struct PlacedElement {
  long long X;
  long long Y;
  const std::vector<Run>* Runs;
};

// A separator of the page and the rows its square covers.
struct PlacedSeparator {
  long long Top;
  long long Bottom;  // last row, included
  const TGLMTrenner* Separator;
};

}  // namespace

struct DiagramBands::Index {
  explicit Index(const TGlMatrix& m) : matrix(m), size(DiagramImageSize(m)), pictures(m.Width) {}
  const TGlMatrix& matrix;
  QSize size;
  ElementPictures pictures;
  std::vector<PlacedElement> elements;      // sorted by Y
  std::vector<PlacedSeparator> separators;  // in list order: a later one covers an earlier one
  long long margin = 0;
};

DiagramBands::DiagramBands(const TGlMatrix& matrix, std::int32_t page) : index_(std::make_unique<Index>(matrix)) {
  Index& x = *index_;
  if (x.size.isEmpty()) return;
  const long long w = matrix.Width;
  x.margin = ElementPenWidth(matrix.Width) + 2;
  for (const auto& item : matrix.Items) {
    if (!DrawsSomething(*item, page)) continue;
    const long long ox = item->Col * w, oy = item->Row * w;
    if (ox + w + x.margin < 0 || oy + w + x.margin < 0 || ox - x.margin >= x.size.width() ||
        oy - x.margin >= x.size.height())
      continue;
    x.elements.push_back({ox, oy, &x.pictures.Of(item->Type, item->Rotation)});
  }
  std::stable_sort(x.elements.begin(), x.elements.end(),
                   [](const PlacedElement& a, const PlacedElement& b) { return a.Y < b.Y; });
  // A square from cy - s to cy + s (its bottom row cy + s - 1); a row more either way for safety.
  const int s = SeparatorHalfSide(matrix.Width);
  for (const auto& t : matrix.Trenner.Items) {
    if (page >= 0 && t->Page != page) continue;
    const long long cy = static_cast<long long>(t->Y) * w / 2;
    x.separators.push_back({cy - s - 1, cy + s + 1, t.get()});
  }
}

DiagramBands::~DiagramBands() = default;

QSize DiagramBands::Size() const { return index_->size; }

void DiagramBands::Render(QImage& band, int top) const {
  const Index& x = *index_;
  band.fill(TColorToQColor(x.matrix.BGColor));
  const long long bottom = static_cast<long long>(top) + band.height();  // first row below the band
  const long long w = x.matrix.Width;
  // The element pen of a fresh canvas is black.
  const QRgb black = qRgb(0, 0, 0);
  auto first = std::lower_bound(x.elements.begin(), x.elements.end(), top - w - x.margin,
                                [](const PlacedElement& e, long long y) { return e.Y < y; });
  for (auto e = first; e != x.elements.end() && e->Y - x.margin < bottom; ++e)
    StampElement(band, top, e->X, e->Y, *e->Runs, black);
  std::optional<QPainter> painter;
  for (const PlacedSeparator& t : x.separators) {
    if (t.Bottom < top || t.Top >= bottom) continue;
    if (!painter) {
      painter.emplace(&band);
      PrepareDiagramPainter(*painter);
      painter->translate(0, -top);
    }
    Draw(*t.Separator, &*painter);
  }
}

namespace {

// Runs make; a bitmap that cannot be made, or any other failure of it, is reported as the
// bitmap export reports it. False then.
bool ReportingBitmapFailures(const TGlMatrix& matrix, const std::function<void()>& make) {
  try {
    make();
    return true;
  } catch (const std::bad_alloc&) {
    ShowError(" TGlMatrix.Export_Bitmap(: Bitmap " + ImageSizeText(matrix) + " kann nicht angelegt werden",
              mkError);
  } catch (const std::exception& e) {
    ShowError(std::string(" TGlMatrix.Export_Bitmap(: ") + e.what(), mkError);
  }
  return false;
}

}  // namespace

void Export_Bitmap(TGlMatrix& matrix, QImage* bitmap, std::int32_t page) {
  if (!bitmap) return;
  ReportingBitmapFailures(matrix, [&] {
    // The bitmap is one band from the top row down.
    const DiagramBands bands(matrix, page);
    if (!MakeDiagramImage(matrix, *bitmap)) throw std::bad_alloc();
    bands.Render(*bitmap, 0);
  });
}

BitmapSave SaveDiagramBmp(const TGlMatrix& matrix, std::int32_t page, const std::string& file_name,
                          std::string* error, int band_rows) {
  bool written = false;
  const bool made = ReportingBitmapFailures(matrix, [&] {
    const DiagramBands bands(matrix, page);
    const QSize size = bands.Size();
    if (size.isEmpty()) throw std::bad_alloc();
    written = SaveBmp24Bands(
        file_name, size.width(), size.height(), band_rows,
        [&bands](QImage& band, int top) { bands.Render(band, top); }, error);
  });
  if (!made) return BitmapSave::NotMade;
  return written ? BitmapSave::Written : BitmapSave::NotWritten;
}

void DrawGrid(QPainter& painter, const TGlMatrix& matrix, const QSize& image_size) {
  const int w = matrix.Width;
  if (w < 1) return;
  PainterStateKeeper keep(painter);
  SetSolidPen(painter, TColorToQColor(matrix.RastColor), 1);
  QImage* const target = PlainTarget(painter);
  if (!target) {
    DrawGridLineByLine(painter, matrix, image_size);
    return;
  }
  // Every pixel of a column or row at a multiple of w: whole rows as spans, columns point by point.
  const QRgb color = painter.pen().color().rgba();
  const int width = std::min(image_size.width(), target->width());
  const int height = std::min(image_size.height(), target->height());
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(target->scanLine(y));
    if (y % w == 0) {
      std::fill(line, line + width, color);
    } else {
      for (int x = 0; x < width; x += w) line[x] = color;
    }
  }
}

void DrawGridLineByLine(QPainter& painter, const TGlMatrix& matrix, const QSize& image_size) {
  const int w = matrix.Width;
  if (w < 1) return;
  PainterStateKeeper keep(painter);
  SetSolidPen(painter, TColorToQColor(matrix.RastColor), 1);
  for (int x = 0; x < image_size.width(); x += w) DrawLine(painter, x, 0, x, image_size.height());
  for (int y = 0; y < image_size.height(); y += w) DrawLine(painter, 0, y, image_size.width(), y);
}

bool RedrawDiagram(TGlMatrix& matrix, QImage& image, bool show_grid) {
  if (!MakeDiagramImage(matrix, image)) {
    ShowError("Redraw: Bild " + ImageSizeText(matrix) + " kann nicht angelegt werden", mkError);
    return false;
  }
  image.fill(TColorToQColor(matrix.BGColor));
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
