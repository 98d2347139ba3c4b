#include "control/gui/layout_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "control/logic/track_paths.h"
#include "core/file_lookup.h"
#include "core/geometry.h"
#include "core/paint/colors.h"
#include "core/track_network.h"
#include "editor/model/gl_matrix.h"
#include "editor/render/win_canvas.h"

namespace travon {

namespace {

// The largest bitmap the editor writes is read: its largest image, 3 bytes a pixel, each of at
// most 2^20 rows padded by up to 3 bytes, and the 54-byte header.
static_assert(54 + 3 * GLMMaxImagePixels + 3 * (1LL << 20) <= static_cast<long long>(kBitmapReadLimit));

constexpr std::int32_t kNavy = 0x800000;
constexpr std::int32_t kAqua = 0xFFFF00;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kBlankColor = 0xF0FBFF;

// A picture painted on keeps its format: RGB32, as the diagram bitmaps are drawn.
void MakePaintable(QImage& picture) {
  if (picture.format() != QImage::Format_RGB32) picture = picture.convertToFormat(QImage::Format_RGB32);
}

// The ellipse inside (left, top) .. (right, bottom), the right and bottom edges excluded.
void WinEllipse(QPainter& painter, int left, int top, int right, int bottom) {
  if (right - left < 2 || bottom - top < 2) return;
  painter.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

}  // namespace

LayoutImage::LayoutImage(QWidget* parent) : QWidget(parent) {
  setObjectName("Image1");
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LayoutImage::SetPicture(const QImage& picture, int min_size) {
  picture_ = picture;
  resize(std::max(min_size, picture_.width()), std::max(min_size, picture_.height()));
  update();
}

void LayoutImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.drawImage(0, 0, picture_);
}

void LayoutImage::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}

void LayoutImage::mousePressEvent(QMouseEvent*) {
  if (OnMouseDown) OnMouseDown();
}

QImage CreateBlankBitmap() {
  QImage blank(200, 100, QImage::Format_RGB32);
  blank.fill(TColorToQColor(kBlankColor));
  return blank;
}

void DrawTracks(QImage& picture, const TGleisNetz& net) {
  MakePaintable(picture);
  QPainter painter(&picture);
  PrepareDiagramPainter(painter);
  for (int i = 0; i < net.Spuren.Count(); ++i) {
    const std::vector<TPoint> points = TrackPathPoints(net.Spuren.Items(i)->Poly);
    if (points.size() < 2) continue;
    QPolygon polygon;
    for (const TPoint& p : points) polygon << QPoint(p.X, p.Y);
    SetSolidPen(painter, TColorToQColor(kNavy), 8);
    painter.drawPolyline(polygon);
    SetSolidPen(painter, TColorToQColor(kAqua), 4);
    painter.drawPolyline(polygon);
  }
}

void DrawPoints(QImage& picture, const TGleisNetz& net) {
  MakePaintable(picture);
  QPainter painter(&picture);
  PrepareDiagramPainter(painter);
  for (int i = 0; i < net.Punkte.Count(); ++i) {
    const TGN_GAPunkt& point = *net.Punkte.Items(i);
    int x = 0;
    int y = 0;
    try {
      x = RoundToInt(point.KoordX);
      y = RoundToInt(point.KoordY);
    } catch (const ERangeError&) {
      continue;  // a point no picture has
    }
    if (point.Typ == 1) {
      SetSolidPen(painter, TColorToQColor(kNavy), 1);
      painter.setBrush(TColorToQColor(kNavy));
      WinRectangle(painter, x - 4, y - 8, x + 4, y + 8);
    } else if (point.Typ == 2) {
      SetSolidPen(painter, Qt::black, 1);
      painter.setBrush(TColorToQColor(kWhite));
      WinRectangle(painter, x - 4, y - 6, x + 4, y + 6);
    } else {
      SetSolidPen(painter, Qt::black, 1);
      painter.setBrush(TColorToQColor(kWhite));
      WinEllipse(painter, x - 2, y - 2, x + 2, y + 2);
    }
  }
}

bool LoadLayoutPicture(QImage& picture, const std::string& bmp_file, const TGleisNetz& net, std::string* error) {
  bool ok = false;
  if (FileExistsNoCase(bmp_file)) {
    // Read through the bounded reader and decoded from memory: a named pipe or a device in the
    // model folder neither stops nor floods the program.
    std::string bytes;
    QImage loaded;
    if (ReadWholeFile(bmp_file, bytes, error, kBitmapReadLimit))
      ok = loaded.loadFromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (ok) picture = loaded;
  }
  DrawTracks(picture, net);
  DrawPoints(picture, net);
  return ok;
}

}  // namespace travon
